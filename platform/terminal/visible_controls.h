// Text made safe to print on a terminal: control characters (other than
// line feed and tab) shown as visible escapes, so that what a document
// wrote cannot retitle the terminal, move its cursor or colour its text.
#pragma once

#include <string>
#include <string_view>

#include "base/code_page.h"

namespace pagelark {

// Bytes 0x00 to 0x1F but "\n" and "\t", and 0x7F, as "\x1b"; in UTF-8 also
// the C1 controls U+0080 to U+009F (which some terminals obey), as "\u009b".
std::string WithVisibleControls(std::string_view text, CodePage code_page);

}  // namespace pagelark
