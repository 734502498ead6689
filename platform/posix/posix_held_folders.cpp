// The held-folder calls of the POSIX file form. A folder is opened once and
// reached through its descriptor from then on, so that nobody who may
// rename entries along its path (a shared or group-writable folder) can
// make a later step land somewhere else.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_held_folder.h"
#include "platform/posix/unique_fd.h"

namespace pagelark {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How long a new folder's maker waits for its lock: a cleaner of this build
// never locks an unmarked folder, but one of an older build may hold the
// lock of any for a moment while it looks.
constexpr std::chrono::milliseconds kLockWait{2000};
// The mark (kMadeFolderMark) MakeLockedFolder writes inside each folder it
// makes, through the folder's own descriptor, names the folder by device
// and inode. Nobody but this user (or root) can write into a private
// folder, and a copy of one elsewhere names another folder: a folder
// holding its own mark is one the program made, whatever it is called now.
constexpr const char* kMarkName = kMadeFolderMark;

const PosixHeldFolder& Posix(const HeldFolder& folder) {
  return static_cast<const PosixHeldFolder&>(folder);
}

std::string Inside(const HeldFolder& folder, const std::string& name) {
  return folder.path() + (folder.path().empty() || folder.path().back() != '/' ? "/" : "") + name;
}

// Six letters nobody can guess, or why the system gave none: getrandom,
// else /dev/urandom (a kernel without getrandom), never waiting for ever.
Result<std::string> RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  std::size_t got = 0;
  int error = 0;
  for (int tries = 0; got < sizeof bytes && tries < 100; ++tries) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      error = errno;
      break;
    }
  }
  if (got < sizeof bytes) {
    UniqueFd urandom(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    while (urandom.valid() && got < sizeof bytes) {
      const ssize_t n = ::read(urandom.get(), bytes + got, sizeof bytes - got);
      if (n <= 0 && !(n < 0 && errno == EINTR)) break;
      if (n > 0) got += static_cast<std::size_t>(n);
    }
  }
  if (got < sizeof bytes) {
    return Status::Error(std::string("getrandom: ") + std::strerror(error != 0 ? error : EIO));
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

// The folder an open descriptor names is this user's own, closed to
// others, on the parent's own file system (no mount point), and what name
// in parent names now (no link, no other folder).
bool IsOwnPrivateEntry(int parent, const std::string& name, int fd, struct stat& info) {
  struct stat entry, above;
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0 && ::fstat(parent, &above) == 0 && above.st_dev == info.st_dev &&
         ::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         entry.st_dev == info.st_dev && entry.st_ino == info.st_ino;
}

std::string MarkFor(const struct stat& folder) {
  return "Pagelark made this folder for one run and removes it: " + std::to_string(folder.st_dev) +
         ":" + std::to_string(folder.st_ino) + "\n";
}

Status WriteMark(int folder, const struct stat& info, const std::string& shown) {
  UniqueFd fd(
      ::openat(folder, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400));
  if (!fd.valid()) return ErrnoStatus("open", shown + "/" + kMarkName);
  const std::string mark = MarkFor(info);
  return WriteAll(fd.get(), mark.data(), mark.size());
}

// The open folder (info its fstat) holds the mark MakeLockedFolder wrote
// into it: a regular file of this user's, its only name, on the folder's
// file system, naming this very folder. Read through a descriptor opened
// without following a link.
bool HoldsItsOwnMark(int folder, const struct stat& info) {
  UniqueFd fd(
      ::openat(folder, kMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat mark;
  const std::string expected = MarkFor(info);
  if (!fd.valid() || ::fstat(fd.get(), &mark) != 0 || !S_ISREG(mark.st_mode) ||
      mark.st_uid != ::geteuid() || mark.st_nlink != 1 || mark.st_dev != info.st_dev ||
      mark.st_size != static_cast<off_t>(expected.size())) {
    return false;
  }
  const Result<std::string> read = ReadAllAt(fd.get(), 0, expected.size() + 1, kMarkName);
  return read.ok() && *read == expected;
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
  Status status = Status::Ok();
  if (inside >= 0) {
    status = RemoveInside(inside, shown);
  } else {
    // Out of descriptors: what is inside goes by name, a level deep, which
    // is all a folder just made holds (its mark, its inner folder).
    status = ErrnoStatus("dup", shown);
    ::unlinkat(fd, kMarkName, 0);
  }
  // Renamed out of the folder altogether: emptied, and left where it is.
  const std::string current = CurrentName(parent, name, device, inode);
  if (current.empty()) return status;
  // Only an empty folder goes: if the name changed hands meanwhile, what
  // someone else put there stays.
  if (::unlinkat(parent, current.c_str(), AT_REMOVEDIR) != 0 && status.ok()) {
    status = ErrnoStatus("rmdir", shown);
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
  if (!fd.valid()) return ErrnoStatus("open", path);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return ErrnoStatus("fstat", path);
  return std::unique_ptr<HeldFolder>(
      new PosixHeldFolder(std::move(fd), path, info.st_dev, info.st_ino));
}

Result<std::unique_ptr<HeldFolder>> PosixFileSystem::MakeLockedFolder(const HeldFolder& parent,
                                                                      const std::string& prefix,
                                                                      const std::string& inner) {
  const int parent_fd = Posix(parent).fd();
  std::string name;
  for (int attempt = 0;; ++attempt) {
    const Result<std::string> suffix = RandomSuffix();
    if (!suffix.ok()) return suffix.status();
    name = prefix + *suffix;
    if (::mkdirat(parent_fd, name.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 100) return ErrnoStatus("mkdir", Inside(parent, name));
  }
  const std::string shown = Inside(parent, name);
  UniqueFd fd(::openat(parent_fd, name.c_str(), kFolderFlags));
  if (!fd.valid()) {
    const Status failed = ErrnoStatus("open", shown);
    // Out of descriptors, most likely: the folder just made goes while it
    // is an empty one of this user's (rmdir takes nothing else).
    struct stat entry;
    if (::fstatat(parent_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(entry.st_mode) && entry.st_uid == ::geteuid()) {
      ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
    }
    return failed;
  }
  struct stat info;
  if (!IsOwnPrivateEntry(parent_fd, name, fd.get(), info)) {
    // Replaced between its making and its opening: not ours to use.
    return Status::Error(shown + ": 作ったフォルダが別のものに置き換えられました");
  }
  auto held =
      std::make_unique<PosixHeldFolder>(std::move(fd), shown, info.st_dev, info.st_ino, name);
  // Locked before it is marked: a cleaner only locks a marked folder, so
  // a marked folder nobody holds locked is one whose run is over. On a
  // file system without locks it goes unlocked: the cleaner, which cannot
  // lock one there either, leaves every folder alone.
  Status made = Status::Ok();
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (!TryLock(held->fd())) {
    if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (!LocksUnsupported(errno)) made = ErrnoStatus("flock", shown);
    break;
  }
  if (made.ok()) made = WriteMark(held->fd(), info, shown);
  if (made.ok() && ::mkdirat(held->fd(), inner.c_str(), 0700) != 0) {
    made = ErrnoStatus("mkdir", Inside(*held, inner));
  }
  if (!made.ok()) {
    // What was made goes if it can; the failed step is the reason.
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
                                             const std::string& /*inner*/) {
  const int parent_fd = Posix(parent).fd();
  for (const std::string& name : NamesIn(parent_fd)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    UniqueFd fd(::openat(parent_fd, name.c_str(), kFolderFlags | O_NONBLOCK));
    struct stat info;
    // A link, another user's or an open folder, a mount point, a folder
    // the program did not make, or one held by a run under way: left.
    if (!fd.valid() || !IsOwnPrivateEntry(parent_fd, name, fd.get(), info) ||
        !HoldsItsOwnMark(fd.get(), info) || !TryLock(fd.get())) {
      continue;
    }
    // What cannot be removed stays, for a later run to try again.
    static_cast<void>(RemoveFolderEntry(parent_fd, name, fd.get(), info.st_dev, info.st_ino,
                                        Inside(parent, name)));
  }
}

}  // namespace pagelark
