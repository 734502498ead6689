// Finding Ghostscript, the work folder and the font map, on hive files and
// installation folders made in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "ghostscript/font_alias_block.h"
#include "ghostscript/font_messages.h"
#include "ghostscript/installation.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Checks the version parser on its own, then runs LocateGhostscript end to end and looks at the
// setup it returns and what it leaves on disk. The fixture keeps the hive, the installations and
// the run folder under one temporary folder, so a test changes files or variables first and then
// calls Lookup, which works on a new registry. A successful setup holds the work folder until it
// is passed to RemoveWorkFolder. The closing test walks the same path on a file system in memory,
// where a failing write can be arranged.
TEST(VersionNumber, StandardTextToDoubleWithAPoint) {
  struct Case {
    const char* name;
    double value;
  } cases[] = {
      {"10.01", 10.01}, {"9.56", 9.56},  {" \t9.5", 9.5}, {"9.27rc", 9.27},  {"+2.5", 2.5},
      {"-1", -1.0},     {"1e3", 1000.0}, {"1e", 1.0},     {"1e+", 1.0},      {".5", 0.5},
      {"5.", 5.0},      {"0", 0.0},      {"", 0.0},       {".", 0.0},        {"abc", 0.0},
      {"v9", 0.0},      {"0x10", 0.0},   {"inf", 0.0},    {"10.00.0", 10.0},
  };
  // The value is the longest numeric prefix after leading blanks: "9.27rc" gives 9.27, "1e+" gives
  // 1 because its exponent has no digits, and "0x10" stops at the x with 0. Text that starts with
  // no number gives 0, not an error.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseVersionNumber(c.name), c.value) << c.name;
}

// Counts the keys the lookup opens, to see what it asked.
class CountingRegistry : public Registry {
 public:
  explicit CountingRegistry(Registry& registry) : registry_(registry) {}
  Result<RegistryKeyPtr> Open(RegRoot root, std::string_view path) override {
    // Counted before the call is passed on, so a failed open counts too. Subkeys opened through a
    // returned key are not counted.
    ++opens;
    return registry_.Open(root, path);
  }
  Result<RegistryKeyPtr> Create(RegRoot root, std::string_view path) override {
    ++opens;
    return registry_.Create(root, path);
  }
  int opens = 0;

 private:
  // Held by reference: the wrapped registry has to outlive this object.
  Registry& registry_;
};

class Locate : public ::testing::Test {
 protected:
  Locate() {
    testing::MakeDirs(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    testing::MakeDirs(dir_ / "share/fonts");
    // The entry that does not exist comes first, so finding share/fonts shows that the search goes
    // on past a missing folder.
    host_.environment.variables = {{"XDG_RUNTIME_DIR", dir_ / "run"},
                                   {"XDG_DATA_DIRS", dir_ / "nowhere:" + dir_ / "share"}};
  }

  // An installation folder with its own font map.
  std::string Install(const std::string& name, const std::string& map = "%! map\n") {
    // No bin/gs is made here, yet lookups on these folders succeed: the program in the setup is a
    // path built from the folder, not proof that the file exists.
    const std::string folder = dir_ / ("gs/" + name);
    testing::MakeDirs(folder + "/lib");
    WriteFile(folder + "/lib/cidfmap", map);
    return folder;
  }
  // Registers subkeys in the machine hive: name and default value (or none).
  void Register(const std::vector<std::pair<std::string, std::optional<std::string>>>& subkeys) {
    // The whole hive text is built anew on each call, so subkeys from an earlier Register do not
    // carry over.
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript]\n";
    for (const auto& [name, folder] : subkeys) {
      text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\" + name + "]\n";
      // Without this line the subkey still exists but has no default value, which is what
      // std::nullopt asks for.
      if (folder) text += "@=\"" + *folder + "\"\n";
    }
    WriteFile(dir_ / "machine.reg", text);
  }
  // A lookup on a fresh registry, with these installations found on the system.
  Result<GhostscriptSetup, LookupFailure> Lookup(std::vector<FoundInstallation> found = {}) {
    // A new counter for each lookup, so opens tells about the latest one only. The registry is new
    // as well and sees the hive as it is now.
    counting_ = std::make_unique<CountingRegistry>(host_.NewRegistry(std::move(found)));
    return LocateGhostscript({host_.files, *counting_, host_.places});
  }
  // Holds only while XDG_RUNTIME_DIR is the folder set in the constructor; tests that change the
  // variable read the path from the setup.
  std::string WorkFolder() { return dir_ / "run/pagelark/Pagelark"; }

  TempDir dir_;
  // Built from dir_, so it must be declared after it; counting_ refers to a registry obtained from
  // here and therefore comes last.
  testing::TestHost host_{dir_.path()};
  std::unique_ptr<CountingRegistry> counting_;
};

// Names compare as numbers: "9.10" reads as 9.1 and loses to 9.9, while 10.01 beats 9.56, which a
// text comparison would turn round. A version has to be above 0 to be chosen, so "beta", "0" and
// "-3" all fail. Subkeys are enumerated in text order, which is why "9.5" is met before "9.50"
// although it is registered second.
TEST_F(Locate, ChoosesTheHighestVersionByNumber) {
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
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    std::vector<std::pair<std::string, std::optional<std::string>>> subkeys;
    for (const std::string& name : c.names) subkeys.push_back({name, Install(name)});
    Register(subkeys);
    const Result<GhostscriptSetup, LookupFailure> setup = Lookup();
    ASSERT_EQ(setup.ok(), !c.chosen.empty()) << c.chosen;
    if (!c.chosen.empty()) {
      EXPECT_EQ(setup->folder, dir_ / ("gs/" + c.chosen));
      EXPECT_EQ(setup->version, c.chosen);
      EXPECT_EQ(setup->program, dir_ / ("gs/" + c.chosen + "/bin/gs"));
    }
  }
}

TEST_F(Locate, TheBestSubkeyAloneIsTried) {
  // The highest has no default value: no falling back to a lower one.
  Register({{"9.56", Install("9.56")}, {"10.01", std::nullopt}});
  // 9.56 is complete and would work, but the version is chosen before the folder is read, so the
  // reason names 10.01.
  Result<GhostscriptSetup, LookupFailure> setup = Lookup();
  ASSERT_FALSE(setup.ok());
  EXPECT_EQ(setup.reason(), "Ghostscript 10.01 のインストール先が登録されていないか、長すぎます");
  EXPECT_TRUE(Exists(WorkFolder()));

  // A folder longer than a path is refused; one that ends with "/" is used as stored.
  Register({{"10.01", std::string(4096, 'x')}});
  EXPECT_FALSE(Lookup().ok());
  Register({{"10.01", Install("10.01") + "/"}});
  setup = Lookup();
  ASSERT_TRUE(setup.ok()) << setup.reason();
  EXPECT_EQ(setup->folder, dir_ / "gs/10.01/");
}

// The machine's keys as 64-bit Windows keeps them: the 32-bit view is the
// machine hive, the 64-bit one a hive of its own.
class TwoViewRegistry : public Registry {
 public:
  TwoViewRegistry(Registry& view32, Registry& view64) : view32_(view32), view64_(view64) {}
  Result<RegistryKeyPtr> Open(RegRoot root, std::string_view path) override {
    return view32_.Open(root, path);
  }
  Result<RegistryKeyPtr> Create(RegRoot root, std::string_view path) override {
    return view32_.Create(root, path);
  }
  std::vector<RegView> MachineViews() const override { return {RegView::k32Bit, RegView::k64Bit}; }
  Result<RegistryKeyPtr> OpenMachineKey(std::string_view path, RegView view) override {
    return (view == RegView::k64Bit ? view64_ : view32_).Open(RegRoot::kLocalMachine, path);
  }

 private:
  Registry& view32_;
  Registry& view64_;
};

// A 64-bit Ghostscript is found where no 32-bit one is; of both, the
// highest version, and the 32-bit one of two equal ones.
TEST_F(Locate, BothViewsOfTheMachinesKeysAndTheHighestOfThem) {
  using Names = std::optional<std::vector<std::string>>;  // nullopt: no key at all
  struct Case {
    Names view32;
    Names view64;
    std::string chosen;  // "32/NAME" or "64/NAME"; "" for a failed lookup
  } cases[] = {
      {std::nullopt, {{"10.01"}}, "64/10.01"},
      {{{}}, {{"10.01"}}, "64/10.01"},
      {{{"9.56"}}, {{"10.01"}}, "64/10.01"},
      {{{"10.01"}}, {{"9.56", "9.9"}}, "32/10.01"},
      {{{"10.01"}}, {{"10.01"}}, "32/10.01"},
      {{{"10.0"}}, {{"10.00"}}, "32/10.0"},
      {{{"beta"}}, {{"9.27rc", "9.26"}}, "64/9.27rc"},
      {{{"beta"}}, {{"0"}}, ""},
      {std::nullopt, std::nullopt, ""},
  };
  const auto hive = [&](const std::string& file, const Names& names, const std::string& view) {
    std::string text = "REGEDIT4\n";
    if (names) text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript]\n";
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
      text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\" + name + "]\n@=\"" +
              Install(view + "-" + name) + "\"\n";
    }
    WriteFile(dir_ / file, text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    hive("machine.reg", c.view32, "32");
    hive("machine64.reg", c.view64, "64");
    FileRegistry view32(host_.files, dir_ / "user.reg", dir_ / "machine.reg", {});
    FileRegistry view64(host_.files, dir_ / "user.reg", dir_ / "machine64.reg", {});
    TwoViewRegistry registry(view32, view64);
    const Result<GhostscriptSetup, LookupFailure> setup =
        LocateGhostscript({host_.files, registry, host_.places});
    ASSERT_EQ(setup.ok(), !c.chosen.empty()) << setup.reason();
    if (c.chosen.empty()) continue;
    const std::string view = c.chosen.substr(0, 2);
    EXPECT_EQ(setup->version, c.chosen.substr(3));
    EXPECT_EQ(setup->view, view == "64" ? RegView::k64Bit : RegView::k32Bit);
    EXPECT_EQ(setup->folder, dir_ / ("gs/" + view + "-" + setup->version));
  }

  // Only the best subkey is tried, whichever view it is in.
  WriteFile(dir_ / "machine64.reg",
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\10.01]\n");
  hive("machine.reg", {{"9.56"}}, "32");
  FileRegistry view32(host_.files, dir_ / "user.reg", dir_ / "machine.reg", {});
  FileRegistry view64(host_.files, dir_ / "user.reg", dir_ / "machine64.reg", {});
  TwoViewRegistry registry(view32, view64);
  EXPECT_EQ(LocateGhostscript({host_.files, registry, host_.places}).reason(),
            "Ghostscript 10.01 のインストール先が登録されていないか、長すぎます");
}

TEST_F(Locate, NoFontsFolderFailsBeforeTheRegistryIsOpened) {
  // With a usable installation registered, the fonts folder is the one thing that can stop this
  // lookup.
  Register({{"10.01", Install("10.01")}});
  host_.environment.variables["XDG_DATA_DIRS"] = dir_ / "nowhere";
  const Result<GhostscriptSetup, LookupFailure> setup = Lookup();
  ASSERT_FALSE(setup.ok());
  EXPECT_EQ(setup.reason(), "フォントフォルダが見つかりません ($XDG_DATA_DIRS の fonts)");
  EXPECT_EQ(counting_->opens, 0);
  EXPECT_TRUE(Exists(WorkFolder())) << "the work folder is made first";
}

TEST_F(Locate, MissingKeyAndUnreadableFontMapFail) {
  // No machine hive, nothing on PATH.
  EXPECT_EQ(Lookup().reason(), "Ghostscript が登録されておらず、PATH にも見つかりません");
  const std::string folder = Install("10.01");
  // Only the map goes. The folder stays registered, so the lookup gets as far as choosing 10.01
  // and fails when it reads the map.
  std::remove((folder + "/lib/cidfmap").c_str());
  Register({{"10.01", folder}});
  EXPECT_EQ(Lookup().reason(), "Ghostscript 10.01 のフォントマップ (cidfmap) を読めません");
}

TEST_F(Locate, RegisteredHigherVersionWinsOverThePathAndDebiansGhostscriptNeedsNoSetUp) {
  const std::string gs = "/usr/bin/gs";
  if (access(gs.c_str(), X_OK) != 0) GTEST_SKIP() << "Debian's ghostscript is not installed";
  // Must be set before DiscoverGhostscript is called, since the search goes through the host's
  // environment.
  host_.environment.variables["PATH"] = "/usr/bin";
  const std::vector<FoundInstallation> found = host_.places.DiscoverGhostscript();
  ASSERT_FALSE(found.empty());
  host_.environment.variables["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share";

  // No hive has been written yet, so the installation found on PATH is the only candidate.
  Result<GhostscriptSetup, LookupFailure> setup = Lookup(found);
  ASSERT_TRUE(setup.ok()) << setup.reason();
  EXPECT_EQ(setup->folder, "/usr");
  EXPECT_EQ(setup->program, "/usr/bin/gs");
  const std::string map = ReadFile(WorkFolder() + "/cidfmap");
  // Only the tail is compared, because the front is whatever map the system has installed.
  EXPECT_EQ(map.substr(map.size() - FontAliasBlock().size()), FontAliasBlock());

  // A number high enough to beat the installed Ghostscript, so the result does not depend on its
  // version.
  Register({{"99.0", Install("99.0")}});
  setup = Lookup(found);
  ASSERT_TRUE(setup.ok());
  EXPECT_EQ(setup->folder, dir_ / "gs/99.0");
}

TEST_F(Locate, WorkFolderLivesFromTheLookupToItsRemoval) {
  const std::string work = WorkFolder();
  // Fails because nothing is registered yet and no found installation is passed in.
  EXPECT_FALSE(Lookup().ok());
  EXPECT_TRUE(Exists(work)) << "left for the next run after a failed lookup";

  Register({{"10.01", Install("10.01")}});
  Result<GhostscriptSetup, LookupFailure> setup = Lookup();
  ASSERT_TRUE(setup.ok());
  EXPECT_EQ(setup->work_folder.path, work);
  EXPECT_EQ(setup->Folders().work, work);
  EXPECT_EQ(setup->Folders().temporary_variables, std::vector<std::string>{"TMPDIR"});
  EXPECT_EQ(setup->Folders().fonts, dir_ / "share/fonts");
  EXPECT_TRUE(Exists(work + "/cidfmap"));
  EXPECT_FALSE(Exists(work + "/tmp"))
      << "Ghostscript's scratch files go to each run's staging folder";
  struct stat info;
  ASSERT_EQ(stat(work.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits: the owner alone may enter.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(RemoveWorkFolder(host_.files, *setup).ok());
  EXPECT_FALSE(Exists(work));
}

// The setups overlap on purpose. The users of the folder go 1, 2, then 1 when the first leaves, 2
// when the third joins, 1 and finally 0, and the folder may go only at that last step.
TEST_F(Locate, TwoInstancesNeverDeleteWhatTheOtherUses) {
  Register({{"10.01", Install("10.01")}});
  Result<GhostscriptSetup, LookupFailure> first = Lookup();
  Result<GhostscriptSetup, LookupFailure> second = Lookup();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  const std::string map = WorkFolder() + "/cidfmap";
  EXPECT_TRUE(RemoveWorkFolder(host_.files, *first).ok());
  EXPECT_TRUE(Exists(map)) << "the second instance still uses it";
  Result<GhostscriptSetup, LookupFailure> third = Lookup();
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(RemoveWorkFolder(host_.files, *second).ok());
  EXPECT_TRUE(Exists(map));
  EXPECT_TRUE(RemoveWorkFolder(host_.files, *third).ok());
  EXPECT_FALSE(Exists(WorkFolder())) << "the last one out removes it";
}

TEST_F(Locate, WorkFolderRefusesWhatIsNotTheUsersOwn) {
  Register({{"10.01", Install("10.01")}});
  const std::string base = dir_ / "run/pagelark";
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
         // The outer folder is in order here and only the inner one is a link, so both levels have
         // to be checked.
         return mkdir(base.c_str(), 0700) == 0 &&
                symlink((dir_ / "elsewhere").c_str(), (base + "/Pagelark").c_str()) == 0;
       }},
  };
  // Both links point here. The folder has to exist, or following a link would fail by itself and
  // the check that it stays empty would prove nothing.
  testing::MakeDirs(dir_ / "elsewhere");
  testing::MakeDirs(dir_ / "tmp");
  host_.environment.variables["TMPDIR"] = dir_ / "tmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the last case left. For a link this removes the link itself and not the folder
    // it points to.
    std::filesystem::remove_all(base);
    if (!c.prepare()) {
      // Only root can give a folder to another user.
      if (geteuid() != 0) continue;
      // Reached only as root, who can prepare every case, so a failure here counts against the
      // test.
      ADD_FAILURE() << "cannot prepare " << c.name;
      continue;
    }
    struct stat refused_before {};
    // lstat looks at the link itself, where stat would report on its target.
    lstat(base.c_str(), &refused_before);
    Result<GhostscriptSetup, LookupFailure> setup = Lookup();
    // Refused, never followed or changed; this run goes on in a fresh
    // folder of its own in the temporary folder, and says why.
    ASSERT_TRUE(setup.ok()) << c.name << ": " << setup.reason();
    // rfind from position 0 tests for a prefix; what follows "pagelark-" is not fixed.
    EXPECT_EQ(setup->work_folder.path.rfind(dir_ / "tmp/pagelark-", 0), 0u)
        << setup->work_folder.path;
    EXPECT_THAT(setup->work_folder.notice, ::testing::HasSubstr(base + "/Pagelark"))
        << setup->work_folder.notice;
    EXPECT_TRUE(Exists(setup->work_folder.path + "/cidfmap"));
    EXPECT_TRUE(testing::ListFolder(dir_ / "elsewhere").empty()) << c.name;
    struct stat refused_after {};
    lstat(base.c_str(), &refused_after);
    // Mode and owner must be as before: a refused folder is not to be put right by changing its
    // permissions.
    EXPECT_EQ(refused_after.st_mode, refused_before.st_mode) << c.name;
    EXPECT_EQ(refused_after.st_uid, refused_before.st_uid) << c.name;
    // Copied before the removal, so the check afterwards does not rely on the setup's state.
    const std::string own = setup->work_folder.own_root;
    EXPECT_TRUE(RemoveWorkFolder(host_.files, *setup).ok());
    EXPECT_FALSE(Exists(own)) << "an instance's own folder goes with it";
  }
}

// A folder holding the list separator is refused before it is made: the
// run folder exists and is the user's own, so nothing else refuses it.
TEST_F(Locate, AWorkFolderWhosePathHoldsTheListSeparatorIsNeverMade) {
  Register({{"10.01", Install("10.01")}});
  testing::MakeDirs(dir_ / "tmp");
  host_.environment.variables["TMPDIR"] = dir_ / "tmp";
  testing::MakeDirs(dir_ / "run:with colon");
  chmod((dir_ / "run:with colon").c_str(), 0700);
  host_.environment.variables["XDG_RUNTIME_DIR"] = dir_ / "run:with colon";
  Result<GhostscriptSetup, LookupFailure> setup = Lookup();
  ASSERT_TRUE(setup.ok()) << setup.reason();
  EXPECT_THAT(setup->work_folder.notice,
              ::testing::HasSubstr("\":\" を含むパスは Ghostscript に渡せません"))
      << setup->work_folder.notice;
  // Not even the outer folder is there, so the path is checked before the first folder is made.
  EXPECT_FALSE(Exists(dir_ / "run:with colon/pagelark"));
  EXPECT_TRUE(RemoveWorkFolder(host_.files, *setup).ok());
}

// No folder at all: the reason names both places, and it is not
// Ghostscript's fault.
TEST_F(Locate, WithoutAnyPrivateFolderTheReasonNamesBothPlaces) {
  Register({{"10.01", Install("10.01")}});
  testing::MakeDirs(dir_ / "run:with colon");
  chmod((dir_ / "run:with colon").c_str(), 0700);
  host_.environment.variables["XDG_RUNTIME_DIR"] = dir_ / "run:with colon";
  // Never created, so the fallback fails as well as the run folder.
  host_.environment.variables["TMPDIR"] = dir_ / "no such folder";
  const Result<GhostscriptSetup, LookupFailure> setup = Lookup();
  ASSERT_FALSE(setup.ok());
  // The problem kind lets a caller tell this from a Ghostscript that was not found.
  EXPECT_EQ(setup.status().problem, LookupProblem::kNoWorkFolder);
  EXPECT_EQ(setup.reason().rfind("作業フォルダを作成できません: ", 0), 0u) << setup.reason();
  EXPECT_THAT(setup.reason(), ::testing::HasSubstr(dir_ / "no such folder")) << setup.reason();
}

TEST_F(Locate, PerUserFolderUnderTheTemporaryFolderWithoutARuntimeFolder) {
  host_.environment.variables.erase("XDG_RUNTIME_DIR");
  // The slash at the end must not be doubled: the path expected below has a single one after tmp.
  host_.environment.variables["TMPDIR"] = dir_ / "tmp/";
  testing::MakeDirs(dir_ / "tmp");
  Register({{"10.01", Install("10.01")}});
  const Result<GhostscriptSetup, LookupFailure> setup = Lookup();
  ASSERT_TRUE(setup.ok());
  // The user's number in the name keeps apart users who share a temporary folder.
  EXPECT_EQ(setup->work_folder.path,
            dir_ / ("tmp/pagelark-" + std::to_string(geteuid()) + "/Pagelark"));
}

TEST_F(Locate, FontMapIsTheSourceFollowedByTheBlockReplacedEachRun) {
  struct Case {
    std::string source;
  } cases[] = {{""}, {"/MS-Mincho << /FileType /TrueType >> ;\n"}, {"% no line break at the end"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const std::string folder = Install("10.01", c.source);
    Register({{"10.01", folder}});
    // Nothing removes the work folder between the runs, so the second finds the first one's map.
    // Appending to it instead of replacing it would show as a larger size.
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(Lookup().ok());
      const std::string map = ReadFile(WorkFolder() + "/cidfmap");
      // 1154 is the size of the alias block in bytes, so a change to the block's length has to be
      // made here too. The second source has 39 bytes and its map 1193.
      EXPECT_EQ(map.size(), c.source.size() + 1154);
      EXPECT_EQ(map, c.source + FontAliasBlock());
    }
    EXPECT_EQ(ReadFile(folder + "/lib/cidfmap"), c.source) << "Ghostscript's own map is untouched";
  }
}

// The lookup on a file system held in memory, without any process or disk.
// A Ghostscript found on the PATH of an in-memory machine, with a runtime folder
// for the work folder and a fonts folder.
class LocateInMemory : public ::testing::Test {
 protected:
  LocateInMemory() {
    files.Put("/opt/gs/bin/gs", "");
    files.executables.insert("/opt/gs/bin/gs");
    EXPECT_TRUE(files.CreateDirectories("/run/user/7").ok());
    EXPECT_TRUE(files.CreateDirectories("/usr/share/fonts").ok());
    environment.variables = {{"PATH", "/usr/bin:/opt/gs/bin"}, {"XDG_RUNTIME_DIR", "/run/user/7"}};
  }

  // The places and the registry see the files as the test has left them.
  Result<GhostscriptSetup, LookupFailure> Locate(const InstalledFonts* fonts = nullptr) {
    const PosixPlaces places(environment, files, "/etc");
    FileRegistry registry(files, "/home/u/settings.reg", "/etc/pagelark/machine.reg",
                          places.DiscoverGhostscript());
    return LocateGhostscript({files, registry, places, fonts});
  }

  testing::MemoryFileSystem files;
  testing::MapEnvironment environment;
};

TEST_F(LocateInMemory, FindsThePathInstallationAndFailsWhenTheMapCannotBeWritten) {
  files.Put("/opt/gs/share/ghostscript/10.01/Resource/Init/cidfmap", "% the map\n");

  Result<GhostscriptSetup, LookupFailure> setup = Locate();
  ASSERT_TRUE(setup.ok()) << setup.reason();
  EXPECT_EQ(setup->program, "/opt/gs/bin/gs");
  EXPECT_EQ(setup->version, "10.01");
  EXPECT_EQ(setup->fonts_folder, "/usr/share/fonts");
  EXPECT_EQ(files.files["/run/user/7/pagelark/Pagelark/cidfmap"], "% the map\n" + FontAliasBlock());
  EXPECT_TRUE(RemoveWorkFolder(files, *setup).ok());
  EXPECT_FALSE(files.Exists("/run/user/7/pagelark/Pagelark"));

  files.failing.insert("/run/user/7/pagelark/Pagelark/cidfmap");
  setup = Locate();
  ASSERT_FALSE(setup.ok());
  EXPECT_EQ(setup.status().problem, LookupProblem::kNoWorkFolder);
  EXPECT_EQ(setup.reason().rfind(
                "フォントマップを作業フォルダ /run/user/7/pagelark/Pagelark に書き込めません: ", 0),
            0u)
      << setup.reason();
  EXPECT_TRUE(files.IsDirectory("/run/user/7/pagelark/Pagelark")) << "kept for the next run";
}

// Installed fonts that answer for the families given, and count the asks.
class FakeFonts : public InstalledFonts {
 public:
  std::optional<InstalledFont> Pick(const FontRequest& request) const override {
    asked.push_back(request.families.front() + "," + request.families.back() + ":" +
                    request.language);
    const auto found = fonts.find(request.families.front());
    if (found == fonts.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, InstalledFont> fonts;
  mutable std::vector<std::string> asked;
};

TEST_F(LocateInMemory, TheJapaneseNamesTheMapLacksGetTheInstalledFonts) {
  // The map defines MS-Gothic itself, as a user may have made it.
  const std::string own = "/MS-Gothic << /FileType /TrueType /Path (/own/gothic.ttf) >> ;";
  files.Put("/opt/gs/share/ghostscript/10.01/Resource/Init/cidfmap", own);
  // The simple fonts' map beside it, which the runs' messages are judged by too.
  files.Put("/opt/gs/share/ghostscript/10.01/Resource/Init/Fontmap.GS",
            "/Helvetica /NimbusSans-Regular ;\n");
  FakeFonts fonts;
  fonts.fonts["MS Mincho"] = {"/fonts/IPA (Mincho).ttc", 2, "IPAMincho"};
  fonts.fonts["MS PMincho"] = {"/fonts/ipamp.ttf", 0, "IPAPMincho"};

  Result<GhostscriptSetup, LookupFailure> setup = Locate(&fonts);
  ASSERT_TRUE(setup.ok()) << setup.reason();
  EXPECT_EQ(fonts.asked, (std::vector<std::string>{"MS Mincho,serif:ja", "MS PMincho,serif:ja",
                                                   "MS PGothic,sans-serif:ja"}));
  // Behind the block, so that the source and the block stay as they were.
  EXPECT_EQ(files.files["/run/user/7/pagelark/Pagelark/cidfmap"],
            own + FontAliasBlock() +
                "/MS-Mincho << /FileType /TrueType /Path (/fonts/IPA \\(Mincho\\).ttc) "
                "/SubfontID 2 /CSI [(Japan1) 6] >> ;\r\n"
                "/MS-PMincho << /FileType /TrueType /Path (/fonts/ipamp.ttf) /SubfontID 0 "
                "/CSI [(Japan1) 6] >> ;\r\n");
  EXPECT_EQ(setup->undefined_fonts, std::vector<std::string>{"MS-PGothic"});
  // The runs' messages are judged by these maps.
  ASSERT_NE(setup->font_names, nullptr);
  EXPECT_EQ(setup->Folders().font_names, setup->font_names);
  EXPECT_TRUE(setup->font_names->KnowsFontMap());
  EXPECT_TRUE(
      setup->font_names->IsOwnCidFontFile("\x82l\x82r\x96\xBE\x92\xA9", "/fonts/IPA (Mincho).ttc"));
  EXPECT_TRUE(RemoveWorkFolder(files, *setup).ok());
}

}  // namespace
}  // namespace pagelark
