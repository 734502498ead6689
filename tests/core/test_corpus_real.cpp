// Good real PDFs, the documentation Debian's packages ship, through the real
// batch (scripts/fetch-pdf-corpus.sh fetches them): none may fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/batch_fixture.h"

namespace pagelark {
namespace {

class Corpus : public testing::BatchFixture {};

TEST_F(Corpus, NoGoodPdfFailsTheBatch) {
  const std::string gs = RealGhostscriptFolder();
  if (gs.empty()) GTEST_SKIP() << "Ghostscript is not installed";
  std::vector<std::string> arguments = {"-QUIET", "-DPI", "10", "-OUTPUT", dir_ / "images"};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PAGELARK_PDF_CORPUS, error)) {
    if (entry.path().extension() == ".pdf") arguments.push_back(entry.path().string());
  }
  if (arguments.size() == 5) {
    GTEST_SKIP() << "no corpus in " << PAGELARK_PDF_CORPUS << " (scripts/fetch-pdf-corpus.sh)";
  }
  const BatchResult batch = Convert(MakeJob(arguments, gs));
  EXPECT_TRUE(batch.succeeded) << batch.report;
  EXPECT_EQ(batch.report, "");
  RecordProperty("files", static_cast<int>(arguments.size() - 5));
  RecordProperty("pages", static_cast<int>(testing::ListFolder(dir_ / "images").size()));
}

}  // namespace
}  // namespace pagelark
