#include "platform/posix/posix_file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/unique_fd.h"

namespace pagelark {

std::string ErrnoReason(const std::string& what, const std::string& path) {
  return what + ": " + path + ": " + std::strerror(errno);
}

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

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status PosixFileSystem::CreateDirectories(const std::string& path) {
  if (path.empty()) return Status::Error("empty folder name");
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      return Status::Error(ErrnoReason("mkdir", prefix));
    }
    if (slash == std::string::npos) break;
  }
  return IsDirectory(path) ? Status::Ok() : Status::Error("not a folder: " + path);
}

std::optional<FileStamp> PosixFileSystem::Stamp(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified_ns = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  stamp.changed_ns = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
  return stamp;
}

Status PosixFileSystem::AppendLocked(const std::string& path, const std::string& bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", path));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Status::Error(ErrnoReason("flock", path));
  }
  return WriteAll(fd.get(), bytes.data(), bytes.size());  // closing releases the lock
}

Result<std::string> PosixFileSystem::CurrentDirectory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Status::Error(ErrnoReason("getcwd", "."));
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

Result<std::string> PosixFileSystem::ReadFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Status::Error(ErrnoReason("open", path));
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::Error(ErrnoReason("read", path));
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

Status PosixFileSystem::ReplaceFile(const std::string& path, const std::string& bytes,
                                    unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return Status::Error(ErrnoReason("mkostemp", temporary));
  Status written = WriteAll(fd.get(), bytes.data(), bytes.size());
  if (written.ok() && ::fchmod(fd.get(), mode) != 0) written = Status::Error(ErrnoReason("chmod", temporary));
  if (written.ok() && ::fsync(fd.get()) != 0) written = Status::Error(ErrnoReason("fsync", temporary));
  fd.Reset();
  if (written.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = Status::Error(ErrnoReason("rename", path));
  }
  if (!written.ok()) ::unlink(temporary.c_str());
  return written;
}

}  // namespace pagelark
