// Where things live on POSIX, read from an environment the test writes and
// folders made in a temporary folder.
#include "platform/posix/posix_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include "platform/posix/posix_file_system.h"
#include "tests/support/map_environment.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::WriteFile;

// places_ is built from environment_ and files_, so both must stay declared before it. The tests
// change environment_.variables after places_ exists and expect the next call to see the new
// values.
class PosixPlacesTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  PosixFileSystem files_;
  testing::MapEnvironment environment_;
  PosixPlaces places_{environment_, files_, "/usr/local/etc"};
};

TEST_F(PosixPlacesTest, FindsGhostscriptInstallationsOnPath) {
  // Builds one installation: bin/gs beside share/ghostscript/<version>. With runnable false the
  // program file is there but has no execute permission.
  auto install = [&](const std::string& prefix, std::vector<std::string> versions, bool runnable) {
    testing::MakeDirs(prefix + "/bin");
    WriteFile(prefix + "/bin/gs", "#!/bin/sh\n");
    chmod((prefix + "/bin/gs").c_str(), runnable ? 0755 : 0644);
    for (const std::string& version : versions)
      testing::MakeDirs(prefix + "/share/ghostscript/" + version);
  };
  // "fonts" stands among the version folders but is no version, so it must not appear as an
  // installation.
  install(dir_ / "usr", {"10.00.0", "fonts"}, true);
  install(dir_ / "opt/gs", {"9.56", "10.01"}, true);
  install(dir_ / "broken", {"11.0"}, false);
  testing::MakeDirs(dir_ / "notbin");
  WriteFile(dir_ / "notbin/gs", "");
  chmod((dir_ / "notbin/gs").c_str(), 0755);
  // Three results come from this list. usr gives one, and its second entry, without the trailing
  // slash, adds no duplicate; opt/gs gives two. notbin, the gs without execute permission, the
  // empty entry and the relative one give none.
  const std::string path = dir_ / "usr/bin/" + ":" + dir_ / "notbin" + ":" + dir_ / "broken/bin" +
                           "::relative/bin:" + dir_ / "opt/gs/bin" + ":" + dir_ / "usr/bin";
  environment_.variables["PATH"] = path;
  const std::vector<FoundInstallation> found = places_.DiscoverGhostscript();
  ASSERT_EQ(found.size(), 3u);
  // A relative entry names a folder of whatever the current one is: a gs
  // planted there is never found, even of a higher version.
  install(dir_ / "project/bin/..", {"99.0"}, true);
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before any assertion can
  // leave the test.
  std::filesystem::current_path(dir_ / "project");
  // "bin", "./bin" and the empty entry would all lead into the project folder here; the two
  // results must both come from opt/gs.
  environment_.variables["PATH"] = "bin:./bin::" + dir_ / "opt/gs/bin";
  const std::vector<FoundInstallation> relative = places_.DiscoverGhostscript();
  std::filesystem::current_path(before);
  ASSERT_EQ(relative.size(), 2u);
  EXPECT_EQ(relative[0].folder, dir_ / "opt/gs");
  // Installations keep the order of PATH, so 10.00.0 precedes 10.01. Within one folder the higher
  // version comes first, compared as numbers: as text, "9.56" would sort above "10.01".
  EXPECT_EQ(found[0].version, "10.00.0");
  EXPECT_EQ(found[0].folder, dir_ / "usr");
  EXPECT_EQ(found[1].version, "10.01");
  EXPECT_EQ(found[2].version, "9.56");
  EXPECT_EQ(found[2].folder, dir_ / "opt/gs");
}

TEST_F(PosixPlacesTest, SettingsHivesFollowXdgConfigHomeWhenItIsAbsolute) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string hive;
  } cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.config/pagelark/settings.reg"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/pagelark/settings.reg"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative"}},
       "/home/u/.config/pagelark/settings.reg"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, "/home/u/.config/pagelark/settings.reg"},
  };
  // A relative or empty XDG_CONFIG_HOME counts as not set, and the hive falls back to .config
  // under HOME.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    environment_.variables = c.variables;
    EXPECT_EQ(places_.UserSettingsHive(), c.hive);
  }
  // Without HOME, the account's home from the system's records, never "/".
  for (const char* home : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    environment_.variables.clear();
    if (home != nullptr) environment_.variables["HOME"] = home;
    EXPECT_EQ(places_.UserSettingsHive(), "/home/account/.config/pagelark/settings.reg");
  }
  // The machine's hive lies under the folder given to the constructor; the environment has no HOME
  // at this point.
  EXPECT_EQ(places_.MachineSettingsHive(), "/usr/local/etc/pagelark/machine.reg");
}

TEST_F(PosixPlacesTest, PrivateBaseFolderAndFontsFolder) {
  environment_.user_id = 1234;
  environment_.variables = {{"XDG_RUNTIME_DIR", "/run/user/1234"}, {"TMPDIR", "/scratch"}};
  EXPECT_EQ(places_.PrivateBaseFolder(), "/run/user/1234/pagelark");
  environment_.variables = {{"TMPDIR", "/scratch//"}};
  EXPECT_EQ(places_.PrivateBaseFolder(), "/scratch/pagelark-1234");
  environment_.variables = {{"XDG_RUNTIME_DIR", ""}};
  EXPECT_EQ(places_.PrivateBaseFolder(), "/tmp/pagelark-1234");

  // The first XDG_DATA_DIRS entry that is absolute and has a fonts folder.
  testing::MakeDirs(dir_ / "b/fonts");
  testing::MakeDirs(dir_ / "c/fonts");
  environment_.variables = {
      {"XDG_DATA_DIRS", "relative:" + dir_ / "a" + ":" + dir_ / "b/" + ":" + dir_ / "c"}};
  EXPECT_EQ(places_.FontsFolder(), dir_ / "b/fonts");
  environment_.variables = {{"XDG_DATA_DIRS", dir_ / "a"}};
  EXPECT_EQ(places_.FontsFolder(), std::nullopt);

  // A fonts folder that is a link is followed to the folder it leads to,
  // once; a link to a file or to nothing is none, and the next entry counts.
  testing::MakeDirs(dir_ / "real/fonts");
  testing::MakeDirs(dir_ / "linked");
  testing::MakeDirs(dir_ / "to-file");
  testing::MakeDirs(dir_ / "dangling");
  WriteFile(dir_ / "a-file", "not fonts");
  ASSERT_EQ(symlink("../real/fonts", (dir_ / "linked/fonts").c_str()), 0);
  ASSERT_EQ(symlink((dir_ / "a-file").c_str(), (dir_ / "to-file/fonts").c_str()), 0);
  ASSERT_EQ(symlink((dir_ / "nothing").c_str(), (dir_ / "dangling/fonts").c_str()), 0);
  environment_.variables = {{"XDG_DATA_DIRS", dir_ / "linked"}};
  EXPECT_EQ(places_.FontsFolder(), dir_ / "linked/../real/fonts");
  environment_.variables = {
      {"XDG_DATA_DIRS", dir_ / "to-file" + ":" + dir_ / "dangling" + ":" + dir_ / "c"}};
  EXPECT_EQ(places_.FontsFolder(), dir_ / "c/fonts");
}

TEST_F(PosixPlacesTest, GhostscriptProgramAndItsFontMaps) {
  EXPECT_EQ(places_.GhostscriptProgram("/opt/gs"), "/opt/gs/bin/gs");
  // The version is part of two of the paths, so the caller must pass the one found for this same
  // folder.
  EXPECT_EQ(places_.FontMapCandidates("/opt/gs", "10.01"),
            (std::vector<std::string>{"/opt/gs/lib/cidfmap",
                                      "/opt/gs/share/ghostscript/10.01/Resource/Init/cidfmap",
                                      "/opt/gs/share/ghostscript/10.01/lib/cidfmap"}));
  // Debian's own Ghostscript also reads the map Debian generates.
  EXPECT_EQ(places_.FontMapCandidates("/usr/", "10.00.0").back(),
            "/var/lib/ghostscript/fonts/cidfmap");
  EXPECT_EQ(places_.TemporaryFolderVariables(), std::vector<std::string>{"TMPDIR"});
  EXPECT_EQ(places_.list_separator(), ':');
}

}  // namespace
}  // namespace pagelark
