#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <string>

#include "platform/system_text.h"

namespace pagelark {

namespace {

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

bool IsOneOf(const std::string& codeset, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (strcasecmp(codeset.c_str(), name) == 0) return true;
  }
  return false;
}

std::string Convert(std::string_view text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  // Text comes back unconverted when iconv does not know the pair.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  std::string input(text);
  char* in_ptr = input.data();
  std::size_t in_left = input.size();
  char buffer[1024];
  while (in_left > 0) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, sizeof buffer - out_left);
    // E2BIG only means that the 1024-byte buffer is full: what it holds has been appended, and the
    // next pass goes on from in_ptr. Other failures skip one byte, so the loop moves on; a
    // three-byte UTF-8 character that iconv refuses gives three '?', its two continuation bytes
    // being refused in turn.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += '?';  // a byte the other side has no character for
      ++in_ptr;
      --in_left;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

std::optional<std::string> ShiftJisToUtf8(std::string_view text) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input(text);
  std::string out(input.size() * 3 + 4, '\0');
  char* in_ptr = input.data();
  std::size_t in_left = input.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  // Three bytes of UTF-8 hold any character of one or two Shift_JIS bytes.
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

CodePage ActiveCodePage() {
  const std::string codeset = Codeset();
  // The C locale's ASCII cannot hold the program's texts at all; its bytes
  // pass unchanged, as UTF-8, which is what a terminal there most likely shows.
  if (IsOneOf(codeset, {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"})) {
    return CodePage::kUtf8;
  }
  if (IsOneOf(codeset, {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "SHIFT-JIS"})) {
    return CodePage::kShiftJis;
  }
  if (IsOneOf(codeset, {"GBK", "GB18030", "CP936"})) return CodePage::kGbk;
  if (IsOneOf(codeset, {"BIG5", "BIG5-HKSCS", "CP950"})) return CodePage::kBig5;
  if (IsOneOf(codeset, {"CP949", "UHC"})) return CodePage::kUhc;
  return CodePage::kSingleByte;
}

std::string Utf8ToSystem(std::string_view utf8) {
  if (ActiveCodePage() == CodePage::kUtf8) return std::string(utf8);
  return Convert(utf8, Codeset().c_str(), "UTF-8");
}

std::string SystemToUtf8(std::string_view text) {
  if (ActiveCodePage() == CodePage::kUtf8) return std::string(text);
  return Convert(text, "UTF-8", Codeset().c_str());
}

}  // namespace pagelark
