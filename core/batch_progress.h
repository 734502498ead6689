// How far a batch has got, from its own events: inputs done, pages done of
// those whose count is known, a bar that never goes back and is full only
// once every input is done, and the time left once there is enough to judge.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace pagelark {

struct BatchProgress {
  int inputs_done = 0;
  int inputs = 0;
  // Over the inputs whose page count Ghostscript has announced.
  int pages_done = 0;
  int pages_known = 0;
  int per_mille = 0;  // the bar
  std::optional<int> seconds_left;

  friend bool operator==(const BatchProgress&, const BatchProgress&) = default;
};

class ProgressTally {
 public:
  explicit ProgressTally(std::size_t inputs) : inputs_(inputs) {}

  // What an input's runs have announced (known 0: no count yet) and done.
  // A count is taken once; pages done never go back.
  void Pages(std::size_t index, int known, int done);
  void Done(std::size_t index);

  // Each input weighs the same: a done one whole, one with a known count
  // by its pages done (never whole before it is done), any other nothing.
  BatchProgress Now(std::chrono::steady_clock::duration elapsed) const;

 private:
  struct Input {
    int known = 0;
    int done_pages = 0;
    bool done = false;
  };
  std::vector<Input> inputs_;
};

// The fewest seconds and the least of the batch done before the time left
// is judged: an early rate says little.
inline constexpr std::chrono::seconds kJudgeAfter{3};
inline constexpr int kJudgeAfterPerMille = 30;

}  // namespace pagelark
