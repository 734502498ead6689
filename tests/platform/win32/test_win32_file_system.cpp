// Files and folders on Windows: the work folder shared by two instances, log
// records that never interleave, replacing a file that a reader holds open.
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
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
  std::string PrivateBaseFolder() const override { return base_; }

 private:
  std::string base_;
};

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
  ASSERT_TRUE(files_.ReplaceFile(first->path + "\\cidfmap", "map", 0600).ok());

  EXPECT_TRUE(CloseWorkFolder(files_, *first).ok());
  EXPECT_TRUE(files_.Exists(second->path + "\\cidfmap")) << "removed under the other instance";
  EXPECT_TRUE(CloseWorkFolder(files_, *second).ok());
  EXPECT_FALSE(files_.Exists(second->path));
}

TEST_F(FileSystemForm, PrivateFolderRefusesWhatIsNotAFolderOfItsOwn) {
  EXPECT_FALSE(files_.EnsurePrivateFolder("").ok());
  EXPECT_FALSE(files_.EnsurePrivateFolder("Pagelark").ok());  // relative: another place each time
  testing::win32::WriteFile(dir_ / L"file", "x");
  EXPECT_FALSE(files_.EnsurePrivateFolder(Path(L"file")).ok());
  EXPECT_TRUE(files_.EnsurePrivateFolder(Path(L"made")).ok());
  EXPECT_TRUE(files_.IsDirectory(Path(L"made")));
  EXPECT_TRUE(files_.EnsurePrivateFolder(Path(L"made")).ok());
}

TEST_F(FileSystemForm, RemoveTreeTakesReadOnlyFilesAndNestedFolders) {
  testing::win32::MakeDirs(dir_ / L"tree\\a\\b");
  testing::win32::WriteFile(dir_ / L"tree\\a\\b\\locked.txt", "x");
  SetFileAttributesW((dir_ / L"tree\\a\\b\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(files_.RemoveTree(Path(L"tree")).ok());
  EXPECT_FALSE(testing::win32::Exists(dir_ / L"tree"));
  EXPECT_FALSE(files_.RemoveTree(Path(L"tree")).ok());
}

TEST_F(FileSystemForm, AppendedRecordsNeverInterleave) {
  const std::string log = Path(L"run.log");
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 8; ++writer) {
    writers.emplace_back([&, writer] {
      Win32FileSystem own;  // each with its own handles, as separate programs have
      const std::string line(200, static_cast<char>('a' + writer));
      for (int i = 0; i < 20; ++i) own.AppendLocked(log, {line, "\r\n", line, "\r\n"});
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::string content = testing::win32::ReadFile(dir_ / L"run.log");
  ASSERT_EQ(content.size(), 8u * 20 * 2 * 202);
  for (std::size_t record = 0; record < content.size(); record += 404) {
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
  std::thread closer([reader] {
    Sleep(300);
    std::fclose(reader);
  });
  const Status replaced = files_.ReplaceFile(map, "new", 0600);
  closer.join();
  EXPECT_TRUE(replaced.ok()) << replaced.reason();
  EXPECT_EQ(testing::win32::ReadFile(dir_ / L"cidfmap"), "new");
  EXPECT_EQ(testing::win32::ListFolder(dir_.path()).size(), 1u) << "a temporary file was left";
}

TEST_F(FileSystemForm, StampChangesWhenAFileIsWrittenAgain) {
  const std::string image = Path(L"page_001.png");
  testing::win32::WriteFile(dir_ / L"page_001.png", "one");
  const std::optional<FileStamp> before = files_.Stamp(image);
  ASSERT_TRUE(before);
  Sleep(20);
  testing::win32::WriteFile(dir_ / L"page_001.png", "two");
  const std::optional<FileStamp> after = files_.Stamp(image);
  ASSERT_TRUE(after);
  EXPECT_NE(*before, *after);
  EXPECT_EQ(files_.Stamp(Path(L"none.png")), std::nullopt);
}

TEST_F(FileSystemForm, NamesInTheCodePageWorkAndOthersAreRefused) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  const std::string folder = Path(L"\x51FA\x529B");  // 出力
  EXPECT_TRUE(files_.CreateDirectories(folder + "\\a\\b").ok());
  EXPECT_TRUE(testing::win32::Exists(dir_ / L"\x51FA\x529B\\a\\b"));
  EXPECT_FALSE(files_.CreateDirectories(Path(L"x") + std::string("\\\x82", 2)).ok());
  // A file whose name the code page cannot hold is not listed.
  testing::win32::WriteFile(dir_ / L"\xD55C.pdf", "x");
  for (const std::string& name : files_.ListFolder(Utf8(dir_.path()))) {
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace pagelark::win32
