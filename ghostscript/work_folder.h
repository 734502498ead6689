// The work folder: private to the user, shared by the user's instances,
// each of which holds a shared lock on it while it runs; the last one to
// finish removes it.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace pagelark {

struct WorkFolder {
  std::string path;
  std::unique_ptr<FileLock> lock;  // shared while this instance uses it
};

// Makes (or finds) the work folder in the user's private base folder, refusing anything that is not
// this user's own folder, and a path that holds the list separator (Ghostscript splits its folder
// lists there).
Result<WorkFolder> OpenWorkFolder(FileSystem& files, const Places& places);

// Deletes the work folder when no other instance uses it, and lets it go.
// Succeeds when it was removed or left for another instance.
Status CloseWorkFolder(FileSystem& files, WorkFolder& folder);

}  // namespace pagelark
