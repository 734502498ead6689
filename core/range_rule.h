// When a long PDF is shared out over several Ghostscripts, and when the
// pages they wrote are trusted: the rule in one place, with its numbers.
//
// The input's whole run starts as for any input. Once it has announced the
// document's page count with nothing but Ghostscript's banner before it
// (PdfRunReader), and the input holds more than one Ghostscript (at its
// start, or offered later as others' end), the pages it has still to write
// are cut into consecutive parts: the first stays the whole run's own, each
// other gets a run over that range (-dFirstPage, -dLastPage) in the same
// staging folder, under names of its own. More Ghostscripts offered later
// carve more ranges off the ends of the parts with the most pages left; a
// range cut so ends once it has begun the page after its new last. The
// parts' pages are published only when every range ended with 0 (or at its
// cut), said nothing but progress, and staged exactly its pages, all whole,
// and the whole run, having said nothing but progress, has staged its own
// part whole: then the whole run is ended. Otherwise the ranges are ended
// and the whole run goes on alone: its result is the input's, exactly as if
// no range had run. A document that says anything, fails, or is cut short
// therefore costs no more time than its whole run, and its report, exit
// code and images are that run's.
#pragma once

#include <chrono>
#include <vector>

#include "core/runner.h"

namespace pagelark {

// The fewest pages a part gets. Each range starts a Ghostscript and opens
// the document anew (50 to 100 ms for a large manual, its fonts loaded
// again), so a part must hold enough pages for its own run to gain more
// than that: a page takes some 30 to 80 ms at 72 to 150 dpi.
inline constexpr int kMinPagesPerPart = 4;

// A split needs the whole run and one range at least.
inline constexpr int kFewestProcessesToSplit = 2;

// How long Ghostscripts held for an input's ranges wait for its whole run
// to announce the page count before going back to the batch: a PDF whose
// opening takes longer (a cross-reference table rebuilt) runs whole.
inline constexpr std::chrono::milliseconds kCountWait{2000};

// How often the whole run is looked at while ranges run beside it, so that
// it ends soon after the last range has.
inline constexpr std::chrono::milliseconds kSplitSlice{20};

struct PageRange {
  int first = 1;
  int last = 0;
};

// What a part under way has come to, for carving more ranges off it.
struct PartProgress {
  int first = 1;  // its first page
  int last = 0;   // the last page it is to write
  int begun = 0;  // the highest page it has begun; 0 for none
  // How long its pages have taken each, so far; 0 while unknown.
  double seconds_per_page = 0;

  // The pages it still has to write, the one it is on among them.
  int Left() const { return last - (begun > first ? begun : first) + 1; }
};

// Ranges for up to `cores` more Ghostscripts, carved off the ends of the
// parts with the most time left (pages left at the part's own pace, or the
// others' where its own is not known yet; each more core to the part whose
// pieces would take longest), so that all end about together: each piece
// at least min_pages long, a part keeping the page it is on. The parts'
// last pages are lowered to just before their new ranges.
std::vector<PageRange> CarveRanges(std::vector<PartProgress>& parts, int cores, int min_pages);

// What a range's run came to.
struct RangeOutcome {
  RunEnd end = RunEnd::kNotStarted;
  // Ended by the program once it had begun the page after its cut: its
  // pages up to the cut are all it was to write.
  bool reached_its_cut = false;
  int exit_code = 0;
  // Whether it said anything but Ghostscript's banner and progress.
  bool said_something = false;
  // The pages of its range it staged whole, from its first on, and whether
  // the one after them is there but cut off.
  int staged_whole = 0;
  bool staged_cut_off = false;
  // The pages of its range.
  int expected_pages = 0;
};

// Whether a range's pages may stand for the whole run's.
bool RangeTrusted(const RangeOutcome& range);

// What the whole run has come to while the ranges run.
struct WholePartProgress {
  bool said_something = false;  // anything but the banner and progress
  int last_page_begun = 0;      // "Page N"
  int staged_whole = 0;         // its pages staged whole, from the first
  int part_pages = 0;           // the pages of its own part
};

// Whether the whole run has written its own part, whole, and said nothing:
// it has begun the page after its part, so that every page of the part has
// been closed, and they are staged whole.
bool WholePartDone(const WholePartProgress& whole);

}  // namespace pagelark
