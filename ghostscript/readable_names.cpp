#include "ghostscript/readable_names.h"

#include "base/utf8.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

bool IsBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A word worth converting: not UTF-8, with a lead byte of Shift_JIS in it
// (a word of single bytes is as likely Latin-1), and Shift_JIS whole.
std::optional<std::string> Converted(std::string_view word) {
  bool has_lead_byte = false;
  for (char c : word)
    has_lead_byte = has_lead_byte || IsShiftJisLeadByte(static_cast<unsigned char>(c));
  if (!has_lead_byte || IsValidUtf8(word)) return std::nullopt;
  return ShiftJisToUtf8(word);
}

}  // namespace

std::optional<std::string> ShiftJisWordsAsUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::nullopt;
  std::string out;
  bool changed = false;
  std::size_t copied = 0;  // text before this is in out
  for (std::size_t start = 0; start < text.size();) {
    if (IsBreak(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    if (const std::optional<std::string> word = Converted(text.substr(start, end - start))) {
      if (!changed) out.reserve(text.size() + text.size() / 2);
      out.append(text.substr(copied, start - copied));
      out += *word;
      copied = end;
      changed = true;
    }
    start = end;
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace pagelark
