// The batch with the real Ghostscript on the repository's sample files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/report.h"
#include "tests/support/batch_fixture.h"

namespace pagelark {
namespace {

using testing::BatchFixture;
using testing::Exists;
using testing::FixturePath;
using testing::ListFolder;
using testing::SamplePath;

// Whole batches go through an installed Ghostscript, and the images, the log and the recorded
// display are compared with what the options ask for. A case copies shipped documents into its
// test folder, builds a job from a command line and the folder found in SetUp, runs it with
// Convert and then reads the results. Copies are needed because images land beside their input
// unless -OUTPUT names another folder. The log starts with the command line, ended by CRLF even
// under -QUIET, and the report follows.
const std::string kWarning = " の変換中に警告メッセージが出力されました\n";
const std::string kError = " の変換中にエラーメッセージが出力されました\n";
// The program's own line for a run that ended without an image; it comes after whatever
// Ghostscript said.
const std::string kNoImage = "画像ファイルが出力されませんでした\n";

class RealBatch : public BatchFixture {
 protected:
  void SetUp() override {
    gs_ = RealGhostscriptFolder();
    // GTEST_SKIP in SetUp keeps the test body from running, so every body can rely on gs_ being
    // set.
    if (gs_.empty()) GTEST_SKIP() << "Ghostscript is not installed";
  }
  // A copy of a shipped file in the test folder (or a subfolder).
  std::string Copy(const std::string& from, const std::string& to) {
    // copy_file creates no folders, so the parent of a name such as "in/four.pages.pdf" has to be
    // made first.
    testing::MakeDirs(std::filesystem::path(dir_ / to).parent_path().string());
    // This throws if the target exists, so a case can use each target name once.
    std::filesystem::copy_file(from, dir_ / to);
    return dir_ / to;
  }
  std::string gs_;
};

// The dot inside four.pages.pdf checks that just the last extension is taken off: the images are
// four.pages_001.png and so on, not four_001.png.
TEST_F(RealBatch, CleanFilesGiveEveryPageAndAnEmptyReport) {
  const std::string pdf = Copy(FixturePath("four-pages.pdf"), "in/four.pages.pdf");
  const std::string ps = Copy(SamplePath("sample.ps"), "ps/sample.ps");
  auto job = MakeJob({"-DPI", "20", "-FORMAT", "png", "-LOG", "run.log", pdf, ps}, gs_);
  EXPECT_TRUE(Convert(job).succeeded);
  EXPECT_EQ(ListFolder(dir_ / "in"),
            (std::vector<std::string>{"four.pages.pdf", "four.pages_001.png", "four.pages_002.png",
                                      "four.pages_003.png", "four.pages_004.png"}));
  EXPECT_EQ(ListFolder(dir_ / "ps"),
            (std::vector<std::string>{"sample.ps", "sample_001.png", "sample_002.png"}));
  EXPECT_EQ(Log(), CommandLine() + "\r\n");
  // No report window: only the progress line was shown.
  EXPECT_EQ(display_.events.front(), "progress");
  EXPECT_TRUE(display_.reports.empty()) << "nothing to report, no report window";
}

// The same four inputs run without and with -NOWARN. The option removes the warning block of
// warnings.ps but none of the three failures, so the batch fails both times.
TEST_F(RealBatch, WarningsFailuresAndNoImagesEachGetTheirBlock) {
  const std::string warns = Copy(FixturePath("warnings.ps"), "warnings.ps");
  const std::string broken = Copy(FixturePath("not-a-pdf.pdf"), "not-a-pdf.pdf");
  const std::string empty = Copy(FixturePath("empty.pdf"), "empty.pdf");
  const std::string cut = Copy(FixturePath("cut-before-first-object.pdf"), "cut.pdf");
  for (bool nowarn : {false, true}) {
    std::vector<std::string> arguments = {"-QUIET", "-DPI", "20",  "-LOG", "run.log",
                                          warns,    broken, empty, cut};
    if (nowarn) arguments.insert(arguments.begin(), "-NOWARN");
    // The log is appended to, so the warning block of the first pass would still be found in the
    // second. On the first pass there is nothing to remove, and the result is ignored.
    std::remove((dir_ / "run.log").c_str());
    auto job = MakeJob(arguments, gs_);
    EXPECT_FALSE(Convert(job).succeeded);
    const std::string log = Log();

    std::string warnings;
    // All 2000 lines are compared as one text between header and equals line, so a line lost,
    // doubled or out of order breaks the match.
    for (int line = 1; line <= 2000; ++line)
      warnings += "warning: line " + std::to_string(line) + "\n";
    const std::string warning_block =
        warns + kWarning + std::string(kHyphenLine) + warnings + std::string(kEqualsLine);
    EXPECT_EQ(log.find(warning_block) != std::string::npos, !nowarn) << "NOWARN " << nowarn;
    // Ghostscript's own words for the broken file, its reason first, under
    // the error header.
    EXPECT_THAT(log, ::testing::HasSubstr(broken + kError + std::string(kHyphenLine) +
                                          "Error: /stackunderflow"));
    EXPECT_THAT(log, ::testing::HasSubstr("Unrecoverable error"));
    // Ended with 0 without an image: failures, with what Ghostscript said.
    EXPECT_THAT(log, ::testing::HasSubstr(empty + kError + std::string(kHyphenLine) + kNoImage +
                                          std::string(kEqualsLine)));
    // The searches below start at this block because the block of empty.pdf, earlier in the log,
    // ends with the same no-image line and would be found first.
    const std::size_t cut_block = log.find(cut + kError + std::string(kHyphenLine));
    ASSERT_NE(cut_block, std::string::npos);
    // Ghostscript's text has to come before the program's line. If it is absent, find gives npos,
    // the largest size_t, and the comparison fails as well.
    EXPECT_LT(log.find("no startxref token found", cut_block),
              log.find(kNoImage + std::string(kEqualsLine), cut_block));
    EXPECT_TRUE(Exists(dir_ / "warnings_001.jpg"));
    // Quiet: the report keeps single line feeds.
    EXPECT_EQ(log.find("\r\n", log.find("\r\n") + 2), std::string::npos);
  }
}

// A folder named like a PDF is reported as a missing file. Both names appear as they were given,
// and the batch still succeeds, because a skipped input is not a failed conversion.
TEST_F(RealBatch, MissingInputsAndFoldersAreSkipped) {
  const std::string pdf = Copy(SamplePath("sample.pdf"), "sample.pdf");
  testing::MakeDirs(dir_ / "folder.pdf");
  auto job =
      MakeJob({"-QUIET", "-DPI", "20", "-LOG", "run.log", "missing.pdf", "folder.pdf", pdf}, gs_);
  EXPECT_TRUE(Convert(job).succeeded);
  const std::string body = "変換対象のファイルが存在しません\n";
  EXPECT_EQ(Log(), CommandLine() + "\r\n" + "missing.pdf" + kError + std::string(kHyphenLine) +
                       body + std::string(kEqualsLine) + "folder.pdf" + kError +
                       std::string(kHyphenLine) + body + std::string(kEqualsLine));
  EXPECT_TRUE(Exists(dir_ / "sample_002.jpg"));
}

// a/first.pdf and b/first.ps share the stem "first", so in one folder both would write
// first_001.tiff; the earlier argument keeps the name.
TEST_F(RealBatch, InputsFromTwoFoldersWriteIntoOneOutputFolder) {
  const std::string a = Copy(SamplePath("sample.pdf"), "a/first.pdf");
  const std::string b = Copy(SamplePath("sample.ps"), "b/second.ps");
  const std::string same = Copy(SamplePath("sample.ps"), "b/first.ps");
  auto job = MakeJob({"-QUIET", "-DPI", "20", "-FORMAT", "tif", "-OUTPUT", "new/out", "-LOG",
                      "run.log", a, b, same},
                     gs_);
  // The folder was made; a later input whose images would replace the ones
  // an earlier input of the batch wrote is not converted, and says which.
  EXPECT_FALSE(Convert(job).succeeded);
  EXPECT_EQ(ListFolder(dir_ / "new/out"),
            (std::vector<std::string>{"first_001.tiff", "first_002.tiff", "second_001.tiff",
                                      "second_002.tiff"}));
  // Both samples have two pages, so the folder would list the same names had first.ps replaced the
  // images. This block tells the two apart.
  EXPECT_THAT(
      Log(), ::testing::HasSubstr(
                 same + kError + std::string(kHyphenLine) +
                 "同じ名前の画像をこのバッチで先に書いた入力があるため、変換しません: " + a + "\n"))
      << Log();
}

TEST_F(RealBatch, AnOutputFolderThatCannotBeMadeFailsTheRunsWithTheReason) {
  // A plain file stands where the parent folder would have to be, so "a file/out" cannot be made.
  testing::WriteFile(dir_ / "a file", "not a folder");
  const std::string pdf = Copy(SamplePath("sample.pdf"), "sample.pdf");
  const std::string ps = Copy(SamplePath("sample.ps"), "sample.ps");
  auto job =
      MakeJob({"-QUIET", "-DPI", "20", "-OUTPUT", "a file/out", "-LOG", "run.log", pdf, ps}, gs_);
  EXPECT_FALSE(Convert(job).succeeded);
  const std::string log = Log();
  for (const std::string& input : {pdf, ps}) {
    EXPECT_THAT(log, ::testing::HasSubstr(input + kError)) << input;
  }
  // Nothing can be written there, which the program says before running
  // Ghostscript at all.
  EXPECT_THAT(log, ::testing::HasSubstr(kError + std::string(kHyphenLine) +
                                        "出力先のフォルダに書き込めません: "))
      << log;
  EXPECT_THAT(log, ::testing::HasSubstr("a file/out")) << log;
}

// Warnings alone leave the batch successful but still bring up the report window.
TEST_F(RealBatch, ShownReportAndLogHaveCrLfWithoutQuiet) {
  const std::string warns = Copy(FixturePath("warnings.ps"), "warnings.ps");
  auto job = MakeJob({"-DPI", "20", "-LOG", "run.log", warns}, gs_);
  EXPECT_TRUE(Convert(job).succeeded);
  const std::string log = Log();
  EXPECT_THAT(log, ::testing::HasSubstr("warning: line 1\r\nwarning: line 2\r\n"));
  ASSERT_EQ(display_.reports.size(), 1u);
  EXPECT_EQ(display_.reports[0].rfind(WithCrLf(warns + kWarning), 0), 0u);
  // Past the command line and its two-character line end, the log equals the shown report exactly.
  EXPECT_EQ(log.substr(log.find("\r\n") + 2), display_.reports[0]);
}

TEST_F(RealBatch, DocumentsCannotWriteIntoTheSystemTemporaryFolder) {
  // A probe left by an earlier run would fail the check below even if this run wrote nothing.
  std::remove("/tmp/pagelark-escape-probe");
  testing::MakeDirs(dir_ / "work/tmp");
  const std::string ps = Copy(FixturePath("writes-to-tmp.ps"), "writes-to-tmp.ps");
  auto job = MakeJob({"-QUIET", "-DPI", "10", "-LOG", "run.log", ps}, gs_);
  // The document's attempt has to end as a failed conversion with an error block, not just leave
  // no file behind.
  EXPECT_FALSE(Convert(job).succeeded);
  EXPECT_FALSE(Exists("/tmp/pagelark-escape-probe"));
  EXPECT_THAT(Log(), ::testing::HasSubstr(ps + kError));
}

}  // namespace
}  // namespace pagelark
