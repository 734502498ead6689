#include "ghostscript/work_folder.h"

namespace pagelark {

Result<WorkFolder> OpenWorkFolder(FileSystem& files, const Places& places) {
  const PathStyle style = places.path_style();
  const std::string base = places.PrivateBaseFolder();
  WorkFolder folder;
  folder.path = JoinPath(style, base, "Pagelark");
  if (folder.path.find(places.list_separator()) != std::string::npos) {
    return Status::Error(folder.path + ": \"" + places.list_separator() +
                         "\" を含むパスは Ghostscript に渡せません");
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

Status CloseWorkFolder(FileSystem& files, WorkFolder& folder) {
  Status result = Status::Ok();
  if (folder.lock != nullptr && folder.lock->TryMakeExclusive()) {
    result = files.RemoveTree(folder.path);
  }
  folder.lock.reset();
  return result;
}

}  // namespace pagelark
