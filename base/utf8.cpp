/*
 * Walks the text by sequences: the lead byte gives the length, and the bytes after it are checked
 * against it.
 */
#include "base/utf8.h"

namespace pagelark {

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    // Comes before the bytes that follow are read, so a lone E2 at the end fails without reading
    // past it.
    if (length == 0 || i + length > text.size()) return false;
    if (length == 2 && c < 0xC2) return false;  // overlong
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    if (length == 3) {
      const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
      // E0 9F BF would be an overlong U+07FF, ED A0 80 the surrogate U+D800.
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false;
    }
    if (length == 4) {
      const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
      // F4 90 80 80 would be U+110000, past the last code point.
      if ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace pagelark
