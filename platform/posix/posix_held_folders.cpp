// The held-folder calls of the POSIX file form. A folder is opened once and
// reached through its descriptor from then on, so that nobody who may
// rename entries along its path (a shared or group-writable folder) can
// make a later step land somewhere else.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_held_folder.h"

namespace pagelark {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How long a new folder's maker waits for its lock, which only a cleaner
// that is looking at the folder holds, for a moment.
constexpr std::chrono::milliseconds kLockWait{2000};
// A folder without its inner folder is left this long to a maker that may
// still be on its way to the lock.
constexpr std::int64_t kUnfinishedFolderSeconds = 60;

const PosixHeldFolder& Posix(const HeldFolder& folder) {
  return static_cast<const PosixHeldFolder&>(folder);
}

std::string Inside(const HeldFolder& folder, const std::string& name) {
  return folder.path() + (folder.path().empty() || folder.path().back() != '/' ? "/" : "") + name;
}

// Six characters that no guess finds: from the kernel's random source.
std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

// The folder an open descriptor names is this user's own, closed to
// others, and what name in parent names now (no link, no other folder).
bool IsOwnPrivateEntry(int parent, const std::string& name, int fd, struct stat& info) {
  struct stat entry;
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0 &&
         ::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         entry.st_dev == info.st_dev && entry.st_ino == info.st_ino;
}

bool TryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The name in parent that now names the folder (device, inode): name
// itself, or the name someone renamed it to there; empty when neither.
std::string CurrentName(int parent, const std::string& name, dev_t device, ino_t inode) {
  struct stat entry;
  if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_dev == device &&
      entry.st_ino == inode) {
    return name;
  }
  for (const std::string& other : NamesIn(parent)) {
    if (::fstatat(parent, other.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        entry.st_dev == device && entry.st_ino == inode) {
      return other;
    }
  }
  return "";
}

// Empties the held folder through a descriptor of its own, then removes
// its entry in parent, under whatever name it has there now.
Status RemoveFolderEntry(int parent, const std::string& name, int fd, dev_t device, ino_t inode,
                         const std::string& shown) {
  const int inside = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (inside < 0) return Status::Error(ErrnoReason("dup", shown));
  Status status = RemoveInside(inside, shown);
  // Renamed out of the folder altogether: emptied, and left where it is.
  const std::string current = CurrentName(parent, name, device, inode);
  if (current.empty()) return status;
  // Only an empty folder goes: if the name changed hands meanwhile, what
  // someone else put there stays.
  if (::unlinkat(parent, current.c_str(), AT_REMOVEDIR) != 0 && status.ok()) {
    status = Status::Error(ErrnoReason("rmdir", shown));
  }
  return status;
}

}  // namespace

int HeldFolderDescriptor(const HeldFolder& folder) {
  const auto* posix = dynamic_cast<const PosixHeldFolder*>(&folder);
  return posix != nullptr ? posix->fd() : -1;
}

Result<std::unique_ptr<HeldFolder>> PosixFileSystem::HoldFolder(const std::string& path) {
  // The user's own links to the folder are followed here, once.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", path));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return Status::Error(ErrnoReason("fstat", path));
  return std::unique_ptr<HeldFolder>(
      new PosixHeldFolder(std::move(fd), path, info.st_dev, info.st_ino));
}

Result<std::unique_ptr<HeldFolder>> PosixFileSystem::MakeLockedFolder(const HeldFolder& parent,
                                                                      const std::string& prefix,
                                                                      const std::string& inner) {
  const int parent_fd = Posix(parent).fd();
  std::string name;
  for (int attempt = 0;; ++attempt) {
    name = prefix + RandomSuffix();
    if (::mkdirat(parent_fd, name.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 100) {
      return Status::Error(ErrnoReason("mkdir", Inside(parent, name)));
    }
  }
  const std::string shown = Inside(parent, name);
  UniqueFd fd(::openat(parent_fd, name.c_str(), kFolderFlags));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", shown));
  struct stat info;
  if (!IsOwnPrivateEntry(parent_fd, name, fd.get(), info)) {
    // Replaced between its making and its opening: not ours to use.
    return Status::Error(shown + ": 作ったフォルダが別のものに置き換えられました");
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (!TryLock(fd.get())) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      return Status::Error(ErrnoReason("flock", shown));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto held =
      std::make_unique<PosixHeldFolder>(std::move(fd), shown, info.st_dev, info.st_ino, name);
  if (::mkdirat(held->fd(), inner.c_str(), 0700) != 0) {
    const Status made = Status::Error(ErrnoReason("mkdir", Inside(*held, inner)));
    // The empty folder goes if it can; the mkdir's failure is the reason.
    static_cast<void>(RemoveMadeFolder(parent, *held));
    return made;
  }
  return std::unique_ptr<HeldFolder>(std::move(held));
}

std::optional<FileStamp> PosixFileSystem::StampIn(const HeldFolder& folder,
                                                  const std::string& name) {
  struct stat info;
  if (::fstatat(Posix(folder).fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return StampOf(info);
}

Result<std::string> PosixFileSystem::ReadAtIn(const HeldFolder& folder, const std::string& name,
                                              std::uint64_t offset, std::size_t length) {
  const std::string shown = Inside(folder, name);
  UniqueFd fd(
      ::openat(Posix(folder).fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", shown));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Status::Error(shown + ": not a regular file", ErrorKind::kNotRegularFile);
  }
  return ReadAllAt(fd.get(), offset, length, shown);
}

Status PosixFileSystem::RenameBetween(const HeldFolder& from_folder, const std::string& from,
                                      const HeldFolder& to_folder, const std::string& to) {
  if (::renameat(Posix(from_folder).fd(), from.c_str(), Posix(to_folder).fd(), to.c_str()) != 0) {
    return Status::Error(ErrnoReason("rename", Inside(to_folder, to)));
  }
  return Status::Ok();
}

Status PosixFileSystem::RemoveMadeFolder(const HeldFolder& parent, const HeldFolder& folder) {
  const PosixHeldFolder& made = Posix(folder);
  return RemoveFolderEntry(Posix(parent).fd(), made.name(), made.fd(), made.device(), made.inode(),
                           made.path());
}

void PosixFileSystem::RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                                             const std::string& inner) {
  const int parent_fd = Posix(parent).fd();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const std::string& name : NamesIn(parent_fd)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    UniqueFd fd(::openat(parent_fd, name.c_str(), kFolderFlags | O_NONBLOCK));
    struct stat info;
    if (!fd.valid() || !IsOwnPrivateEntry(parent_fd, name, fd.get(), info) || !TryLock(fd.get())) {
      continue;  // a link, someone else's, or held by a run under way
    }
    struct stat marker;
    const bool finished = ::fstatat(fd.get(), inner.c_str(), &marker, AT_SYMLINK_NOFOLLOW) == 0;
    if (!finished && now.tv_sec - info.st_ctim.tv_sec < kUnfinishedFolderSeconds) continue;
    // What cannot be removed stays, for a later run to try again.
    static_cast<void>(RemoveFolderEntry(parent_fd, name, fd.get(), info.st_dev, info.st_ino,
                                        Inside(parent, name)));
  }
}

}  // namespace pagelark
