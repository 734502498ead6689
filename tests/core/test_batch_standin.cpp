// The batch with the stand-in Ghostscript, for what the real one cannot give
// on demand: exact error text, exit codes, the damaged-page sentence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <sstream>
#include <string>

#include "core/parallel_runs.h"
#include "core/report.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/standin.h"

namespace pagelark {
namespace {

using testing::BatchFixture;
using testing::MostAtOnce;
using testing::WriteFile;

const std::string kWarning = " の変換中に警告メッセージが出力されました\n";
const std::string kError = " の変換中にエラーメッセージが出力されました\n";
const std::string kHyphens(kHyphenLine);
const std::string kEquals(kEqualsLine);
const std::string kDamaged(kDamagedPageSentence);

std::string Block(const std::string& path, const std::string& header, const std::string& body) {
  return path + header + kHyphens + body + kEquals;
}

class StandInBatch : public BatchFixture {
 protected:
  // An input whose conversion does what the script says.
  std::string Input(const std::string& name, const std::string& script) {
    WriteFile(dir_ / name, "#!fake-gs\n" + script + "\n");
    return dir_ / name;
  }
  std::string gs_ = InstallStandIn();
};

TEST_F(StandInBatch, BlocksByOutcomeAndNoWarn) {
  struct Case {
    const char* name;
    std::string script;
    bool result;
    std::string block;         // without NOWARN; "" for none
    std::string nowarn_block;  // with NOWARN
    bool nowarn_result;
  } cases[] = {
      {"clean", "pages 2", true, "", "", true},
      {"warns", "stderr careful\\n\npages 1", 1, Block("%", kWarning, "careful\n"), "", 1},
      {"fails", "stderr broken\\n\nexit 1", 0, Block("%", kError, "broken\n"),
       Block("%", kError, "broken\n"), 0},
      {"fails silently", "exit 1", 0, "", "", 0},
      {"no end of line", "stderr half\nexit 2", 0, Block("%", kError, "half"),
       Block("%", kError, "half"), 0},
      // The damaged-page sentence fails a run that ended with 0: an error
      // block, kept under NOWARN too.
      {"damaged", "stderr " + kDamaged + "\\n\npages 1", 0, Block("%", kError, kDamaged + "\n"),
       Block("%", kError, kDamaged + "\n"), 0},
      // Ghostscript's words after a zero byte are kept, marked, and searched.
      {"zero byte", "stderr Loading font F\\0x\\nOutput may be incorrect.\\n\npages 1", 0,
       Block("%", kError, "Loading font F<NUL>x\nOutput may be incorrect.\n"),
       Block("%", kError, "Loading font F<NUL>x\nOutput may be incorrect.\n"), 0},
      // Ending with 0 without writing an image is a failure too.
      {"no image", "exit 0", 0, Block("%", kError, "画像ファイルが出力されませんでした\n"),
       Block("%", kError, "画像ファイルが出力されませんでした\n"), 0},
      {"cut off", "pages 1\ncut-page 2", 0,
       Block("%", kError,
             "画像ファイルを最後まで書き込めませんでした (ディスクの空きを確かめてください): " +
                 (std::string("%") + "_002.jpg") + "\n"),
       Block("%", kError,
             "画像ファイルを最後まで書き込めませんでした (ディスクの空きを確かめてください): " +
                 (std::string("%") + "_002.jpg") + "\n"),
       0},
      {"no image, with text", "stderr note", 0,
       Block("%", kError, "note\n画像ファイルが出力されませんでした\n"),
       Block("%", kError, "note\n画像ファイルが出力されませんでした\n"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    for (bool nowarn : {false, true}) {
      const std::string input = Input(std::string(c.name) + ".pdf", c.script);
      std::vector<std::string> arguments = {"-QUIET", "-LOG", "run.log", input};
      if (nowarn) arguments.insert(arguments.begin(), "-NOWARN");
      auto job = MakeJob(arguments, gs_);
      std::remove((dir_ / "run.log").c_str());
      EXPECT_EQ(Convert(job).succeeded, nowarn ? c.nowarn_result : c.result) << c.name << nowarn;
      std::string block = nowarn ? c.nowarn_block : c.block;
      if (!block.empty()) block.replace(0, 1, input);
      if (const std::size_t page = block.find("%_002.jpg"); page != std::string::npos) {
        block.replace(page, 1, input.substr(0, input.size() - 4));
      }
      EXPECT_EQ(Log(), CommandLine() + "\r\n" + block) << c.name << nowarn;
    }
  }
}

// Images an earlier run left under the same names are not this run's: a
// run that writes nothing is still a run without an image, and an earlier
// page that was cut off is not this run's fault.
TEST_F(StandInBatch, ImagesOfAnEarlierRunAreToldFromThisRunsOwn) {
  const std::string whole = std::string("\xFF\xD8", 2) + "earlier" + std::string("\xFF\xD9", 2);
  struct Case {
    const char* script;
    bool result;
    bool no_image_block;
  } cases[] = {
      {"exit 0", false, true},
      {"pages 1", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const std::string input = Input("again.pdf", c.script);
    WriteFile(dir_ / "again_001.jpg", whole);
    WriteFile(dir_ / "again_002.jpg", "\xFF\xD8 cut off");
    const BatchResult batch = Convert(MakeJob({"-QUIET", input}, gs_));
    EXPECT_EQ(batch.succeeded, c.result) << c.script;
    EXPECT_EQ(batch.report.Joined().find("画像ファイルが出力されませんでした") != std::string::npos,
              c.no_image_block)
        << c.script << ": " << batch.report;
  }
}

TEST_F(StandInBatch, QuietShowsNothingAndKeepsSingleLineFeeds) {
  const std::string input = Input("warns.pdf", "stderr careful\\n\nsleep 600\npages 1");
  const BatchResult batch = Convert(MakeJob({"-QUIET", "-LOG", "run.log", input}, gs_));
  EXPECT_TRUE(batch.succeeded);
  EXPECT_TRUE(display_.events.empty()) << "no notice, no pumping, no report";
  EXPECT_EQ(batch.report, Block(input, kWarning, "careful\n"));
  EXPECT_EQ(Log(), CommandLine() + "\r\n" + batch.report.Joined());
}

TEST_F(StandInBatch, ReportKeepsInputOrderOneBlockEachAndConvertsLineEndsForDisplay) {
  const std::string first = Input("first.pdf", "stderr one\\r\\n\npages 1");
  const std::string second = Input("second.pdf", "stderr two\\n\nexit 1");
  auto job = MakeJob({"-LOG", "run.log", first, "missing.pdf", second}, gs_);
  const BatchResult batch = Convert(job);
  EXPECT_FALSE(batch.succeeded);
  // Shown and logged with "\r\n" for every "\n"; one that has its "\r"
  // already (Ghostscript for Windows writes them) keeps just that one.
  const std::string report =
      WithCrLf(Block(first, kWarning, "one\r\n") +
               Block("missing.pdf", kError, "変換対象のファイルが存在しません\n") +
               Block(second, kError, "two\n"));
  EXPECT_EQ(Log(), CommandLine() + "\r\n" + report);
  EXPECT_THAT(Log(), ::testing::HasSubstr("one\r\n"));
  EXPECT_THAT(Log(), ::testing::Not(::testing::HasSubstr("\r\r\n")));
  EXPECT_EQ(display_.reports, std::vector<std::string>{report});
  EXPECT_EQ(batch.report, report);
  // The notice first, painted before the first run; the report after it is gone.
  ASSERT_GE(display_.events.size(), 4u);
  EXPECT_EQ(display_.events[0], "progress");
  EXPECT_EQ(display_.events[1], "pump");
  EXPECT_EQ(display_.events[2], "input 1/3 " + first);
  EXPECT_NE(std::find(display_.events.begin(), display_.events.end(), "input 2/3 missing.pdf"),
            display_.events.end());
  EXPECT_NE(std::find(display_.events.begin(), display_.events.end(), "input 3/3 " + second),
            display_.events.end());
  EXPECT_EQ(display_.events[display_.events.size() - 2], "hide");
  EXPECT_EQ(display_.events.back(), "report");
}

TEST_F(StandInBatch, DamagedPageSentenceIsSearchedByCharactersOfTheCodePage) {
  // 0x83 0x46 is one Shift_JIS character whose second byte is "F": the
  // sentence that seems to start there starts inside a character.
  const std::string inside = "\\x83" + kDamaged + "\\n";
  const std::string after_character = "\\x83\\x46" + kDamaged + "\\n";
  struct Case {
    std::string text;
    CodePage code_page;
    bool result;
  } cases[] = {
      {inside, CodePage::kShiftJis, true},
      {after_character, CodePage::kShiftJis, false},
      {inside, CodePage::kUtf8, false},
      {"\\x82\\xa0" + kDamaged, CodePage::kShiftJis, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const std::string input = Input("sjis.pdf", "stderr " + c.text + "\npages 1");
    EXPECT_EQ(Convert(MakeJob({"-QUIET", input}, gs_), c.code_page).succeeded, c.result) << c.text;
  }
}

TEST_F(StandInBatch, OnlyGhostscriptsOwnWordsAreSearchedNeverNamesOrOtherBlocks) {
  for (std::string_view marker : kPageMayBeWrongMarkers) {
    SCOPED_TRACE(std::string(marker));
    // A missing input, and a clean one in a folder, named after the marker.
    const std::string folder = dir_ / std::string(marker);
    testing::MakeDirs(folder);
    WriteFile(folder + "/clean.pdf", "#!fake-gs\nstderr fine\\n\npages 1\n");
    const BatchResult batch =
        Convert(MakeJob({"-QUIET", folder + ".pdf", folder + "/clean.pdf"}, gs_));
    EXPECT_TRUE(batch.succeeded) << batch.report;
    EXPECT_THAT(batch.report.Joined(), ::testing::HasSubstr(std::string(marker)));
  }
  // One run's words never fail another: a marker split over two blocks.
  const std::string first = Input("first.pdf", "stderr Output may\npages 1");
  const std::string second = Input("second.pdf", "stderr  be incorrect.\\n\npages 1");
  EXPECT_TRUE(Convert(MakeJob({"-QUIET", first, second}, gs_)).succeeded);
}

TEST_F(StandInBatch, ProgramThatCannotStartFailsTheBatchWithABlockThatSaysWhy) {
  WriteFile(dir_ / "a.pdf", "%PDF");
  EXPECT_FALSE(Convert(MakeJob({"-LOG", "run.log", "a.pdf"}, dir_ / "nowhere")).succeeded);
  // The box is shown and the log keeps the reason too.
  EXPECT_EQ(Log(),
            "-LOG run.log a.pdf\r\n" +
                WithCrLf(Block("a.pdf", kError,
                               "Ghostscript を起動できませんでした: " + (dir_ / "nowhere/bin/gs") +
                                   ": No such file or directory\n")));
  EXPECT_THAT(host_.shown.str(),
              ::testing::HasSubstr("pagelark: エラー: プロセスの作成に失敗しました\n"));
  EXPECT_EQ(display_.reports.size(), 1u);
}

TEST_F(StandInBatch, SkippedInputsAreReportedUnderNoWarnTooAndDoNotFailTheBatch) {
  testing::MakeDirs(dir_ / "a folder");
  const std::string clean = Input("clean.pdf", "pages 1");
  auto job =
      MakeJob({"-NOWARN", "-QUIET", "-LOG", "run.log", "", "gone.pdf", "a folder", clean}, gs_);
  EXPECT_TRUE(Convert(job).succeeded);
  const std::string missing = "変換対象のファイルが存在しません\n";
  EXPECT_EQ(Log(), CommandLine() + "\r\n" + Block("", kError, missing) +
                       Block("gone.pdf", kError, missing) + Block("a folder", kError, missing));
}

TEST_F(StandInBatch, LogRecordsAppendInRunOrderAndAnUnopenableLogChangesNothingButIsSaid) {
  const std::string input = Input("w.pdf", "stderr w\\n\npages 1");
  const BatchResult logged = Convert(MakeJob({"-QUIET", "-LOG", "run.log", input}, gs_));
  EXPECT_TRUE(logged.succeeded);
  EXPECT_EQ(logged.log_failure, "");
  EXPECT_TRUE(Convert(MakeJob({"-LOG", "run.log", "-QUIET", input}, gs_)).succeeded);
  const std::string block = Block(input, kWarning, "w\n");
  EXPECT_EQ(Log(), "-QUIET -LOG run.log " + input + "\r\n" + block + "-LOG run.log -QUIET " +
                       input + "\r\n" + block);

  testing::MakeDirs(dir_ / "log folder");
  for (const char* log : {"log folder", "missing/folder/run.log"}) {
    const BatchResult unlogged = Convert(MakeJob({"-QUIET", "-LOG", log, input}, gs_));
    EXPECT_TRUE(unlogged.succeeded) << log;
    // The result is the batch's; that the record is not there is said.
    EXPECT_THAT(unlogged.log_failure, ::testing::HasSubstr(log)) << log;
    EXPECT_TRUE(testing::ListFolder(dir_ / "log folder").empty());
    EXPECT_FALSE(testing::Exists(dir_ / "missing"));
  }
}

TEST_F(StandInBatch, CommandReachesGhostscriptAsSeparateArgumentsInItsStagingFolder) {
  const std::string input = Input("two words.pdf", "record " + (dir_ / "args.txt") + "\npages 1");
  EXPECT_TRUE(Convert(MakeJob({"-QUIET", "-DPI", "72", "-FORMAT", "png", input}, gs_)).succeeded);
  const std::string recorded = testing::ReadFile(dir_ / "args.txt");
  const std::size_t cwd = recorded.find("cwd=");
  ASSERT_NE(cwd, std::string::npos);
  EXPECT_EQ(recorded.substr(0, cwd),
            gs_ + "/bin/gs\n-dSAFER\n-dBATCH\n-dNOPAUSE\n-sstdout=%stderr\n-I" + dir_ / "work" +
                "\n-sFONTPATH=/usr/share/fonts\n-sDEVICE=png16m\n-r72\n-dGraphicsAlphaBits=4\n"
                "-dTextAlphaBits=4\n-sOutputFile=p_%03d.png\n-f/dev/fd/3\nTMPDIR=tmp\n");
  // Ghostscript ran in a staging folder of its own next to the images,
  // which is gone; the page is under its final name.
  const std::string staging = recorded.substr(cwd + 4, recorded.find('\n', cwd) - cwd - 4);
  EXPECT_EQ(staging.rfind(dir_ / ".pagelark-", 0), 0u) << staging;
  EXPECT_FALSE(testing::Exists(staging));
  EXPECT_EQ(testing::ListFolder(dir_.path()),
            (std::vector<std::string>{"args.txt", "fake-gs", "two words.pdf", "two words_001.png",
                                      "work"}));
}

// In parallel the largest ready input starts first (a long document last in
// the list would otherwise run alone at the end); one run after another
// keeps input order. Same image names keep their order either way: the
// larger later input waits for the earlier one and is refused after it.
TEST_F(StandInBatch, ParallelRunsStartTheLargestFirstAndSameNamesInInputOrder) {
  const std::string padding = "\n" + std::string(4000, '#');
  // Each run notes when it started.
  const auto script = [&](const std::string& name, const std::string& rest) {
    return "clock " + (dir_ / (name + ".start")) + "\nsleep 300\npages 1" + rest;
  };
  const std::string small = Input("small.pdf", script("small", ""));
  const std::string later = Input("later.pdf", script("later", ""));
  const std::string big = Input("big.pdf", script("big", padding));
  const std::string first = Input("twin.pdf", script("twin-pdf", ""));
  const std::string second = Input("twin.ps", script("twin-ps", padding + padding));
  const auto started = [&](const std::string& name) {
    return std::stoll(testing::ReadFile(dir_ / (name + ".start")));
  };
  const auto run = [&](const std::vector<std::string>& arguments) {
    display_.events.clear();
    BatchResult batch = Convert(MakeJob(arguments, gs_));
    std::vector<std::string> inputs;
    for (const std::string& event : display_.events) {
      if (event.rfind("input ", 0) == 0) inputs.push_back(event.substr(6, 3));
    }
    return std::make_pair(inputs, batch.report.Joined());
  };
  const std::vector<std::string> inputs = {small, later, "missing.pdf", big, first, second};
  std::vector<std::string> serial_arguments = {"-JOBS", "1"};
  serial_arguments.insert(serial_arguments.end(), inputs.begin(), inputs.end());
  const auto [serial, serial_report] = run(serial_arguments);
  EXPECT_LT(started("small"), started("big")) << "one after another, in input order";
  std::vector<std::string> parallel_arguments = {"-JOBS", "2"};
  parallel_arguments.insert(parallel_arguments.end(), inputs.begin(), inputs.end());
  const auto [parallel, parallel_report] = run(parallel_arguments);
  // The notice names inputs in input order either way.
  const std::vector<std::string> in_order = {"1/6", "2/6", "3/6", "4/6", "5/6", "6/6"};
  EXPECT_EQ(serial, in_order);
  EXPECT_EQ(parallel, in_order);
  // big.pdf, the largest that may start, starts with the first two; later.pdf
  // waits. twin.ps, larger still, waited for twin.pdf, whose names it shares,
  // and was then refused.
  EXPECT_LT(started("big"), started("later"));
  EXPECT_FALSE(testing::Exists(dir_ / "twin-ps.start"));
  EXPECT_EQ(parallel_report, serial_report);
  EXPECT_THAT(serial_report, ::testing::HasSubstr(second + " の変換中にエラー")) << serial_report;
}

TEST_F(StandInBatch, NoInputWaitsBehindALongOne) {
  // A long run first, then many short ones: every short one starts (and
  // ends) while the long one runs, whatever the look-ahead of the past.
  std::vector<std::string> arguments = {"-JOBS", "3"};
  arguments.push_back(Input("long.pdf", "clock " + (dir_ / "long.start") + "\nsleep 3000\nclock " +
                                            (dir_ / "long.end") + "\npages 1"));
  for (int i = 0; i < 30; ++i) {
    const std::string name = "short" + std::to_string(i);
    arguments.push_back(Input(name + ".pdf", "clock " + (dir_ / (name + ".start")) + "\npages 1"));
  }
  EXPECT_TRUE(Convert(MakeJob(arguments, gs_)).succeeded);
  const long long long_end = std::stoll(testing::ReadFile(dir_ / "long.end"));
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(std::stoll(testing::ReadFile(dir_ / ("short" + std::to_string(i) + ".start"))),
              long_end);
  }
}

TEST_F(StandInBatch, NoRunStartsBesideOthersWhileMemoryIsShort) {
  std::vector<std::string> arguments = {"-QUIET", "-JOBS", "4"};
  for (int i = 0; i < 6; ++i) {
    arguments.push_back(
        Input("in" + std::to_string(i) + ".pdf", "span " + (dir_ / "spans") + " 200\npages 1"));
  }
  // Plenty, then less than the floor: one run at a time, and every input done.
  for (const std::uint64_t available : {std::uint64_t{64} << 30, kMemoryFloor - 1}) {
    SCOPED_TRACE(available);
    std::filesystem::remove(dir_ / "spans");
    available_memory_ = [available] { return available; };
    EXPECT_TRUE(Convert(MakeJob(arguments, gs_)).succeeded);
    EXPECT_EQ(MostAtOnce(testing::ReadFile(dir_ / "spans")), available < kMemoryFloor ? 1 : 4);
    for (int i = 0; i < 6; ++i) {
      EXPECT_TRUE(testing::Exists(dir_ / ("in" + std::to_string(i) + "_001.jpg"))) << i;
    }
  }
}

}  // namespace
}  // namespace pagelark
