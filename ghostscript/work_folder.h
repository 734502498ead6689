// The work folder: private to the user, shared by the user's instances,
// each of which holds a shared lock on it while it runs; the last one to
// finish removes it.
#pragma once

#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace pagelark {

struct WorkFolder {
  std::string path;
  std::unique_ptr<FileLock> lock;  // shared while this instance uses it
};

// $XDG_RUNTIME_DIR/pagelark when that is set, else $TMPDIR (or /tmp)
// /pagelark-UID: a folder of this user's, checked before use.
std::string PrivateBaseFolder(const Environment& environment);

// Makes (or finds) the work folder and its Ghostscript temporary folder,
// refusing anything that is not this user's own folder, and a path that
// holds ":" (Ghostscript splits its folder lists there).
Result<WorkFolder> OpenWorkFolder(FileSystem& files, const Environment& environment);

// Deletes the work folder when no other instance uses it, and lets it go.
// 0 when it was removed or left for another instance, else non-zero.
int CloseWorkFolder(FileSystem& files, WorkFolder& folder);

}  // namespace pagelark
