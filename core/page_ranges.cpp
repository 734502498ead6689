/*
 * Shares pages out evenly, giving the remainder one page each to the first ranges.
 */
#include "core/page_ranges.h"

#include <algorithm>

namespace pagelark {

std::vector<PageRange> SplitPages(int pages, int parts, int min_pages) {
  std::vector<PageRange> ranges;
  if (min_pages < 1) min_pages = 1;
  const int count = std::min(parts, pages / min_pages);
  if (count < 2) return ranges;
  // 50 pages in 3 parts of at least 8: base 16, longer 2, so 1-17, 18-34 and 35 to the end.
  const int base = pages / count, longer = pages % count;
  int first = 1;
  for (int i = 0; i < count; ++i) {
    const int length = base + (i < longer ? 1 : 0);
    ranges.push_back({first, i + 1 == count ? 0 : first + length - 1});
    first += length;
  }
  return ranges;
}

}  // namespace pagelark
