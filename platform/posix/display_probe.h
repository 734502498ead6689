// Whether a window can open: a Qt platform is forced, or the display that
// DISPLAY or WAYLAND_DISPLAY names answers. A display that is named but not
// there (a stale DISPLAY in a cron job or over ssh) counts as none, so the
// program falls back to the terminal instead of failing to start.
#pragma once

#include "platform/environment.h"

namespace pagelark {

bool DisplayAvailable(const Environment& environment);

}  // namespace pagelark
