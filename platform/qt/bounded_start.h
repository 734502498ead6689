// Qt's own start, bounded in time. A display that answers the start probe
// and then stalls would hold the program in Qt's connection for ever: past
// the limit, every socket the start opened is shut down, which ends Qt's
// wait, and Qt falls back to its offscreen platform, which counts as no
// display.
#pragma once

#include <string>

namespace pagelark {

class QtWindowSystem;

// Starts the application object on platform (with offscreen to fall back
// on) within timeout_ms; whether it can show windows.
bool StartWithin(QtWindowSystem& windows, const std::string& platform, int timeout_ms);

}  // namespace pagelark
