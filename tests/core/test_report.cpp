#include "core/report.h"

#include <gtest/gtest.h>

namespace pagelark {
namespace {

TEST(Report, SearchStartsOnlyAtCharacterBoundaries) {
  struct Case {
    const char* text;
    CodePage code_page;
    bool found;
  } cases[] = {
      {"xx needle yy", CodePage::kShiftJis, true},
      {"\x83needle", CodePage::kShiftJis, false},     // "n" is the second byte
      {"\x83\x40needle", CodePage::kShiftJis, true},  // one character, then the text
      {"\xE0needle", CodePage::kShiftJis, false},
      {"\xA0needle", CodePage::kShiftJis, true},  // half-width katakana: one byte
      {"\x81\x81\x81needle", CodePage::kShiftJis, false},
      {"\x81\x81\x81\x81needle", CodePage::kShiftJis, true},
      {"\xA4needle", CodePage::kBig5, false},
      {"\xA4needle", CodePage::kGbk, false},
      {"\x83needle", CodePage::kUtf8, true},
      {"need", CodePage::kShiftJis, false},
      {"\x83", CodePage::kShiftJis, false},  // a lead byte at the very end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsAtCharacterBoundary(c.text, "needle", c.code_page), c.found) << c.text;
  }
}

TEST(Report, BlocksAndLineEnds) {
  std::string report;
  AppendBlock(report, "/in/a.pdf", " header\n", "body");
  EXPECT_EQ(report,
            "/in/a.pdf header\n" + std::string(80, '-') + "\nbody" + std::string(80, '=') + "\n");
  EXPECT_EQ(WithCrLf("a\nb\r\n\n"), "a\r\nb\r\r\n\r\n");
  EXPECT_EQ(WithCrLf(""), "");
}

}  // namespace
}  // namespace pagelark
