// The file operations the logic needs, as small calls with their reasons.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace pagelark {

// What identifies one version of a file: a rewrite changes at least one.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A lock on a file, held until it is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // From shared to exclusive without waiting; false when another holder
  // keeps it shared. The shared hold may be lost when this fails.
  virtual bool TryMakeExclusive() = 0;
};

// A folder held open from the moment it was found or made. The calls that
// take one name entries inside it, never a path, so that renaming or
// replacing a folder along its path afterwards changes nothing they do.
class HeldFolder {
 public:
  virtual ~HeldFolder() = default;
  // The path it was held by: for messages, never to reach it again.
  virtual const std::string& path() const = 0;
  // The same for every hold of one folder, different for other folders.
  virtual std::string identity() const = 0;
};

// The name of the mark MakeLockedFolder writes inside each folder it makes.
inline constexpr const char* kMadeFolderMark = "made-by-pagelark";

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Something exists at the path (a symbolic link counts by what it names).
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  // A regular file is there (links followed): not a FIFO, device or folder.
  virtual bool IsRegularFile(const std::string& path) = 0;
  // Creates every missing folder along the path.
  virtual Status CreateDirectories(const std::string& path) = 0;
  // nullopt when nothing is there.
  virtual std::optional<FileStamp> Stamp(const std::string& path) = 0;
  // Appends the pieces to the file, creating it when missing, under an
  // exclusive lock, so that appends of other processes never interleave with
  // them. A record that cannot be written whole is taken back off. A file
  // that cannot be opened without waiting (a FIFO nobody reads) is not
  // waited for: that is a failure.
  virtual Status AppendLocked(const std::string& path,
                              const std::vector<std::string_view>& pieces) = 0;
  virtual Result<std::string> CurrentDirectory() = 0;

  // The whole file, when it is a regular file (links followed) of at most
  // limit bytes; never waits on a FIFO or reads a device.
  virtual Result<std::string> ReadFile(const std::string& path,
                                       std::size_t limit = std::size_t{64} << 20) = 0;
  // Where the symbolic links at path lead: the path of the last one's
  // target (which need not exist), or path itself when it is no link.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  // Up to length bytes at offset; fewer at the file's end.
  virtual Result<std::string> ReadAt(const std::string& path, std::uint64_t offset,
                                     std::size_t length) = 0;
  // Writes the file anew through a temporary file in the same folder and a
  // rename, so that a reader sees the old bytes or the new ones, never part.
  // The bytes are on the disk before the rename, so that a crash leaves the
  // old file or the new one.
  virtual Status ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) = 0;
  // The same for a file the program rebuilds whenever it runs (a cache):
  // a crash may cost it, so it waits for no disk flush.
  virtual Status ReplaceCache(const std::string& path, const std::string& bytes, unsigned mode) {
    return ReplaceFile(path, bytes, mode);
  }
  // Moves from to to at once; a file or a symbolic link already at to is
  // replaced, never written through.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;

  // The names in a folder, sorted; empty when it cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& path) = 0;
  virtual bool IsExecutableFile(const std::string& path) = 0;

  // Makes a new folder of this user's alone (mode 0700) inside parent, named
  // prefix and characters that no other folder there has; its path.
  virtual Result<std::string> MakeUniqueFolder(const std::string& parent,
                                               const std::string& prefix) = 0;
  // Makes the folder when missing (mode 0700) and checks that it is a real
  // folder, not a symbolic link, owned by this user and closed to others.
  virtual Status EnsurePrivateFolder(const std::string& path) = 0;
  // Deletes the folder and everything in it; a symbolic link inside is
  // removed, never followed.
  virtual Status RemoveTree(const std::string& path) = 0;
  // Locks the file (created when missing) shared or exclusive, waiting for it.
  virtual Result<std::unique_ptr<FileLock>> Lock(const std::string& path, bool exclusive) = 0;

  // Holds the folder at path, following its links this once.
  virtual Result<std::unique_ptr<HeldFolder>> HoldFolder(const std::string& path) = 0;
  // Makes a new folder inside parent, named prefix and characters no entry
  // there has, of this user's alone, and holds it, checked to be the very
  // folder made; locked while held, so that RemoveAbandonedFolders leaves
  // it alone. Once locked, it gets a mark written through the hold that
  // names this very folder (the proof that the program made it), and the
  // private folder inner. When a step fails, what was made is removed; out
  // of descriptors or handles, the failure is kTryLater.
  virtual Result<std::unique_ptr<HeldFolder>> MakeLockedFolder(const HeldFolder& parent,
                                                               const std::string& prefix,
                                                               const std::string& inner) = 0;
  // The regular file named name inside folder, never through a link;
  // nullopt when there is none.
  virtual std::optional<FileStamp> StampIn(const HeldFolder& folder, const std::string& name) = 0;
  // Up to length bytes at offset of that file; fewer at its end.
  virtual Result<std::string> ReadAtIn(const HeldFolder& folder, const std::string& name,
                                       std::uint64_t offset, std::size_t length) = 0;
  // Moves the file from inside one folder to the name to inside another,
  // at once; whatever is at to (a symbolic link too) is replaced, never
  // written through.
  virtual Status RenameBetween(const HeldFolder& from_folder, const std::string& from,
                               const HeldFolder& to_folder, const std::string& to) = 0;
  // Deletes a folder that MakeLockedFolder made inside parent, and
  // everything in it, through the hold and never following a link; its
  // entry in parent goes only while it still names that folder.
  virtual Status RemoveMadeFolder(const HeldFolder& parent, const HeldFolder& folder) = 0;
  // Deletes, as RemoveMadeFolder does, each folder inside parent named
  // prefix and more that MakeLockedFolder made and that nobody holds: what a
  // killed run left behind. Only a folder it can prove was made so goes:
  // this user's, private, on parent's own file system (no mount point), no
  // link, holding its own mark. Anything else named so is never entered;
  // links are never followed, other file systems never entered; what
  // cannot be removed stays.
  virtual void RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                                      const std::string& inner) = 0;
};

}  // namespace pagelark
