// How a long PDF is shared out over several Ghostscripts: consecutive page
// ranges of about the same length, the last one open to the document's end
// (so that a page count that is short of the truth loses no page).
#pragma once

#include <vector>

namespace pagelark {

struct PageRange {
  int first = 1;
  int last = 0;  // 0: to the end of the document
};

// At most parts ranges over pages pages, each of at least min_pages pages;
// empty when fewer than two such ranges fit.
std::vector<PageRange> SplitPages(int pages, int parts, int min_pages);

}  // namespace pagelark
