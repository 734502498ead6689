#include "platform/win32/code_page_stream.h"

#include "platform/system_text.h"

namespace pagelark::win32 {

CodePageStreamBuf::int_type CodePageStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  line_ += traits_type::to_char_type(c);
  if (line_.back() == '\n') sync();
  return c;
}

int CodePageStreamBuf::sync() {
  if (line_.empty()) return 0;
  // A line is converted whole: a character's bytes never straddle two writes.
  target_ << Utf8ToSystem(line_) << std::flush;
  line_.clear();
  return 0;
}

}  // namespace pagelark::win32
