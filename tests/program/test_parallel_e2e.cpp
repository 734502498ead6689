// A batch on many cores gives what a batch of one run after another gives:
// the same report, log, images and exit code, on a mixed batch with the
// real Ghostscript and our stand-in; the program as a process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "tests/support/program_fixture.h"

namespace pagelark {
namespace {

using testing::ReadFile;

// Every file under folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : testing::ListTree(folder)) {
    if (!std::filesystem::is_directory(folder + "/" + name)) {
      contents[name] = ReadFile(folder + "/" + name);
    }
  }
  return contents;
}

// The names of range pages ("r2_p_001.png") that appear in the staging
// folders under output while it watches: the ranges at work.
class RangePagesSeen {
 public:
  explicit RangePagesSeen(std::filesystem::path output) : output_(std::move(output)) {
    watcher_ = std::thread([this] {
      while (!stop_) {
        std::error_code ignored;
        for (std::filesystem::recursive_directory_iterator it(output_, ignored), end;
             !ignored && it != end; it.increment(ignored)) {
          const std::string name = it->path().filename().string();
          if (name[0] == 'r' && name.find("_p_") != std::string::npos) names_.insert(name);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~RangePagesSeen() { Stop(); }
  const std::set<std::string>& Stop() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    return names_;
  }

 private:
  std::filesystem::path output_;
  std::atomic<bool> stop_{false};
  std::set<std::string> names_;
  std::thread watcher_;
};

class Parallel : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  }
};

TEST_F(Parallel, TheBatchOnManyCoresGivesWhatOneRunAfterAnotherGives) {
  std::vector<std::string> inputs;
  auto copy = [&](const std::string& from, const std::string& name) {
    std::filesystem::copy_file(from, dir_ / ("in/" + name));
    inputs.push_back(dir_ / ("in/" + name));
  };
  copy(testing::SamplePath("sample.pdf"), "good.pdf");
  copy(testing::SamplePath("sample.ps"), "good.ps");
  copy(testing::FixturePath("four-pages.pdf"), "four.pdf");
  copy(testing::FixturePath("warnings.ps"), "warns.ps");
  copy(testing::FixturePath("not-a-pdf.pdf"), "fails.pdf");
  copy(testing::FixturePath("damaged/missing-object.pdf"), "damaged.pdf");
  copy(testing::FixturePath("damaged/broken-xref.pdf"), "repaired.pdf");
  copy(testing::FixturePath("empty.pdf"), "empty.pdf");
  inputs.push_back(dir_ / "in/missing.pdf");
  copy(testing::SamplePath("sample.pdf"), "good.PDF");  // the same image names as good.pdf
  for (int i = 0; i < 6; ++i)
    copy(testing::SamplePath("sample.pdf"), "more" + std::to_string(i) + ".pdf");

  struct Outcome {
    int exit_code;
    std::string log;
    std::map<std::string, std::string> images;
  };
  auto run = [&](const std::string& jobs, const std::string& out) {
    std::vector<std::string> arguments = {
        "-QUIET",  "-DPI",    "30", "-FORMAT", "png", "-JOBS", jobs, "-LOG", dir_ / (out + ".log"),
        "-OUTPUT", dir_ / out};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const testing::Finished finished = Run(arguments);
    // The logs differ only in the JOBS value and the folder they name.
    std::string log = ReadFile(dir_ / (out + ".log"));
    log.erase(0, log.find("\r\n"));
    return Outcome{finished.exit_code, log, Contents(dir_ / out)};
  };
  const Outcome serial = run("1", "serial");
  const Outcome parallel = run("8", "parallel");
  EXPECT_EQ(serial.exit_code, 3);
  EXPECT_EQ(parallel.exit_code, serial.exit_code);
  EXPECT_FALSE(serial.images.empty());
  EXPECT_EQ(parallel.images, serial.images) << "every image, byte for byte";
  std::string expected = serial.log;
  for (std::size_t at; (at = expected.find("/serial/")) != std::string::npos;) {
    expected.replace(at, 8, "/parallel/");
  }
  EXPECT_EQ(parallel.log, expected);
  EXPECT_THAT(serial.log,
              ::testing::HasSubstr("同じ名前の画像をこのバッチで先に書いた入力があるため"));
}

// Long PDFs run over page ranges on the cores the batch leaves idle: the
// images, the report, the log and the exit code are those of one run after
// another, for documents whose ranges say nothing and for those where one
// range does (its result is then the whole run's).
TEST_F(Parallel, ALongPdfOverManyCoresGivesWhatOneRunGives) {
  std::vector<std::string> inputs;
  auto copy = [&](const std::string& from, const std::string& name) {
    std::filesystem::copy_file(from, dir_ / ("in/" + name));
    inputs.push_back(dir_ / ("in/" + name));
  };
  copy(testing::FixturePath("damaged/long-clean.pdf"), "clean.pdf");
  copy(testing::FixturePath("damaged/long-damaged-page.pdf"), "damaged-page.pdf");
  copy(testing::FixturePath("damaged/long-repaired-xref.pdf"), "repaired.pdf");
  copy(testing::FixturePath("damaged/long-last-page-damaged.pdf"), "last-page.pdf");
  copy(testing::FixturePath("damaged/encrypted.pdf"), "encrypted.pdf");
  copy(testing::SamplePath("sample.ps"), "sample.ps");
  copy(testing::FixturePath("damaged/long-clean.pdf"), "clean.PDF");  // clean.pdf's image names
  inputs.push_back(dir_ / "in/missing.pdf");
  // PostScript to Ghostscript, with a PDF after it and within its first
  // kilobyte, that says what the PDF interpreter would of a 40-page PDF
  // and then draws pages of its own.
  testing::WriteFile(dir_ / "in/ps-with-pdf.pdf",
                     "%!PS\n"
                     "(Processing pages 1 through 40.) = flush\n"
                     "/Helvetica findfont 60 scalefont setfont\n"
                     "1 1 40 { (Page ) print dup = flush 100 400 moveto 3 string cvs show "
                     "showpage } for\n"
                     "quit\n" +
                         ReadFile(testing::FixturePath("damaged/long-clean.pdf")));
  inputs.push_back(dir_ / "in/ps-with-pdf.pdf");

  struct Outcome {
    int exit_code;
    std::string log;
    std::map<std::string, std::string> images;
    std::set<std::string> range_pages;
  };
  int round = 0;
  // Spread over eight Ghostscripts whatever the machine has, so that a long
  // input alone has cores for its ranges.
  auto run = [&](const std::vector<std::string>& batch, bool serial) {
    const std::string out = "out" + std::to_string(round++);
    std::filesystem::create_directories(dir_ / out);
    std::vector<std::string> arguments = {
        "-QUIET",  "-DPI",     "40",    "-FORMAT",         "png", "-LOG", dir_ / (out + ".log"),
        "-OUTPUT", dir_ / out, "-JOBS", serial ? "1" : "8"};
    arguments.insert(arguments.end(), batch.begin(), batch.end());
    RangePagesSeen seen(dir_ / out);
    const testing::Finished finished = Run(arguments);
    const std::set<std::string> range_pages = seen.Stop();
    std::string log = ReadFile(dir_ / (out + ".log"));
    log.erase(0, log.find("\r\n"));
    for (std::size_t at; (at = log.find("/" + out + "/")) != std::string::npos;) {
      log.replace(at, out.size() + 2, "/out/");
    }
    return Outcome{finished.exit_code, log, Contents(dir_ / out), range_pages};
  };
  auto compare = [&](const std::vector<std::string>& batch) {
    const Outcome serial = run(batch, true);
    const Outcome spread = run(batch, false);
    EXPECT_EQ(spread.exit_code, serial.exit_code);
    EXPECT_EQ(spread.log, serial.log);
    EXPECT_EQ(spread.images, serial.images) << "every image, byte for byte";
    EXPECT_TRUE(serial.range_pages.empty());
    return spread;
  };
  // Each alone, where every core but one would be idle, and all at once.
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const Outcome spread = compare({input});
    if (input == dir_ / "in/clean.pdf") {
      EXPECT_FALSE(spread.range_pages.empty()) << "the clean long PDF ran over ranges";
    }
  }
  SCOPED_TRACE("all at once");
  const Outcome all = compare(inputs);
  EXPECT_EQ(all.exit_code, 3);
  EXPECT_EQ(all.images.count("clean_040.png"), 1u);
  EXPECT_EQ(all.images.count("damaged-page_040.png"), 1u);
}

}  // namespace
}  // namespace pagelark
