/*
 * Turns an argument vector into the one string a Windows process starts with, and takes this
 * process's own string apart again. JoinCommandLine passes what follows the program's path through
 * QuoteArgument; TextAfterProgramName and ProcessArguments read in the other direction. No state
 * is kept between calls.
 */
#include "platform/win32/command_line.h"

#include <windows.h>

#include <shellapi.h>

namespace pagelark::win32 {

std::wstring QuoteArgument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    // Runs are counted, not copied, because their length in the output depends on what follows:
    // a\"b has one backslash before its quote, so three are written and then the quote, giving
    // "a\\\"b".
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped;
    // elsewhere they stand for themselves.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  quoted += L'"';
  return quoted;
}

std::optional<std::wstring> JoinCommandLine(const std::vector<std::wstring>& arguments) {
  // An empty vector gives nullopt too, as there is no program to name.
  if (arguments.empty() || arguments[0].find(L'"') != std::wstring::npos) return std::nullopt;
  std::wstring line = L"\"" + arguments[0] + L"\"";
  for (std::size_t i = 1; i < arguments.size(); ++i) line += L" " + QuoteArgument(arguments[i]);
  return line;
}

std::wstring_view TextAfterProgramName(std::wstring_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    end = command_line.find(L'"', 1);
    // A quote that is never closed makes the whole line the name, leaving an empty rest.
    end = end == std::wstring_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = command_line.size();
  }
  while (end < command_line.size() && (command_line[end] == L' ' || command_line[end] == L'\t')) {
    ++end;
  }
  return command_line.substr(end);
}

std::vector<std::wstring> ProcessArguments() {
  int count = 0;
  wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  if (list == nullptr) return arguments;
  arguments.assign(list, list + count);
  ::LocalFree(list);
  return arguments;
}

}  // namespace pagelark::win32
