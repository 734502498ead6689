#include "ghostscript/readable_names.h"

#include <gtest/gtest.h>

#include "core/report.h"

namespace pagelark {
namespace {

TEST(ReadableNames, ShiftJisWordsBecomeUtf8AndEveryOtherByteStays) {
  struct Case {
    std::string text;
    std::optional<std::string> shown;
  } cases[] = {
      {"Substituting font Courier for \x82l\x82r\x96\xBE\x92\xA9-90ms-RKSJ-H.\n",
       "Substituting font Courier for ＭＳ明朝-90ms-RKSJ-H.\n"},
      // A name with a blank in it, as "ＭＳ ゴシック" has; CR LF line ends.
      {"Loading CIDFont \x82l\x82r \x83S\x83V\x83"
       "b\x83N (or substitute) from /f.ttf\r\n",
       "Loading CIDFont ＭＳ ゴシック (or substitute) from /f.ttf\r\n"},
      // A UTF-8 path beside a Shift_JIS name: each word as it is.
      {"Can't find \x96\xBE\x92\xA9 in /home/ユーザー/m.ttf\n",
       "Can't find 明朝 in /home/ユーザー/m.ttf\n"},
      // Nothing to convert: no copy.
      {"Substituting font Courier for ＭＳ明朝.\n", std::nullopt},
      {"plain text\n", std::nullopt},
      // Latin-1 words, a byte no character starts, a lead byte without its
      // trail: left as they are.
      {"caf\xe9 na\xefve\n", std::nullopt},
      {"\xff\xfe\n", std::nullopt},
      {"\x82\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftJisWordsAsUtf8(c.text), c.shown) << c.text;
}

TEST(ReadableNames, TheReportShowsThemWhereTheCodePageIsUtf8) {
  const std::string said = "Substituting font Courier for \x82l\x82r\x96\xBE\x92\xA9.\n";
  for (const bool utf8 : {true, false}) {
    ReportTexts texts;
    texts.warning_header = " warning\n";
    texts.shift_jis_names_as_utf8 = utf8;
    ComposedReport report;
    EXPECT_TRUE(
        AppendRunBlock(report, {"in.ps", true, CapturedText::Copy(said), true}, false, texts));
    EXPECT_EQ(report.Joined(), std::string("in.ps warning\n") + std::string(kHyphenLine) +
                                   (utf8 ? "Substituting font Courier for ＭＳ明朝.\n" : said) +
                                   std::string(kEqualsLine));
  }
}

}  // namespace
}  // namespace pagelark
