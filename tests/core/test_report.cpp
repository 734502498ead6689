#include "core/report.h"

#include <gtest/gtest.h>

#include <vector>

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
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(ContainsAtCharacterBoundary(c.text, "needle", c.code_page), c.found) << c.text;
  }
}

TEST(Report, BlocksAndLineEnds) {
  ComposedReport report;
  AppendBlock(report, "/in/a.pdf", " header\n", "body");
  EXPECT_EQ(report,
            "/in/a.pdf header\n" + std::string(80, '-') + "\nbody" + std::string(80, '=') + "\n");
  // A line feed gets a carriage return unless it has one already.
  EXPECT_EQ(WithCrLf("a\nb\r\n\n"), "a\r\nb\r\n\r\n");
  EXPECT_EQ(WithCrLf("\r\r\n\n\r"), "\r\r\n\r\n\r");
  EXPECT_EQ(WithCrLf("\n", true), "\n") << "after a carriage return that went before";
  EXPECT_EQ(WithCrLf(""), "");
}

TEST(ComposedReport, CapturedTextIsMovedInAndLineEndsConvertPieceByPiece) {
  ComposedReport report;
  report.Append("a\n");
  CapturedText captured = CapturedText::Copy("b\nc");
  const char* bytes = captured.view().data();
  report.Append(std::move(captured));
  report.Append("\n");
  ASSERT_EQ(report.Pieces().size(), 3u);
  EXPECT_EQ(report.Pieces()[1].data(), bytes) << "not copied";
  EXPECT_EQ(report.size(), 6u);
  report.ConvertToCrLf();
  EXPECT_EQ(report, "a\r\nb\r\nc\r\n");
  EXPECT_EQ(report.size(), 9u);
  // A carriage return at a piece's end belongs to the line feed that
  // begins the next piece.
  ComposedReport windows;
  windows.Append("one\r");
  windows.Append(CapturedText::Copy("\ntwo\r\n"));
  windows.Append("");
  windows.Append("three\n");
  windows.ConvertToCrLf();
  EXPECT_EQ(windows, "one\r\ntwo\r\nthree\r\n");
}

}  // namespace
}  // namespace pagelark
