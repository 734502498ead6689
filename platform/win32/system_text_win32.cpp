// The system code page on Windows: the active ANSI code page (GetACP),
// which the program's texts are converted to from the source's UTF-8.
#include <windows.h>

#include "platform/system_text.h"
#include "platform/win32/wide_text.h"

namespace pagelark {

CodePage ActiveCodePage() {
  switch (::GetACP()) {
    case CP_UTF8:
      return CodePage::kUtf8;
    case 932:
      return CodePage::kShiftJis;
    case 936:
    case 54936:
      return CodePage::kGbk;
    case 950:
      return CodePage::kBig5;
    case 949:
      return CodePage::kUhc;
    default:
      return CodePage::kSingleByte;
  }
}

std::string Utf8ToSystem(std::string_view utf8) {
  return win32::WideToSystemLossy(win32::Utf8ToWide(utf8));
}

std::string SystemToUtf8(std::string_view text) {
  return win32::WideToUtf8(win32::SystemToWideLossy(text));
}

std::optional<std::string> ShiftJisToUtf8(std::string_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return win32::WideToUtf8(wide);
}

}  // namespace pagelark
