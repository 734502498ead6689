// Checking UTF-8.
#pragma once

#include <string_view>

namespace pagelark {

// Well-formed UTF-8: no stray or overlong sequences, no surrogates.
bool IsValidUtf8(std::string_view text);

}  // namespace pagelark
