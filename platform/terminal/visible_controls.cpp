/*
 * Copies text byte by byte, replacing control bytes with printable escapes; the code page decides
 * whether a two-byte UTF-8 control is recognised too.
 */
#include "platform/terminal/visible_controls.h"

#include <cstdio>

namespace pagelark {

std::string WithVisibleControls(std::string_view text, CodePage code_page) {
  std::string shown;
  shown.reserve(text.size());
  char escape[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else if (code_page == CodePage::kUtf8 && byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // In UTF-8 the second byte equals the code point here: C2 9B is U+009B. The increment
      // consumes that byte, so it is not copied again.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++i]));
      shown += escape;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

}  // namespace pagelark
