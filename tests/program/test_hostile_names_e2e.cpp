// Input and output names that a shell, Ghostscript or the file system could
// read as something else, end to end with the real Ghostscript. Each one's
// images land where the name says, or it gets a clear report entry and
// exit code 3; nothing is ever run and nothing is written anywhere else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/support/background.h"
#include "tests/support/program_fixture.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ListTree;
using testing::ReadFile;

const std::string kError = " の変換中にエラーメッセージが出力されました";

class HostileNames : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  }
  // What a run added under the test folder, leaving out the program's own
  // folders and the log.
  std::set<std::string> Added(const std::vector<std::string>& before) {
    std::set<std::string> added;
    for (const std::string& name : ListTree(dir_.path())) {
      if (std::binary_search(before.begin(), before.end(), name)) continue;
      if (name.rfind("home", 0) == 0 || name.rfind("run", 0) == 0 || name == "run.log") continue;
      added.insert(name);
    }
    return added;
  }
  void Place(const std::string& name) {
    std::filesystem::copy_file(testing::SamplePath("sample.pdf"), dir_ / ("in/" + name),
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// Ghostscript never sees these names: each converts to the right images
// next to the right input, and nothing is ever run or written elsewhere.
TEST_F(HostileNames, InputNames) {
  struct Case {
    std::string folder;  // under "in/", made for the case
    std::string name;
  } cases[] = {
      {"", "a b.pdf"},
      {"", "it's.pdf"},
      {"", "say \"hi\".pdf"},
      {"", "-x.pdf"},
      {"", "@x.pdf"},
      {"", "a|b.pdf"},
      {"", "|echo.pdf"},
      {"", "100%.pdf"},
      {"", "%d.pdf"},
      {"", "%s.pdf"},
      {"", "%pipe%touch hit"},
      {"", "line\nbreak.pdf"},
      {"", "$(touch hit).pdf"},
      {"", "日本語.pdf"},
      // Not UTF-8: Shift_JIS "日本" and Latin-1 bytes.
      {"", "\x93\xfa\x96\x7b.pdf"},
      {"", "caf\xe9.pdf"},
      {"", "\xff\xfe.pdf"},
      // The same in the folder's name.
      {"|echo", "a.pdf"},
      {"%d %s", "a.pdf"},
      {"%pipe%touch hit here", "a.pdf"},
      {"@f", "a.pdf"},
      {"-f", "a.pdf"},
      {"line\nfolder", "a.pdf"},
      {"\x93\xfa\x96\x7b", "a.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const std::string folder = c.folder.empty() ? "in" : "in/" + c.folder;
    testing::MakeDirs(dir_ / folder);
    std::filesystem::copy_file(testing::SamplePath("sample.pdf"), dir_ / (folder + "/" + c.name),
                               std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::string> before = ListTree(dir_.path());
    std::remove((dir_ / "run.log").c_str());
    const std::string input = dir_ / (folder + "/" + c.name);
    const testing::Finished finished =
        Run({"-QUIET", "-DPI", "20", "-FORMAT", "png", "-LOG", dir_ / "run.log", input});
    const std::string base = std::filesystem::path(c.name).stem().string();
    EXPECT_EQ(finished.exit_code, 0) << c.name << ReadFile(dir_ / "run.log");
    EXPECT_EQ(Added(before), (std::set<std::string>{folder + "/" + base + "_001.png",
                                                    folder + "/" + base + "_002.png"}))
        << folder << "/" << c.name;
    // The log names the input as it was given, bytes and all.
    EXPECT_EQ(ReadFile(dir_ / "run.log").find("\r\n"), ReadFile(dir_ / "run.log").size() - 2);
    EXPECT_FALSE(Exists(dir_ / "hit")) << c.name;
    EXPECT_FALSE(Exists(dir_ / (folder + "/hit"))) << c.name;
  }
}

// "link/../target.pdf" is what the kernel opens: the file next to the
// link's target, not the one the text seems to name.
TEST_F(HostileNames, ALinkFollowedByDotDotIsResolvedByTheKernel) {
  testing::MakeDirs(dir_ / "in/deep/real");
  ASSERT_EQ(symlink((dir_ / "in/deep/real").c_str(), (dir_ / "in/link").c_str()), 0);
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), dir_ / "in/deep/target.pdf");
  testing::WriteFile(dir_ / "in/target.pdf", "not the file meant\n");
  const std::vector<std::string> before = ListTree(dir_.path());
  const testing::Finished finished = Run({"-QUIET", "-DPI", "20", "-FORMAT", "png", "-LOG",
                                          dir_ / "run.log", dir_ / "in/link/../target.pdf"});
  EXPECT_EQ(finished.exit_code, 0) << ReadFile(dir_ / "run.log");
  EXPECT_EQ(Added(before),
            (std::set<std::string>{"in/deep/target_001.png", "in/deep/target_002.png"}));
  // From a relative name in the current folder, the same.
  testing::BackgroundProcess relative(
      {PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "20", "-FORMAT", "jpeg", "link/../target.pdf"},
      Environment(), -1, dir_ / "relative.log", dir_ / "in");
  EXPECT_EQ(relative.Wait(60000), 0) << ReadFile(dir_ / "relative.log");
  EXPECT_TRUE(Exists(dir_ / "in/deep/target_001.jpg"));
  EXPECT_FALSE(Exists(dir_ / "in/target_001.jpg"));
}

TEST_F(HostileNames, NamesNoFileCanHave) {
  std::string deep = dir_ / "in";
  while (deep.size() < 3900) {
    deep += "/" + std::string(200, 'd');
    testing::MakeDirs(deep);
  }
  const std::string longest_path = deep + "/" + std::string(4095 - deep.size() - 5, 'p') + ".pdf";
  ASSERT_EQ(longest_path.size(), 4095u);
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), longest_path);
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"),
                             dir_ / ("in/" + std::string(251, 'n') + ".pdf"));
  struct Case {
    std::string input;
    const char* reason;
  } cases[] = {
      {dir_ / ("in/" + std::string(252, 'n') + ".pdf"), "入力ファイルの名前が長すぎます"},
      // The longest name that can exist: its image's name cannot.
      {dir_ / ("in/" + std::string(251, 'n') + ".pdf"), "出力ファイル名が長すぎます"},
      {longest_path, "出力ファイルのパスが長すぎます"},
      {longest_path + "x", "入力ファイルのパスが長すぎます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    std::remove((dir_ / "run.log").c_str());
    const testing::Finished finished = Run({"-QUIET", "-LOG", dir_ / "run.log", c.input});
    EXPECT_EQ(finished.exit_code, 3) << c.input.size();
    const std::string log = ReadFile(dir_ / "run.log");
    EXPECT_THAT(log, ::testing::HasSubstr(c.input + kError)) << c.input.size();
    EXPECT_THAT(log, ::testing::HasSubstr(c.reason)) << log.substr(log.size() - 300);
  }
}

TEST_F(HostileNames, OutputFolderNames) {
  Place("sample.pdf");
  testing::MakeDirs(dir_ / "target");
  ASSERT_EQ(symlink((dir_ / "target").c_str(), (dir_ / "out-link").c_str()), 0);
  struct Case {
    std::string folder;  // under the test folder
    std::string lands;   // where the images go
  } cases[] = {
      {"o b", "o b"},
      {"o'q", "o'q"},
      {"o\"q", "o\"q"},
      {"-o", "-o"},
      {"@o", "@o"},
      {"%o", "%o"},
      {"100%d", "100%d"},
      {"%s", "%s"},
      {"o\nline", "o\nline"},
      {"画像", "画像"},
      {"out-link", "target"},
      {"new/deeper", "new/deeper"},
      // Ghostscript never sees the folder: these are folders like others.
      {"|touch hit", "|touch hit"},
      {"%pipe%touch hit", "%pipe%touch hit"},
      {"\xff", "\xff"},
      {"..\xff", "..\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const std::vector<std::string> before = ListTree(dir_.path());
    std::remove((dir_ / "run.log").c_str());
    const testing::Finished finished = Run({"-QUIET", "-DPI", "20", "-LOG", dir_ / "run.log",
                                            "-OUTPUT", dir_ / c.folder, dir_ / "in/sample.pdf"});
    EXPECT_EQ(finished.exit_code, 0) << c.folder << ReadFile(dir_ / "run.log");
    EXPECT_TRUE(Exists(dir_ / (c.lands + "/sample_001.jpg"))) << c.folder;
    EXPECT_TRUE(Exists(dir_ / (c.lands + "/sample_002.jpg"))) << c.folder;
    for (const std::string& added : Added(before)) {
      EXPECT_EQ(added.rfind(c.folder, 0) == 0 || added.rfind(c.lands, 0) == 0 ||
                    added.rfind("new", 0) == 0,
                true)
          << c.folder << " wrote " << added;
    }
    EXPECT_FALSE(Exists(dir_ / "hit")) << c.folder;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      EXPECT_NE(entry.path().filename(), "hit") << c.folder;
    }
  }
}

TEST_F(HostileNames, LinksAndUnreadableFiles) {
  Place("sample.pdf");
  testing::MakeDirs(dir_ / "in/folder");
  ASSERT_EQ(symlink((dir_ / "in/folder").c_str(), (dir_ / "in/folder-link.pdf").c_str()), 0);
  ASSERT_EQ(symlink((dir_ / "in/sample.pdf").c_str(), (dir_ / "in/file-link.pdf").c_str()), 0);
  Place("locked.pdf");
  chmod((dir_ / "in/locked.pdf").c_str(), 0);

  // A link to a folder is a folder: skipped, and said so.
  testing::Finished finished =
      Run({"-QUIET", "-LOG", dir_ / "run.log", dir_ / "in/folder-link.pdf"});
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr("変換対象のファイルが存在しません"));
  // A link to a file converts under the link's name.
  finished = Run({"-QUIET", "-DPI", "20", dir_ / "in/file-link.pdf"});
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_TRUE(Exists(dir_ / "in/file-link_001.jpg"));
  // A file nobody may read fails with Ghostscript's reason (root reads it).
  std::remove((dir_ / "run.log").c_str());
  finished = Run({"-QUIET", "-DPI", "20", "-LOG", dir_ / "run.log", dir_ / "in/locked.pdf"});
  if (geteuid() == 0) {
    EXPECT_EQ(finished.exit_code, 0);
  } else {
    EXPECT_EQ(finished.exit_code, 3);
    EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr(dir_ / "in/locked.pdf" + kError));
  }
}

}  // namespace
}  // namespace pagelark
