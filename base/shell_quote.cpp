/*
 * Leaves an argument of plain characters bare and wraps others in single quotes, one at a time, so
 * that blanks within an argument stay distinct from those between.
 */
#include "base/shell_quote.h"

namespace pagelark {

namespace {

bool IsShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '/' || c == ',' || c == ':' || c == '+' || c == '=' ||
         c == '@' || c == '%';
}

}  // namespace

std::string ShellQuote(std::string_view argument) {
  // An empty argument must become '', or the shell would see no word.
  bool safe = !argument.empty();
  for (char c : argument) safe = safe && IsShellSafe(c);
  if (safe) return std::string(argument);
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so they close, \' follows, and they open
      // again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string ShellJoin(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += ShellQuote(argument);
  }
  return line;
}

}  // namespace pagelark
