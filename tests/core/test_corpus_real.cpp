// Good real PDFs, the documentation Debian's packages ship, through the real
// batch (scripts/fetch-pdf-corpus.sh fetches them): none may fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/batch_fixture.h"

namespace pagelark {
namespace {

class Corpus : public testing::BatchFixture {};

TEST_F(Corpus, NoGoodPdfFailsTheBatch) {
  const std::string gs = RealGhostscriptFolder();
  if (gs.empty()) GTEST_SKIP() << "Ghostscript is not installed";
  // On every core: the corpus is some two hundred manuals.
  const std::string jobs = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::string> arguments = {"-QUIET", "-DPI",    "10",           "-JOBS",
                                        jobs,     "-OUTPUT", dir_ / "images"};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PAGELARK_PDF_CORPUS, error)) {
    if (entry.path().extension() == ".pdf") arguments.push_back(entry.path().string());
  }
  if (arguments.size() == 7) {
    GTEST_SKIP() << "no corpus in " << PAGELARK_PDF_CORPUS << " (scripts/fetch-pdf-corpus.sh)";
  }
  const BatchResult batch = Convert(MakeJob(arguments, gs));
  EXPECT_TRUE(batch.succeeded) << batch.report;
  // Repairs Ghostscript reports are warnings, never errors.
  const std::string report = batch.report.Joined();
  EXPECT_THAT(report,
              ::testing::Not(::testing::HasSubstr(" の変換中にエラーメッセージが出力されました")))
      << report;
  int warnings = 0;
  for (std::size_t at = 0;
       (at = report.find(" の変換中に警告メッセージが出力されました", at)) != std::string::npos;
       ++at) {
    ++warnings;
  }
  RecordProperty("warnings", warnings);
  RecordProperty("files", static_cast<int>(arguments.size() - 7));
  RecordProperty("pages", static_cast<int>(testing::ListFolder(dir_ / "images").size()));
}

}  // namespace
}  // namespace pagelark
