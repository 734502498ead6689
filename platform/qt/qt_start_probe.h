// Whether Qt can start here and show windows someone sees, tried in a child
// process: Qt ends a program whose display refuses it (an X server that
// rejects the client's authorization, a forced platform with nothing to
// connect to) instead of reporting it. The child does the whole start-up
// handshake as the program would; a platform that shows nothing (offscreen,
// minimal, vnc) counts as none.
//
// The child stays connected until the probe is destroyed: an X server that
// sees its last client leave resets itself (or, started with -terminate,
// ends), and a client connecting meanwhile is refused. The program starts
// its own Qt while the probe is held, so the server always has a client.
#pragma once

#include <sys/types.h>

#include <string>

namespace pagelark {

class QtStartProbe {
 public:
  // shows_windows() is false as well when the child has not answered
  // within timeout_ms (a display that accepts the connection and never
  // replies).
  explicit QtStartProbe(int timeout_ms);
  ~QtStartProbe();
  QtStartProbe(const QtStartProbe&) = delete;
  QtStartProbe& operator=(const QtStartProbe&) = delete;

  bool shows_windows() const { return shows_windows_; }
  // The platform Qt started on there ("xcb", "wayland"), when it shows windows.
  const std::string& platform() const { return platform_; }

 private:
  void EndChild();

  pid_t child_ = -1;
  int release_ = -1;  // closing it lets the child end
  bool shows_windows_ = false;
  std::string platform_;
};

}  // namespace pagelark
