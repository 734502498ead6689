// A file system held in memory, for the cases the real one cannot give on
// demand: a write that fails (a full disk, a folder we may not write into,
// also for root), files that appear where a child process "wrote" them.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace pagelark::testing {

class MemoryFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool IsRegularFile(const std::string& path) override {
    return files.count(ResolveLinks(path)) > 0;
  }
  Status CreateDirectories(const std::string& path) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
  Status AppendLocked(const std::string& path,
                      const std::vector<std::string_view>& pieces) override;
  Result<std::string> CurrentDirectory() override { return std::string("/"); }
  Result<std::string> ReadFile(const std::string& path, std::size_t limit) override;
  std::string ResolveLinks(const std::string& path) override;
  Result<std::string> ReadAt(const std::string& path, std::uint64_t offset,
                             std::size_t length) override;
  Status ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) override;
  Status Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> ListFolder(const std::string& path) override;
  bool IsExecutableFile(const std::string& path) override { return executables.count(path) > 0; }
  Result<std::string> MakeUniqueFolder(const std::string& parent,
                                       const std::string& prefix) override;
  Status EnsurePrivateFolder(const std::string& path) override;
  Status RemoveTree(const std::string& path) override;
  Result<std::unique_ptr<FileLock>> Lock(const std::string& path, bool exclusive) override;
  // A held folder is its path here: nothing in memory renames folders.
  Result<std::unique_ptr<HeldFolder>> HoldFolder(const std::string& path) override;
  Result<std::unique_ptr<HeldFolder>> MakeLockedFolder(const HeldFolder& parent,
                                                       const std::string& prefix,
                                                       const std::string& inner) override;
  std::optional<FileStamp> StampIn(const HeldFolder& folder, const std::string& name) override {
    return Stamp(Inside(folder, name));
  }
  Result<std::string> ReadAtIn(const HeldFolder& folder, const std::string& name,
                               std::uint64_t offset, std::size_t length) override {
    return ReadAt(Inside(folder, name), offset, length);
  }
  Status RenameBetween(const HeldFolder& from_folder, const std::string& from,
                       const HeldFolder& to_folder, const std::string& to) override {
    return Rename(Inside(from_folder, from), Inside(to_folder, to));
  }
  Status RemoveMadeFolder(const HeldFolder&, const HeldFolder& folder) override {
    return RemoveTree(folder.path());
  }
  void RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                              const std::string& inner) override;

  static std::string Inside(const HeldFolder& folder, const std::string& name) {
    return (folder.path() == "/" ? "" : folder.path()) + "/" + name;
  }

  // Writes a file, making its folders; each write is a new version.
  void Put(const std::string& path, std::string bytes);

  std::map<std::string, std::string> files;
  std::set<std::string> folders = {"/"};
  std::set<std::string> executables;
  // Writes to these paths fail as on a full disk.
  std::set<std::string> failing;
  // Reads of these paths fail as for a file nobody may read.
  std::set<std::string> unreadable;
  // Symbolic links: path and where it leads.
  std::map<std::string, std::string> links;
  // Shared holders of each lock file.
  std::map<std::string, int> lock_holders;
  // Folders that MakeLockedFolder made and whose holds are alive.
  std::set<std::string> locked_folders;

 private:
  std::map<std::string, std::int64_t> versions_;
  std::int64_t next_version_ = 1;
  int next_unique_ = 1;
};

}  // namespace pagelark::testing
