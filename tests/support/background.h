// A program started for a test and left running until the test ends it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pagelark::testing {

class BackgroundProcess {
 public:
  // environment as for RunProgram ("NAME!" with "" unsets NAME); extra_fd,
  // when not -1, is handed to the child as descriptor 3.
  BackgroundProcess(const std::vector<std::string>& arguments,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    int extra_fd = -1, const std::string& output_file = "");
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit code once it ended within timeout_ms; -1 on a timeout or signal.
  int Wait(int timeout_ms);
  void Kill();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

struct DisplayOptions {
  // Runs a real window manager (openbox) on it, framing windows as a desktop
  // does.
  bool window_manager = false;
  // The server admits only clients that hold this file's cookie (Xvfb's
  // -auth); empty: it admits every local client.
  std::string authorization_file;
};

// An X server of its own (Xvfb) for the length of a test; display() is
// ":N", empty when none could start (or its window manager did not).
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const DisplayOptions& options = {});
  ~VirtualDisplay();
  const std::string& display() const { return display_; }
  // Ends the server, as a display that goes away.
  void Stop();

 private:
  std::unique_ptr<BackgroundProcess> server_;
  std::unique_ptr<BackgroundProcess> window_manager_;
  std::string display_;
};

}  // namespace pagelark::testing
