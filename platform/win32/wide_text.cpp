#include "platform/win32/wide_text.h"

#include <windows.h>

namespace pagelark::win32 {

namespace {

std::optional<std::wstring> ToWide(UINT code_page, std::string_view text, DWORD flags) {
  // The system call takes a length of zero as an error, so without this line empty text would come
  // back as nullopt.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::string> FromWide(UINT code_page, std::wstring_view text, bool exact) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // UTF-8 has a form for every character and takes neither flag nor default.
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && ::GetACP() == CP_UTF8);
  const DWORD flags =
      utf8 ? (exact ? WC_ERR_INVALID_CHARS : 0) : (exact ? WC_NO_BEST_FIT_CHARS : 0);
  BOOL used_default = FALSE;
  // The call fails for UTF-8 when given this pointer, so there an exact conversion relies on
  // WC_ERR_INVALID_CHARS alone.
  BOOL* used = utf8 ? nullptr : &used_default;
  const int length =
      ::WideCharToMultiByte(code_page, flags, text.data(), size, nullptr, 0, nullptr, used);
  // On code page 1252, U+0100 would best-fit to "A"; with WC_NO_BEST_FIT_CHARS it becomes the
  // default character, used_default is set, and an exact conversion gives nullopt.
  if (length <= 0 || (exact && used_default)) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, flags, text.data(), size, narrow.data(), length, nullptr,
                        nullptr);
  return narrow;
}

}  // namespace

std::optional<std::wstring> SystemToWide(std::string_view text) {
  return ToWide(CP_ACP, text, MB_ERR_INVALID_CHARS);
}

std::optional<std::string> WideToSystem(std::wstring_view text) {
  return FromWide(CP_ACP, text, true);
}

std::wstring SystemToWideLossy(std::string_view text) {
  return ToWide(CP_ACP, text, 0).value_or(std::wstring());
}

std::string WideToSystemLossy(std::wstring_view text) {
  return FromWide(CP_ACP, text, false).value_or(std::string());
}

std::wstring WithBackslashes(std::wstring path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::wstring Utf8ToWide(std::string_view utf8) {
  return ToWide(CP_UTF8, utf8, 0).value_or(std::wstring());
}

std::string WideToUtf8(std::wstring_view text) {
  return FromWide(CP_UTF8, text, false).value_or(std::string());
}

std::string ErrorReason(unsigned long error, const std::string& what, const std::string& path) {
  wchar_t* message = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = message != nullptr ? WideToSystemLossy(message) : std::string();
  if (message != nullptr) ::LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  std::string reason = path.empty() ? std::string() : path + ": ";
  reason += WideToSystemLossy(Utf8ToWide(what + " (エラー " + std::to_string(error)));
  if (!text.empty()) reason += ": " + text;
  return reason + ")";
}

std::string LastErrorReason(const std::string& what, const std::string& path) {
  return ErrorReason(::GetLastError(), what, path);
}

}  // namespace pagelark::win32
