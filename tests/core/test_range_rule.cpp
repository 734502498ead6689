// The rule that shares a long PDF out and trusts its parts, as tables.
#include "core/range_rule.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pagelark {
namespace {

TEST(RangeRule, MoreCoresCarveRangesOffThePartsWithTheMostTimeLeft) {
  struct Case {
    const char* what;
    std::vector<PartProgress> parts;
    int cores;
    std::vector<std::pair<int, int>> carved;  // first, last
    std::vector<int> lasts;                   // the parts' last pages after
  } cases[] = {
      {"the whole run, as it announces 40 pages",
       {{.first = 1, .last = 40, .begun = 0}},
       7,
       {{9, 16}, {17, 24}, {25, 32}, {33, 40}},
       {8}},
      {"an odd count: the first pieces a page longer",
       {{.first = 1, .last = 43, .begun = 1}},
       7,
       {{10, 18}, {19, 27}, {28, 35}, {36, 43}},
       {9}},
      {"offered later: from the page it is on",
       {{.first = 1, .last = 311, .begun = 12}},
       14,
       {{32, 51},
        {52, 71},
        {72, 91},
        {92, 111},
        {112, 131},
        {132, 151},
        {152, 171},
        {172, 191},
        {192, 211},
        {212, 231},
        {232, 251},
        {252, 271},
        {272, 291},
        {292, 311}},
       {31}},
      {"a range with more left gives up its end",
       {{.first = 1, .last = 150, .begun = 100}, {.first = 151, .last = 300, .begun = 151}},
       2,
       {{201, 250}, {251, 300}},
       {150, 200}},
      {"each part by what it has left",
       {{.first = 1, .last = 100, .begun = 20}, {.first = 101, .last = 200, .begun = 101}},
       3,
       {{61, 100}, {135, 167}, {168, 200}},
       {60, 134}},
      {"by time left: the slow part's fewer pages before the fast part's more",
       {{.first = 1, .last = 100, .begun = 50, .seconds_per_page = 0.1},
        {.first = 101, .last = 200, .begun = 101, .seconds_per_page = 0.02}},
       1,
       {{76, 100}},
       {75, 200}},
      {"a pace not known yet is taken as the others'",
       {{.first = 1, .last = 100, .begun = 50, .seconds_per_page = 0.1},
        {.first = 101, .last = 200, .begun = 0}},
       1,
       {{151, 200}},
       {100, 150}},
      {"too short to carve", {{.first = 1, .last = 15, .begun = 0}}, 3, {}, {15}},
      {"its last pieces too short", {{.first = 1, .last = 40, .begun = 33}}, 3, {}, {40}},
      {"no cores", {{.first = 1, .last = 400, .begun = 0}}, 0, {}, {400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PartProgress> parts = c.parts;
    std::vector<std::pair<int, int>> carved;
    for (const PageRange& range : CarveRanges(parts, c.cores, 8)) {
      carved.emplace_back(range.first, range.last);
    }
    EXPECT_EQ(carved, c.carved);
    std::vector<int> lasts;
    for (const PartProgress& part : parts) lasts.push_back(part.last);
    EXPECT_EQ(lasts, c.lasts);
    // Every page from each part's first to its old last is still someone's,
    // once.
    std::vector<int> owners(1000, 0);
    for (const PartProgress& part : parts) {
      for (int page = part.first; page <= part.last; ++page) ++owners[page];
    }
    for (const auto& [first, last] : carved) {
      EXPECT_GE(last - first + 1, 8);
      for (int page = first; page <= last; ++page) ++owners[page];
    }
    for (const PartProgress& part : c.parts) {
      for (int page = part.first; page <= part.last; ++page) EXPECT_EQ(owners[page], 1) << page;
    }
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
      {"ended at its cut",
       {.end = RunEnd::kCancelled, .reached_its_cut = true, .staged_whole = 8, .expected_pages = 8},
       true},
      {"ended at its cut, a page short",
       {.end = RunEnd::kCancelled, .reached_its_cut = true, .staged_whole = 7, .expected_pages = 8},
       false},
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
