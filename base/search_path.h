// Lists like PATH or XDG_DATA_DIRS.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagelark {

// The entries of the list, split at separator; empty entries are kept, so
// that a caller can decide what they mean.
std::vector<std::string> SplitList(std::string_view list, char separator);

}  // namespace pagelark
