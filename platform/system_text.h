// The system code page: the locale's character set. The program's own texts
// are UTF-8 in the source and converted here where the locale differs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/code_page.h"

namespace pagelark {

// Reads the locale once it has been set with setlocale(LC_ALL, "").
CodePage ActiveCodePage();
// Bytes that cannot be converted become "?".
std::string Utf8ToSystem(std::string_view utf8);
std::string SystemToUtf8(std::string_view text);
// Shift_JIS (code page 932) bytes as UTF-8; nullopt when they are not
// Shift_JIS whole.
std::optional<std::string> ShiftJisToUtf8(std::string_view text);

}  // namespace pagelark
