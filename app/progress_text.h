// A batch's progress in words (UTF-8): the notice's line of counts, and the
// terminal's, which follows the name of the input converting.
#pragma once

#include <string>

#include "core/batch_progress.h"

namespace pagelark {

// "残り数秒", "残り約 40 秒", "残り約 3 分", "残り約 2 時間半": an
// estimate said as roughly as it is known.
std::string TimeLeftText(int seconds);

// "3 / 10 ファイル　120 / 352 ページ　残り約 1 分": the pages only once a
// count is known, the time only once it is judged.
std::string NoticeCountsText(const BatchProgress& progress);

// "120/352 ページ  残り約 1 分", the same parts; "" while neither is known.
std::string TerminalProgressText(const BatchProgress& progress);

}  // namespace pagelark
