// Ghostscript 10's font messages as the real Ghostscript prints them, and
// the Japanese names resolved to the fonts the system has: each fixture of
// tests/data/fonts loads, scans, emulates, substitutes or misses a font.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/conversion_job.h"
#include "core/report.h"
#include "ghostscript/installation.h"
#include "platform/posix/fontconfig_fonts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace pagelark {
namespace {

using testing::ReadFile;

constexpr const char* kMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
constexpr const char* kGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

std::string FontFixture(const std::string& name) {
  return std::string(PAGELARK_SOURCE_DIR) + "/tests/data/fonts/" + name;
}

// Debian's Ghostscript under an installation of the test's own: its map
// has the ordering's entry as Debian's has (IPA Mincho) and whatever the
// test adds; the interpreter's Fontmap.GS is Ghostscript's own.
class FontRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/gs", X_OK) != 0 || access(kMinchoFile, R_OK) != 0 ||
        access(kGothicFile, R_OK) != 0) {
      GTEST_SKIP() << "needs Debian's ghostscript and fonts-ipafont";
    }
    for (const auto& version : std::filesystem::directory_iterator("/usr/share/ghostscript")) {
      const std::string fontmap = version.path().string() + "/Resource/Init/Fontmap.GS";
      if (std::filesystem::exists(fontmap)) fontmap_ = fontmap;
    }
    ASSERT_FALSE(fontmap_.empty());
  }
  void TearDown() override {
    if (setup_ && setup_->ok()) {
      EXPECT_TRUE(RemoveWorkFolder(host_.files, **setup_).ok());
    }
  }

  // Looks Ghostscript up with this map and these installed fonts.
  void Locate(const std::string& extra_entries, const InstalledFonts* fonts) {
    const std::string installation = dir_ / "gs";
    testing::MakeDirs(installation + "/bin");
    testing::MakeDirs(installation + "/lib");
    ASSERT_EQ(symlink("/usr/bin/gs", (installation + "/bin/gs").c_str()), 0);
    ASSERT_EQ(symlink(fontmap_.c_str(), (installation + "/lib/Fontmap.GS").c_str()), 0);
    testing::WriteFile(installation + "/lib/cidfmap",
                       std::string("/Japanese-Mincho-Regular << /FileType /TrueType /Path (") +
                           kMinchoFile +
                           ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n"
                           "/Adobe-Japan1 /Japanese-Mincho-Regular ;\n" +
                           extra_entries);
    testing::WriteFile(dir_ / "machine.reg",
                       "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\99.0]\n"
                       "@=\"" +
                           installation + "\"\n");
    testing::MakeDirs(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    host_.environment.variables = {{"XDG_RUNTIME_DIR", dir_ / "run"},
                                   {"XDG_DATA_DIRS", "/usr/share"}};
    host_.NewRegistry();
    LookupServices services = host_.Lookup();
    services.fonts = fonts;
    setup_ = std::make_unique<Result<GhostscriptSetup, LookupFailure>>(LocateGhostscript(services));
    ASSERT_TRUE(setup_->ok()) << setup_->reason();
  }

  struct Converted {
    std::string report;
    std::string page;  // the first page's PNG
  };
  Converted Convert(const std::string& fixture, const std::string& name) {
    const std::string input = dir_ / name;
    std::filesystem::copy_file(FontFixture(fixture), input);
    ConversionOptions options;
    options.Format = 3;
    options.Dpi = 30;
    options.Output = dir_.path();
    ConversionJob job{options, (*setup_)->Folders()};
    job.Options.Files = {input};
    NoBatchDisplay display;
    const BatchResult result =
        ConvertAll(job, host_.Batch(dir_.path(), CodePage::kUtf8, ""), display);
    EXPECT_TRUE(result.succeeded) << fixture;
    std::string report = result.report.Joined();
    report.erase(std::remove(report.begin(), report.end(), '\r'), report.end());
    return {report, ReadFile(dir_ / (std::filesystem::path(name).stem().string() + "_001.png"))};
  }

  testing::TempDir dir_;
  std::string fontmap_;
  testing::TestHost host_{dir_.path()};
  std::unique_ptr<Result<GhostscriptSetup, LookupFailure>> setup_;
};

TEST_F(FontRuns, ChatterGoesAndEveryOtherFontStaysWithBothNames) {
  const FontconfigFonts fonts;
  Locate("", &fonts);
  struct Case {
    const char* fixture;
    std::vector<std::string> said;  // the block's lines; none: no block
  } cases[] = {
      // Found: a TrueType font emulating a CID font, after a folder scan;
      // the system's font after the places the search looked; the standard
      // fonts of the PDF interpreter; a CID font from the ordering's file,
      // which is its own.
      {"mincho-by-name.ps", {}},
      {"gothic-by-name.ps", {}},
      {"system-font.ps", {}},
      {"helvetica.pdf", {}},
      {"../japanese-reference.pdf", {}},
      // Another font in its place: the Gothic from the Mincho file, a CID
      // font no map has, a simple font no map has.
      {"gothic.pdf",
       {"Loading CIDFont MS-Gothic (or substitute) from " + std::string(kMinchoFile)}},
      {"unknown-cid-font.pdf",
       {"Loading CIDFont Hoge-W3 (or substitute) from " + std::string(kMinchoFile)}},
      {"unknown-font.pdf",
       {"Loading font FooBar (or substitute) from " +
        std::filesystem::path(fontmap_).parent_path().parent_path().string() +
        "/Font/NimbusSans-Regular"}},
      // None found: where it looked (the resource folder's path as
      // Ghostscript meant it), and the substitute; the name as it reads.
      {"missing-font.ps",
       {"Can't find (or can't open) font file " +
            std::filesystem::path(fontmap_).parent_path().parent_path().string() +
            "/Font/NoSuchFont-Bold.",
        "Can't find (or can't open) font file NoSuchFont-Bold.",
        "Didn't find this font on the system!",
        "Substituting font Helvetica-Bold for NoSuchFont-Bold."}},
      {"unmapped-japanese.ps",
       {"Can't find (or can't open) font file " +
            std::filesystem::path(fontmap_).parent_path().parent_path().string() +
            "/Font/ヒラギノ明朝-90ms-RKSJ-H.",
        "Can't find (or can't open) font file ヒラギノ明朝-90ms-RKSJ-H.",
        "Didn't find this font on the system!",
        "Substituting font Courier for ヒラギノ明朝-90ms-RKSJ-H."}},
  };
  for (const Case& c : cases) {
    const std::string name = std::filesystem::path(c.fixture).filename().string();
    const Converted converted = Convert(c.fixture, name);
    EXPECT_FALSE(converted.page.empty()) << c.fixture;
    if (c.said.empty()) {
      EXPECT_EQ(converted.report, "") << c.fixture;
      continue;
    }
    std::string block;
    for (const std::string& line : c.said) block += line + "\n";
    EXPECT_EQ(converted.report, dir_ / name + " の変換中に警告メッセージが出力されました\n" +
                                    std::string(kHyphenLine) + block + std::string(kEqualsLine))
        << c.fixture;
  }
}

TEST_F(FontRuns, JapaneseNamesGetTheSystemsJapaneseFontsNotCourier) {
  // The same pages with the map naming IPA's fonts itself.
  Locate(std::string("/MS-Mincho << /FileType /TrueType /Path (") + kMinchoFile +
             ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n/MS-Gothic << /FileType /TrueType /Path (" +
             kGothicFile + ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n",
         nullptr);
  const std::string mincho = Convert("mincho-by-name.ps", "explicit-mincho.ps").page;
  const std::string gothic = Convert("gothic-by-name.ps", "explicit-gothic.ps").page;
  const std::string courier = Convert("courier.ps", "courier.ps").page;
  ASSERT_FALSE(mincho.empty());
  ASSERT_NE(mincho, gothic);
  ASSERT_NE(mincho, courier);
  EXPECT_TRUE(RemoveWorkFolder(host_.files, **setup_).ok());
  setup_.reset();
  std::filesystem::remove_all(dir_ / "gs");

  // The installation's map without them: fontconfig's picks.
  const FontconfigFonts fonts;
  Locate("", &fonts);
  EXPECT_EQ((*setup_)->undefined_fonts, std::vector<std::string>{});
  EXPECT_EQ(Convert("mincho-by-name.ps", "mincho.ps").page, mincho);
  EXPECT_EQ(Convert("gothic-by-name.ps", "gothic.ps").page, gothic);
}

TEST_F(FontRuns, WithoutAJapaneseFontTheReportSaysWhichNamesFellBack) {
  // A system whose only fonts are Latin ones.
  testing::WriteFile(dir_ / "fonts.conf",
                     "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu"
                     "</dir><cachedir>" +
                         dir_ / "fontconfig-cache" + "</cachedir></fontconfig>\n");
  const char* before = std::getenv("FONTCONFIG_FILE");
  const std::string kept = before != nullptr ? before : "";
  setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
  const FontconfigFonts fonts;
  Locate("", &fonts);
  const Converted mincho = Convert("mincho-by-name.ps", "mincho.ps");
  const Converted courier = Convert("courier.ps", "courier.ps");
  if (before != nullptr) {
    setenv("FONTCONFIG_FILE", kept.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  EXPECT_EQ((*setup_)->undefined_fonts,
            (std::vector<std::string>{"MS-Mincho", "MS-PMincho", "MS-Gothic", "MS-PGothic"}));
  EXPECT_EQ(mincho.page, courier.page);
  EXPECT_NE(mincho.report.find("Substituting font Courier for ＭＳ明朝-90ms-RKSJ-H.\n"),
            std::string::npos)
      << mincho.report;
}

}  // namespace
}  // namespace pagelark
