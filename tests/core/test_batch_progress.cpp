// The notice's progress from the batch's events, as a table.
#include "core/batch_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagelark {
namespace {

using namespace std::chrono_literals;

TEST(BatchProgress, TheBarMovesByPagesWhereKnownByInputsElseNeverBackAndIsFullOnlyWhenDone) {
  // Three inputs: a PDF whose count comes late, PostScript (never one), a PDF.
  struct Step {
    const char* event;  // "pages I KNOWN DONE" or "done I"
    int per_mille;
    int pages_done, pages_known, inputs_done;
  } steps[] = {
      {"pages 0 0 0", 0, 0, 0, 0},        // running, no count yet
      {"pages 2 10 5", 166, 5, 10, 0},    // half of one input of three
      {"pages 0 100 0", 166, 5, 110, 0},  // a count at last: nothing done of it
      {"pages 0 100 50", 333, 55, 110, 0},
      {"pages 2 10 10", 499, 60, 110, 0},  // all its pages, but not done: 999 of it
      {"pages 2 20 4", 499, 60, 110, 0},   // neither count nor pages go back
      {"done 1", 833, 60, 110, 1},         // PostScript, by the input
      {"done 2", 833, 60, 110, 2},
      {"pages 0 100 100", 999, 110, 110, 2},  // never full before done
      {"done 0", 1000, 110, 110, 3},
  };
  ProgressTally tally(3);
  int previous = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event);
    char what[8];
    int index = 0, known = 0, done = 0;
    std::sscanf(step.event, "%7s %d %d %d", what, &index, &known, &done);
    if (std::string(what) == "pages") {
      tally.Pages(static_cast<std::size_t>(index), known, done);
    } else {
      tally.Done(static_cast<std::size_t>(index));
    }
    const BatchProgress now = tally.Now(1s);
    EXPECT_EQ(now.per_mille, step.per_mille);
    EXPECT_GE(now.per_mille, previous);
    previous = now.per_mille;
    EXPECT_EQ(now.pages_done, step.pages_done);
    EXPECT_EQ(now.pages_known, step.pages_known);
    EXPECT_EQ(now.inputs_done, step.inputs_done);
    EXPECT_EQ(now.inputs, 3);
  }
}

TEST(BatchProgress, TheTimeLeftIsJudgedOnceEnoughIsDoneAndTimeHasPassed) {
  struct Case {
    int pages_done;  // of 100, one input
    std::chrono::milliseconds elapsed;
    std::optional<int> seconds_left;
  } cases[] = {
      {50, 10s, 10},                                   // half done in ten seconds: ten more
      {25, 10s, 30},          {50, 2s, std::nullopt},  // too soon
      {2, 60s, std::nullopt},                          // too little done
      {99, 99s, 1},
  };
  for (const Case& c : cases) {
    ProgressTally tally(1);
    tally.Pages(0, 100, c.pages_done);
    EXPECT_EQ(tally.Now(c.elapsed).seconds_left, c.seconds_left) << c.pages_done;
  }
  ProgressTally done(1);
  done.Done(0);
  EXPECT_EQ(done.Now(100s).seconds_left, std::nullopt) << "nothing left when all is done";
}

}  // namespace
}  // namespace pagelark
