// Reading Ghostscript's version names as numbers.
#pragma once

#include <string_view>

namespace pagelark {

// The standard text-to-double reading, always with "." as the decimal
// point: white space, an optional sign, digits with an optional point and
// exponent, up to the first character that does not fit; 0 without a number.
double ParseVersionNumber(std::string_view name);

}  // namespace pagelark
