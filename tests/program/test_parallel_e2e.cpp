// A batch on many cores gives what a batch of one run after another gives:
// the same report, log, images and exit code, on a mixed batch with the
// real Ghostscript and our stand-in; the program as a process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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

  struct Outcome {
    int exit_code;
    std::string log;
    std::map<std::string, std::string> images;
  };
  int round = 0;
  auto run = [&](const std::vector<std::string>& batch, bool serial) {
    const std::string out = "out" + std::to_string(round++);
    std::vector<std::string> arguments = {
        "-QUIET",  "-DPI",    "40", "-FORMAT", "png", "-LOG", dir_ / (out + ".log"),
        "-OUTPUT", dir_ / out};
    if (serial) arguments.insert(arguments.end(), {"-JOBS", "1"});
    arguments.insert(arguments.end(), batch.begin(), batch.end());
    const testing::Finished finished = Run(arguments);
    std::string log = ReadFile(dir_ / (out + ".log"));
    log.erase(0, log.find("\r\n"));
    for (std::size_t at; (at = log.find("/" + out + "/")) != std::string::npos;) {
      log.replace(at, out.size() + 2, "/out/");
    }
    return Outcome{finished.exit_code, log, Contents(dir_ / out)};
  };
  auto compare = [&](const std::vector<std::string>& batch) {
    const Outcome serial = run(batch, true);
    const Outcome spread = run(batch, false);
    EXPECT_EQ(spread.exit_code, serial.exit_code);
    EXPECT_EQ(spread.log, serial.log);
    EXPECT_EQ(spread.images, serial.images) << "every image, byte for byte";
    return serial;
  };
  // Each alone, where every core but one would be idle, and all at once.
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    compare({input});
  }
  SCOPED_TRACE("all at once");
  const Outcome all = compare(inputs);
  EXPECT_EQ(all.exit_code, 3);
  EXPECT_EQ(all.images.count("clean_040.png"), 1u);
  EXPECT_EQ(all.images.count("damaged-page_040.png"), 1u);
}

}  // namespace
}  // namespace pagelark
