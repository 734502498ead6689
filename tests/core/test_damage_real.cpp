// What the real Ghostscript says about damaged files, as the report shows it:
// each fixture's block holds Ghostscript's own reason, and the batch fails
// exactly where Ghostscript says a page may be wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/report.h"
#include "tests/support/batch_fixture.h"

namespace pagelark {
namespace {

using testing::FixturePath;

const std::string kWarning = " の変換中に警告メッセージが出力されました\n";
const std::string kError = " の変換中にエラーメッセージが出力されました\n";

class Damage : public testing::BatchFixture {
 protected:
  void SetUp() override {
    gs_ = RealGhostscriptFolder();
    if (gs_.empty()) GTEST_SKIP() << "Ghostscript is not installed";
  }
  // The fixture converted alone, at a low resolution.
  BatchResult ConvertAlone(const std::string& fixture, bool no_warn = false) {
    const std::string input = dir_ / std::filesystem::path(fixture).filename().string();
    std::filesystem::copy_file(fixture, input, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> arguments = {"-QUIET", "-DPI", "20", input};
    if (no_warn) arguments.insert(arguments.begin(), "-NOWARN");
    return Convert(MakeJob(arguments, gs_));
  }
  std::string gs_;
};

// Each fixture's outcome and block, alone and under NOWARN.
TEST_F(Damage, EachKindOfDamageGetsGhostscriptsReasonAndItsOutcome) {
  struct Case {
    const char* fixture;
    bool succeeded;             // exit 0 or 3
    const std::string* header;  // nullptr: no block at all
    const char* reason;         // what the block holds
  } cases[] = {
      // Clean files: nothing said, not even Ghostscript's banner or pages.
      {"damaged/clean.pdf", true, nullptr, ""},
      // Damage the PDF interpreter repairs without a word.
      {"damaged/content-cut-short.pdf", true, nullptr, ""},
      {"damaged/operands-left-over.pdf", true, nullptr, ""},
      {"damaged/unknown-operator.pdf", true, nullptr, ""},
      // "Output may be incorrect.": a page may be wrong, the run fails.
      {"damaged/missing-object.pdf", false, &kError, "Page drawing error occurred."},
      {"damaged/broken-object.pdf", false, &kError, "Page drawing error occurred."},
      {"damaged/cut-mid-page.pdf", false, &kError, "Page drawing error occurred."},
      // The same after a font name that holds a zero byte.
      {"damaged/nul-in-font-name.pdf", false, &kError, "Output may be incorrect."},
      // A document's own words with a zero byte: kept, and marked.
      {"prints-zero-byte.ps", true, &kWarning, "before<NUL>after\n"},
      // Images Ghostscript could not decode, left out of the page.
      {"damaged/image-jbig2-undecodable.pdf", false, &kError,
       "jbig2dec FATAL ERROR decoding image"},
      {"damaged/image-flate-bad-predictor.pdf", false, &kError, "recoverable image error"},
      {"damaged/image-dct-cut-short.pdf", false, &kError, "recoverable image error"},
      // Repairs that change nothing visible: reported, the batch succeeds.
      {"damaged/broken-xref.pdf", true, &kWarning, "Invalid xref entry, incorrect format."},
      {"damaged/missing-xref.pdf", true, &kWarning, "startxref offset invalid"},
      {"damaged/missing-font.pdf", true, &kWarning, "repaired or ignored"},
      {"damaged/font-unloadable.pdf", true, &kWarning, "cannot process embedded stream for font"},
      // No page at all: Ghostscript ends with 0, the run fails, and says why.
      {"damaged/encrypted.pdf", false, &kError, "This file requires a password for access."},
      // The legacy interpreters' own sentence.
      {"damaged/damaged-sentence.ps", false, &kError,
       "File did not complete the page properly and may be damaged."},
      // Not a PDF at all: Ghostscript's reason, not only its last line.
      {"not-a-pdf.pdf", false, &kError, "Error: /stackunderflow in --not--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const BatchResult batch = ConvertAlone(FixturePath(c.fixture));
    EXPECT_EQ(batch.succeeded, c.succeeded) << c.fixture << "\n" << batch.report;
    if (c.header == nullptr) {
      EXPECT_EQ(batch.report, "") << c.fixture;
      continue;
    }
    const std::string name = std::filesystem::path(c.fixture).filename().string();
    EXPECT_EQ(batch.report.Joined().find(dir_ / name + *c.header), 0u) << c.fixture << "\n"
                                                                       << batch.report;
    EXPECT_THAT(batch.report.Joined(), ::testing::HasSubstr(c.reason)) << c.fixture << "\n"
                                                                       << batch.report;
    EXPECT_THAT(batch.report.Joined(), ::testing::Not(::testing::HasSubstr("Processing pages")))
        << c.fixture;
    EXPECT_THAT(batch.report.Joined(), ::testing::Not(::testing::HasSubstr("Copyright")))
        << c.fixture;
    // Under NOWARN a warning goes and the run still succeeds; a damaged
    // run keeps its block and still fails.
    const BatchResult quiet = ConvertAlone(FixturePath(c.fixture), true);
    EXPECT_EQ(quiet.succeeded, c.succeeded) << c.fixture << "\n" << quiet.report;
    if (c.header == &kWarning) {
      EXPECT_EQ(quiet.report, "") << c.fixture;
    } else {
      EXPECT_EQ(quiet.report.Joined().find(dir_ / name + kError), 0u) << c.fixture << "\n"
                                                                      << quiet.report;
    }
  }
}

}  // namespace
}  // namespace pagelark
