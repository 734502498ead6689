// Runs one command hidden, captures its standard error, and lets the window
// system dispatch its messages while it waits.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/capture_buffer.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace pagelark {

// The longest wait between two pumps of the message queue.
inline constexpr std::chrono::milliseconds kWaitSlice{500};

struct RunnerServices {
  ProcessService& processes;
  MessageBoxes& message_boxes;
  // Dispatches pending window messages; called between wait slices.
  std::function<void()> pump_pending = [] {};
  // A start the system refuses for now (a process or descriptor limit) is
  // not said but handed back, for the caller to try again once another
  // child has ended.
  bool hand_back_refused_start = false;
  // How long the child may run before it is ended; zero for no limit.
  std::chrono::seconds time_limit{0};
  // Asked after every slice with all the child has said so far: false ends
  // the child, whose work is no longer wanted. Empty: always wanted.
  std::function<bool(std::string_view said)> still_wanted = {};
  // How long one slice may last at most.
  std::chrono::milliseconds slice = kWaitSlice;
  // Set from another thread when the user stops the batch: the child is
  // ended as on a request to end the program (kInterrupted).
  const std::atomic<bool>* stop = nullptr;
};

// How a child's run ended. Only kExited and kSignalled are the child's own
// doing; the others are the program's.
enum class RunEnd {
  kExited,         // by itself, with exit_code
  kSignalled,      // by a signal the program did not send (killed, out of memory)
  kNotStarted,     // it could not be started: start_failure says why
  kRefusedForNow,  // its start was refused for now and handed back (see RunnerServices)
  kInterrupted,    // the program was asked to end, or the batch was stopped, while it
                   // ran; it was ended
  kTimedOut,       // it ran past the time limit and was ended
  kCancelled,      // its work was no longer wanted (still_wanted) and it was ended
};

struct CaptureResult {
  RunEnd end = RunEnd::kNotStarted;
  int exit_code = 0;  // with kExited
  int signal = 0;     // with kSignalled
  std::string start_failure;
  // Its whole standard error, zero bytes included; empty when it wrote
  // nothing or did not start.
  CapturedText text;

  bool succeeded() const { return end == RunEnd::kExited && exit_code == 0; }
};

inline constexpr const char* kPipeFailedMessage = "パイプの作成に失敗しました";
inline constexpr const char* kProcessFailedMessage = "プロセスの作成に失敗しました";
inline constexpr const char* kRunnerErrorCaption = "エラー";

// The child inherits standard input and output. A failure to create the pipe
// or to start the child shows an error box; the text is then empty.
CaptureResult RunAndCapture(const SpawnRequest& request, const RunnerServices& services);

}  // namespace pagelark
