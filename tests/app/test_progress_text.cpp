// How the notice and the terminal say how far a batch has got.
#include <gtest/gtest.h>

#include "app/progress_text.h"

namespace pagelark {
namespace {

TEST(ProgressText, TimeLeftIsSaidNoMoreExactlyThanItIsKnown) {
  struct Case {
    int seconds;
    const char* said;
  } cases[] = {
      {0, "残り数秒"},
      {9, "残り数秒"},
      {10, "残り約 10 秒"},
      {14, "残り約 10 秒"},
      {15, "残り約 20 秒"},
      {54, "残り約 50 秒"},
      // Sixty seconds is a minute.
      {55, "残り約 1 分"},
      {89, "残り約 1 分"},
      {90, "残り約 2 分"},
      {65 * 60, "残り約 65 分"},
      {99 * 60 + 29, "残り約 99 分"},
      // A hundred minutes and more: hours and half hours.
      {99 * 60 + 30, "残り約 1 時間半"},
      {134 * 60, "残り約 2 時間"},
      {165 * 60, "残り約 3 時間"},
      {10 * 3600 + 1800, "残り約 10 時間半"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TimeLeftText(c.seconds), c.said);
  }
}

// Pages only once a count is known, the time only once it is judged.
TEST(ProgressText, CountsSayWhatIsKnownAndNothingElse) {
  struct Case {
    BatchProgress progress;
    const char* notice;
    const char* terminal;
  } cases[] = {
      {{.inputs = 10}, "0 / 10 ファイル", ""},
      {{.inputs_done = 3, .inputs = 10, .pages_done = 120, .pages_known = 352, .seconds_left = 65},
       "3 / 10 ファイル　120 / 352 ページ　残り約 1 分",
       "120/352 ページ  残り約 1 分"},
      {{.inputs_done = 3, .inputs = 10, .pages_done = 120, .pages_known = 352},
       "3 / 10 ファイル　120 / 352 ページ",
       "120/352 ページ"},
      // PostScript only: no page is counted, the time is judged by inputs.
      {{.inputs_done = 2, .inputs = 5, .seconds_left = 30},
       "2 / 5 ファイル　残り約 30 秒",
       "残り約 30 秒"},
      {{.inputs_done = 5, .inputs = 5, .pages_done = 40, .pages_known = 40, .per_mille = 1000},
       "5 / 5 ファイル　40 / 40 ページ",
       "40/40 ページ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(NoticeCountsText(c.progress), c.notice);
    EXPECT_EQ(TerminalProgressText(c.progress), c.terminal);
  }
}

}  // namespace
}  // namespace pagelark
