#include "core/runner.h"

#include <algorithm>

#include "core/capture_buffer.h"

namespace pagelark {

namespace {

// Reads everything waiting in the pipe in one read, and whatever else has
// arrived meanwhile that fits the buffer's free room: the read never blocks,
// since at least the waiting bytes are there.
void ReadWaiting(ChildProcess& child, CaptureBuffer& buffer) {
  const Result<std::size_t> waiting = child.BytesWaiting();
  if (!waiting.ok() || *waiting == 0) return;
  char* into = buffer.PrepareAppend(*waiting);
  const Result<std::size_t> read = child.Read(into, buffer.room());
  if (read.ok()) buffer.CommitAppend(*read);
}

}  // namespace

CaptureResult RunAndCapture(const SpawnRequest& request, const RunnerServices& services) {
  CaptureResult capture;
  CaptureBuffer buffer;

  Result<std::unique_ptr<ErrorPipe>> pipe = services.processes.CreateErrorPipe();
  if (!pipe.ok() && services.hand_back_refused_start && pipe.status().Is(ErrorKind::kTryLater)) {
    capture.end = RunEnd::kRefusedForNow;
    return capture;
  }
  if (!pipe.ok()) {
    services.message_boxes.Show(kPipeFailedMessage, kRunnerErrorCaption, MessageIcon::kError);
    capture.start_failure = pipe.reason();
    return capture;
  }
  Result<std::unique_ptr<ChildProcess>> started =
      services.processes.Start(request, std::move(pipe).value());
  if (!started.ok()) {
    if (services.hand_back_refused_start && started.status().Is(ErrorKind::kTryLater)) {
      capture.end = RunEnd::kRefusedForNow;
      return capture;
    }
    services.message_boxes.Show(kProcessFailedMessage, kRunnerErrorCaption, MessageIcon::kError);
    capture.start_failure = started.reason();
    return capture;
  }
  ChildProcess& child = **started;

  // Each slice ends when the child writes or ends, and after the slice's
  // length at most; the queue is pumped after every slice that did not see
  // the end.
  const auto deadline = std::chrono::steady_clock::now() + services.time_limit;
  const bool limited = services.time_limit.count() > 0;
  auto slice = [&] {
    if (!limited) return services.slice;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), services.slice);
  };
  RunEnd ended_by_program = RunEnd::kExited;
  for (WaitOutcome outcome; (outcome = child.Wait(slice())) != WaitOutcome::kEnded;) {
    if (outcome == WaitOutcome::kInterrupted ||
        (services.stop != nullptr && services.stop->load())) {
      ended_by_program = RunEnd::kInterrupted;
    } else if (limited && std::chrono::steady_clock::now() >= deadline) {
      ended_by_program = RunEnd::kTimedOut;
    } else {
      ReadWaiting(child, buffer);
      if (services.still_wanted && !services.still_wanted(buffer.view())) {
        ended_by_program = RunEnd::kCancelled;
      }
    }
    if (ended_by_program != RunEnd::kExited) {
      child.Terminate();
      break;
    }
    services.pump_pending();
  }
  ReadWaiting(child, buffer);  // written after the last slice

  const ExitStatus status = child.Finish();
  capture.text = buffer.TakeText();
  if (ended_by_program != RunEnd::kExited) {
    capture.end = ended_by_program;
  } else if (status.exited) {
    capture.end = RunEnd::kExited;
    capture.exit_code = status.code;
  } else {
    capture.end = RunEnd::kSignalled;
    capture.signal = status.signal;
  }
  return capture;
}

}  // namespace pagelark
