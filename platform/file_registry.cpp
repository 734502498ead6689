/*
 * Serves registry calls from hive files. Opening a key loads its hive into a snapshot that keys
 * opened below it share; reads use that snapshot, and writes gather in the key's pending list
 * until CloseKey hands them to Commit. Commit loads the user's hive again under a lock and applies
 * the pending values to it, so a key that is never closed writes nothing. Only keys from CreateKey
 * can be written, and only in the current user's hive. FindGhostscriptOnPath produces the kind of
 * list that the constructor takes and Load adds to the machine's view.
 */
#include "platform/file_registry.h"

#include "platform/environment.h"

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

}  // namespace

FileRegistry::FileRegistry(FileSystem& files, std::string user_hive, std::string machine_hive,
                           std::vector<FoundInstallation> found)
    : files_(files),
      user_hive_(std::move(user_hive)),
      machine_hive_(std::move(machine_hive)),
      found_(std::move(found)) {}

// A missing file gives an empty hive, while a user hive that cannot be read or parsed gives
// nullptr. Callers rely on the difference: Open reports a bad database, and Commit moves the file
// aside before writing.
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
      // When two found installations share a version name, the first in found_ wins, because its
      // folder is already the key's unnamed value when the second arrives.
      Hive::Key& key =
          hive->EnsureKey(std::string(kGhostscriptKeyPath) + "\\" + installation.version);
      // An installation registered in the hive keeps its own folder.
      if (Hive::FindValue(key, "") == nullptr)
        Hive::SetValue(key, "", StringValue(installation.folder));
    }
  }
  return hive;
}

long FileRegistry::Open(RegRoot root, std::shared_ptr<const Hive> snapshot, const std::string& path,
                        RegKey* key) {
  *key = 0;
  // On both failures the caller's key stays 0, which is no open key: handles count up from 1.
  if (snapshot == nullptr) return reg_error::kBadDatabase;
  if (snapshot->FindKey(path) == nullptr) return reg_error::kFileNotFound;
  *key = next_key_++;
  opened_[*key] = OpenedKey{root, NormalizeKeyPath(path), std::move(snapshot), false, false, {}};
  return reg_error::kSuccess;
}

long FileRegistry::OpenKey(RegRoot root, std::string_view path, RegKey* key) {
  return Open(root, Load(root), std::string(path), key);
}

long FileRegistry::OpenSubkey(RegKey parent, std::string_view name, RegKey* key) {
  const OpenedKey* opened = Find(parent);
  if (opened == nullptr) return reg_error::kInvalidHandle;
  // The subkey shares its parent's snapshot, so it shows the hive as it was when the parent was
  // opened, without values still pending in the parent.
  return Open(opened->root, opened->snapshot, opened->path + "\\" + std::string(name), key);
}

long FileRegistry::CreateKey(RegRoot root, std::string_view path, RegKey* key, bool* created_new) {
  *key = 0;
  if (root != RegRoot::kCurrentUser) return reg_error::kAccessDenied;
  std::shared_ptr<const Hive> snapshot = Load(root);
  // A damaged hive is set aside when the key is written, and starts over.
  if (snapshot == nullptr) snapshot = std::make_shared<Hive>(RootName(root));
  // Nothing reaches the disk yet. created_new is judged by the snapshot and later makes CloseKey
  // commit even when no value was set, so that an empty key still comes into being.
  OpenedKey opened{root, NormalizeKeyPath(path), snapshot, true, snapshot->FindKey(path) == nullptr,
                   {}};
  if (created_new != nullptr) *created_new = opened.created_new;
  *key = next_key_++;
  opened_[*key] = std::move(opened);
  return reg_error::kSuccess;
}

long FileRegistry::EnumKey(RegKey key, std::uint32_t index, std::size_t name_capacity,
                           std::string* name) {
  const OpenedKey* opened = Find(key);
  if (opened == nullptr) return reg_error::kInvalidHandle;
  const std::vector<std::string> names = opened->snapshot->Subkeys(opened->path);
  if (index >= names.size()) return reg_error::kNoMoreItems;
  // The extra one is room for a terminating null: a name of 5 characters needs a capacity of 6.
  // When it does not fit, name is left untouched.
  if (names[index].size() + 1 > name_capacity) return reg_error::kMoreData;
  *name = names[index];
  return reg_error::kSuccess;
}

long FileRegistry::QueryValue(RegKey key, std::string_view name, std::size_t capacity,
                              RegValue* value) {
  const OpenedKey* opened = Find(key);
  if (opened == nullptr) return reg_error::kInvalidHandle;
  const RegValue* found = nullptr;
  // What this key wrote and has not committed yet reads back, as on Windows.
  for (const auto& [pending_name, pending_value] : opened->pending) {
    // The loop runs on after a match, so the latest pending write to a name is the one read back.
    if (FoldName(pending_name) == FoldName(name)) found = &pending_value;
  }
  if (found == nullptr) {
    // A key that CreateKey has just made is not in its snapshot, so stored can be null here.
    const Hive::Key* stored = opened->snapshot->FindKey(opened->path);
    found = stored != nullptr ? Hive::FindValue(*stored, name) : nullptr;
  }
  if (found == nullptr) return reg_error::kFileNotFound;
  if (found->bytes.size() > capacity) return reg_error::kMoreData;
  *value = *found;
  return reg_error::kSuccess;
}

long FileRegistry::SetValue(RegKey key, std::string_view name, const RegValue& value) {
  OpenedKey* opened = Find(key);
  if (opened == nullptr) return reg_error::kInvalidHandle;
  if (!opened->writable) return reg_error::kAccessDenied;
  opened->pending.emplace_back(std::string(name), value);
  return reg_error::kSuccess;
}

long FileRegistry::CloseKey(RegKey key) {
  auto found = opened_.find(key);
  if (found == opened_.end()) return reg_error::kInvalidHandle;
  // A key that already existed and received no values is closed without touching the file. A
  // failed commit does not show in the result.
  if (found->second.writable && (found->second.created_new || !found->second.pending.empty())) {
    Commit(found->second);
  }
  opened_.erase(found);
  return reg_error::kSuccess;
}

void FileRegistry::Commit(const OpenedKey& key) {
  // Results are not reported: a registry write that fails is silent, and
  // the hive on disk stays as it was.
  if (!files_.CreateDirectories(ParentFolder(user_hive_)).ok()) return;
  // The lock sits on a file beside the hive because ReplaceFile puts a new file in the hive's
  // place, and a lock on the old one would no longer hold off other writers. Its folder has to
  // exist first.
  Result<std::unique_ptr<FileLock>> lock = files_.Lock(user_hive_ + ".lock", true);
  if (!lock.ok()) return;
  // Loaded again under the lock instead of taken from the key's snapshot, so that what other
  // writers stored since the key was opened is kept.
  std::shared_ptr<const Hive> current = Load(RegRoot::kCurrentUser);
  Hive hive(RootName(RegRoot::kCurrentUser));
  if (current != nullptr) {
    hive = *current;
  } else {
    // Keep the damaged file: the user may want what is in it.
    std::string aside = user_hive_ + ".damaged-" + std::to_string(std::time(nullptr));
    for (int n = 1; files_.Exists(aside); ++n) aside += "." + std::to_string(n);
    if (!files_.Rename(user_hive_, aside).ok()) return;
  }
  // Under the lock no other writer is at work: a temporary file still here
  // was left by one that was killed.
  const std::string folder = ParentFolder(user_hive_);
  const std::string base = user_hive_.substr(folder.size() + 1) + ".";
  for (const std::string& name : files_.ListFolder(folder)) {
    // For settings.reg this matches "settings.reg." and exactly six more characters. The lock file
    // has four after the dot and a damaged copy has more than six, so both stay.
    if (name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0) {
      std::remove((folder + "/" + name).c_str());
    }
  }
  // Done even with nothing pending, which is how a new empty key gets stored. Pending values
  // follow in the order they were set, so the last one for a name remains.
  Hive::Key& stored = hive.EnsureKey(key.path);
  for (const auto& [name, value] : key.pending) Hive::SetValue(stored, name, value);
  files_.ReplaceFile(user_hive_, WriteHive(hive), 0600);
}

FileRegistry::OpenedKey* FileRegistry::Find(RegKey key) {
  auto found = opened_.find(key);
  return found != opened_.end() ? &found->second : nullptr;
}

std::vector<FoundInstallation> FindGhostscriptOnPath(FileSystem& files,
                                                     const std::string& path_variable) {
  std::vector<FoundInstallation> found;
  // With "/usr/bin/" on the path and an executable gs in it, the slash is trimmed, the prefix
  // becomes "/usr" and the versions are looked for in /usr/share/ghostscript. A plain "/bin" gives
  // the prefix "/".
  for (std::string folder : SplitSearchPath(path_variable)) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder.substr(slash) != "/bin" ||
        !files.IsExecutableFile(folder + "/gs")) {
      continue;
    }
    const std::string prefix = slash == 0 ? "/" : folder.substr(0, slash);
    const std::string share = (prefix == "/" ? "" : prefix) + "/share/ghostscript";
    for (const std::string& name : files.ListFolder(share)) {
      const bool numbered = !name.empty() && name[0] >= '0' && name[0] <= '9';
      bool known = false;
      for (const FoundInstallation& earlier : found) {
        // The same prefix can come up twice, for instance from "/usr/bin" and "/usr/bin/". One
        // version under two prefixes is kept twice, in path order.
        known = known || (earlier.folder == prefix && earlier.version == name);
      }
      if (numbered && !known && files.IsDirectory(share + "/" + name)) {
        found.push_back({name, prefix});
      }
    }
  }
  return found;
}

}  // namespace pagelark
