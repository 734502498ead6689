#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <string>

#include "platform/posix/unique_fd.h"

namespace pagelark {

// Reads errno when called, so it belongs straight after the call that failed, before another one
// can change it.
std::string ErrnoReason(const std::string& what, const std::string& path) {
  return what + ": " + path + ": " + std::strerror(errno);
}

ErrorKind ErrnoKind(int error) {
  switch (error) {
    case ENOENT:
      return ErrorKind::kNotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorKind::kTryLater;
    default:
      return ErrorKind::kOther;
  }
}

bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
         error == EINVAL;
}

Status ErrnoStatus(const std::string& what, const std::string& path) {
  const int error = errno;
  return Status::Error(ErrnoReason(what, path), ErrnoKind(error), error);
}

// write may take only part of the bytes: if 4 of 10 go out, the next round sends the other 6 from
// offset 4. On an error, what was written before it stays written; AppendLocked undoes that
// itself.
Status WriteAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::Error(std::string("write: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

// pread takes its own offset and leaves the descriptor's position alone. When the file ends early
// the result is a shorter string, not an error, so the caller has to look at the size.
Result<std::string> ReadAllAt(int fd, std::uint64_t offset, std::size_t length,
                              const std::string& shown_path) {
  std::string bytes(std::min<std::size_t>(length, 1 << 20), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::Error(ErrnoReason("read", shown_path));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

// stat follows links, so a link that leads nowhere does not exist here. A path that cannot be
// looked up for lack of permission counts as absent too.
bool PosixFileSystem::Exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileSystem::IsRegularFile(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Status PosixFileSystem::CreateDirectories(const std::string& path) {
  if (path.empty()) return Status::Error("empty folder name");
  // Searching from 1 passes over a leading slash. "/a/b/c" makes "/a", then "/a/b", and at npos
  // substr gives the whole path.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      return Status::Error(ErrnoReason("mkdir", prefix));
    }
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir says when a plain file has the name, so only this check proves that
  // a folder is there.
  return IsDirectory(path) ? Status::Ok() : Status::Error("not a folder: " + path);
}

std::optional<FileStamp> PosixFileSystem::Stamp(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return StampOf(info);
}

namespace {

// The pieces written at the file's end with as few writes as there are
// groups of IOV_MAX pieces: with O_APPEND, one write lands whole at the
// end, never into another process's record, on a local file system.
// False with errno set when a write failed; written counts what went in.
bool AppendPieces(int fd, const std::vector<std::string_view>& pieces, std::size_t& written) {
  std::vector<iovec> parts;
  for (std::string_view piece : pieces) {
    if (!piece.empty()) parts.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < parts.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, parts.data() + first, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
    // A short write (a signal, a size limit): on from where it stopped.
    while (n > 0 && first < parts.size()) {
      const std::size_t taken = std::min(static_cast<std::size_t>(n), parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      n -= static_cast<ssize_t>(taken);
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return true;
}

}  // namespace

Status PosixFileSystem::AppendLocked(const std::string& path,
                                     const std::vector<std::string_view>& pieces) {
  // Not waiting at the open: a FIFO nobody reads fails at once (ENXIO).
  UniqueFd fd(::open(path.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd.valid()) return ErrnoStatus("open", path);
  // Opened: a reader that is there (a FIFO, a terminal) is written to as usual.
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) {
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  bool locked = true;
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks: the record still goes in, as one
    // append, rather than being lost. On a local one that lands whole; on
    // a network one it could meet another instance's record there.
    if (!LocksUnsupported(errno)) return ErrnoStatus("flock", path);
    locked = false;
    break;
  }
  struct stat before;
  if (::fstat(fd.get(), &before) != 0) return ErrnoStatus("fstat", path);
  std::size_t done = 0;
  if (AppendPieces(fd.get(), pieces, done)) return Status::Ok();  // closing releases the lock
  const Status written = ErrnoStatus("write", path);
  // A full disk or a size limit: no half record stays behind. Unlocked,
  // only while the file still ends with this record's part, so that what
  // another process appended since is never cut.
  if (!S_ISREG(before.st_mode) || done == 0) return written;
  off_t keep = before.st_size;
  if (!locked) {
    struct stat after;
    const off_t here = ::lseek(fd.get(), 0, SEEK_CUR);
    if (here < static_cast<off_t>(done) || ::fstat(fd.get(), &after) != 0 ||
        after.st_size != here) {
      return written;
    }
    keep = here - static_cast<off_t>(done);
  }
  if (::ftruncate(fd.get(), keep) != 0) {
    return Status::Error(written.reason() + "; " + ErrnoReason("ftruncate", path), written.kind(),
                         written.system_code());
  }
  return written;
}

Result<std::string> PosixFileSystem::CurrentDirectory() {
  std::string buffer(4096, '\0');
  // ERANGE means that the buffer is too small, so it doubles from 4096; any other error ends the
  // search.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Status::Error(ErrnoReason("getcwd", "."));
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

Result<std::string> PosixFileSystem::ReadFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the check on the open
  // descriptor then refuses anything but a regular file.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    const int error = errno;
    // FileRegistry::Load depends on these kinds: kNotFound starts an empty hive, kAccessDenied
    // leaves the user's file alone, and other failures make that hive damaged.
    const ErrorKind kind = error == ENOENT                     ? ErrorKind::kNotFound
                           : error == EACCES || error == EPERM ? ErrorKind::kAccessDenied
                                                               : ErrorKind::kOther;
    return Status::Error(ErrnoReason("open", path), kind, error);
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return Status::Error(ErrnoReason("fstat", path));
  if (!S_ISREG(info.st_mode)) {
    return Status::Error(path + ": not a regular file", ErrorKind::kNotRegularFile);
  }
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    return Status::Error(path + ": larger than " + std::to_string(limit) + " bytes",
                         ErrorKind::kNotRegularFile);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::Error(ErrnoReason("read", path));
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
    // Checked again because the file may grow after fstat, or report a size of 0 as files in /proc
    // do. Exactly limit bytes are still accepted.
    if (content.size() > limit) {
      return Status::Error(path + ": larger than " + std::to_string(limit) + " bytes",
                           ErrorKind::kNotRegularFile);
    }
  }
}

std::string PosixFileSystem::ResolveLinks(const std::string& path) {
  std::string resolved = path;
  // As many links as the kernel follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    // A name that does not exist ends the walk as well, so a dangling link gives the place where
    // its file would be created. Only links in the last part of the path are replaced; those in
    // its folders stay as they are.
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(resolved.c_str(), target.data(), target.size());
    if (length < 0) return resolved;
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: "/home/u/.rc" leading to "dot/rc"
    // becomes "/home/u/dot/rc".
    if (target.empty() || target[0] != '/') {
      const std::size_t slash = resolved.rfind('/');
      target =
          (slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1)) + target;
    }
    resolved = target;
  }
  return resolved;
}

Result<std::string> PosixFileSystem::ReadAt(const std::string& path, std::uint64_t offset,
                                            std::size_t length) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", path));
  return ReadAllAt(fd.get(), offset, length, path);
}

namespace {

// Through a temporary file beside path and a rename; flushed to the disk
// before the rename when durable.
Status ReplaceThroughRename(const std::string& path, const std::string& bytes, unsigned mode,
                            bool durable) {
  // Beside path means on the same file system, which rename needs. FileRegistry::Commit finds
  // leftovers by this pattern, the name, a dot and six characters, so the two have to change
  // together.
  std::string temporary = path + ".XXXXXX";
  // mkostemp writes the name it chose into temporary, which the later steps use. The file starts
  // out as 0600, and fchmod sets the wanted mode before the rename makes it visible under path.
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return Status::Error(ErrnoReason("mkostemp", temporary));
  Status written = WriteAll(fd.get(), bytes.data(), bytes.size());
  if (written.ok() && ::fchmod(fd.get(), mode) != 0)
    written = Status::Error(ErrnoReason("chmod", temporary));
  // Without the flush, a power cut after the rename could leave the new name with missing content.
  if (durable && written.ok() && ::fsync(fd.get()) != 0)
    written = Status::Error(ErrnoReason("fsync", temporary));
  fd.Reset();
  if (written.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = Status::Error(ErrnoReason("rename", path));
  }
  // The old file at path is still whole at this point; only the temporary one has to go.
  if (!written.ok()) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

Status PosixFileSystem::ReplaceFile(const std::string& path, const std::string& bytes,
                                    unsigned mode) {
  return ReplaceThroughRename(path, bytes, mode, true);
}

// Skips the flush, which is quicker, but new content may not survive a power cut.
Status PosixFileSystem::ReplaceCache(const std::string& path, const std::string& bytes,
                                     unsigned mode) {
  return ReplaceThroughRename(path, bytes, mode, false);
}

// An existing file at to is replaced without a word, which is why FileRegistry::Commit first looks
// for a free name. Moving to another file system fails.
Status PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Status::Error(ErrnoReason("rename", from));
  return Status::Ok();
}

std::vector<std::string> PosixFileSystem::ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(path.c_str());
  // A folder that cannot be opened gives the same empty list as one with nothing in it.
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Folders carry the execute bit too, so the type is checked first. access judges by the real user,
// not the effective one.
bool PosixFileSystem::IsExecutableFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

Result<std::string> PosixFileSystem::MakeUniqueFolder(const std::string& parent,
                                                      const std::string& prefix) {
  // The six X are replaced in place by mkdtemp, so folder holds the real name afterwards. The new
  // folder is open to its owner alone (0700).
  std::string folder =
      parent + (parent.empty() || parent.back() != '/' ? "/" : "") + prefix + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return Status::Error(ErrnoReason("mkdir", folder));
  return folder;
}

// A folder that was already there has to pass the same checks as a new one; its mode is never
// corrected, only refused.
Status PosixFileSystem::EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return Status::Error(ErrnoReason("mkdir", path));
  }
  struct stat info;
  // lstat looks at the name itself; stat would follow a link and report on the folder behind it.
  if (::lstat(path.c_str(), &info) != 0) return Status::Error(ErrnoReason("lstat", path));
  if (S_ISLNK(info.st_mode)) return Status::Error(path + ": a symbolic link, not a folder");
  if (!S_ISDIR(info.st_mode)) return Status::Error(path + ": not a folder");
  if (info.st_uid != ::geteuid()) return Status::Error(path + ": owned by another user");
  // 077 covers the bits of the group and of others: 0755 leaves 055 and is refused, 0700 leaves 0
  // and passes.
  if (info.st_mode & 077) return Status::Error(path + ": open to other users");
  return Status::Ok();
}

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The change time below
  // also moves when a program sets the modification time back, and the inode differs after a
  // ReplaceFile.
  stamp.modified_ns = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  stamp.changed_ns = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
  return stamp;
}

std::vector<std::string> NamesIn(int folder_fd) {
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
  // open. Both share one reading position, which this call moves. The names come unsorted, unlike
  // those of ListFolder.
  const int listing = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return names;
  DIR* folder = ::fdopendir(listing);
  if (folder == nullptr) {
    ::close(listing);
    return names;
  }
  // From the start: the shared position may have been read before.
  ::rewinddir(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

Status RemoveInside(int folder_fd, const std::string& shown_path) {
  struct stat top;
  if (::fstat(folder_fd, &top) != 0) {
    const Status failed = ErrnoStatus("fstat", shown_path);
    ::close(folder_fd);
    return failed;
  }
  DIR* folder = ::fdopendir(folder_fd);
  if (folder == nullptr) {
    const Status failed = ErrnoStatus("opendir", shown_path);
    ::close(folder_fd);
    return failed;
  }
  Status status = Status::Ok();
  const auto keep_first = [&status](Status failed) {
    if (status.ok()) status = std::move(failed);
  };
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string shown = shown_path + "/" + name;
    struct stat info;
    if (::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (info.st_dev != top.st_dev) {
      // A mount point (a file or folder mounted here): another file system's, left whole.
      keep_first(Status::Error(shown + ": on another file system, left as it is"));
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      const int child =
          ::openat(::dirfd(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      Status inside = Status::Ok();
      struct stat opened;
      if (child < 0) {
        // Out of descriptors, say: an empty folder goes all the same.
        inside = ErrnoStatus("open", shown);
      } else if (::fstat(child, &opened) != 0 || opened.st_dev != info.st_dev ||
                 opened.st_ino != info.st_ino) {
        // Mounted over, or swapped, between the look and the open.
        ::close(child);
        keep_first(Status::Error(shown + ": changed while being removed, left as it is"));
        continue;
      } else {
        inside = RemoveInside(child, shown);
      }
      if (::unlinkat(::dirfd(folder), name.c_str(), AT_REMOVEDIR) != 0) {
        keep_first(inside.ok() ? ErrnoStatus("rmdir", shown) : std::move(inside));
      }
    } else if (::unlinkat(::dirfd(folder), name.c_str(), 0) != 0) {
      keep_first(ErrnoStatus("unlink", shown));
    }
  }
  ::closedir(folder);
  return status;
}

namespace {

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  // Returns false at once instead of waiting when another holder is in the way. Linux does not
  // convert a lock in one step, so another process may get it in between.
  bool TryMakeExclusive() override { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace

Status PosixFileSystem::RemoveTree(const std::string& path) {
  // A path that is itself a link, or not a folder, fails here before anything is removed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Status::Error(ErrnoReason("open", path));
  Status status = RemoveInside(fd, path);
  // By now RemoveInside has closed fd. When something inside could not be removed, that first
  // error is reported rather than the rmdir failure that follows from it.
  if (::rmdir(path.c_str()) != 0 && status.ok()) status = Status::Error(ErrnoReason("rmdir", path));
  return status;
}

Result<std::unique_ptr<FileLock>> PosixFileSystem::Lock(const std::string& path, bool exclusive) {
  // The lock file is created when absent and stays after release. flock belongs to this one
  // opening of it, so a second exclusive Lock on the same path waits even within the same process;
  // a thread that holds one must not ask again.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", path));
  while (::flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return Status::Error(ErrnoReason("flock", path));
  }
  return std::unique_ptr<FileLock>(new PosixFileLock(std::move(fd)));
}

}  // namespace pagelark
