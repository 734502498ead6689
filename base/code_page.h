// The character sets the program's 8-bit texts can be in.
#pragma once

namespace pagelark {

enum class CodePage {
  kUtf8,
  kShiftJis,  // Shift_JIS, CP932
  kGbk,       // GBK, GB18030, CP936
  kBig5,      // Big5, CP950
  kUhc,       // CP949
  kSingleByte,
};

// Whether byte starts a double-byte character in the code page.
bool IsLeadByte(CodePage code_page, unsigned char byte);

}  // namespace pagelark
