// Input and output names that a shell, Ghostscript or the file system could
// read as something else, end to end with the real Ghostscript. Each one's
// images land where the name says, or it gets a clear report entry and
// exit code 3; nothing is ever run and nothing is written anywhere else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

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

TEST_F(HostileNames, InputNames) {
  struct Case {
    std::string name;  // in "in/"
    bool converts;
  } cases[] = {
      {"a b.pdf", true},
      {"it's.pdf", true},
      {"say \"hi\".pdf", true},
      {"-x.pdf", true},
      {"@x.pdf", true},
      {"a|b.pdf", true},
      {"100%.pdf", true},
      {"%d.pdf", true},
      {"%s.pdf", true},
      {"line\nbreak.pdf", true},
      {"$(touch hit).pdf", true},
      {"日本語.pdf", true},
      // Ghostscript drops bytes that are not UTF-8 from its arguments.
      {"\xff\xfe.pdf", false},
      {"caf\xe9.pdf", false},
      {"%pipe%touch hit", false},
      // The longest name that can exist: its image's name cannot.
      {std::string(251, 'n') + ".pdf", false},
  };
  for (const Case& c : cases) {
    Place(c.name);
    const std::vector<std::string> before = ListTree(dir_.path());
    std::remove((dir_ / "run.log").c_str());
    const std::string input = dir_ / ("in/" + c.name);
    const testing::Finished finished =
        Run({"-QUIET", "-DPI", "20", "-FORMAT", "png", "-LOG", dir_ / "run.log", input});
    const std::string base = std::filesystem::path(c.name).stem().string();
    if (c.converts) {
      EXPECT_EQ(finished.exit_code, 0) << c.name << ReadFile(dir_ / "run.log");
      EXPECT_EQ(Added(before),
                (std::set<std::string>{"in/" + base + "_001.png", "in/" + base + "_002.png"}))
          << c.name;
    } else {
      EXPECT_EQ(finished.exit_code, 3) << c.name;
      EXPECT_NE(ReadFile(dir_ / "run.log").find(input + kError), std::string::npos) << c.name;
      EXPECT_TRUE(Added(before).empty()) << c.name;
    }
    EXPECT_FALSE(Exists(dir_ / "hit")) << c.name;
    EXPECT_FALSE(Exists(dir_ / "in/hit")) << c.name;
  }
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
  struct Case {
    std::string input;
    const char* reason;
  } cases[] = {
      {dir_ / ("in/" + std::string(252, 'n') + ".pdf"), "入力ファイルの名前が長すぎます"},
      {longest_path, "出力ファイルのパスが長すぎます"},
      {longest_path + "x", "入力ファイルのパスが長すぎます"},
  };
  for (const Case& c : cases) {
    std::remove((dir_ / "run.log").c_str());
    const testing::Finished finished = Run({"-QUIET", "-LOG", dir_ / "run.log", c.input});
    EXPECT_EQ(finished.exit_code, 3) << c.input.size();
    const std::string log = ReadFile(dir_ / "run.log");
    EXPECT_NE(log.find(c.input + kError), std::string::npos) << c.input.size();
    EXPECT_NE(log.find(c.reason), std::string::npos) << log.substr(log.size() - 300);
  }
}

TEST_F(HostileNames, OutputFolderNames) {
  Place("sample.pdf");
  testing::MakeDirs(dir_ / "target");
  ASSERT_EQ(symlink((dir_ / "target").c_str(), (dir_ / "out-link").c_str()), 0);
  struct Case {
    std::string folder;  // under the test folder
    std::string lands;   // where the images go; "" when the run must fail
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
      // Ghostscript's safe mode refuses these as output; nothing is run.
      {"|touch hit", ""},
      {"%pipe%touch hit", ""},
      // Ghostscript would drop the byte and write into the folder above.
      {"\xff", ""},
      {"..\xff", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> before = ListTree(dir_.path());
    std::remove((dir_ / "run.log").c_str());
    const testing::Finished finished = Run({"-QUIET", "-DPI", "20", "-LOG", dir_ / "run.log",
                                            "-OUTPUT", dir_ / c.folder, dir_ / "in/sample.pdf"});
    if (!c.lands.empty()) {
      EXPECT_EQ(finished.exit_code, 0) << c.folder << ReadFile(dir_ / "run.log");
      EXPECT_TRUE(Exists(dir_ / (c.lands + "/sample_001.jpg"))) << c.folder;
      EXPECT_TRUE(Exists(dir_ / (c.lands + "/sample_002.jpg"))) << c.folder;
    } else {
      EXPECT_EQ(finished.exit_code, 3) << c.folder;
      const std::string log = ReadFile(dir_ / "run.log");
      EXPECT_NE(log.find(kError), std::string::npos);
      EXPECT_TRUE(log.find("画像ファイルが出力されませんでした") != std::string::npos ||
                  log.find("UTF-8 ではない") != std::string::npos)
          << log;
    }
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
  EXPECT_NE(ReadFile(dir_ / "run.log").find("変換対象のファイルが存在しません"), std::string::npos);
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
    EXPECT_NE(ReadFile(dir_ / "run.log").find(dir_ / "in/locked.pdf" + kError), std::string::npos);
  }
}

}  // namespace
}  // namespace pagelark
