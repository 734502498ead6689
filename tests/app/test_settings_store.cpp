// The settings store on real hive files in a temporary HOME.
#include "app/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Ends in a newline so that value lines can follow it directly. The hive file itself holds single
// backslashes; the doubled ones are C++ escapes.
const std::string kSection = "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n";

class Settings : public ::testing::Test {
 protected:
  Settings() = default;
  // The values must be whole lines ending in "\n", since they are put straight after the section
  // header. An empty string gives a key that exists but holds nothing, which is not the same case
  // as a missing file.
  void StoreHive(const std::string& values) {
    testing::MakeDirs(dir_ / "home/.config/pagelark");
    WriteFile(hive_, "REGEDIT4\n\n" + kSection + values);
  }
  // Runs a startup against the file. The registry is built anew in each call, so what an earlier
  // registry object held cannot stand in for what the hive says now.
  ConversionOptions Load() {
    FileRegistry registry(files_, hive_, "", {});
    ConversionOptions options;
    // What the options hold is what these cases look at; the status is tested below.
    static_cast<void>(SettingsStore(registry, PathStyle::Posix).LoadAtStartup(options));
    return options;
  }
  // The settings dialog's view of the same file. It reports a missing number as 0 where Load()
  // falls back to a working value, and it is empty when the key cannot be opened.
  std::optional<StoredSettings> ReadForDialog() {
    FileRegistry registry(files_, hive_, "", {});
    return SettingsStore(registry, PathStyle::Posix).ReadForDialog();
  }

  testing::TempDir dir_;
  // Built from dir_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  std::string hive_ = dir_ / "home/.config/pagelark/settings.reg";
  PosixFileSystem files_;
};

// With no hive file, loading both sets the options and writes them out. The 200 comes from the
// startup code, not from ConversionOptions, which starts at 150 as the refused registry's case
// below shows.
TEST_F(Settings, FirstRunSeedsTheKey) {
  const ConversionOptions options = Load();
  EXPECT_EQ(options.Dpi, 200);
  EXPECT_EQ(options.Format, 2);
  EXPECT_EQ(options.Output, "-");
  // The whole file is compared, so the order of sections and values counts too. Parent keys get
  // sections of their own ahead of the child, and 200 is written as its eight hex digits,
  // 000000c8.
  EXPECT_EQ(ReadFile(hive_),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis]\n\n" +
                kSection +
                "\"DPI\"=dword:000000c8\n\"FORMAT\"=dword:00000002\n"
                "\"OUTPUT\"=\"-\"\n");
}

// The numbers are hexadecimal: 0x12c is 300. The file is compared before and after because a
// startup that finds its values must leave the user's hive as it was.
TEST_F(Settings, StoredValuesAreUsedAndNothingIsWritten) {
  StoreHive("\"DPI\"=dword:0000012c\n\"FORMAT\"=dword:00000004\n\"OUTPUT\"=\"/home/u/img\"\n");
  const std::string before = ReadFile(hive_);
  const ConversionOptions options = Load();
  EXPECT_EQ(options.Dpi, 300);
  EXPECT_EQ(options.Format, 4);
  EXPECT_EQ(options.Output, "/home/u/img");
  EXPECT_EQ(ReadFile(hive_), before);
}

// A row gives the stored lines, then what startup makes of them, then what the dialog sees. With
// FORMAT=3 and no DPI, startup works with 200 and 3 while the dialog gets 0 and 3. A missing
// OUTPUT is "" in both, not the "-" of a first run. Numbers come back signed, so dword:ffffffff is
// -1.
TEST_F(Settings, MissingValuesLeaveTheWorkingValues) {
  struct Case {
    const char* values;
    int dpi, format;
    const char* output;
    int dialog_dpi, dialog_format;
    const char* dialog_output;
  } cases[] = {
      {"\"FORMAT\"=dword:00000003\n\"OUTPUT\"=\"-\"\n", 200, 3, "-", 0, 3, "-"},
      {"\"DPI\"=dword:00000048\n\"OUTPUT\"=\"-\"\n", 72, 2, "-", 72, 0, "-"},
      // A key that exists is never completed; a missing OUTPUT reads as "".
      {"\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000001\n", 72, 1, "", 72, 1, ""},
      {"", 200, 2, "", 0, 0, ""},
      // Stored without its terminating zero, it reads the same.
      {"\"OUTPUT\"=hex(1):2f,69,6d,67\n", 200, 2, "/img", 0, 0, "/img"},
      // A DWORD however it is written; anything else (text typed by hand,
      // binary, a DWORD of the wrong size) leaves the number alone.
      {"\"DPI\"=hex(4):2c,01,00,00\n", 300, 2, "", 300, 0, ""},
      {"\"DPI\"=\"300\"\n\"FORMAT\"=\"3\"\n", 200, 2, "", 0, 0, ""},
      {"\"DPI\"=hex:2c,01,00,00\n\"FORMAT\"=hex(4):03,00\n", 200, 2, "", 0, 0, ""},
      {"\"DPI\"=hex(4):2c,01,00,00,00\n", 200, 2, "", 0, 0, ""},
      // A code past the tables reaches the options as stored.
      {"\"FORMAT\"=dword:00000009\n", 200, 9, "", 0, 9, ""},
      {"\"DPI\"=dword:ffffffff\n", -1, 2, "", -1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    StoreHive(c.values);
    const std::string before = ReadFile(hive_);
    const ConversionOptions options = Load();
    EXPECT_EQ(options.Dpi, c.dpi) << c.values;
    EXPECT_EQ(options.Format, c.format) << c.values;
    EXPECT_EQ(options.Output, c.output) << c.values;
    EXPECT_EQ(ReadFile(hive_), before) << "not seeded: " << c.values;
    const std::optional<StoredSettings> dialog = ReadForDialog();
    // Even the row without values has the key, so a result is due. The assertion also ends the
    // test before an empty optional is dereferenced below.
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->dpi, c.dialog_dpi) << c.values;
    EXPECT_EQ(dialog->format, c.dialog_format) << c.values;
    EXPECT_EQ(dialog->output, c.dialog_output) << c.values;
  }
}

TEST_F(Settings, OutputLongerThanAPathIsIgnored) {
  // 4095 characters with the slash, the longest value that is still taken. One more "a" makes
  // 4096, and then the value is dropped as a whole rather than cut, so it reads as if OUTPUT were
  // missing.
  const std::string longest = "/" + std::string(4094, 'a');
  StoreHive("\"OUTPUT\"=\"" + longest + "\"\n");
  EXPECT_EQ(Load().Output, longest);
  StoreHive("\"OUTPUT\"=\"" + longest + "a\"\n");
  EXPECT_EQ(Load().Output, "");
  StoreHive("\"DPI\"=dword:00000001\n\"OUTPUT\"=\"" + longest + "a\"\n");
  EXPECT_EQ(ReadForDialog()->output, "");
}

TEST_F(Settings, KeyThatCannotBeOpenedLeavesTheDefaults) {
  // A registry that refuses every key, as a hive nobody may read.
  class Refusing : public Registry {
   public:
    Result<RegistryKeyPtr> Open(RegRoot, std::string_view) override {
      return Status::Error("refused", ErrorKind::kAccessDenied);
    }
    // Create refuses as well, so startup cannot get round a failed Open by seeding a new key.
    Result<RegistryKeyPtr> Create(RegRoot, std::string_view) override {
      return Status::Error("refused", ErrorKind::kAccessDenied);
    }
  } refusing;
  ConversionOptions options;
  SettingsStore store(refusing, PathStyle::Posix);
  EXPECT_FALSE(store.LoadAtStartup(options).ok()) << "settings that may not be read are said";
  // These are the values ConversionOptions is constructed with. A failed load must leave them
  // alone, so the 200 of a seeded key does not appear here.
  EXPECT_EQ(options.Dpi, 150);
  EXPECT_EQ(options.Format, 2);
  EXPECT_EQ(options.Output, "-");
  EXPECT_FALSE(store.ReadForDialog().has_value());
  store.WriteSettings(300, 4, "/x");
  EXPECT_FALSE(testing::Exists(hive_));
}

TEST_F(Settings, WriteStoresExactBytesAndKeepsTheRest) {
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  WriteFile(hive_, "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"x\"=\"y\"\n\n" + kSection +
                       "\"DPI\"=dword:00000001\n\"EXTRA\"=dword:00000007\n");
  FileRegistry registry(files_, hive_, "", {});
  // A Windows path goes through a store of POSIX style on purpose: OUTPUT is stored as given,
  // backslash included.
  SettingsStore(registry, PathStyle::Posix).WriteSettings(300, 4, "D:\\img");
  Result<RegistryKeyPtr> key = registry.Open(RegRoot::kCurrentUser, kSettingsKeyPath);
  ASSERT_TRUE(key.ok());
  // Little-endian bytes: 300 is 0x012c, so 2c 01 00 00. The length is passed because std::string
  // would otherwise stop at the first zero byte.
  EXPECT_EQ((*key)->Read("DPI"), (RegValue{reg::kDword, std::string("\x2c\x01\0\0", 4)}));
  EXPECT_EQ((*key)->Read("FORMAT"), (RegValue{reg::kDword, std::string("\x04\0\0\0", 4)}));
  // Seven bytes: the six characters of D:\img and the terminating zero that belongs to a stored
  // string.
  EXPECT_EQ((*key)->Read("OUTPUT"), (RegValue{reg::kSz, std::string("D:\\img\0", 7)}));
  const std::string text = ReadFile(hive_);
  // Replacing three values must not disturb other keys, nor values of the same key that the store
  // does not know, such as EXTRA.
  EXPECT_THAT(text, ::testing::HasSubstr("[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"x\"=\"y\"\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\"EXTRA\"=dword:00000007\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\"OUTPUT\"=\"D:\\\\img\"\n"));
}

// The caller owns the process and has to wait for it. The test that kills its writers passes a
// count of -1; the one that lets them finish passes 40 and expects exit code 0.
pid_t StartWriter(const std::string& hive, int id, int count) {
  return testing::StartProcess(
      testing::StartSetup({SETTINGS_WRITER_PATH, hive, std::to_string(id), std::to_string(count)}));
}

// The hive parses, and its key holds one writer's whole set.
void ExpectOneWholeSet(PosixFileSystem& files, const std::string& hive, std::set<int>* ids) {
  FileRegistry registry(files, hive, "", {});
  const std::optional<StoredSettings> stored =
      SettingsStore(registry, PathStyle::Posix).ReadForDialog();
  ASSERT_TRUE(stored.has_value()) << ReadFile(hive);
  // The three values of a set agree with one another: FORMAT equals DPI and OUTPUT is "/out/" plus
  // the same number. A mixture of two writers' sets breaks one of these two checks.
  EXPECT_EQ(stored->format, stored->dpi);
  EXPECT_EQ(stored->output, "/out/" + std::to_string(stored->dpi));
  EXPECT_THAT(ReadFile(hive), ::testing::HasSubstr("\"keep\"=\"me\""));
  // The thousands are the writer's id and the rest is its round, so 3039 is writer 3 at n = 39.
  if (ids != nullptr) ids->insert(stored->dpi / 1000);
}

TEST_F(Settings, WritersKilledAtRandomMomentsNeverLeaveHalfASet) {
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  // The starting set already follows the writers' pattern (1, 1, "/out/1"), so a writer killed
  // before its first write still leaves a file that passes.
  WriteFile(hive_, "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"keep\"=\"me\"\n\n" +
                       kSection +
                       "\"DPI\"=dword:00000001\n\"FORMAT\"=dword:00000001\n"
                       "\"OUTPUT\"=\"/out/1\"\n");
  // The fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    const pid_t writer = StartWriter(hive_, 1 + round % 9, -1);
    // Up to 30 ms, so that kills fall at different stages, from process start to the middle of a
    // write.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(writer, SIGKILL);
    int status = 0;
    // Collects the killed process before the hive is read, so that it can no longer touch the file
    // during the checks.
    waitpid(writer, &status, 0);
    ExpectOneWholeSet(files_, hive_, nullptr);
  }
  // The next write clears what killed writers left behind.
  FileRegistry registry(files_, hive_, "", {});
  SettingsStore(registry, PathStyle::Posix).WriteSettings(5, 5, "/out/5");
  // The lock file is meant to stay. A temporary file left by a killed writer would show up as a
  // third name.
  EXPECT_EQ(testing::ListFolder(dir_ / "home/.config/pagelark"),
            (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
}

TEST_F(Settings, WritersAtOnceLeaveOneCompleteSet) {
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  // Our key is missing here, so the writers also compete to create it, and "keep" must survive
  // that.
  WriteFile(hive_, "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"keep\"=\"me\"\n");
  std::vector<pid_t> writers;
  // All six are started before the first wait, so that their writes overlap.
  for (int id = 1; id <= 6; ++id) writers.push_back(StartWriter(hive_, id, 40));
  for (pid_t writer : writers) {
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<int> ids;
  ExpectOneWholeSet(files_, hive_, &ids);
  EXPECT_EQ(ids.size(), 1u);
  // Every writer's last set was n = 39: the last writer's complete set.
  FileRegistry registry(files_, hive_, "", {});
  EXPECT_EQ(SettingsStore(registry, PathStyle::Posix).ReadForDialog()->dpi % 1000, 39);
}

}  // namespace
}  // namespace pagelark
