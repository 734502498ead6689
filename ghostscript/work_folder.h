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
  // Set when the shared folder could not be used: this instance's own
  // folder, removed whole at the end.
  std::string own_root;
  // Why the shared folder was not used, for the user (system code page
  // text, as the names in it are); empty when it was.
  std::string notice;
};

// Makes (or finds) the work folder in the user's private base folder,
// refusing anything there that is not this user's own, and a path that
// holds the list separator (Ghostscript splits its folder lists there).
// When it is refused, falls back to a fresh folder of this instance's own
// in the temporary folder; fails, naming both and why, only when neither
// can be had.
Result<WorkFolder> OpenWorkFolder(FileSystem& files, const Places& places);

// Deletes the work folder when no other instance uses it, and lets it go.
// Succeeds when it was removed or left for another instance.
Status CloseWorkFolder(FileSystem& files, WorkFolder& folder);

}  // namespace pagelark
