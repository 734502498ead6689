// Finding Ghostscript, the work folder and the font map, on hive files and
// installation folders made in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "core/conversion_job.h"
#include "ghostscript/font_alias_block.h"
#include "ghostscript/installation.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_process.h"
#include "platform/terminal/terminal_window_system.h"
#include "tests/support/map_environment.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(VersionNumber, StandardTextToDoubleWithAPoint) {
  // Reads the longest decimal number at the start, after spaces and tabs, and gives 0.0 when there
  // is none. An unfinished exponent is dropped, so 1e+ is 1.0; a second point ends the number, so
  // 10.00.0 is 10.0. 0x10 stops at the x and inf is no number, although strtod would take both.
  struct Case {
    const char* name;
    double value;
  } cases[] = {
      {"10.01", 10.01}, {"9.56", 9.56},  {" \t9.5", 9.5}, {"9.27rc", 9.27},  {"+2.5", 2.5},
      {"-1", -1.0},     {"1e3", 1000.0}, {"1e", 1.0},     {"1e+", 1.0},      {".5", 0.5},
      {"5.", 5.0},      {"0", 0.0},      {"", 0.0},       {".", 0.0},        {"abc", 0.0},
      {"v9", 0.0},      {"0x10", 0.0},   {"inf", 0.0},    {"10.00.0", 10.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseVersionNumber(c.name), c.value) << c.name;
}

// Counts the registry calls, to see what the lookup asked.
class CountingRegistry : public FileRegistry {
 public:
  using FileRegistry::FileRegistry;
  // opens goes up before the result is known, so a failed open counts too. Comparing it with
  // closes makes sense where the opens succeed.
  long OpenKey(RegRoot root, std::string_view path, RegKey* key) override {
    ++opens;
    return FileRegistry::OpenKey(root, path, key);
  }
  long OpenSubkey(RegKey parent, std::string_view name, RegKey* key) override {
    ++opens;
    return FileRegistry::OpenSubkey(parent, name, key);
  }
  long CloseKey(RegKey key) override {
    ++closes;
    return FileRegistry::CloseKey(key);
  }
  int opens = 0, closes = 0;
};

// Every test gets its own folder tree, environment and hives; Install lays out an installation,
// Register makes it known, and Job builds the object that looks it up. Files and variables have to
// be in place before LocateGhostscript is called.
class Locate : public ::testing::Test {
 protected:
  Locate() {
    testing::MakeDirs(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    // The fonts folder sits under the second entry of XDG_DATA_DIRS, so a lookup must pass over
    // the missing nowhere to reach it.
    testing::MakeDirs(dir_ / "share/fonts");
    environment_.variables = {{"XDG_RUNTIME_DIR", dir_ / "run"},
                              {"XDG_DATA_DIRS", dir_ / "nowhere:" + dir_ / "share"}};
  }

  // An installation folder with its own font map.
  std::string Install(const std::string& name, const std::string& map = "%! map\n") {
    const std::string folder = dir_ / ("gs/" + name);
    testing::MakeDirs(folder + "/lib");
    WriteFile(folder + "/lib/cidfmap", map);
    return folder;
  }
  // Registers subkeys in the machine hive: name and default value (or none).
  void Register(const std::vector<std::pair<std::string, std::optional<std::string>>>& subkeys) {
    // The hive is written anew, so each call replaces the subkeys of the last one. The parent key
    // is written even for an empty list, which makes a key without versions differ from a missing
    // key.
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript]\n";
    for (const auto& [name, folder] : subkeys) {
      text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\" + name + "]\n";
      if (folder) text += "@=\"" + *folder + "\"\n";
    }
    WriteFile(dir_ / "machine.reg", text);
  }
  std::unique_ptr<ConversionJob> Job(std::vector<FoundInstallation> found = {}) {
    // Each job keeps its own registry; registry_ is the newest one.
    registries_.push_back(std::make_unique<CountingRegistry>(
        files_, dir_ / "user.reg", dir_ / "machine.reg", std::move(found)));
    registry_ = registries_.back().get();
    return std::make_unique<ConversionJob>(JobServices{files_,
                                                       processes_,
                                                       windows_,
                                                       *registry_,
                                                       environment_,
                                                       {PathStyle::Posix, "/"},
                                                       CodePage::kUtf8,
                                                       ""});
  }

  TempDir dir_;
  PosixFileSystem files_;
  PosixProcessService processes_;
  std::ostringstream shown_;
  TerminalWindowSystem windows_{"pagelark", shown_};
  testing::MapEnvironment environment_;
  // Held by pointer, so a registry handed to an earlier job keeps its address when the vector
  // grows.
  std::vector<std::unique_ptr<CountingRegistry>> registries_;
  CountingRegistry* registry_ = nullptr;
};

TEST_F(Locate, ChoosesTheHighestVersionByNumber) {
  // Names are compared as numbers: 9.10 is 9.1 and loses to 9.9. A version must be above zero to
  // be chosen, so names without a number, 0 and negative ones find nothing. 9.50 is registered
  // before 9.5, but enumeration, not registration, decides between equals.
  struct Case {
    std::vector<std::string> names;
    std::string chosen;  // "" for a failed lookup
  } cases[] = {
      {{"9.56", "10.01"}, "10.01"},
      {{"9.10", "9.9"}, "9.9"},
      {{"9.50", "9.5"}, "9.5"},  // equal: the first enumerated stays
      {{"9.26", "9.27rc"}, "9.27rc"},
      {{"beta", "latest"}, ""},
      {{"0"}, ""},
      {{"-3", "0.0"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::optional<std::string>>> subkeys;
    for (const std::string& name : c.names) subkeys.push_back({name, Install(name)});
    Register(subkeys);
    auto job = Job();
    EXPECT_EQ(job->LocateGhostscript(), c.chosen.empty() ? 0 : 1) << c.chosen;
    if (!c.chosen.empty()) {
      EXPECT_EQ(job->GhostscriptFolder, dir_ / ("gs/" + c.chosen));
      EXPECT_EQ(job->GhostscriptVersion, c.chosen);
    }
    EXPECT_EQ(registry_->opens, registry_->closes) << "every key closed";
  }
}

TEST_F(Locate, TheBestSubkeyAloneIsTried) {
  // The highest has no default value: no falling back to a lower one.
  Register({{"9.56", Install("9.56")}, {"10.01", std::nullopt}});
  auto job = Job();
  EXPECT_EQ(job->LocateGhostscript(), 0);
  EXPECT_FALSE(job->GhostscriptFolder.has_value());
  // The work and fonts folders are set before the registry is read, so both remain after the
  // failure.
  EXPECT_TRUE(job->WorkFolder.has_value());
  EXPECT_EQ(job->FontsFolder, dir_ / "share/fonts");

  // A folder longer than a path is refused; one that ends with "/" is used as stored.
  Register({{"10.01", std::string(4096, 'x')}});
  EXPECT_EQ(Job()->LocateGhostscript(), 0);
  Register({{"10.01", Install("10.01") + "/"}});
  job = Job();
  EXPECT_EQ(job->LocateGhostscript(), 1);
  EXPECT_EQ(job->GhostscriptFolder, dir_ / "gs/10.01/");
}

TEST_F(Locate, NoFontsFolderFailsBeforeTheRegistryIsOpened) {
  Register({{"10.01", Install("10.01")}});
  // With the one good entry gone, the lookup ends between making the work folder and opening the
  // first key.
  environment_.variables["XDG_DATA_DIRS"] = dir_ / "nowhere";
  auto job = Job();
  EXPECT_EQ(job->LocateGhostscript(), 0);
  EXPECT_EQ(registry_->opens, 0);
  EXPECT_TRUE(Exists(*job->WorkFolder)) << "the work folder is made first";
}

TEST_F(Locate, MissingKeyAndUnreadableFontMapFail) {
  EXPECT_EQ(Job()->LocateGhostscript(), 0);  // no machine hive, nothing on PATH
  const std::string folder = Install("10.01");
  std::remove((folder + "/lib/cidfmap").c_str());
  Register({{"10.01", folder}});
  auto job = Job();
  EXPECT_EQ(job->LocateGhostscript(), 0);
  // The folder is already set when its map proves unreadable, so success is told by the return
  // value, not by this field.
  EXPECT_EQ(job->GhostscriptFolder, folder);
}

TEST_F(Locate, RegisteredHigherVersionWinsOverThePathAndDebiansGhostscriptNeedsNoSetUp) {
  const std::string gs = "/usr/bin/gs";
  if (access(gs.c_str(), X_OK) != 0) GTEST_SKIP() << "Debian's ghostscript is not installed";
  PosixFileSystem files;
  const std::vector<FoundInstallation> found = FindGhostscriptOnPath(files, "/usr/bin");
  ASSERT_FALSE(found.empty());
  environment_.variables["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share";

  auto job = Job(found);
  ASSERT_EQ(job->LocateGhostscript(), 1) << job->LocateFailure;
  EXPECT_EQ(job->GhostscriptFolder, "/usr");
  const std::string map = ReadFile(*job->WorkFolder + "/cidfmap");
  // Debian's own map comes first and can differ between systems, so the tail alone is compared.
  // Were the map shorter than the block, the subtraction would wrap and substr would throw.
  EXPECT_EQ(map.substr(map.size() - FontAliasBlock().size()), FontAliasBlock());

  Register({{"99.0", Install("99.0")}});
  job = Job(found);
  ASSERT_EQ(job->LocateGhostscript(), 1);
  EXPECT_EQ(job->GhostscriptFolder, dir_ / "gs/99.0");
}

TEST_F(Locate, WorkFolderLivesFromTheLookupToItsRemoval) {
  auto failed = Job();
  EXPECT_EQ(failed->LocateGhostscript(), 0);
  const std::string work = dir_ / "run/pagelark/Pagelark";
  EXPECT_EQ(failed->WorkFolder, work);
  failed.reset();
  EXPECT_TRUE(Exists(work)) << "left for the next run after a failed lookup";

  Register({{"10.01", Install("10.01")}});
  auto job = Job();
  ASSERT_EQ(job->LocateGhostscript(), 1);
  EXPECT_TRUE(Exists(work + "/cidfmap"));
  EXPECT_TRUE(Exists(work + "/tmp"));
  struct stat info;
  ASSERT_EQ(stat(work.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(job->RemoveWorkFolder(), 0);
  EXPECT_FALSE(Exists(work));
}

TEST_F(Locate, TwoInstancesNeverDeleteWhatTheOtherUses) {
  Register({{"10.01", Install("10.01")}});
  // Both jobs live in one process and share one work folder, so its users must be told apart by
  // job, not by process.
  auto first = Job();
  auto second = Job();
  ASSERT_EQ(first->LocateGhostscript(), 1);
  ASSERT_EQ(second->LocateGhostscript(), 1);
  const std::string map = *second->WorkFolder + "/cidfmap";
  EXPECT_EQ(first->RemoveWorkFolder(), 0);
  EXPECT_TRUE(Exists(map)) << "the second instance still uses it";
  // A newcomer joins after the first has left: the folder must then outlast the second and go with
  // the third.
  auto third = Job();
  ASSERT_EQ(third->LocateGhostscript(), 1);
  EXPECT_EQ(second->RemoveWorkFolder(), 0);
  EXPECT_TRUE(Exists(map));
  EXPECT_EQ(third->RemoveWorkFolder(), 0);
  EXPECT_FALSE(Exists(*third->WorkFolder)) << "the last one out removes it";
}

TEST_F(Locate, WorkFolderRefusesWhatIsNotTheUsersOwn) {
  Register({{"10.01", Install("10.01")}});
  const std::string base = dir_ / "run/pagelark";
  // Each case plants something in the way of the work folder. chmod repeats the mode after mkdir
  // because the umask would otherwise cut bits from 0777, and the chown case needs root. In the
  // last case the base is a private folder, so the link inside it is what must be refused.
  struct Case {
    const char* name;
    std::function<bool()> prepare;  // false: cannot be set up here
  } cases[] = {
      {"a symbolic link", [&] { return symlink((dir_ / "elsewhere").c_str(), base.c_str()) == 0; }},
      {"a file",
       [&] {
         WriteFile(base, "x");
         return true;
       }},
      {"a folder open to others",
       [&] { return mkdir(base.c_str(), 0777) == 0 && chmod(base.c_str(), 0777) == 0; }},
      {"a folder of another user",
       [&] { return mkdir(base.c_str(), 0700) == 0 && chown(base.c_str(), 65534, 65534) == 0; }},
      {"the work folder as a link",
       [&] {
         return mkdir(base.c_str(), 0700) == 0 &&
                symlink((dir_ / "elsewhere").c_str(), (base + "/Pagelark").c_str()) == 0;
       }},
  };
  // The links lead here, so a file in this folder afterwards would show that one was followed. It
  // must exist, or following a link would simply fail.
  testing::MakeDirs(dir_ / "elsewhere");
  for (const Case& c : cases) {
    std::filesystem::remove_all(base);
    if (!c.prepare()) {
      // Only root can give a folder to another user.
      if (geteuid() != 0) continue;
      ADD_FAILURE() << "cannot prepare " << c.name;
      continue;
    }
    auto job = Job();
    EXPECT_EQ(job->LocateGhostscript(), 0) << c.name;
    EXPECT_FALSE(job->LocateFailure.empty()) << c.name;
    EXPECT_TRUE(testing::ListFolder(dir_ / "elsewhere").empty()) << c.name;
  }
  std::filesystem::remove_all(base);
  // The work folder goes into -I, where Ghostscript on Unix reads a colon as a separator between
  // folders, so such a path must be refused.
  environment_.variables["XDG_RUNTIME_DIR"] = dir_ / "run:with colon";
  auto job = Job();
  EXPECT_EQ(job->LocateGhostscript(), 0);
  EXPECT_NE(job->LocateFailure.find(":"), std::string::npos);
}

TEST_F(Locate, PerUserFolderUnderTheTemporaryFolderWithoutARuntimeFolder) {
  environment_.variables.erase("XDG_RUNTIME_DIR");
  // The trailing slash must not be doubled in the result.
  environment_.variables["TMPDIR"] = dir_ / "tmp/";
  testing::MakeDirs(dir_ / "tmp");
  Register({{"10.01", Install("10.01")}});
  auto job = Job();
  ASSERT_EQ(job->LocateGhostscript(), 1);
  // The user's number in the name keeps users of a shared temporary folder apart.
  EXPECT_EQ(job->WorkFolder, dir_ / ("tmp/pagelark-" + std::to_string(geteuid()) + "/Pagelark"));
}

TEST_F(Locate, FontMapIsTheSourceFollowedByTheBlockReplacedEachRun) {
  struct Case {
    std::string source;
  } cases[] = {{""}, {"/MS-Mincho << /FileType /TrueType >> ;\n"}, {"% no line break at the end"}};
  for (const Case& c : cases) {
    const std::string folder = Install("10.01", c.source);
    Register({{"10.01", folder}});
    // The work folder is not removed between the runs, so the second finds the first one's map
    // there; appending to it would leave the block in twice.
    for (int run = 0; run < 2; ++run) {
      auto job = Job();
      ASSERT_EQ(job->LocateGhostscript(), 1);
      const std::string map = ReadFile(*job->WorkFolder + "/cidfmap");
      // Together with the next check this fixes FontAliasBlock() at 1154 bytes, so a change to the
      // block's length needs this number changed too. Nothing is put between source and block, not
      // even after a source without a line break.
      EXPECT_EQ(map.size(), c.source.size() + 1154);
      EXPECT_EQ(map, c.source + FontAliasBlock());
    }
    EXPECT_EQ(ReadFile(folder + "/lib/cidfmap"), c.source) << "Ghostscript's own map is untouched";
  }
}

}  // namespace
}  // namespace pagelark
