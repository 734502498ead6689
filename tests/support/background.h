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
  // when not -1, is handed to the child as descriptor 3; it runs in
  // working_directory when one is given.
  BackgroundProcess(const std::vector<std::string>& arguments,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    int extra_fd = -1, const std::string& output_file = "",
                    const std::string& working_directory = "");
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends the signal, without waiting.
  void Signal(int signal_number);
  // The exit code once it ended within timeout_ms; -1 on a timeout or signal.
  int Wait(int timeout_ms);
  // The signal that ended it, once Wait saw it end; 0 when it exited.
  int ended_by_signal() const { return ended_by_signal_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int ended_by_signal_ = 0;
};

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid);

// A file under /proc of a process that may end meanwhile: what could be
// read, "" for a process that is gone (its files then fail with ESRCH or
// are missing), never an exception.
std::string ReadProcFile(const std::string& path);

// The child of parent that reads path as its input (a Ghostscript, which
// gets it as descriptor 3), waiting up to timeout_ms for one; 0 for none.
pid_t ChildReading(pid_t parent, const std::string& path, int timeout_ms = 30000);

struct DisplayOptions {
  // Runs a real window manager (openbox) on it, framing windows as a desktop
  // does.
  bool window_manager = false;
  // The server admits only clients that hold this file's cookie (Xvfb's
  // -auth); empty: it admits every local client.
  std::string authorization_file;
  // The server ends when its last client leaves (Xvfb's -terminate), where
  // a bare server would reset itself and refuse clients meanwhile.
  bool end_with_last_client = false;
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
