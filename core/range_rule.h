// When a long PDF is shared out over several Ghostscripts, and when the
// pages they wrote are trusted: the rule in one place, with its numbers.
//
// The input's whole run starts as for any input. Once it has announced the
// document's page count with nothing but Ghostscript's banner before it
// (PdfRunReader), and the input holds more than one Ghostscript, the pages
// are cut into consecutive parts. The first part is the whole run's own;
// each other part gets a run over that range (-dFirstPage, -dLastPage; the
// last one open to the end) in the same staging folder, under names of its
// own. The parts' pages are published only when every range ended with 0,
// said nothing but progress, and staged exactly its pages, all whole, and
// the whole run, having said nothing but progress, has staged its own part
// whole: then the whole run is ended. Otherwise the ranges are ended and the
// whole run goes on alone: its result is the input's, exactly as if no
// range had run. A document that says anything, fails, or is cut short
// therefore costs no more time than its whole run, and its report, exit
// code and images are that run's.
#pragma once

#include <chrono>
#include <vector>

#include "core/runner.h"

namespace pagelark {

// The fewest pages a part gets. Each range opens the document anew (tens
// of milliseconds for a large one, its fonts loaded again), so a part must
// hold enough pages for its own run to gain more than that: at 150 dpi a
// page takes some 30 to 40 ms.
inline constexpr int kMinPagesPerPart = 8;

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
  int last = 0;  // 0: to the end of the document

  int pages(int document_pages) const { return (last > 0 ? last : document_pages) - first + 1; }
};

// At most parts consecutive ranges over pages pages, of about the same
// length and at least min_pages each, from page 1 to the end (the last open
// to it); none when fewer than two such ranges fit.
std::vector<PageRange> SplitPages(int pages, int parts, int min_pages);

// What a range's run came to.
struct RangeOutcome {
  RunEnd end = RunEnd::kNotStarted;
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
