// Where the threads that carry out inputs hand back what they have to tell
// the batch's own thread, which alone acts on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "core/input_run.h"

namespace pagelark {

struct WorkerEvent {
  std::size_t index = 0;
  // Ghostscripts the input no longer needs.
  int gave_back = 0;
  // It can take no more offered Ghostscripts.
  bool offers_closed = false;
  // Its runs' page count as announced (0 for none yet) and pages done;
  // -1: not told in this event.
  int pages_known = -1;
  int pages_done = 0;
  // The input's conversion is over.
  std::optional<InputResult> finished;
};

class WorkerInbox {
 public:
  void Post(WorkerEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    posted_.notify_one();
  }

  // What was posted, in order; waits up to slice for something when nothing was.
  std::vector<WorkerEvent> Take(std::chrono::milliseconds slice) {
    std::unique_lock<std::mutex> lock(mutex_);
    posted_.wait_for(lock, slice, [this] { return !events_.empty(); });
    std::vector<WorkerEvent> taken;
    taken.swap(events_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<WorkerEvent> events_;
};

}  // namespace pagelark
