// Files and folders on Windows: the work folder shared by two instances, log
// records that never interleave, replacing a file that a reader holds open.
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>

#include "ghostscript/work_folder.h"
#include "platform/win32/win32_places.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::win32 {
namespace {

using testing::win32::Utf8;
using testing::win32::WinTempDir;

// The places of the real system, with the work folder's base in the test's folder.
class TestPlaces : public Win32Places {
 public:
  explicit TestPlaces(std::string base) : base_(std::move(base)) {}
  // OpenWorkFolder puts its own "Pagelark" folder below this base, so the test never touches the
  // work folder of a real instance.
  std::string PrivateBaseFolder() const override { return base_; }

 private:
  std::string base_;
};

// Gives each test a fresh folder. Paths handed to files_ go through Path, while the helpers that
// set up and check the results take the wide path, so the checks do not lean on the code under
// test.
class FileSystemForm : public ::testing::Test {
 protected:
  // The path as the file system takes it: text in the active code page.
  std::string Path(const std::wstring& name) { return testing::win32::ToSystem(Utf8(dir_ / name)); }
  WinTempDir dir_;
  Win32FileSystem files_;
};

TEST_F(FileSystemForm, WorkFolderStaysUntilTheLastInstanceEnds) {
  const TestPlaces places(Path(L"base"));
  Result<WorkFolder> first = OpenWorkFolder(files_, places);
  ASSERT_TRUE(first.ok()) << first.reason();
  Result<WorkFolder> second = OpenWorkFolder(files_, places);
  ASSERT_TRUE(second.ok()) << second.reason();
  EXPECT_EQ(first->path, Path(L"base\\Pagelark"));
  // Written through the first instance's path and looked for through the second's, so the check
  // below also shows that both were given the same folder.
  ASSERT_TRUE(files_.ReplaceFile(first->path + "\\cidfmap", "map", 0600).ok());

  EXPECT_TRUE(CloseWorkFolder(files_, *first).ok());
  EXPECT_TRUE(files_.Exists(second->path + "\\cidfmap")) << "removed under the other instance";
  EXPECT_TRUE(CloseWorkFolder(files_, *second).ok());
  // The last close takes the folder away even though cidfmap is still in it.
  EXPECT_FALSE(files_.Exists(second->path));
}

TEST_F(FileSystemForm, PrivateFolderRefusesWhatIsNotAFolderOfItsOwn) {
  EXPECT_FALSE(files_.EnsurePrivateFolder("").ok());
  EXPECT_FALSE(files_.EnsurePrivateFolder("Pagelark").ok());  // relative: another place each time
  testing::win32::WriteFile(dir_ / L"file", "x");
  EXPECT_FALSE(files_.EnsurePrivateFolder(Path(L"file")).ok());
  EXPECT_TRUE(files_.EnsurePrivateFolder(Path(L"made")).ok());
  EXPECT_TRUE(files_.IsDirectory(Path(L"made")));
  // A folder that is already there from the call before is accepted, so a second start does not
  // fail on it.
  EXPECT_TRUE(files_.EnsurePrivateFolder(Path(L"made")).ok());
}

TEST_F(FileSystemForm, RemoveTreeTakesReadOnlyFilesAndNestedFolders) {
  testing::win32::MakeDirs(dir_ / L"tree\\a\\b");
  testing::win32::WriteFile(dir_ / L"tree\\a\\b\\locked.txt", "x");
  // Windows refuses to delete a file with this attribute, so RemoveTree has to deal with it before
  // the folders above can go.
  SetFileAttributesW((dir_ / L"tree\\a\\b\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(files_.RemoveTree(Path(L"tree")).ok());
  EXPECT_FALSE(testing::win32::Exists(dir_ / L"tree"));
  // Removing a tree that is no longer there is reported as a failure, not passed over.
  EXPECT_FALSE(files_.RemoveTree(Path(L"tree")).ok());
}

TEST_F(FileSystemForm, AppendedRecordsNeverInterleave) {
  const std::string log = Path(L"run.log");
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 8; ++writer) {
    writers.emplace_back([&, writer] {
      Win32FileSystem own;  // each with its own handles, as separate programs have
      // Each writer has a letter of its own, 'a' to 'h', so a foreign byte inside a record gives
      // away which writer broke in.
      const std::string line(200, static_cast<char>('a' + writer));
      for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(own.AppendLocked(log, {line, "\r\n", line, "\r\n"}).ok());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::string content = testing::win32::ReadFile(dir_ / L"run.log");
  // A line is 200 letters and CR LF, 202 bytes, and a record is two lines, 404 bytes. 8 writers
  // with 20 records each make 64640 bytes; any other size means records were lost or overwritten.
  ASSERT_EQ(content.size(), 8u * 20 * 2 * 202);
  for (std::size_t record = 0; record < content.size(); record += 404) {
    // The first byte of a record names its writer; the rest may hold only that letter and line
    // ends. A record split by another would show a second letter here.
    EXPECT_EQ(
        content.substr(record, 404).find_first_not_of(std::string(1, content[record]) + "\r\n"),
        std::string::npos)
        << "record at " << record;
  }
}

TEST_F(FileSystemForm, ReplaceWaitsForAReaderThatHoldsTheFileOpen) {
  const std::string map = Path(L"cidfmap");
  ASSERT_TRUE(files_.ReplaceFile(map, "old", 0600).ok());
  // The C runtime's fopen shares reading and writing, not deleting.
  FILE* reader = _wfopen((dir_ / L"cidfmap").c_str(), L"rb");
  ASSERT_NE(reader, nullptr);
  // The reader lets go after 300 ms, while ReplaceFile is expected to be still trying. A
  // replacement that gave up at the first sharing violation would fail the test.
  std::thread closer([reader] {
    Sleep(300);
    std::fclose(reader);
  });
  const Status replaced = files_.ReplaceFile(map, "new", 0600);
  closer.join();
  EXPECT_TRUE(replaced.ok()) << replaced.reason();
  EXPECT_EQ(testing::win32::ReadFile(dir_ / L"cidfmap"), "new");
  // Only cidfmap may be left in the folder, so whatever the replacement wrote beside it must be
  // gone.
  EXPECT_EQ(testing::win32::ListFolder(dir_.path()).size(), 1u) << "a temporary file was left";
}

TEST_F(FileSystemForm, StampChangesWhenAFileIsWrittenAgain) {
  const std::string image = Path(L"page_001.png");
  testing::win32::WriteFile(dir_ / L"page_001.png", "one");
  const std::optional<FileStamp> before = files_.Stamp(image);
  ASSERT_TRUE(before);
  // "one" and "two" have the same length, so size cannot tell them apart. The pause lets the clock
  // move on far enough for the write time to differ.
  Sleep(20);
  testing::win32::WriteFile(dir_ / L"page_001.png", "two");
  const std::optional<FileStamp> after = files_.Stamp(image);
  ASSERT_TRUE(after);
  EXPECT_NE(*before, *after);
  EXPECT_EQ(files_.Stamp(Path(L"none.png")), std::nullopt);
}

TEST_F(FileSystemForm, OnlyRegularFilesAreReadWhole) {
  testing::win32::WriteFile(dir_ / L"map", "0123456789");
  testing::win32::MakeDirs(dir_ / L"folder");
  // The limit is inclusive: ten bytes pass with a limit of 10, and the first case below shows the
  // same file refused with 9.
  EXPECT_EQ(*files_.ReadFile(Path(L"map"), 10), "0123456789");
  struct Case {
    const char* name;
    std::string path;
    std::size_t limit;
    ErrorKind kind;
  } cases[] = {
      {"larger than the limit", Path(L"map"), 9, ErrorKind::kNotRegularFile},
      {"a folder", Path(L"folder"), 100, ErrorKind::kNotRegularFile},
      {"the null device", "NUL", 100, ErrorKind::kNotRegularFile},
      {"missing", Path(L"none"), 100, ErrorKind::kNotFound},
      {"in a missing folder", Path(L"none\\map"), 100, ErrorKind::kNotFound},
  };
  for (const Case& c : cases) {
    const Result<std::string> read = files_.ReadFile(c.path, c.limit);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.status().kind(), c.kind) << c.name << ": " << read.reason();
  }
  EXPECT_TRUE(files_.IsRegularFile(Path(L"map")));
  for (const std::string& other : {Path(L"folder"), std::string("NUL"), Path(L"none")}) {
    EXPECT_FALSE(files_.IsRegularFile(other)) << other;
  }
  EXPECT_EQ(files_.ResolveLinks(Path(L"map")), Path(L"map"));
}

// Staging folders are made from the batch's threads at once, and by other
// instances in the same output folder: every one is new.
TEST_F(FileSystemForm, UniqueFoldersAreNewFromEveryThread) {
  constexpr int kThreads = 8, kEach = 25;
  // Sized before the threads start, and each thread touches only its own element, so no lock is
  // needed. The set is filled after the joins.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < kEach; ++n) {
        Result<std::string> folder = files_.MakeUniqueFolder(Path(L""), ".pagelark-");
        // A failure is not reported from the thread; it shows up below as a list shorter than
        // kEach.
        if (folder.ok()) made[i].push_back(*folder);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const std::vector<std::string>& folders : made) {
    EXPECT_EQ(folders.size(), static_cast<std::size_t>(kEach));
    for (const std::string& folder : folders) {
      EXPECT_EQ(folder.rfind(Path(L".pagelark-"), 0), 0u) << folder;
      EXPECT_TRUE(files_.IsDirectory(folder)) << folder;
      distinct.insert(folder);
    }
  }
  // 8 threads with 25 folders each must give 200 different paths; two callers given the same
  // folder would make the set smaller.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
  // The parent has to exist already: it is not made on the way.
  EXPECT_FALSE(files_.MakeUniqueFolder(Path(L"none"), ".pagelark-").ok());
}

TEST_F(FileSystemForm, RenameReplacesAFileOrALinkAndNeverWritesThrough) {
  testing::win32::WriteFile(dir_ / L"victim.txt", "the victim's");
  testing::win32::WriteFile(dir_ / L"a_001.jpg", "earlier");
  ASSERT_TRUE(testing::win32::PlantLink(dir_ / L"a_002.jpg", dir_ / L"victim.txt", false));
  for (const wchar_t* name : {L"a_001.jpg", L"a_002.jpg"}) {
    // Written anew in each round, because the rename before it took the file away.
    testing::win32::WriteFile(dir_ / L"page", "new page");
    const Status moved = files_.Rename(Path(L"page"), Path(name));
    EXPECT_TRUE(moved.ok()) << moved.reason();
    EXPECT_EQ(testing::win32::ReadFile(dir_ / name), "new page");
  }
  // Had the rename followed the link a_002.jpg, the new page would have ended up in this file.
  EXPECT_EQ(testing::win32::ReadFile(dir_ / L"victim.txt"), "the victim's");
  EXPECT_FALSE(testing::win32::Exists(dir_ / L"page"));
  EXPECT_FALSE(files_.Rename(Path(L"none"), Path(L"a_001.jpg")).ok());
}

// A viewer, or the shell making a thumbnail, may hold the image that is
// replaced without delete sharing for a moment.
TEST_F(FileSystemForm, RenameWaitsForAReaderOfTheImageItReplaces) {
  testing::win32::WriteFile(dir_ / L"a_001.jpg", "earlier");
  testing::win32::WriteFile(dir_ / L"page", "new page");
  FILE* viewer = _wfopen((dir_ / L"a_001.jpg").c_str(), L"rb");
  ASSERT_NE(viewer, nullptr);
  // The same 300 ms hold as in the ReplaceFile test, now on the target of a Rename.
  std::thread closer([viewer] {
    Sleep(300);
    std::fclose(viewer);
  });
  const Status moved = files_.Rename(Path(L"page"), Path(L"a_001.jpg"));
  closer.join();
  EXPECT_TRUE(moved.ok()) << moved.reason();
  EXPECT_EQ(testing::win32::ReadFile(dir_ / L"a_001.jpg"), "new page");
}

// A log that is a device or a pipe has no range to lock: it is written to.
TEST_F(FileSystemForm, AppendWritesToTheNullDeviceAndFailsAtOnceWhereNoFileCanBe) {
  EXPECT_TRUE(files_.AppendLocked("NUL", {"record\r\n"}).ok());
  // The folder "none" does not exist, and appending to a log does not create it.
  EXPECT_FALSE(files_.AppendLocked(Path(L"none\\run.log"), {"record\r\n"}).ok());
}

TEST_F(FileSystemForm, NamesInTheCodePageWorkAndOthersAreRefused) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  const std::string folder = Path(L"\x51FA\x529B");  // 出力
  EXPECT_TRUE(files_.CreateDirectories(folder + "\\a\\b").ok());
  EXPECT_TRUE(testing::win32::Exists(dir_ / L"\x51FA\x529B\\a\\b"));
  // In code page 932 the byte 0x82 begins a two-byte character. With nothing after it the name
  // ends in half a character and has no wide form, so it must be refused.
  EXPECT_FALSE(files_.CreateDirectories(Path(L"x") + std::string("\\\x82", 2)).ok());
  // A file whose name the code page cannot hold is not listed.
  testing::win32::WriteFile(dir_ / L"\xD55C.pdf", "x");
  for (const std::string& name : files_.ListFolder(Utf8(dir_.path()))) {
    // Conversion to a code page commonly puts '?' where a character does not fit, and no Windows
    // file name can contain one. Finding it would mean a name was listed that opens nothing.
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace pagelark::win32
