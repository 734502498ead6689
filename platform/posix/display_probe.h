// Whether a display may answer: a Qt platform is forced that shows windows
// (not offscreen, minimal or vnc), or the display that WAYLAND_DISPLAY or DISPLAY
// names accepts a connection. A display that is named but not there (a
// stale DISPLAY in a cron job or over ssh) counts as none. Whether Qt can
// really start there (an X server may still refuse the client) is for a
// real start-up to find out.
#pragma once

#include "platform/environment.h"
#include "platform/posix/unique_fd.h"

namespace pagelark {

struct DisplayCheck {
  bool may_answer = false;
  // The connection the check made, to be held until the window system has
  // its own: an X server resets itself (refusing clients while it does)
  // when its last connection closes, even one that only connected.
  UniqueFd connection;
};

DisplayCheck CheckDisplay(const Environment& environment);

}  // namespace pagelark
