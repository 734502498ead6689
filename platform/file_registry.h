// The registry kept in hive files. The current user's hive is read and
// written; the machine's is a read-only view: its hive file, plus the
// Ghostscript installations the platform finds by itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/registry.h"

namespace pagelark {

// An installation found on the system: its version folder's name and the
// installation folder (PREFIX of PREFIX/bin/gs).
struct FoundInstallation {
  std::string version;
  std::string folder;
};

inline constexpr const char* kGhostscriptKeyPath = "SOFTWARE\\Artifex\\GPL Ghostscript";

class FileRegistry : public Registry {
 public:
  FileRegistry(FileSystem& files, std::string user_hive, std::string machine_hive,
               std::vector<FoundInstallation> found);

  long OpenKey(RegRoot root, std::string_view path, RegKey* key) override;
  long OpenSubkey(RegKey parent, std::string_view name, RegKey* key) override;
  long CreateKey(RegRoot root, std::string_view path, RegKey* key, bool* created_new) override;
  long EnumKey(RegKey key, std::uint32_t index, std::size_t name_capacity,
               std::string* name) override;
  long QueryValue(RegKey key, std::string_view name, std::size_t capacity,
                  RegValue* value) override;
  long SetValue(RegKey key, std::string_view name, const RegValue& value) override;
  long CloseKey(RegKey key) override;

 private:
  struct OpenedKey {
    RegRoot root;
    std::string path;
    std::shared_ptr<const Hive> snapshot;  // as the hive was when opened
    bool writable = false;
    bool created_new = false;
    std::vector<std::pair<std::string, RegValue>> pending;  // written at close
  };

  // The hive as it is on disk now; nullptr when it cannot be parsed.
  std::shared_ptr<const Hive> Load(RegRoot root);
  // Writes the key's changes into the user's hive under its lock.
  void Commit(const OpenedKey& key);
  long Open(RegRoot root, std::shared_ptr<const Hive> snapshot, const std::string& path,
            RegKey* key);
  OpenedKey* Find(RegKey key);

  FileSystem& files_;
  std::string user_hive_;
  std::string machine_hive_;
  std::vector<FoundInstallation> found_;
  std::map<RegKey, OpenedKey> opened_;
  RegKey next_key_ = 1;
};

// The Ghostscript installations on PATH: each folder of it that is
// PREFIX/bin and holds an executable gs, with the numbered folders under
// PREFIX/share/ghostscript as its versions.
std::vector<FoundInstallation> FindGhostscriptOnPath(FileSystem& files,
                                                     const std::string& path_variable);

}  // namespace pagelark
