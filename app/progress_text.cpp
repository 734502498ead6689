#include "app/progress_text.h"

namespace pagelark {

namespace {

// An ideographic space: the notice's parts apart, in every code page the
// program speaks (a middle dot has no place in code page 932).
constexpr const char* kNoticeGap = "　";
constexpr const char* kTerminalGap = "  ";

std::string Of(int done, int all, const char* slash) {
  return std::to_string(done) + slash + std::to_string(all);
}

}  // namespace

std::string TimeLeftText(int seconds) {
  if (seconds < 10) return "残り数秒";
  // Tens of seconds below a minute, minutes below a hundred, then hours
  // and half hours: no figure more exact than the estimate.
  const int tens = (seconds + 5) / 10 * 10;
  if (tens < 60) return "残り約 " + std::to_string(tens) + " 秒";
  const int minutes = (seconds + 30) / 60;
  if (minutes < 100) return "残り約 " + std::to_string(minutes) + " 分";
  const int half_hours = (seconds + 900) / 1800;
  return "残り約 " + std::to_string(half_hours / 2) + " 時間" + (half_hours % 2 ? "半" : "");
}

std::string NoticeCountsText(const BatchProgress& progress) {
  std::string text = Of(progress.inputs_done, progress.inputs, " / ") + " ファイル";
  if (progress.pages_known > 0) {
    text += kNoticeGap + Of(progress.pages_done, progress.pages_known, " / ") + " ページ";
  }
  if (progress.seconds_left) text += kNoticeGap + TimeLeftText(*progress.seconds_left);
  return text;
}

std::string TerminalProgressText(const BatchProgress& progress) {
  std::string text;
  if (progress.pages_known > 0) {
    text = Of(progress.pages_done, progress.pages_known, "/") + " ページ";
  }
  if (progress.seconds_left) {
    if (!text.empty()) text += kTerminalGap;
    text += TimeLeftText(*progress.seconds_left);
  }
  return text;
}

}  // namespace pagelark
