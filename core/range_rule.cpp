#include "core/range_rule.h"

#include <algorithm>

namespace pagelark {

std::vector<PageRange> SplitPages(int pages, int parts, int min_pages) {
  std::vector<PageRange> ranges;
  min_pages = std::max(min_pages, 1);
  const int count = std::min(parts, pages / min_pages);
  if (count < 2) return ranges;
  // The first pages % count ranges get one page more.
  const int base = pages / count, longer = pages % count;
  int first = 1;
  for (int i = 0; i < count; ++i) {
    const int length = base + (i < longer ? 1 : 0);
    ranges.push_back({first, i + 1 == count ? 0 : first + length - 1});
    first += length;
  }
  return ranges;
}

bool RangeTrusted(const RangeOutcome& range) {
  return range.end == RunEnd::kExited && range.exit_code == 0 && !range.said_something &&
         !range.staged_cut_off && range.expected_pages > 0 &&
         range.staged_whole == range.expected_pages;
}

bool WholePartDone(const WholePartProgress& whole) {
  return !whole.said_something && whole.part_pages > 0 &&
         whole.last_page_begun > whole.part_pages && whole.staged_whole >= whole.part_pages;
}

}  // namespace pagelark
