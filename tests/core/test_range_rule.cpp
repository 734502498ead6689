// The rule that shares a long PDF out and trusts its parts, as tables.
#include "core/range_rule.h"

#include <gtest/gtest.h>

namespace pagelark {
namespace {

TEST(RangeRule, PagesAreCutIntoConsecutiveRangesThatMissAndRepeatNone) {
  struct Case {
    int pages, parts, min_pages;
    std::vector<int> firsts;  // empty: not split
  } cases[] = {
      {40, 8, 8, {1, 9, 17, 25, 33}},
      {41, 8, 8, {1, 10, 18, 26, 34}},
      {47, 8, 8, {1, 11, 21, 30, 39}},
      {311, 15, 8, {1, 22, 43, 64, 85, 106, 127, 148, 169, 190, 211, 232, 252, 272, 292}},
      {16, 8, 8, {1, 9}},
      {15, 8, 8, {}},  // two ranges of 8 do not fit
      {100, 1, 8, {}},
      {100, 2, 8, {1, 51}},
      {3, 3, 1, {1, 2, 3}},
      {0, 4, 8, {}},
      {10, 4, 0, {1, 4, 7, 9}},  // a minimum below one counts as one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pages << " pages in " << c.parts);
    const std::vector<PageRange> ranges = SplitPages(c.pages, c.parts, c.min_pages);
    std::vector<int> firsts;
    for (const PageRange& range : ranges) firsts.push_back(range.first);
    EXPECT_EQ(firsts, c.firsts);
    if (ranges.empty()) continue;
    // From the first page to the last, each range after the one before,
    // each long enough, the last open to the end.
    int next = 1;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].first, next);
      const bool last = i + 1 == ranges.size();
      EXPECT_EQ(ranges[i].last == 0, last);
      EXPECT_GE(ranges[i].pages(c.pages), std::max(c.min_pages, 1));
      next = (last ? c.pages : ranges[i].last) + 1;
    }
    EXPECT_EQ(next, c.pages + 1);
    EXPECT_LE(ranges.size(), static_cast<std::size_t>(c.parts));
  }
}

TEST(RangeRule, ARangeIsTrustedOnlyWhenItEndedCleanlyAndStagedExactlyItsPagesWhole) {
  const RangeOutcome good{.end = RunEnd::kExited, .staged_whole = 8, .expected_pages = 8};
  struct Case {
    const char* what;
    RangeOutcome range;
    bool trusted;
  } cases[] = {
      {"good", good, true},
      {"one page short", {.end = RunEnd::kExited, .staged_whole = 7, .expected_pages = 8}, false},
      {"nothing staged", {.end = RunEnd::kExited, .staged_whole = 0, .expected_pages = 8}, false},
      {"a page more", {.end = RunEnd::kExited, .staged_whole = 9, .expected_pages = 8}, false},
      {"no pages expected",
       {.end = RunEnd::kExited, .staged_whole = 0, .expected_pages = 0},
       false},
      {"cut off",
       {.end = RunEnd::kExited, .staged_whole = 8, .staged_cut_off = true, .expected_pages = 8},
       false},
      {"said something",
       {.end = RunEnd::kExited, .said_something = true, .staged_whole = 8, .expected_pages = 8},
       false},
      {"failed",
       {.end = RunEnd::kExited, .exit_code = 1, .staged_whole = 8, .expected_pages = 8},
       false},
      {"signalled", {.end = RunEnd::kSignalled, .staged_whole = 8, .expected_pages = 8}, false},
      {"not started", {.end = RunEnd::kNotStarted, .expected_pages = 8}, false},
      {"cancelled", {.end = RunEnd::kCancelled, .staged_whole = 8, .expected_pages = 8}, false},
      {"interrupted", {.end = RunEnd::kInterrupted, .staged_whole = 8, .expected_pages = 8}, false},
      {"timed out", {.end = RunEnd::kTimedOut, .staged_whole = 8, .expected_pages = 8}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(RangeTrusted(c.range), c.trusted) << c.what;
}

TEST(RangeRule, TheWholeRunMayEndOnlyOnceItsOwnPartIsWrittenAndItSaidNothing) {
  struct Case {
    const char* what;
    WholePartProgress whole;
    bool done;
  } cases[] = {
      {"began the next page", {.last_page_begun = 9, .staged_whole = 8, .part_pages = 8}, true},
      {"went on further", {.last_page_begun = 12, .staged_whole = 11, .part_pages = 8}, true},
      {"still on its last page", {.last_page_begun = 8, .staged_whole = 7, .part_pages = 8}, false},
      // A page being written can look whole before it is closed.
      {"on its last page, which looks whole",
       {.last_page_begun = 8, .staged_whole = 8, .part_pages = 8},
       false},
      {"its last page not staged whole",
       {.last_page_begun = 9, .staged_whole = 7, .part_pages = 8},
       false},
      {"said something",
       {.said_something = true, .last_page_begun = 9, .staged_whole = 8, .part_pages = 8},
       false},
      {"no part", {.last_page_begun = 9, .staged_whole = 8, .part_pages = 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WholePartDone(c.whole), c.done) << c.what;
}

}  // namespace
}  // namespace pagelark
