#include "ghostscript/work_folder.h"

#include "platform/system_text.h"

namespace pagelark {

namespace {

constexpr const char* kWorkFolderName = "Pagelark";

Status RefuseListSeparator(const std::string& path, char separator) {
  if (path.find(separator) == std::string::npos) return Status::Ok();
  return Status::Error(path + Utf8ToSystem(": \"" + std::string(1, separator) +
                                           "\" を含むパスは Ghostscript に渡せません"));
}

// The shared work folder in the user's private base folder.
Result<WorkFolder> OpenSharedWorkFolder(FileSystem& files, const Places& places) {
  const PathStyle style = places.path_style();
  const std::string base = places.PrivateBaseFolder();
  WorkFolder folder;
  folder.path = JoinPath(style, base, kWorkFolderName);
  if (Status status = RefuseListSeparator(folder.path, places.list_separator()); !status.ok()) {
    return status;
  }
  if (Status status = files.EnsurePrivateFolder(base); !status.ok()) return status;
  // Shared while it runs: an instance that ends removes the folder only
  // when it can make the lock exclusive, that is when no other one uses it.
  Result<std::unique_ptr<FileLock>> lock =
      files.Lock(JoinPath(style, base, "Pagelark.lock"), false);
  if (!lock.ok()) return lock.status();
  folder.lock = std::move(lock).value();
  if (Status status = files.EnsurePrivateFolder(folder.path); !status.ok()) return status;
  return folder;
}

// A fresh folder of this instance's own in the temporary folder: nobody
// else can have made it, and nobody else uses it.
Result<WorkFolder> OpenOwnWorkFolder(FileSystem& files, const Places& places) {
  const std::string temporary = places.TemporaryFolder();
  if (Status status = RefuseListSeparator(temporary, places.list_separator()); !status.ok()) {
    return status;
  }
  Result<std::string> root = files.MakeUniqueFolder(temporary, "pagelark-");
  if (!root.ok()) return root.status();
  WorkFolder folder;
  folder.own_root = std::move(root).value();
  folder.path = JoinPath(places.path_style(), folder.own_root, kWorkFolderName);
  if (Status status = files.EnsurePrivateFolder(folder.path); !status.ok()) {
    // What could not be made is the reason to give; a folder that cannot
    // be removed as well stays in the temporary folder, private.
    static_cast<void>(files.RemoveTree(folder.own_root));
    return status;
  }
  return folder;
}

}  // namespace

Result<WorkFolder> OpenWorkFolder(FileSystem& files, const Places& places) {
  Result<WorkFolder> shared = OpenSharedWorkFolder(files, places);
  if (shared.ok()) return shared;
  // What is not ours is refused, never followed or changed; this run goes
  // on in a folder of its own, and says why.
  Result<WorkFolder> own = OpenOwnWorkFolder(files, places);
  const std::string shared_path =
      JoinPath(places.path_style(), places.PrivateBaseFolder(), kWorkFolderName);
  if (!own.ok()) {
    return Status::Error(NamedReason(shared_path, shared.reason()) + Utf8ToSystem("、") +
                         NamedReason(places.TemporaryFolder(), own.reason()));
  }
  own->notice = Utf8ToSystem("作業フォルダ ") + shared_path + Utf8ToSystem(" を使えないため ") +
                own->path + Utf8ToSystem(" を使います: ") +
                WithoutPath(shared_path, shared.reason());
  return own;
}

Status CloseWorkFolder(FileSystem& files, WorkFolder& folder) {
  Status result = Status::Ok();
  if (!folder.own_root.empty()) {
    result = files.RemoveTree(folder.own_root);
    folder.own_root.clear();
  } else if (folder.lock != nullptr && folder.lock->TryMakeExclusive()) {
    result = files.RemoveTree(folder.path);
  }
  folder.lock.reset();
  return result;
}

}  // namespace pagelark
