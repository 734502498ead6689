// The registry on real hive files in a temporary folder.
#include "platform/posix/file_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/posix/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kKey = "SOFTWARE\\Morvantis\\Pagelark";

class FileRegistryTest : public ::testing::Test {
 protected:
  // Builds a registry over the fixture's two hive paths, with found as the installations
  // discovered outside them. Neither file exists at first, so a test that needs one writes it
  // before it opens a key.
  FileRegistry Registry(std::vector<FoundInstallation> found = {}) {
    return FileRegistry(files_, user_, machine_, std::move(found));
  }
  // Goes through create, set and close, because the value reaches the hive file at the close. A
  // failed ASSERT_EQ returns from this helper alone, and the calling test runs on.
  void Write(FileRegistry& registry, const char* name, const RegValue& value) {
    RegKey key = 0;
    bool created = false;
    ASSERT_EQ(registry.CreateKey(RegRoot::kCurrentUser, kKey, &key, &created), reg_error::kSuccess);
    registry.SetValue(key, name, value);
    registry.CloseKey(key);
  }
  // Declared first because user_ and machine_ build their paths from it, and so destroyed last.
  TempDir dir_;
  PosixFileSystem files_;
  std::string user_ = dir_ / "config/pagelark/settings.reg";
  std::string machine_ = dir_ / "etc/machine.reg";
};

TEST_F(FileRegistryTest, CreateReportsANewKeyOnlyOnceAndWritesAtClose) {
  FileRegistry registry = Registry();
  RegKey key = 0;
  bool created = false;
  ASSERT_EQ(registry.CreateKey(RegRoot::kCurrentUser, kKey, &key, &created), reg_error::kSuccess);
  EXPECT_TRUE(created);
  registry.SetValue(key, "DPI", DwordValue(300));
  registry.SetValue(key, "OUTPUT", StringValue("-"));
  // Nothing reaches the file before the key is closed.
  EXPECT_FALSE(testing::Exists(user_));
  // The same registry object cannot open the new key either, so a pending key belongs to its
  // handle until CloseKey.
  RegKey reader = 0;
  EXPECT_EQ(registry.OpenKey(RegRoot::kCurrentUser, kKey, &reader), reg_error::kFileNotFound);
  registry.CloseKey(key);

  // Each parent key gets a header of its own, in order from the root, and 300 is written as eight
  // hex digits: 0x12c is 300.
  EXPECT_EQ(ReadFile(user_),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
            "\"DPI\"=dword:0000012c\n\"OUTPUT\"=\"-\"\n");
  struct stat info;
  ASSERT_EQ(stat(user_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // created still holds true from the first call, so the check below passes only if this call
  // itself writes false.
  ASSERT_EQ(registry.CreateKey(RegRoot::kCurrentUser, kKey, &key, &created), reg_error::kSuccess);
  EXPECT_FALSE(created);
  registry.CloseKey(key);
}

TEST_F(FileRegistryTest, QueryIntoASizedBuffer) {
  FileRegistry registry = Registry();
  Write(registry, "OUTPUT", StringValue("/img"));  // 5 bytes with its zero
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(RegRoot::kCurrentUser, kKey, &key), reg_error::kSuccess);
  RegValue value;
  // A capacity of 4 is one byte short, so the call reports kMoreData and leaves value empty.
  EXPECT_EQ(registry.QueryValue(key, "OUTPUT", 4, &value), reg_error::kMoreData);
  EXPECT_EQ(value.bytes, "") << "untouched";
  // The value was written as OUTPUT: names match without regard to case, and a capacity of exactly
  // 5 is enough.
  EXPECT_EQ(registry.QueryValue(key, "output", 5, &value), reg_error::kSuccess);
  EXPECT_EQ(value, StringValue("/img"));
  EXPECT_EQ(registry.QueryValue(key, "DPI", 4, &value), reg_error::kFileNotFound);
  // A key from OpenKey is for reading; writing needs one from CreateKey.
  EXPECT_EQ(registry.SetValue(key, "DPI", DwordValue(1)), reg_error::kAccessDenied);
  EXPECT_EQ(registry.CloseKey(key), reg_error::kSuccess);
  EXPECT_EQ(registry.CloseKey(key), reg_error::kInvalidHandle);
}

TEST_F(FileRegistryTest, OtherKeysAndValuesSurviveEveryWrite) {
  testing::MakeDirs(dir_ / "config/pagelark");
  WriteFile(user_,
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Someone\\Else]\n\"keep\"=hex:00,01\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n\"EXTRA\"=\"stays\"\n");
  FileRegistry registry = Registry();
  Write(registry, "DPI", DwordValue(72));
  const std::string text = ReadFile(user_);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Someone\\Else]\n\"keep\"=hex:00,01\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"EXTRA\"=\"stays\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"DPI\"=dword:00000048\n"), std::string::npos);
}

TEST_F(FileRegistryTest, DamagedHiveReadsAsUnopenableAndIsKeptAsideBeforeAWrite) {
  testing::MakeDirs(dir_ / "config/pagelark");
  const std::string damaged =
      "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark\n\x01\x02";
  WriteFile(user_, damaged);
  FileRegistry registry = Registry();
  RegKey key = 0;
  EXPECT_EQ(registry.OpenKey(RegRoot::kCurrentUser, kKey, &key), reg_error::kBadDatabase);
  bool created = false;
  // Opening refuses a damaged hive, but creating a key starts from an empty one, which is why
  // created comes back true although the old text named this key.
  ASSERT_EQ(registry.CreateKey(RegRoot::kCurrentUser, kKey, &key, &created), reg_error::kSuccess);
  EXPECT_TRUE(created);
  registry.SetValue(key, "DPI", DwordValue(200));
  registry.CloseKey(key);

  // The rest of the kept file's name is not fixed here, so the search goes by prefix: rfind with
  // position 0 matches at the start alone.
  std::vector<std::string> kept;
  for (const std::string& name : testing::ListFolder(dir_ / "config/pagelark")) {
    if (name.rfind("settings.reg.damaged-", 0) == 0) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(dir_ / ("config/pagelark/" + kept[0])), damaged);
  EXPECT_EQ(registry.OpenKey(RegRoot::kCurrentUser, kKey, &key), reg_error::kSuccess);
}

TEST_F(FileRegistryTest, SubkeyNamesByIndexWithTheirCapacity) {
  testing::MakeDirs(dir_ / "etc");
  WriteFile(machine_,
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\9.56]\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\10.01]\n");
  FileRegistry registry = Registry();
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(RegRoot::kLocalMachine, kGhostscriptKeyPath, &key),
            reg_error::kSuccess);
  std::string name;
  // The file lists 9.56 first, yet index 0 gives 10.01, as in text order, where '1' sorts before
  // '9'.
  EXPECT_EQ(registry.EnumKey(key, 0, 256, &name), reg_error::kSuccess);
  EXPECT_EQ(name, "10.01");
  EXPECT_EQ(registry.EnumKey(key, 1, 256, &name), reg_error::kSuccess);
  EXPECT_EQ(name, "9.56");
  // "9.56" takes 5 bytes with its zero, so 4 is one too few; the index is valid and the error is
  // kMoreData, not kNoMoreItems.
  EXPECT_EQ(registry.EnumKey(key, 1, 4, &name), reg_error::kMoreData);
  EXPECT_EQ(registry.EnumKey(key, 2, 256, &name), reg_error::kNoMoreItems);
  RegKey written = 0;
  bool created = false;
  EXPECT_EQ(registry.CreateKey(RegRoot::kLocalMachine, kGhostscriptKeyPath, &written, &created),
            reg_error::kAccessDenied);
}

TEST_F(FileRegistryTest, MachineViewAddsInstallationsFoundOnPath) {
  testing::MakeDirs(dir_ / "etc");
  WriteFile(machine_,
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\10.01]\n"
            "@=\"/opt/registered\"\n");
  FileRegistry registry = Registry({{"10.01", "/usr"}, {"9.56", "/usr/local"}});
  RegKey key = 0, subkey = 0;
  ASSERT_EQ(registry.OpenKey(RegRoot::kLocalMachine, kGhostscriptKeyPath, &key),
            reg_error::kSuccess);
  RegValue folder;
  ASSERT_EQ(registry.OpenSubkey(key, "9.56", &subkey), reg_error::kSuccess);
  ASSERT_EQ(registry.QueryValue(subkey, "", 4096, &folder), reg_error::kSuccess);
  EXPECT_EQ(folder, StringValue("/usr/local"));
  // What an administrator registered keeps its folder.
  ASSERT_EQ(registry.OpenSubkey(key, "10.01", &subkey), reg_error::kSuccess);
  ASSERT_EQ(registry.QueryValue(subkey, "", 4096, &folder), reg_error::kSuccess);
  EXPECT_EQ(folder, StringValue("/opt/registered"));

  // A damaged machine hive is passed over; what the system has still counts.
  WriteFile(machine_, "garbage");
  // Unlike a damaged user hive, which makes OpenKey return kBadDatabase, this one leaves the key
  // openable through the found installation.
  FileRegistry damaged = Registry({{"9.56", "/usr"}});
  ASSERT_EQ(damaged.OpenKey(RegRoot::kLocalMachine, kGhostscriptKeyPath, &key),
            reg_error::kSuccess);
}

TEST_F(FileRegistryTest, FindsGhostscriptInstallationsOnPath) {
  auto install = [&](const std::string& prefix, std::vector<std::string> versions, bool runnable) {
    testing::MakeDirs(prefix + "/bin");
    WriteFile(prefix + "/bin/gs", "#!/bin/sh\n");
    chmod((prefix + "/bin/gs").c_str(), runnable ? 0755 : 0644);
    for (const std::string& version : versions)
      testing::MakeDirs(prefix + "/share/ghostscript/" + version);
  };
  install(dir_ / "usr", {"10.00.0", "fonts"}, true);
  install(dir_ / "opt/gs", {"9.56", "10.01"}, true);
  install(dir_ / "broken", {"11.0"}, false);
  testing::MakeDirs(dir_ / "notbin");
  WriteFile(dir_ / "notbin/gs", "");
  chmod((dir_ / "notbin/gs").c_str(), 0755);
  // The list mixes a trailing slash, an empty entry, a relative one and usr/bin a second time. The
  // / binds tighter than +, so each dir_ / name is a whole path before the colons join them.
  const std::string path = dir_ / "usr/bin/" + ":" + dir_ / "notbin" + ":" + dir_ / "broken/bin" +
                           "::relative/bin:" + dir_ / "opt/gs/bin" + ":" + dir_ / "usr/bin";
  const std::vector<FoundInstallation> found = FindGhostscriptOnPath(files_, path);
  // One from usr, where fonts is no version, and two from opt/gs: broken has no runnable gs,
  // notbin gives none, and the repeated usr/bin adds nothing.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].version, "10.00.0");
  EXPECT_EQ(found[0].folder, dir_ / "usr");
  // PATH order comes first, so usr's 10.00.0 precedes a higher version; within one prefix 10.01
  // stands before 9.56.
  EXPECT_EQ(found[1].version, "10.01");
  EXPECT_EQ(found[2].version, "9.56");
  EXPECT_EQ(found[2].folder, dir_ / "opt/gs");
}

}  // namespace
}  // namespace pagelark
