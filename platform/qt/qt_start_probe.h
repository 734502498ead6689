// Whether Qt can start here and show windows someone sees, tried in a child
// process: Qt ends a program whose display refuses it (an X server that
// rejects the client's authorization, a forced platform with nothing to
// connect to) instead of reporting it. The child does the whole start-up
// handshake as the program would; a platform that shows nothing (offscreen,
// minimal) counts as none.
#pragma once

namespace pagelark {

// False as well when the child has not answered within timeout_ms (a
// display that accepts the connection and never replies).
bool QtShowsWindows(int timeout_ms);

}  // namespace pagelark
