// The alias block at work in the real Ghostscript: a document that asks for
// "ＭＳ明朝" gets the font the installation's map defines for MS-Mincho.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/conversion_job.h"
#include "ghostscript/font_alias_block.h"
#include "ghostscript/installation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace pagelark {
namespace {

using testing::FixturePath;
using testing::ReadFile;

constexpr const char* kMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

class AliasBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/gs", X_OK) != 0 || access(kMinchoFile, R_OK) != 0) {
      GTEST_SKIP() << "needs Debian's ghostscript and fonts-ipafont";
    }
    // An installation whose map defines MS-Mincho and nothing else (no
    // /Adobe-Japan1 entry), running the real Ghostscript.
    installation_ = dir_ / "gs";
    testing::MakeDirs(installation_ + "/bin");
    testing::MakeDirs(installation_ + "/lib");
    ASSERT_EQ(symlink("/usr/bin/gs", (installation_ + "/bin/gs").c_str()), 0);
    testing::WriteFile(installation_ + "/lib/cidfmap",
                       std::string("/MS-Mincho << /FileType /TrueType /Path (") + kMinchoFile +
                           ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n");
    testing::WriteFile(dir_ / "machine.reg",
                       "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\99.0]\n"
                       "@=\"" +
                           installation_ + "\"\n");
    testing::MakeDirs(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    host_.environment.variables = {{"XDG_RUNTIME_DIR", dir_ / "run"},
                                   {"XDG_DATA_DIRS", "/usr/share"}};
    host_.NewRegistry();
    setup_ = std::make_unique<Result<GhostscriptSetup, LookupFailure>>(
        LocateGhostscript(host_.Lookup()));
    ASSERT_TRUE(setup_->ok()) << setup_->reason();
    options_.Format = 3;
    options_.Dpi = 30;
    options_.Output = dir_.path();
  }
  void TearDown() override {
    if (setup_ && setup_->ok()) {
      EXPECT_TRUE(RemoveWorkFolder(host_.files, **setup_).ok());
    }
  }

  // The page as Ghostscript renders it with the work folder's map.
  std::string Render(const std::string& fixture, const std::string& name) {
    const std::string input = dir_ / name;
    std::filesystem::copy_file(FixturePath(fixture), input);
    ConversionJob job{options_, (*setup_)->Folders()};
    job.Options.Files = {input};
    NoBatchDisplay display;
    ConvertAll(job, host_.Batch(dir_.path(), CodePage::kUtf8, ""), display);
    return ReadFile(dir_ / (std::filesystem::path(name).stem().string() + "_001.png"));
  }
  // The work folder's map without the aliases, as Ghostscript's own.
  void DropTheBlock() {
    const std::string map = (*setup_)->work_folder.path + "/cidfmap";
    const std::string content = ReadFile(map);
    testing::WriteFile(map, content.substr(0, content.size() - FontAliasBlock().size()));
  }

  testing::TempDir dir_;
  std::string installation_;
  testing::TestHost host_{dir_.path()};
  ConversionOptions options_;
  std::unique_ptr<Result<GhostscriptSetup, LookupFailure>> setup_;
};

TEST_F(AliasBlock, PostScriptAskingForTheJapaneseNameGetsMsMincho) {
  const std::string reference = Render("japanese-reference.ps", "reference.ps");
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(Render("japanese-name.ps", "aliased.ps"), reference);
  DropTheBlock();
  // Without the aliases the name is not found at all.
  EXPECT_EQ(Render("japanese-name.ps", "plain.ps"), "");
}

TEST_F(AliasBlock, PdfWithTheJapaneseNameAndAMapWithoutAnOrderingEntry) {
  const std::string reference = Render("japanese-reference.pdf", "reference.pdf");
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(Render("japanese-name.pdf", "aliased.pdf"), reference);
  DropTheBlock();
  const std::string substituted = Render("japanese-name.pdf", "plain.pdf");
  EXPECT_FALSE(substituted.empty());
  EXPECT_NE(substituted, reference);
}

}  // namespace
}  // namespace pagelark
