// The damaged-page search at character boundaries, against a plain reading
// of the text character by character. The first byte picks the code page
// and the needle's length; the rest is needle, then text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pagelark;
  if (size < 2) return 0;
  const CodePage pages[] = {CodePage::kUtf8, CodePage::kShiftJis, CodePage::kGbk,
                            CodePage::kBig5, CodePage::kUhc,      CodePage::kSingleByte};
  const CodePage code_page = pages[data[0] % 6];
  const std::size_t needle_length = std::min<std::size_t>(1 + data[0] / 6 % 8, size - 1);
  const std::string_view needle(reinterpret_cast<const char*>(data + 1), needle_length);
  const std::string_view text(reinterpret_cast<const char*>(data + 1 + needle_length),
                              size - 1 - needle_length);

  // Where characters start, read one by one.
  bool expected = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, needle.size()) == needle) expected = true;
    const bool lead = IsLeadByte(code_page, static_cast<unsigned char>(text[i]));
    i += lead && i + 1 < text.size() ? 2 : 1;
  }
  if (ContainsAtCharacterBoundary(text, needle, code_page) != expected) std::abort();
  // A code page without lead bytes finds what a plain search finds.
  if (code_page == CodePage::kUtf8 && ContainsAtCharacterBoundary(text, needle, code_page) !=
                                          (text.find(needle) != std::string_view::npos)) {
    std::abort();
  }
  return 0;
}
