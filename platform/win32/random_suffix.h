// Names that no guess finds, for folders made where others may look.
#pragma once

#include <string>

namespace pagelark::win32 {

// Six letters and digits from the system's random source; of one case, as
// names compare without it.
std::wstring RandomSuffix();

}  // namespace pagelark::win32
