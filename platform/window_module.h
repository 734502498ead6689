// A window system built as a module of its own, which a program opens only
// when a window will really be shown, so that a run without windows never
// maps the toolkit's libraries. The module and the program are built
// together; the entry's name carries the version of this interface, so a
// module of another build is refused instead of misread.
#pragma once

#include "platform/window_system.h"

namespace pagelark {

// The entry point a window-system module exports, by this name.
inline constexpr char kWindowModuleEntry[] = "pagelark_open_window_system_v2";

// Starts the module's window system for a program of that title, or gives
// nullptr when it cannot show windows here (within start_timeout_ms). The
// caller owns the result.
using WindowModuleEntry = WindowSystem* (*)(const char* application_title, int start_timeout_ms);

}  // namespace pagelark
