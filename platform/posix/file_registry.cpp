#include "platform/posix/file_registry.h"

#include <cstdio>
#include <ctime>

namespace pagelark {

namespace {

const char* RootName(RegRoot root) {
  return root == RegRoot::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A key of a hive as it was when the key was opened; what is written
// through it goes to the user's hive when it is committed.
class FileKey : public RegistryKey {
 public:
  FileKey(FileRegistry& registry, RegRoot root, std::string path,
          std::shared_ptr<const Hive> snapshot, bool writable, bool created_new)
      : registry_(registry),
        root_(root),
        path_(std::move(path)),
        snapshot_(std::move(snapshot)),
        writable_(writable),
        created_new_(created_new) {}

  bool created_new() const override { return created_new_; }

  std::vector<std::string> Subkeys() override { return snapshot_->Subkeys(path_); }

  Result<RegistryKeyPtr> OpenSubkey(std::string_view name) override {
    const std::string path = path_ + "\\" + std::string(name);
    if (snapshot_->FindKey(path) == nullptr) {
      return Status::Error("no key " + path, reg_error::kFileNotFound);
    }
    return RegistryKeyPtr(
        new FileKey(registry_, root_, NormalizeKeyPath(path), snapshot_, false, false));
  }

  std::optional<RegValue> Read(std::string_view name) override {
    // What this key collected and has not committed yet reads back, as on
    // Windows, where a value is written at once.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
      if (FoldName(it->first) == FoldName(name)) return it->second;
    }
    const Hive::Key* stored = snapshot_->FindKey(path_);
    const RegValue* found = stored != nullptr ? Hive::FindValue(*stored, name) : nullptr;
    if (found == nullptr) return std::nullopt;
    return *found;
  }

  void Set(std::string_view name, RegValue value) override {
    pending_.emplace_back(std::string(name), std::move(value));
  }

  Status Commit() override {
    if (!writable_) return Status::Error("key opened for reading", reg_error::kAccessDenied);
    Status written = registry_.Commit(path_, pending_);
    if (written.ok()) pending_.clear();
    return written;
  }

 private:
  FileRegistry& registry_;
  RegRoot root_;
  std::string path_;
  std::shared_ptr<const Hive> snapshot_;
  bool writable_;
  bool created_new_;
  std::vector<std::pair<std::string, RegValue>> pending_;
};

}  // namespace

FileRegistry::FileRegistry(FileSystem& files, std::string user_hive, std::string machine_hive,
                           std::vector<FoundInstallation> found)
    : files_(files),
      user_hive_(std::move(user_hive)),
      machine_hive_(std::move(machine_hive)),
      found_(std::move(found)) {}

std::shared_ptr<const Hive> FileRegistry::Load(RegRoot root) {
  const std::string& path = root == RegRoot::kCurrentUser ? user_hive_ : machine_hive_;
  auto hive = std::make_shared<Hive>(RootName(root));
  if (files_.Exists(path)) {
    Result<std::string> text = files_.ReadFile(path);
    Result<Hive> parsed =
        text.ok() ? ParseHive(*text, RootName(root)) : Result<Hive>(text.status());
    if (parsed.ok()) {
      *hive = std::move(parsed).value();
    } else if (root == RegRoot::kCurrentUser) {
      return nullptr;
    }
    // A damaged machine hive is passed over; what the system has still counts.
  }
  if (root == RegRoot::kLocalMachine) {
    for (const FoundInstallation& installation : found_) {
      Hive::Key& key =
          hive->EnsureKey(std::string(kGhostscriptKeyPath) + "\\" + installation.version);
      // An installation registered in the hive keeps its own folder.
      if (Hive::FindValue(key, "") == nullptr)
        Hive::SetValue(key, "", StringValue(installation.folder));
    }
  }
  return hive;
}

Result<RegistryKeyPtr> FileRegistry::Open(RegRoot root, std::string_view path) {
  std::shared_ptr<const Hive> snapshot = Load(root);
  if (snapshot == nullptr) {
    return Status::Error(user_hive_ + ": the settings file cannot be read",
                         reg_error::kBadDatabase);
  }
  if (snapshot->FindKey(path) == nullptr) {
    return Status::Error("no key " + std::string(path), reg_error::kFileNotFound);
  }
  return RegistryKeyPtr(
      new FileKey(*this, root, NormalizeKeyPath(path), std::move(snapshot), false, false));
}

Result<RegistryKeyPtr> FileRegistry::Create(RegRoot root, std::string_view path) {
  if (root != RegRoot::kCurrentUser) {
    return Status::Error("the machine's registry is read only", reg_error::kAccessDenied);
  }
  std::shared_ptr<const Hive> snapshot = Load(root);
  // A damaged hive is set aside when the key is committed, and starts over.
  if (snapshot == nullptr) snapshot = std::make_shared<Hive>(RootName(root));
  const bool created_new = snapshot->FindKey(path) == nullptr;
  return RegistryKeyPtr(
      new FileKey(*this, root, NormalizeKeyPath(path), std::move(snapshot), true, created_new));
}

Status FileRegistry::Commit(const std::string& key_path,
                            const std::vector<std::pair<std::string, RegValue>>& values) {
  const std::string folder = ParentFolder(user_hive_);
  if (Status made = files_.CreateDirectories(folder); !made.ok()) return made;
  Result<std::unique_ptr<FileLock>> lock = files_.Lock(user_hive_ + ".lock", true);
  if (!lock.ok()) return lock.status();
  std::shared_ptr<const Hive> current = Load(RegRoot::kCurrentUser);
  Hive hive(RootName(RegRoot::kCurrentUser));
  if (current != nullptr) {
    hive = *current;
  } else {
    // Keep the damaged file: the user may want what is in it.
    std::string aside = user_hive_ + ".damaged-" + std::to_string(std::time(nullptr));
    for (int n = 1; files_.Exists(aside); ++n) aside += "." + std::to_string(n);
    if (Status moved = files_.Rename(user_hive_, aside); !moved.ok()) return moved;
  }
  // Under the lock no other writer is at work: a temporary file still here
  // was left by one that was killed.
  const std::string base = user_hive_.substr(folder.size() + 1) + ".";
  for (const std::string& name : files_.ListFolder(folder)) {
    if (name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0) {
      std::remove((folder + "/" + name).c_str());
    }
  }
  Hive::Key& stored = hive.EnsureKey(key_path);
  for (const auto& [name, value] : values) Hive::SetValue(stored, name, value);
  return files_.ReplaceFile(user_hive_, WriteHive(hive), 0600);
}

}  // namespace pagelark
