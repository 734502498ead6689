#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace pagelark::testing {

namespace {

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool IsInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

class MemoryLock : public FileLock {
 public:
  MemoryLock(std::map<std::string, int>& holders, std::string path)
      : holders_(holders), path_(std::move(path)) {
    ++holders_[path_];
  }
  ~MemoryLock() override { --holders_[path_]; }
  bool TryMakeExclusive() override { return holders_[path_] == 1; }

 private:
  std::map<std::string, int>& holders_;
  std::string path_;
};

class MemoryHeldFolder : public HeldFolder {
 public:
  MemoryHeldFolder(std::string path, std::set<std::string>* locked)
      : path_(std::move(path)), locked_(locked) {
    if (locked_ != nullptr) locked_->insert(path_);
  }
  ~MemoryHeldFolder() override {
    if (locked_ != nullptr) locked_->erase(path_);
  }
  const std::string& path() const override { return path_; }
  std::string identity() const override { return path_; }

 private:
  std::string path_;
  std::set<std::string>* locked_;
};

}  // namespace

bool MemoryFileSystem::Exists(const std::string& path) {
  return files.count(path) > 0 || folders.count(path) > 0;
}

bool MemoryFileSystem::IsDirectory(const std::string& path) { return folders.count(path) > 0; }

Status MemoryFileSystem::CreateDirectories(const std::string& path) {
  if (failing.count(path)) return Status::Error("mkdir: " + path + ": No space left on device");
  for (std::string folder = path; folder != "/" && !folder.empty(); folder = Parent(folder)) {
    if (files.count(folder)) return Status::Error("not a folder: " + folder);
    folders.insert(folder);
  }
  return Status::Ok();
}

std::optional<FileStamp> MemoryFileSystem::Stamp(const std::string& path) {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  FileStamp stamp;
  stamp.inode = std::hash<std::string>()(path);
  stamp.size = static_cast<std::int64_t>(found->second.size());
  stamp.modified_ns = stamp.changed_ns = versions_[path];
  return stamp;
}

Status MemoryFileSystem::AppendLocked(const std::string& path,
                                      const std::vector<std::string_view>& pieces) {
  if (failing.count(path) || IsDirectory(path) || !IsDirectory(Parent(path))) {
    return Status::Error("open: " + path + ": cannot write");
  }
  std::string& content = files[path];
  for (std::string_view piece : pieces) content.append(piece);
  versions_[path] = next_version_++;
  return Status::Ok();
}

Result<std::string> MemoryFileSystem::ReadFile(const std::string& path, std::size_t limit) {
  const std::string resolved = ResolveLinks(path);
  if (unreadable.count(resolved)) {
    return Status::Error("open: " + path + ": Permission denied", ErrorKind::kAccessDenied);
  }
  if (IsDirectory(resolved)) {
    return Status::Error(path + ": not a regular file", ErrorKind::kNotRegularFile);
  }
  auto found = files.find(resolved);
  if (found == files.end()) {
    return Status::Error("open: " + path + ": No such file", ErrorKind::kNotFound);
  }
  if (found->second.size() > limit) {
    return Status::Error(path + ": too large", ErrorKind::kNotRegularFile);
  }
  return found->second;
}

std::string MemoryFileSystem::ResolveLinks(const std::string& path) {
  std::string resolved = path;
  for (int hop = 0; hop < 40 && links.count(resolved); ++hop) resolved = links[resolved];
  return resolved;
}

Result<std::string> MemoryFileSystem::ReadAt(const std::string& path, std::uint64_t offset,
                                             std::size_t length) {
  Result<std::string> whole = ReadFile(path, std::numeric_limits<std::size_t>::max());
  if (!whole.ok() || offset >= whole->size()) return whole.ok() ? std::string() : whole;
  return whole->substr(offset, length);
}

Status MemoryFileSystem::ReplaceFile(const std::string& path, const std::string& bytes, unsigned) {
  if (failing.count(path)) return Status::Error("write: " + path + ": No space left on device");
  if (!IsDirectory(Parent(path))) return Status::Error("open: " + path + ": No such folder");
  files[path] = bytes;
  versions_[path] = next_version_++;
  return Status::Ok();
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto found = files.find(from);
  if (found == files.end()) return Status::Error("rename: " + from + ": No such file");
  links.erase(to);  // a link there is replaced, never written through
  files[to] = std::move(found->second);
  files.erase(from);
  versions_[to] = next_version_++;
  return Status::Ok();
}

std::vector<std::string> MemoryFileSystem::ListFolder(const std::string& path) {
  std::set<std::string> names;
  const std::string prefix = path == "/" ? "" : path;
  auto add = [&](const std::string& entry) {
    if (IsInside(entry, prefix) && entry.find('/', prefix.size() + 1) == std::string::npos) {
      names.insert(entry.substr(prefix.size() + 1));
    }
  };
  for (const auto& [file, bytes] : files) add(file);
  for (const std::string& folder : folders) add(folder);
  for (const auto& [link, target] : links) add(link);
  return {names.begin(), names.end()};
}

Result<std::string> MemoryFileSystem::MakeUniqueFolder(const std::string& parent,
                                                       const std::string& prefix) {
  if (!IsDirectory(parent) || failing.count(parent)) {
    return Status::Error("mkdir: " + parent + "/" + prefix + ": cannot write");
  }
  const std::string folder =
      (parent == "/" ? "" : parent) + "/" + prefix + std::to_string(next_unique_++);
  folders.insert(folder);
  return folder;
}

Status MemoryFileSystem::EnsurePrivateFolder(const std::string& path) {
  if (files.count(path)) return Status::Error(path + ": not a folder");
  if (!IsDirectory(Parent(path))) return Status::Error("mkdir: " + path + ": No such folder");
  folders.insert(path);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveTree(const std::string& path) {
  if (!IsDirectory(path)) return Status::Error("open: " + path + ": not a folder");
  std::erase_if(files, [&](const auto& entry) { return IsInside(entry.first, path); });
  std::erase_if(
      folders, [&](const std::string& folder) { return folder == path || IsInside(folder, path); });
  return Status::Ok();
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::Lock(const std::string& path, bool) {
  if (!IsDirectory(Parent(path))) return Status::Error("open: " + path + ": No such folder");
  if (!files.count(path)) files[path] = "";
  return std::unique_ptr<FileLock>(new MemoryLock(lock_holders, path));
}

Result<std::unique_ptr<HeldFolder>> MemoryFileSystem::HoldFolder(const std::string& path) {
  const std::string resolved = ResolveLinks(path);
  if (!IsDirectory(resolved)) return Status::Error("open: " + path + ": No such folder");
  return std::unique_ptr<HeldFolder>(new MemoryHeldFolder(resolved, nullptr));
}

namespace {

// As the real forms do: a mark inside each made folder that names it.
constexpr const char* kMarkName = kMadeFolderMark;

std::string MarkFor(const std::string& folder) { return "made here: " + folder + "\n"; }

}  // namespace

Result<std::unique_ptr<HeldFolder>> MemoryFileSystem::MakeLockedFolder(const HeldFolder& parent,
                                                                       const std::string& prefix,
                                                                       const std::string& inner) {
  Result<std::string> made = MakeUniqueFolder(parent.path(), prefix);
  if (!made.ok()) return made.status();
  files[*made + "/" + kMarkName] = MarkFor(*made);
  folders.insert(*made + "/" + inner);
  return std::unique_ptr<HeldFolder>(new MemoryHeldFolder(*made, &locked_folders));
}

void MemoryFileSystem::RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                                              const std::string&) {
  for (const std::string& name : ListFolder(parent.path())) {
    const std::string folder = Inside(parent, name);
    const auto mark = files.find(folder + "/" + kMarkName);
    if (name.rfind(prefix, 0) == 0 && IsDirectory(folder) && mark != files.end() &&
        mark->second == MarkFor(folder) && !links.count(folder) && !locked_folders.count(folder)) {
      static_cast<void>(RemoveTree(folder));  // in memory, it cannot fail here
    }
  }
}

void MemoryFileSystem::Put(const std::string& path, std::string bytes) {
  static_cast<void>(CreateDirectories(Parent(path)));  // a test's own fixture
  files[path] = std::move(bytes);
  versions_[path] = next_version_++;
}

}  // namespace pagelark::testing
