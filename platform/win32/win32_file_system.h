// Files and folders on Windows, through the W calls: paths are text in the
// active code page and convert exactly or are refused.
#pragma once

#include "platform/file_system.h"

namespace pagelark::win32 {

class Win32FileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  // A file on disk (not a folder, a device such as NUL or a pipe), links followed.
  bool IsRegularFile(const std::string& path) override;
  Status CreateDirectories(const std::string& path) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
  Status AppendLocked(const std::string& path,
                      const std::vector<std::string_view>& pieces) override;
  Result<std::string> CurrentDirectory() override;
  Result<std::string> ReadFile(const std::string& path, std::size_t limit) override;
  // Symbolic links and junctions, by their reparse data.
  std::string ResolveLinks(const std::string& path) override;
  Result<std::string> ReadAt(const std::string& path, std::uint64_t offset,
                             std::size_t length) override;
  // The mode is not used: a file takes the access rules of its folder.
  Status ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) override;
  Status ReplaceCache(const std::string& path, const std::string& bytes, unsigned mode) override;
  // MoveFileEx replacing what is there. A moved file keeps its access list,
  // which Windows does not do for it: it is given that of its new folder,
  // as a file made there would have. A file that another program holds
  // open without delete sharing is waited for a moment.
  Status Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> ListFolder(const std::string& path) override;
  // An existing file that is not a folder and ends in .exe or .com.
  bool IsExecutableFile(const std::string& path) override;
  // A folder with the access list of EnsurePrivateFolder's, made at once
  // under a name no folder there has (CreateDirectory fails on one).
  Result<std::string> MakeUniqueFolder(const std::string& parent,
                                       const std::string& prefix) override;
  // A folder made here is closed to everyone but this user (a protected
  // access list); one already there must be a real folder (no junction or
  // link) owned by this user.
  Status EnsurePrivateFolder(const std::string& path) override;
  Status RemoveTree(const std::string& path) override;
  // LockFileEx on the file's first byte.
  Result<std::unique_ptr<FileLock>> Lock(const std::string& path, bool exclusive) override;

  // Held by handle (win32_held_folders.cpp): every call below names entries
  // relative to one (NtCreateFile with a RootDirectory, a rename into one),
  // never following a junction or a link. A folder made here is held
  // without delete sharing, which is its lock.
  Result<std::unique_ptr<HeldFolder>> HoldFolder(const std::string& path) override;
  Result<std::unique_ptr<HeldFolder>> MakeLockedFolder(const HeldFolder& parent,
                                                       const std::string& prefix,
                                                       const std::string& inner) override;
  std::optional<FileStamp> StampIn(const HeldFolder& folder, const std::string& name) override;
  Result<std::string> ReadAtIn(const HeldFolder& folder, const std::string& name,
                               std::uint64_t offset, std::size_t length) override;
  // Replaces what is at to, a link too, and gives the file to's folder's
  // access list, as Rename does.
  Status RenameBetween(const HeldFolder& from_folder, const std::string& from,
                       const HeldFolder& to_folder, const std::string& to) override;
  Status RemoveMadeFolder(const HeldFolder& parent, const HeldFolder& folder) override;
  void RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                              const std::string& inner) override;
};

// The path as UTF-16 for the W calls, "/" as "\" (WithBackslashes), or
// why it cannot be.
Result<std::wstring> WidePath(const std::string& path);

}  // namespace pagelark::win32
