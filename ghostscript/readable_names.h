// Ghostscript writes a document's names as the document has them, and
// Japanese documents name their fonts in Shift_JIS: "Substituting font
// Courier for ＭＳ明朝-90ms-RKSJ-H." holds the name's Shift_JIS bytes. In a
// UTF-8 code page those read as nothing; converted like the program's own
// texts, they read as the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagelark {

// The text with each word (bytes between blanks and line ends, which no
// Shift_JIS character holds) that is not UTF-8 but is Shift_JIS with a
// double-byte character in it, converted to UTF-8; every other byte as it
// was. nullopt when no word needed it, so that a large capture is not
// copied for nothing.
std::optional<std::string> ShiftJisWordsAsUtf8(std::string_view text);

}  // namespace pagelark
