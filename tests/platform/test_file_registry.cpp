// The registry on real hive files in a temporary folder.
#include "platform/posix/file_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Drives FileRegistry through keys as a program would and then checks the hive files themselves. A
// key from Create collects values in memory and Commit writes them to the user's hive, while a key
// from Open only reads. The machine's hive is never written, and its view also takes in
// installations passed to the constructor. Damaged, unreadable and linked hives each have their
// own rule, and the tests check that no existing content is lost.
constexpr const char* kKey = "SOFTWARE\\Morvantis\\Pagelark";

class FileRegistryTest : public ::testing::Test {
 protected:
  // Each call gives a separate registry on the same two paths. Inside the fixture this name hides
  // the Registry interface.
  FileRegistry Registry(std::vector<FoundInstallation> found = {}) {
    return FileRegistry(files_, user_, machine_, std::move(found));
  }
  // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper,
  // and the calling test goes on.
  void Write(FileRegistry& registry, const char* name, const RegValue& value) {
    Result<RegistryKeyPtr> key = registry.Create(RegRoot::kCurrentUser, kKey);
    ASSERT_TRUE(key.ok()) << key.reason();
    (*key)->Set(name, value);
    ASSERT_TRUE((*key)->Commit().ok());
  }
  TempDir dir_;
  PosixFileSystem files_;
  // The parent folders are not made here, so the first commit has to create them.
  std::string user_ = dir_ / "config/pagelark/settings.reg";
  std::string machine_ = dir_ / "etc/machine.reg";
};

TEST_F(FileRegistryTest, CreateReportsANewKeyOnlyOnceAndWritesAtCommit) {
  FileRegistry registry = Registry();
  Result<RegistryKeyPtr> key = registry.Create(RegRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.ok());
  EXPECT_TRUE((*key)->created_new());
  (*key)->Set("DPI", DwordValue(300));
  (*key)->Set("OUTPUT", StringValue("-"));
  // What was set reads back through the key, but nothing reaches the file
  // before the commit.
  EXPECT_EQ((*key)->Read("dpi"), DwordValue(300));
  EXPECT_FALSE(testing::Exists(user_));
  // Even the same registry does not see the new key yet, because Open goes by what has been
  // committed.
  EXPECT_EQ(registry.Open(RegRoot::kCurrentUser, kKey).status().kind(), ErrorKind::kNotFound);
  ASSERT_TRUE((*key)->Commit().ok());

  // Each level of the path gets a header of its own, parents first. 300 is written as hexadecimal
  // 12c, padded to eight digits.
  EXPECT_EQ(ReadFile(user_),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
            "\"DPI\"=dword:0000012c\n\"OUTPUT\"=\"-\"\n");
  struct stat info;
  ASSERT_EQ(stat(user_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The key is in the file by now, so a second Create finds it and does not report it as new.
  EXPECT_FALSE(registry.Create(RegRoot::kCurrentUser, kKey).value()->created_new());
}

TEST_F(FileRegistryTest, ReadGivesTheWholeValueOrNothingAndReadKeysRefuseWrites) {
  FileRegistry registry = Registry();
  Write(registry, "OUTPUT", StringValue("/img"));
  Result<RegistryKeyPtr> key = registry.Open(RegRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ((*key)->Read("output"), StringValue("/img"));
  EXPECT_EQ((*key)->Read("DPI"), std::nullopt);
  (*key)->Set("DPI", DwordValue(1));
  // Set returns nothing, so a write through a key opened for reading is refused only here.
  EXPECT_EQ((*key)->Commit().kind(), ErrorKind::kAccessDenied);
  EXPECT_THAT(ReadFile(user_), ::testing::Not(::testing::HasSubstr("DPI")));
}

TEST_F(FileRegistryTest, OtherKeysAndValuesSurviveEveryWrite) {
  testing::MakeDirs(dir_ / "config/pagelark");
  WriteFile(user_,
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Someone\\Else]\n\"keep\"=hex:00,01\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n\"EXTRA\"=\"stays\"\n");
  FileRegistry registry = Registry();
  Write(registry, "DPI", DwordValue(72));
  const std::string text = ReadFile(user_);
  // The other program's key keeps its own spelling of "Software", and its binary value comes back
  // unchanged.
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "[HKEY_CURRENT_USER\\Software\\Someone\\Else]\n\"keep\"=hex:00,01\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\"EXTRA\"=\"stays\"\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\"DPI\"=dword:00000048\n"));
}

TEST_F(FileRegistryTest, DamagedHiveReadsAsUnopenableAndIsKeptAsideBeforeAWrite) {
  testing::MakeDirs(dir_ / "config/pagelark");
  // The key's header has no closing bracket and is followed by control bytes, so the text cannot
  // be parsed.
  const std::string damaged =
      "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark\n\x01\x02";
  WriteFile(user_, damaged);
  FileRegistry registry = Registry();
  // A kind of its own, so that a caller can tell a damaged hive from a key that is not there.
  EXPECT_EQ(registry.Open(RegRoot::kCurrentUser, kKey).status().kind(), ErrorKind::kDamaged);
  Result<RegistryKeyPtr> key = registry.Create(RegRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.ok());
  // Nothing is taken over from the damaged text, so the key counts as new although the text names
  // it.
  EXPECT_TRUE((*key)->created_new());
  (*key)->Set("DPI", DwordValue(200));
  ASSERT_TRUE((*key)->Commit().ok());

  std::vector<std::string> kept;
  for (const std::string& name : testing::ListFolder(dir_ / "config/pagelark")) {
    // Only the start of the name is fixed, so the copy is found by its prefix.
    if (name.rfind("settings.reg.damaged-", 0) == 0) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(dir_ / ("config/pagelark/" + kept[0])), damaged);
  EXPECT_TRUE(registry.Open(RegRoot::kCurrentUser, kKey).ok());
}

TEST_F(FileRegistryTest, SubkeyNamesInOrderAndTheMachineIsReadOnly) {
  testing::MakeDirs(dir_ / "etc");
  WriteFile(machine_,
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\9.56]\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\10.01]\n");
  FileRegistry registry = Registry();
  Result<RegistryKeyPtr> key = registry.Open(RegRoot::kLocalMachine, kGhostscriptKeyPath);
  ASSERT_TRUE(key.ok());
  // Text order, neither the order in the file nor that of the numbers: "1" sorts before "9".
  // Whoever wants the highest version has to compare the numbers.
  EXPECT_EQ((*key)->Subkeys(), (std::vector<std::string>{"10.01", "9.56"}));
  EXPECT_EQ((*key)->OpenSubkey("9.57").status().kind(), ErrorKind::kNotFound);
  EXPECT_EQ(registry.Create(RegRoot::kLocalMachine, kGhostscriptKeyPath).status().kind(),
            ErrorKind::kAccessDenied);
}

TEST_F(FileRegistryTest, MachineViewAddsInstallationsFoundOnPath) {
  testing::MakeDirs(dir_ / "etc");
  WriteFile(machine_,
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript\\10.01]\n"
            "@=\"/opt/registered\"\n");
  // 10.01 is both registered and found, with different folders, while 9.56 is only found. This
  // shows which source wins and that the other still adds its own.
  FileRegistry registry = Registry({{"10.01", "/usr"}, {"9.56", "/usr/local"}});
  Result<RegistryKeyPtr> key = registry.Open(RegRoot::kLocalMachine, kGhostscriptKeyPath);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ((*key)->OpenSubkey("9.56").value()->Read(""), StringValue("/usr/local"));
  // What an administrator registered keeps its folder.
  EXPECT_EQ((*key)->OpenSubkey("10.01").value()->Read(""), StringValue("/opt/registered"));

  // A damaged machine hive is passed over; what the system has still counts.
  WriteFile(machine_, "garbage");
  // Unlike the user's hive, which reports kDamaged, a damaged machine hive does not make Open fail
  // here.
  FileRegistry damaged = Registry({{"9.56", "/usr"}});
  EXPECT_TRUE(damaged.Open(RegRoot::kLocalMachine, kGhostscriptKeyPath).ok());
}

// A settings file nobody may read is not a damaged one: it is left alone,
// and nothing is written over it.
TEST(FileRegistryInMemory, AnUnreadableHiveIsLeftAloneAndNeverWritten) {
  testing::MemoryFileSystem files;
  files.Put("/home/u/.config/pagelark/settings.reg", "REGEDIT4\n");
  files.unreadable.insert("/home/u/.config/pagelark/settings.reg");
  FileRegistry registry(files, "/home/u/.config/pagelark/settings.reg", "/etc/machine.reg", {});
  EXPECT_EQ(registry.Open(RegRoot::kCurrentUser, kKey).status().kind(), ErrorKind::kAccessDenied);
  // A damaged hive lets Create go on, but an unreadable one fails at once, so there is never a key
  // to commit.
  EXPECT_EQ(registry.Create(RegRoot::kCurrentUser, kKey).status().kind(), ErrorKind::kAccessDenied);
  // The single name shows that no copy was set aside either.
  EXPECT_EQ(files.ListFolder("/home/u/.config/pagelark"), std::vector<std::string>{"settings.reg"});
  EXPECT_EQ(files.files["/home/u/.config/pagelark/settings.reg"], "REGEDIT4\n");
}

TEST_F(FileRegistryTest, AHiveThatIsALinkIsWrittenThroughAndOddFilesAreDamaged) {
  testing::MakeDirs(dir_ / "config/pagelark");
  testing::MakeDirs(dir_ / "dotfiles");
  WriteFile(dir_ / "dotfiles/settings.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\Other]\n\"a\"=\"b\"\n");
  // The target is relative to the link's own folder, so two steps up from config/pagelark lead to
  // dir_.
  ASSERT_EQ(symlink("../../dotfiles/settings.reg", user_.c_str()), 0);
  FileRegistry registry = Registry();
  Write(registry, "DPI", DwordValue(72));
  struct stat info;
  // lstat shows whether the link itself survived; a new file renamed over it would have replaced
  // it and left the target as it was.
  ASSERT_EQ(lstat(user_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  const std::string written = ReadFile(dir_ / "dotfiles/settings.reg");
  EXPECT_THAT(written, ::testing::HasSubstr("\"a\"=\"b\""));
  EXPECT_THAT(written, ::testing::HasSubstr("\"DPI\"=dword:00000048"));

  // Larger than any settings file is damaged, and kept aside.
  std::remove(user_.c_str());
  // The filler is one comment line, so the text is well formed and only its size is wrong: 11
  // bytes over the limit.
  WriteFile(user_, "REGEDIT4\n;" + std::string(FileRegistry::kHiveSizeLimit, 'x') + "\n");
  EXPECT_EQ(Registry().Open(RegRoot::kCurrentUser, kKey).status().kind(), ErrorKind::kDamaged);
}

}  // namespace
}  // namespace pagelark
