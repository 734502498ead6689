// Files and folders on POSIX.
#pragma once

#include <sys/stat.h>

#include "platform/file_system.h"

namespace pagelark {

class PosixFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool IsRegularFile(const std::string& path) override;
  Status CreateDirectories(const std::string& path) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
  Status AppendLocked(const std::string& path,
                      const std::vector<std::string_view>& pieces) override;
  Result<std::string> CurrentDirectory() override;
  Result<std::string> ReadFile(const std::string& path, std::size_t limit) override;
  std::string ResolveLinks(const std::string& path) override;
  Result<std::string> ReadAt(const std::string& path, std::uint64_t offset,
                             std::size_t length) override;
  Status ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) override;
  Status ReplaceCache(const std::string& path, const std::string& bytes, unsigned mode) override;
  Status Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> ListFolder(const std::string& path) override;
  bool IsExecutableFile(const std::string& path) override;
  Result<std::string> MakeUniqueFolder(const std::string& parent,
                                       const std::string& prefix) override;
  Status EnsurePrivateFolder(const std::string& path) override;
  Status RemoveTree(const std::string& path) override;
  Result<std::unique_ptr<FileLock>> Lock(const std::string& path, bool exclusive) override;

  // Held by descriptor (posix_held_folders.cpp): every call below is
  // relative to one (mkdirat, openat with O_NOFOLLOW, renameat, unlinkat).
  Result<std::unique_ptr<HeldFolder>> HoldFolder(const std::string& path) override;
  Result<std::unique_ptr<HeldFolder>> MakeLockedFolder(const HeldFolder& parent,
                                                       const std::string& prefix,
                                                       const std::string& inner) override;
  std::optional<FileStamp> StampIn(const HeldFolder& folder, const std::string& name) override;
  Result<std::string> ReadAtIn(const HeldFolder& folder, const std::string& name,
                               std::uint64_t offset, std::size_t length) override;
  Status RenameBetween(const HeldFolder& from_folder, const std::string& from,
                       const HeldFolder& to_folder, const std::string& to) override;
  Status RemoveMadeFolder(const HeldFolder& parent, const HeldFolder& folder) override;
  void RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                              const std::string& inner) override;
};

// Deletes everything inside the open folder, never following a link nor
// entering another file system (a mount point inside is left, with what it
// holds); takes the descriptor.
Status RemoveInside(int folder_fd, const std::string& shown_path);

// The stamp of what info describes.
FileStamp StampOf(const struct stat& info);

// The names in the folder held by folder_fd, "." and ".." left out, listed
// from its start through a descriptor of their own; empty when it cannot be read.
std::vector<std::string> NamesIn(int folder_fd);

// Writes all bytes, going on after short writes and interruptions.
Status WriteAll(int fd, const char* bytes, std::size_t size);

// Up to length bytes (at most 1 MiB) from offset, fewer at the file's end;
// shown_path names the file in the reason.
Result<std::string> ReadAllAt(int fd, std::uint64_t offset, std::size_t length,
                              const std::string& shown_path);

// "what: path: reason" for the current errno.
std::string ErrnoReason(const std::string& what, const std::string& path);
// The kind of failure errno names where callers tell it apart: out of
// descriptors (EMFILE, ENFILE) is kTryLater, since one frees when a run ends.
ErrorKind ErrnoKind(int error);
// A file system without locks refuses flock so (some network and FUSE
// file systems): ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL.
bool LocksUnsupported(int error);
// ErrnoReason's reason with errno's kind and number.
Status ErrnoStatus(const std::string& what, const std::string& path);

}  // namespace pagelark
