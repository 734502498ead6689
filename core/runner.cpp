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
  if (!pipe.ok()) {
    services.message_boxes.Show(kPipeFailedMessage, kRunnerErrorCaption, MessageIcon::kError);
    capture.start_failure = pipe.reason();
    return capture;
  }
  Result<std::unique_ptr<ChildProcess>> started =
      services.processes.Start(request, std::move(pipe).value());
  if (!started.ok()) {
    if (services.hand_back_refused_start && started.status().Is(ErrorKind::kTryLater)) {
      capture.refused_for_now = true;
      return capture;
    }
    services.message_boxes.Show(kProcessFailedMessage, kRunnerErrorCaption, MessageIcon::kError);
    capture.start_failure = started.reason();
    return capture;
  }
  ChildProcess& child = **started;

  // Each slice ends when the child writes or ends, and after 500 ms at most;
  // the queue is pumped after every slice that did not see the end.
  const auto started_at = std::chrono::steady_clock::now();
  const auto deadline = started_at + services.time_limit;
  auto slice = [&] {
    if (services.time_limit.count() <= 0) return kWaitSlice;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), kWaitSlice);
  };
  for (WaitOutcome outcome; (outcome = child.Wait(slice())) != WaitOutcome::kEnded;) {
    if (outcome == WaitOutcome::kInterrupted) {
      child.Terminate();
      capture.interrupted = true;
      break;
    }
    if (services.time_limit.count() > 0 && std::chrono::steady_clock::now() >= deadline) {
      child.Terminate();
      capture.timed_out = true;
      break;
    }
    if (services.cancel != nullptr && services.cancel->load()) {
      child.Terminate();
      capture.cancelled = true;
      break;
    }
    ReadWaiting(child, buffer);
    services.pump_pending();
  }
  ReadWaiting(child, buffer);  // written after the last slice

  const ExitStatus status = child.Finish();
  capture.succeeded = status.Succeeded();
  if (!status.exited && !capture.interrupted && !capture.timed_out && !capture.cancelled) {
    capture.ended_by_signal = status.signal;
  }
  capture.text = buffer.TakeText();
  return capture;
}

}  // namespace pagelark
