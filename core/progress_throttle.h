// What an input's runs tell the batch of their pages, no more often than
// the notice can use: a change, and at most every kProgressInterval.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace pagelark {

inline constexpr std::chrono::milliseconds kProgressInterval{100};

class ProgressThrottle {
 public:
  explicit ProgressThrottle(std::function<void(int, int)> tell) : tell_(std::move(tell)) {}

  // Tells known and done when they changed, unless it told too lately; a
  // new count is told at once.
  void Offer(int known, int done) {
    if (known == known_ && done == done_) return;
    const auto now = std::chrono::steady_clock::now();
    if (known == known_ && now - told_at_ < kProgressInterval) return;
    known_ = known;
    done_ = done;
    told_at_ = now;
    tell_(known, done);
  }

 private:
  std::function<void(int, int)> tell_;
  int known_ = 0;
  int done_ = 0;
  std::chrono::steady_clock::time_point told_at_{};
};

}  // namespace pagelark
