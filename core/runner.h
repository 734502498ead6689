// Runs one command hidden, captures its standard error, and lets the window
// system dispatch its messages while it waits.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "core/capture_buffer.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace pagelark {

struct RunnerServices {
  ProcessService& processes;
  MessageBoxes& message_boxes;
  // Dispatches pending window messages; called between wait slices.
  std::function<void()> pump_pending = [] {};
  // A start the system refuses for now (a process limit) is not said but
  // handed back, for the caller to try again once another child has ended.
  bool hand_back_refused_start = false;
  // How long the child may run before it is ended; zero for no limit.
  std::chrono::seconds time_limit{0};
  // Set from another thread, ends the child at its next slice: its work
  // is no longer wanted.
  const std::atomic<bool>* cancel = nullptr;
};

struct CaptureResult {
  // The child started and ended by itself with exit code 0.
  bool succeeded = false;
  // Its whole standard error, zero bytes included; empty when it wrote
  // nothing or did not start.
  CapturedText text;
  // The program was asked to end while the child ran; the child was ended.
  bool interrupted = false;
  // The signal that ended the child (not one the program sent), or 0.
  int ended_by_signal = 0;
  // Why the child could not be started; empty when it was.
  std::string start_failure;
  // Its start was refused for now and handed back (see RunnerServices).
  bool refused_for_now = false;
  // It ran past the time limit and was ended.
  bool timed_out = false;
  // It was ended because its work was no longer wanted (see cancel).
  bool cancelled = false;
};

// The longest wait between two pumps of the message queue.
inline constexpr std::chrono::milliseconds kWaitSlice{500};

inline constexpr const char* kPipeFailedMessage = "パイプの作成に失敗しました";
inline constexpr const char* kProcessFailedMessage = "プロセスの作成に失敗しました";
inline constexpr const char* kRunnerErrorCaption = "エラー";

// The child inherits standard input and output. A failure to create the pipe
// or to start the child shows an error box; the text is then empty.
CaptureResult RunAndCapture(const SpawnRequest& request, const RunnerServices& services);

}  // namespace pagelark
