// A batch on many cores gives what a batch of one run after another gives:
// the same report, log, images and exit code, on a mixed batch with the
// real Ghostscript and our stand-in; the program as a process.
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
  EXPECT_NE(serial.log.find("同じ名前の画像をこのバッチで先に書いた入力があるため"),
            std::string::npos);
}

}  // namespace
}  // namespace pagelark
