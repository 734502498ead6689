// Between the program's 8-bit texts and the UTF-16 of the W calls. Names
// (paths, registry keys, arguments) convert exactly or not at all, so that a
// name is never handed on with characters replaced; display texts convert
// with "?" for what the other side cannot hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagelark::win32 {

// Text in the active code page to UTF-16; nullopt when a byte sequence is
// not a character of the code page.
std::optional<std::wstring> SystemToWide(std::string_view text);
// UTF-16 to the active code page; nullopt when a character has no exact
// form there (no best-fit look-alikes either).
std::optional<std::string> WideToSystem(std::wstring_view text);

// The same with "?" for what cannot be converted: for texts a person reads.
std::wstring SystemToWideLossy(std::string_view text);
std::string WideToSystemLossy(std::wstring_view text);

// A path with each "/" as "\", as Windows reads it, so that the code that
// looks at a path's separators sees only one kind; a "\\?\" path is the
// file system's as written and stays as it is.
std::wstring WithBackslashes(std::wstring path);

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view text);

// "PATH: WHAT (エラー N: the system's message)" for the thread's last error,
// in the active code page: what is the program's own words, in UTF-8
// ("開けません"); the message is FormatMessage's, in the user's language.
std::string LastErrorReason(const std::string& what, const std::string& path = "");
std::string ErrorReason(unsigned long error, const std::string& what, const std::string& path = "");

}  // namespace pagelark::win32
