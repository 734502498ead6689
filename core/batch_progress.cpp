#include "core/batch_progress.h"

#include <algorithm>

namespace pagelark {

void ProgressTally::Pages(std::size_t index, int known, int done) {
  Input& input = inputs_[index];
  if (input.known == 0 && known > 0) input.known = known;
  input.done_pages = std::max(input.done_pages, done);
}

void ProgressTally::Done(std::size_t index) {
  // Done with all its pages, whichever way it ended.
  Input& input = inputs_[index];
  input.done = true;
  input.done_pages = std::max(input.done_pages, input.known);
}

BatchProgress ProgressTally::Now(std::chrono::steady_clock::duration elapsed) const {
  BatchProgress progress;
  progress.inputs = static_cast<int>(inputs_.size());
  // In thousandths of one input, so that the sum is exact and only grows.
  long long weight = 0;
  for (const Input& input : inputs_) {
    if (input.known > 0) {
      progress.pages_known += input.known;
      progress.pages_done += std::min(input.done_pages, input.known);
    }
    if (input.done) {
      ++progress.inputs_done;
      weight += 1000;
    } else if (input.known > 0) {
      weight += std::min(999LL, 1000LL * std::min(input.done_pages, input.known) / input.known);
    }
  }
  if (inputs_.empty()) {
    progress.per_mille = 1000;
    return progress;
  }
  const bool all_done = progress.inputs_done == progress.inputs;
  progress.per_mille = static_cast<int>(weight / static_cast<long long>(inputs_.size()));
  if (!all_done) progress.per_mille = std::min(progress.per_mille, 999);
  if (!all_done && elapsed >= kJudgeAfter && progress.per_mille >= kJudgeAfterPerMille) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    progress.seconds_left =
        static_cast<int>(seconds * (1000 - progress.per_mille) / progress.per_mille + 0.5);
  }
  return progress;
}

}  // namespace pagelark
