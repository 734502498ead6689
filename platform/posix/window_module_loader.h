// Opens a window-system module (a shared object built with the program) and
// starts its window system. The module stays mapped until the program
// ends: a toolkit leaves handlers and threads behind that unmapping would
// break.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "platform/window_system.h"

namespace pagelark {

// The window system, or nullptr when the module opened but cannot show
// windows here; an error with the loader's reason when the module cannot
// be opened at all (missing, unreadable, of another build).
Result<std::unique_ptr<WindowSystem>> OpenWindowModule(const std::string& path,
                                                       const std::string& application_title,
                                                       int start_timeout_ms);

// The folder of the running program's executable, links resolved (empty
// when the system does not say).
std::string ExecutableFolder();

}  // namespace pagelark
