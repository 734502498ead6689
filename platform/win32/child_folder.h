// The current folder a child is started in, from a held folder. Windows
// gives a new process its current folder by path only, so the path is the
// held folder's own, read from its handle, and checked to name it still.
#pragma once

#include <string>

#include "base/status.h"
#include "platform/file_system.h"

namespace pagelark::win32 {

Result<std::wstring> ChildFolderPath(const HeldFolder& folder);

}  // namespace pagelark::win32
