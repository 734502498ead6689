// The registry kept in hive files. The current user's hive is read and
// written; the machine's is a read-only view: its hive file, plus the
// Ghostscript installations the system offers by itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/registry.h"

namespace pagelark {

class FileRegistry : public Registry {
 public:
  FileRegistry(FileSystem& files, std::string user_hive, std::string machine_hive,
               std::vector<FoundInstallation> found);

  Result<RegistryKeyPtr> Open(RegRoot root, std::string_view path) override;
  Result<RegistryKeyPtr> Create(RegRoot root, std::string_view path) override;

  // The largest hive file read; anything larger is damaged.
  static constexpr std::size_t kHiveSizeLimit = std::size_t{4} << 20;

  // The hive as it is on disk now.
  struct Loaded {
    enum State { kFine, kDamaged, kUnreadable } state = kFine;
    std::shared_ptr<const Hive> hive;  // when fine
    std::string reason;                // when not
  };
  Loaded Load(RegRoot root);
  // Writes the values into the user's hive under its lock.
  Status Commit(const std::string& key_path,
                const std::vector<std::pair<std::string, RegValue>>& values);

 private:
  FileSystem& files_;
  std::string user_hive_;
  std::string machine_hive_;
  std::vector<FoundInstallation> found_;
};

}  // namespace pagelark
