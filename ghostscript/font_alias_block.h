// The aliases appended to Ghostscript's font map: the Japanese names of the
// Mincho and Gothic faces, as strings and as literal names, pointing at
// MS-Mincho, MS-PMincho, MS-Gothic and MS-PGothic. Always Shift_JIS bytes:
// it is part of a file format, not display text.
#pragma once

#include <string>

namespace pagelark {

// The 1154 bytes: CR LF, then 32 lines each ended by CR LF.
const std::string& FontAliasBlock();

}  // namespace pagelark
