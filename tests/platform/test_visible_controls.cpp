#include "platform/terminal/visible_controls.h"

#include <gtest/gtest.h>

namespace pagelark {
namespace {

TEST(VisibleControls, ControlCharactersButLineFeedAndTabAreShownAsEscapes) {
  struct Case {
    std::string text;
    CodePage code_page;
    std::string shown;
  } cases[] = {
      {"plain\ttext\n", CodePage::kUtf8, "plain\ttext\n"},
      {"\x1b]0;owned\x07\x1b[31mred", CodePage::kUtf8, "\\x1b]0;owned\\x07\\x1b[31mred"},
      {std::string("a\0b\rc\x7f", 6), CodePage::kUtf8, "a\\x00b\\x0dc\\x7f"},
      // The C1 controls as UTF-8 (CSI is U+009B); other characters stay.
      {"\xc2\x9b"
       "31m \xc2\xa9 日本",
       CodePage::kUtf8, "\\u009b31m \xc2\xa9 日本"},
      // In Shift_JIS, bytes from 0x80 are lead bytes of characters.
      {"\x82\xa0\x9b", CodePage::kShiftJis, "\x82\xa0\x9b"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithVisibleControls(c.text, c.code_page), c.shown);
}

}  // namespace
}  // namespace pagelark
