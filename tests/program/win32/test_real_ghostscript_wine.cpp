// pagelark.exe with a real Ghostscript for Windows, cross-built from
// Debian's sources by scripts/build-windows-ghostscript.sh: a PDF becomes
// PNG images, a file that is no PDF fails the batch with Ghostscript's own
// words. Skipped unless PAGELARK_WINDOWS_GHOSTSCRIPT names the installation
// folder (scripts/test-windows.sh builds one and sets it).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/program/win32/program_wine_fixture.h"

namespace pagelark::testing::win32 {
namespace {

class RealGhostscript : public ProgramUnderWine {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("PAGELARK_WINDOWS_GHOSTSCRIPT");
    if (folder == nullptr || *folder == '\0') {
      GTEST_SKIP() << "PAGELARK_WINDOWS_GHOSTSCRIPT is not set";
    }
    DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
    SetStringValue(HKEY_LOCAL_MACHINE, std::wstring(kGhostscriptKey) + L"\\10.00", L"",
                   DosPath(folder));
  }
  void Copy(const std::string& source, const std::wstring& name) {
    WriteFile(In(name), ReadFile(DosPath(std::string(PAGELARK_SOURCE_DIR) + "/" + source)));
  }
};

TEST_F(RealGhostscript, ConvertsAPdfToPngImages) {
  Copy("res/samples/sample.pdf", L"sample.pdf");
  const Ran ran =
      Run({L"-quiet", L"-format", L"png", L"-dpi", L"50", L"-log", L"run.log", L"sample.pdf"});
  EXPECT_EQ(ran.exit_code, 0u) << FromSystem(ReadFile(In(L"run.log")));
  for (const wchar_t* page : {L"sample_001.png", L"sample_002.png"}) {
    const std::string image = ReadFile(In(page));
    ASSERT_GT(image.size(), 100u) << Utf8(page);
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
  EXPECT_FALSE(Exists(In(L"sample_003.png")));
}

TEST_F(RealGhostscript, FileThatIsNoPdfFailsWithGhostscriptsReport) {
  Copy("tests/data/not-a-pdf.pdf", L"broken.pdf");
  const Ran ran = Run({L"-quiet", L"-log", L"run.log", L"broken.pdf"});
  EXPECT_EQ(ran.exit_code, 3u);
  const std::string log = FromSystem(ReadFile(In(L"run.log")));
  EXPECT_NE(log.find("broken.pdf の変換中にエラーメッセージが出力されました"), std::string::npos)
      << log;
  EXPECT_FALSE(Exists(In(L"broken_001.jpg")));
}

}  // namespace
}  // namespace pagelark::testing::win32
