// Folders held by handle: a staging folder locked while it is held, the
// cleaner taking only what a killed run left (never through a link), pages
// read and published relative to the holds, replacing a planted link, and
// landing in the held output folder even after it was moved.
#include <gtest/gtest.h>

#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_process.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::win32 {
namespace {

using testing::win32::Exists;
using testing::win32::MakeDirs;
using testing::win32::ReadFile;
using testing::win32::Utf8;
using testing::win32::WinTempDir;
using testing::win32::WriteFile;

constexpr const char* kPrefix = ".pagelark-";
constexpr const char* kInner = "tmp";

class HeldFolders : public ::testing::Test {
 protected:
  std::unique_ptr<HeldFolder> Hold(const std::wstring& name) {
    MakeDirs(dir_ / name);
    Result<std::unique_ptr<HeldFolder>> held = files_.HoldFolder(System(dir_ / name));
    EXPECT_TRUE(held.ok()) << held.reason();
    return held.ok() ? std::move(held).value() : nullptr;
  }
  std::unique_ptr<HeldFolder> MakeStaging(const HeldFolder& parent,
                                          const std::string& prefix = kPrefix) {
    Result<std::unique_ptr<HeldFolder>> made = files_.MakeLockedFolder(parent, prefix, kInner);
    EXPECT_TRUE(made.ok()) << made.reason();
    return made.ok() ? std::move(made).value() : nullptr;
  }
  static std::string System(const std::wstring& path) {
    return testing::win32::ToSystem(Utf8(path));
  }
  static std::wstring Wide(const HeldFolder& folder) {
    return testing::win32::Wide(testing::win32::FromSystem(folder.path()));
  }
  // What a run killed before it could clean up leaves: its folder, no longer held.
  std::wstring Abandoned(const HeldFolder& parent, const std::string& prefix = kPrefix) {
    std::unique_ptr<HeldFolder> made = MakeStaging(parent, prefix);
    if (made == nullptr) return L"";
    const std::wstring path = Wide(*made);
    WriteFile(path + L"\\p_001.png", "a page");
    return path;
  }

  WinTempDir dir_;
  Win32FileSystem files_;
};

TEST_F(HeldFolders, AStagingFolderIsLockedWhileHeldAndRemovedWhole) {
  std::unique_ptr<HeldFolder> out = Hold(L"out");
  ASSERT_NE(out, nullptr);
  std::unique_ptr<HeldFolder> staging = MakeStaging(*out);
  ASSERT_NE(staging, nullptr);
  const std::wstring path = Wide(*staging);
  EXPECT_EQ(path.rfind(dir_ / L"out\\.pagelark-", 0), 0u) << Utf8(path);
  EXPECT_TRUE(files_.IsDirectory(staging->path() + "\\tmp"));
  EXPECT_NE(staging->identity(), out->identity());

  // Nobody renames or deletes it, nor opens it to do so.
  EXPECT_FALSE(MoveFileW(path.c_str(), (dir_ / L"elsewhere").c_str()));
  EXPECT_FALSE(RemoveDirectoryW(path.c_str()));
  HANDLE deleting = CreateFileW(path.c_str(), DELETE, 7, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_EQ(deleting, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (deleting != INVALID_HANDLE_VALUE) CloseHandle(deleting);
  files_.RemoveAbandonedFolders(*out, kPrefix, kInner);
  EXPECT_TRUE(Exists(path)) << "a folder in use was taken";

  MakeDirs(path + L"\\tmp\\deeper");
  WriteFile(path + L"\\tmp\\deeper\\gs_temp", "x");
  WriteFile(path + L"\\p_001.png", "page");
  SetFileAttributesW((path + L"\\p_001.png").c_str(), FILE_ATTRIBUTE_READONLY);
  const Status removed = files_.RemoveMadeFolder(*out, *staging);
  EXPECT_TRUE(removed.ok()) << removed.reason();
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(testing::win32::ListFolder(dir_ / L"out").empty());
}

TEST_F(HeldFolders, TheCleanerTakesOnlyWhatAKilledRunLeft) {
  std::unique_ptr<HeldFolder> out = Hold(L"out");
  std::unique_ptr<HeldFolder> elsewhere = Hold(L"elsewhere");
  ASSERT_NE(out, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  const std::wstring abandoned = Abandoned(*out);
  std::unique_ptr<HeldFolder> in_use = MakeStaging(*out);
  ASSERT_NE(in_use, nullptr);
  const std::wstring held = Wide(*in_use);
  // Made, and its maker killed before the inner folder: its mark says whose.
  const std::wstring unfinished = Abandoned(*out);
  RemoveDirectoryW((unfinished + L"\\tmp").c_str());
  // This user's own private folders, laid out as a staging folder and
  // renamed like one (by someone who may rename entries here): no mark, or
  // a copy of the mark of one the program made.
  for (const wchar_t* name : {L"out\\.pagelark-mine", L"out\\.pagelark-copied"}) {
    ASSERT_TRUE(files_.EnsurePrivateFolder(System(dir_ / name)).ok());
    MakeDirs(dir_ / name + L"\\tmp");
    WriteFile(dir_ / name + L"\\p_001.png", "the user's own");
  }
  WriteFile(dir_ / L"out\\.pagelark-copied\\made-by-pagelark",
            ReadFile(abandoned + L"\\made-by-pagelark"));
  // Open to others: not a folder this program made.
  MakeDirs(dir_ / L"out\\.pagelark-shared\\tmp");
  WriteFile(dir_ / L"out\\.pagelark-shared\\p_001.png", "someone's");
  const std::wstring other_prefix = Abandoned(*out, "other-");
  WriteFile(dir_ / L"out\\.pagelark-file", "a file");
  // A link to what looks like an abandoned staging folder somewhere else.
  const std::wstring victim = Abandoned(*elsewhere);
  ASSERT_TRUE(testing::win32::PlantLink(dir_ / L"out\\.pagelark-link", victim, true));
  // A folder that a Ghostscript left running has as its current folder.
  const std::wstring child_folder = Abandoned(*out);
  Win32ProcessService processes;
  SpawnRequest request;
  request.arguments = {Utf8(testing::win32::DosPath(STANDIN_GHOSTSCRIPT_PATH))};
  request.environment = {{"FAKE_GS_SCRIPT", "sleep 20000"}};
  Result<std::unique_ptr<HeldFolder>> child_hold = files_.HoldFolder(System(child_folder));
  ASSERT_TRUE(child_hold.ok()) << child_hold.reason();
  request.working_folder = child_hold->get();
  Result<std::unique_ptr<ChildProcess>> child =
      processes.Start(request, std::move(processes.CreateErrorPipe()).value());
  ASSERT_TRUE(child.ok()) << child.reason();
  child_hold->reset();
  Sleep(300);  // it has opened its folder

  files_.RemoveAbandonedFolders(*out, kPrefix, kInner);
  (*child)->Terminate();
  (*child)->Finish();
  struct Case {
    const char* name;
    std::wstring path;
    bool stays;
  } cases[] = {
      {"abandoned", abandoned, false},
      {"held by a run", held, true},
      {"unfinished", unfinished, false},
      {"the user's own, renamed", dir_ / L"out\\.pagelark-mine\\p_001.png", true},
      {"the user's own with a copied mark", dir_ / L"out\\.pagelark-copied\\p_001.png", true},
      {"open to others", dir_ / L"out\\.pagelark-shared\\p_001.png", true},
      {"another prefix", other_prefix + L"\\p_001.png", true},
      {"a file", dir_ / L"out\\.pagelark-file", true},
      {"a link's target", victim + L"\\p_001.png", true},
      {"a child's current folder", child_folder + L"\\p_001.png", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Exists(c.path), c.stays) << c.name;
}

TEST_F(HeldFolders, PagesAreReadAndPublishedThroughTheHoldsNeverThroughALink) {
  std::unique_ptr<HeldFolder> out = Hold(L"out");
  ASSERT_NE(out, nullptr);
  std::unique_ptr<HeldFolder> staging = MakeStaging(*out);
  ASSERT_NE(staging, nullptr);
  const std::wstring path = Wide(*staging);
  WriteFile(path + L"\\p_001.png", "page one");
  WriteFile(dir_ / L"victim.txt", "the victim's own");
  ASSERT_TRUE(testing::win32::PlantLink(path + L"\\p_002.png", dir_ / L"victim.txt", false));
  MakeDirs(path + L"\\p_003.png");

  const std::optional<FileStamp> stamp = files_.StampIn(*staging, "p_001.png");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 8);
  const Result<std::string> read = files_.ReadAtIn(*staging, "p_001.png", 5, 100);
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(*read, "one");
  for (const char* name : {"p_002.png", "p_003.png", "none.png", "tmp\\..\\p_001.png",
                           "..\\victim.txt", "p_001.png:stream"}) {
    EXPECT_EQ(files_.StampIn(*staging, name), std::nullopt) << name;
    EXPECT_FALSE(files_.ReadAtIn(*staging, name, 0, 100).ok()) << name;
  }
  EXPECT_EQ(files_.ReadAtIn(*staging, "p_003.png", 0, 100).status().kind(),
            ErrorKind::kNotRegularFile);

  // Published over a planted link: the link is replaced, its target untouched.
  ASSERT_TRUE(testing::win32::PlantLink(dir_ / L"out\\a_001.png", dir_ / L"victim.txt", false));
  const Status moved = files_.RenameBetween(*staging, "p_001.png", *out, "a_001.png");
  EXPECT_TRUE(moved.ok()) << moved.reason();
  EXPECT_EQ(ReadFile(dir_ / L"out\\a_001.png"), "page one");
  EXPECT_EQ(ReadFile(dir_ / L"victim.txt"), "the victim's own");
  EXPECT_FALSE(Exists(path + L"\\p_001.png"));
  // A link in the staging folder is not moved as a page.
  EXPECT_FALSE(files_.RenameBetween(*staging, "p_002.png", *out, "a_002.png").ok());
  EXPECT_FALSE(files_.RenameBetween(*staging, "none.png", *out, "a_003.png").ok());
  EXPECT_FALSE(Exists(dir_ / L"out\\a_002.png"));
  // A name with a separator of either kind names no entry of the folder;
  // the reason says so in Japanese, naming the path once.
  for (const char* name : {"sub/a_004.png", "sub\\a_004.png"}) {
    const Status refused = files_.RenameBetween(*staging, "p_003.png", *out, name);
    EXPECT_EQ(refused.reason(),
              System(dir_ / L"out") + "\\" + name +
                  testing::win32::ToSystem(": フォルダ内のファイルの名前ではありません"));
  }
  // The link is deleted itself, or (where it can only be opened as what it
  // points to, as under Wine) left with its folder; its target stays.
  static_cast<void>(files_.RemoveMadeFolder(*out, *staging));
  EXPECT_EQ(ReadFile(dir_ / L"victim.txt"), "the victim's own");
}

// Someone who may rename entries where the output folder is moves it away
// and puts a link to their own folder in its place: the page still goes
// into the folder held, or (where the system cannot say where the folder
// is now, as Wine cannot) nowhere; never into theirs.
TEST_F(HeldFolders, PagesLandInTheHeldFolderAfterItWasMoved) {
  std::unique_ptr<HeldFolder> out = Hold(L"out");
  ASSERT_NE(out, nullptr);
  std::unique_ptr<HeldFolder> staging = MakeStaging(*out);
  ASSERT_NE(staging, nullptr);
  WriteFile(Wide(*staging) + L"\\p_001.png", "page one");
  if (!MoveFileW((dir_ / L"out").c_str(), (dir_ / L"moved").c_str())) {
    GTEST_SKIP() << "a folder with open entries cannot be moved here";
  }
  MakeDirs(dir_ / L"theirs");
  ASSERT_TRUE(testing::win32::PlantLink(dir_ / L"out", dir_ / L"theirs", true));
  const Status moved = files_.RenameBetween(*staging, "p_001.png", *out, "a_001.png");
  if (moved.ok()) {
    EXPECT_EQ(ReadFile(dir_ / L"moved\\a_001.png"), "page one");
  }
  EXPECT_TRUE(testing::win32::ListFolder(dir_ / L"theirs").empty());
  // What it could remove does not matter here: only that nothing of theirs went.
  static_cast<void>(files_.RemoveMadeFolder(*out, *staging));
  EXPECT_TRUE(testing::win32::ListFolder(dir_ / L"theirs").empty());
  if (!moved.ok()) GTEST_SKIP() << "the moved folder is not reached here: " << moved.reason();
  EXPECT_EQ(testing::win32::ListFolder(dir_ / L"moved"), std::vector<std::wstring>{L"a_001.png"});
}

TEST_F(HeldFolders, OnlyFoldersAreHeldAndTheUsersOwnLinkIsFollowed) {
  WriteFile(dir_ / L"file", "x");
  EXPECT_FALSE(files_.HoldFolder(System(dir_ / L"file")).ok());
  EXPECT_FALSE(files_.HoldFolder(System(dir_ / L"none")).ok());
  std::unique_ptr<HeldFolder> target = Hold(L"target");
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(testing::win32::PlantLink(dir_ / L"link", dir_ / L"target", true));
  Result<std::unique_ptr<HeldFolder>> through = files_.HoldFolder(System(dir_ / L"link"));
  ASSERT_TRUE(through.ok()) << through.reason();
  EXPECT_EQ((*through)->identity(), target->identity());
  EXPECT_EQ((*through)->path(), System(dir_ / L"link"));
}

}  // namespace
}  // namespace pagelark::win32
