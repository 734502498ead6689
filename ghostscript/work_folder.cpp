#include "ghostscript/work_folder.h"

#include "ghostscript/ghostscript_layout.h"

namespace pagelark {

std::string PrivateBaseFolder(const Environment& environment) {
  if (const auto runtime = environment.Get("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    return *runtime + "/pagelark";
  }
  std::string temporary = environment.GetOr("TMPDIR", "/tmp");
  while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
  return temporary + "/pagelark-" + std::to_string(environment.UserId());
}

Result<WorkFolder> OpenWorkFolder(FileSystem& files, const Environment& environment) {
  const std::string base = PrivateBaseFolder(environment);
  WorkFolder folder;
  folder.path = base + "/Pagelark";
  if (folder.path.find(':') != std::string::npos) {
    return Status::Error(folder.path + ": \":\" を含むパスは Ghostscript に渡せません");
  }
  if (Status status = files.EnsurePrivateFolder(base); !status.ok()) return status;
  // Shared while it runs: an instance that ends removes the folder only
  // when it can make the lock exclusive, that is when no other one uses it.
  Result<std::unique_ptr<FileLock>> lock = files.Lock(base + "/Pagelark.lock", false);
  if (!lock.ok()) return lock.status();
  folder.lock = std::move(lock).value();
  for (const std::string& path : {folder.path, GhostscriptTemporaryFolder(folder.path)}) {
    if (Status status = files.EnsurePrivateFolder(path); !status.ok()) return status;
  }
  return folder;
}

int CloseWorkFolder(FileSystem& files, WorkFolder& folder) {
  int result = 0;
  if (folder.lock != nullptr && folder.lock->TryMakeExclusive()) {
    result = files.RemoveTree(folder.path).ok() ? 0 : 1;
  }
  folder.lock.reset();
  return result;
}

}  // namespace pagelark
