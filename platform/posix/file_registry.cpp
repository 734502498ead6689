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
      return Status::Error("no key " + path, ErrorKind::kNotFound);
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
    if (!writable_) return Status::Error("key opened for reading", ErrorKind::kAccessDenied);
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

FileRegistry::Loaded FileRegistry::Load(RegRoot root) {
  const std::string& path = root == RegRoot::kCurrentUser ? user_hive_ : machine_hive_;
  Loaded loaded;
  auto hive = std::make_shared<Hive>(RootName(root));
  Result<std::string> text = files_.ReadFile(path, kHiveSizeLimit);
  if (text.ok() || text.status().kind() != ErrorKind::kNotFound) {
    Result<Hive> parsed =
        text.ok() ? ParseHive(*text, RootName(root)) : Result<Hive>(text.status());
    if (parsed.ok()) {
      *hive = std::move(parsed).value();
    } else if (root == RegRoot::kCurrentUser) {
      // A file we may not read is not damaged: it is left alone. Anything
      // else that is not a hive (garbage, a FIFO, a device, a huge file) is.
      loaded.state =
          text.status().Is(ErrorKind::kAccessDenied) ? Loaded::kUnreadable : Loaded::kDamaged;
      loaded.reason = parsed.reason();
      return loaded;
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
  loaded.hive = std::move(hive);
  return loaded;
}

Result<RegistryKeyPtr> FileRegistry::Open(RegRoot root, std::string_view path) {
  Loaded loaded = Load(root);
  if (loaded.state == Loaded::kUnreadable) {
    return Status::Error(loaded.reason, ErrorKind::kAccessDenied);
  }
  if (loaded.state == Loaded::kDamaged) {
    return Status::Error(user_hive_ + ": the settings file cannot be read: " + loaded.reason,
                         ErrorKind::kDamaged);
  }
  if (loaded.hive->FindKey(path) == nullptr) {
    return Status::Error("no key " + std::string(path), ErrorKind::kNotFound);
  }
  return RegistryKeyPtr(
      new FileKey(*this, root, NormalizeKeyPath(path), std::move(loaded.hive), false, false));
}

Result<RegistryKeyPtr> FileRegistry::Create(RegRoot root, std::string_view path) {
  if (root != RegRoot::kCurrentUser) {
    return Status::Error("the machine's registry is read only", ErrorKind::kAccessDenied);
  }
  Loaded loaded = Load(root);
  if (loaded.state == Loaded::kUnreadable) {
    return Status::Error(loaded.reason, ErrorKind::kAccessDenied);
  }
  // A damaged hive is set aside when the key is committed, and starts over.
  std::shared_ptr<const Hive> snapshot =
      loaded.hive != nullptr ? loaded.hive : std::make_shared<Hive>(RootName(root));
  const bool created_new = snapshot->FindKey(path) == nullptr;
  return RegistryKeyPtr(
      new FileKey(*this, root, NormalizeKeyPath(path), std::move(snapshot), true, created_new));
}

Status FileRegistry::Commit(const std::string& key_path,
                            const std::vector<std::pair<std::string, RegValue>>& values) {
  if (Status made = files_.CreateDirectories(ParentFolder(user_hive_)); !made.ok()) return made;
  Result<std::unique_ptr<FileLock>> lock = files_.Lock(user_hive_ + ".lock", true);
  if (!lock.ok()) return lock.status();
  Loaded current = Load(RegRoot::kCurrentUser);
  if (current.state == Loaded::kUnreadable) {
    return Status::Error(current.reason, ErrorKind::kAccessDenied);
  }
  // A hive that is a link (a dotfile manager's) is written where it leads,
  // and stays a link; but only to a file, or to where none is yet. A link
  // to anything else (a device, a FIFO, a folder) is itself the damage, and
  // is what is kept aside: what it leads to is never moved or written.
  std::string target = files_.ResolveLinks(user_hive_);
  if (target != user_hive_ && files_.Exists(target) && !files_.IsRegularFile(target)) {
    target = user_hive_;
  }
  const std::string folder = ParentFolder(target);
  Hive hive(RootName(RegRoot::kCurrentUser));
  if (current.state == Loaded::kFine) {
    hive = *current.hive;
  } else {
    // Keep the damaged file: the user may want what is in it.
    std::string aside = target + ".damaged-" + std::to_string(std::time(nullptr));
    for (int n = 1; files_.Exists(aside); ++n) aside += "." + std::to_string(n);
    if (Status moved = files_.Rename(target, aside); !moved.ok()) return moved;
  }
  // Under the lock no other writer is at work: a temporary file still here
  // was left by one that was killed.
  const std::string base = target.substr(folder.size() + 1) + ".";
  for (const std::string& name : files_.ListFolder(folder)) {
    if (name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0) {
      std::remove((folder + "/" + name).c_str());
    }
  }
  Hive::Key& stored = hive.EnsureKey(key_path);
  for (const auto& [name, value] : values) Hive::SetValue(stored, name, value);
  return files_.ReplaceFile(target, WriteHive(hive), 0600);
}

}  // namespace pagelark
