#include "base/code_page.h"

namespace pagelark {

bool IsLeadByte(CodePage code_page, unsigned char byte) {
  switch (code_page) {
    case CodePage::kShiftJis:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case CodePage::kGbk:
    case CodePage::kUhc:
    case CodePage::kBig5:
      return byte >= 0x81 && byte <= 0xFE;
    case CodePage::kUtf8:
    case CodePage::kSingleByte:
      // No byte of a UTF-8 sequence is ASCII, so no ASCII text can start
      // inside one: every byte is a boundary for this search.
      return false;
  }
  return false;
}

}  // namespace pagelark
