#include "core/range_rule.h"

#include <algorithm>

namespace pagelark {

std::vector<PageRange> CarveRanges(std::vector<PartProgress>& parts, int cores, int min_pages) {
  min_pages = std::max(min_pages, 1);
  // A part's pace, or the mean of those known, or the same for all.
  double known = 0;
  int counted = 0;
  for (const PartProgress& part : parts) {
    if (part.seconds_per_page > 0) {
      known += part.seconds_per_page;
      ++counted;
    }
  }
  const double mean = counted > 0 ? known / counted : 1;
  std::vector<double> time_left;
  for (const PartProgress& part : parts) {
    time_left.push_back(part.Left() * (part.seconds_per_page > 0 ? part.seconds_per_page : mean));
  }
  std::vector<int> pieces(parts.size(), 1);
  for (int core = 0; core < cores; ++core) {
    // The part whose pieces would take longest with one more.
    std::size_t best = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].Left() / (pieces[i] + 1) < min_pages) continue;
      if (best == parts.size() ||
          time_left[i] * (pieces[best] + 1) > time_left[best] * (pieces[i] + 1)) {
        best = i;
      }
    }
    if (best == parts.size()) break;
    ++pieces[best];
  }
  std::vector<PageRange> carved;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (pieces[i] == 1) continue;
    PartProgress& part = parts[i];
    const int from = std::max(part.begun, part.first);
    const int left = part.Left(), base = left / pieces[i], longer = left % pieces[i];
    int first = from;
    for (int piece = 0; piece < pieces[i]; ++piece) {
      const int length = base + (piece < longer ? 1 : 0);
      if (piece > 0) carved.push_back({.first = first, .last = first + length - 1});
      first += length;
    }
    part.last = from + base + (longer > 0 ? 1 : 0) - 1;
  }
  return carved;
}

bool RangeTrusted(const RangeOutcome& range) {
  const bool ended_well = (range.end == RunEnd::kExited && range.exit_code == 0) ||
                          (range.end == RunEnd::kCancelled && range.reached_its_cut);
  return ended_well && !range.said_something && !range.staged_cut_off && range.expected_pages > 0 &&
         range.staged_whole == range.expected_pages;
}

bool WholePartDone(const WholePartProgress& whole) {
  return !whole.said_something && whole.part_pages > 0 &&
         whole.last_page_begun > whole.part_pages && whole.staged_whole >= whole.part_pages;
}

}  // namespace pagelark
