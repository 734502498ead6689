/*
 * Checks the font alias block byte for byte against a list written out here in UTF-8 and converted
 * with iconv. The converter is first held to bytes known by hand, so that an error in it is told
 * apart from one in the block.
 */
#include "ghostscript/font_alias_block.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace pagelark {
namespace {

// The text in Shift_JIS, converted here independently of the program.
std::string ShiftJis(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  // Twice the UTF-8 length is ample: a full-width character takes three bytes there and two in
  // CP932, an ASCII character one in both.
  std::string in = utf8, out(utf8.size() * 2, '\0');
  char* in_ptr = in.data();
  char* out_ptr = out.data();
  std::size_t in_left = in.size(), out_left = out.size();
  iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  // iconv counts out_left down as it writes, so what remains is the unused tail.
  out.resize(out.size() - out_left);
  return out;
}

// Each font name comes as a string in parentheses and as a name with "#" escapes. Bytes that are
// printable ASCII stand as themselves: "#82l" is 0x82 0x6C, the full-width "Ｍ", and "#20" is the
// blank.
TEST(FontAliasBlock, TheThirtyTwoLinesByteForByte) {
  const char* lines[] = {
      "(ＭＳ明朝) /MS-Mincho ;",
      "(ＭＳＰ明朝) /MS-PMincho ;",
      "(ＭＳ 明朝) /MS-Mincho ;",
      "(ＭＳ Ｐ明朝) /MS-PMincho ;",
      "(@ＭＳ明朝) /MS-Mincho ;",
      "(@ＭＳＰ明朝) /MS-PMincho ;",
      "(@ＭＳ 明朝) /MS-Mincho ;",
      "(@ＭＳ Ｐ明朝) /MS-PMincho ;",
      "/#82l#82r#96#BE#92#A9 /MS-Mincho ;",
      "/#82l#82r#82o#96#BE#92#A9 /MS-PMincho ;",
      "/#82l#82r#20#96#BE#92#A9 /MS-Mincho ;",
      "/#82l#82r#20#82o#96#BE#92#A9 /MS-PMincho ;",
      "/@#82l#82r#96#BE#92#A9 /MS-Mincho ;",
      "/@#82l#82r#82o#96#BE#92#A9 /MS-PMincho ;",
      "/@#82l#82r#20#96#BE#92#A9 /MS-Mincho ;",
      "/@#82l#82r#20#82o#96#BE#92#A9 /MS-PMincho ;",
      "(ＭＳゴシック) /MS-Gothic ;",
      "(ＭＳＰゴシック) /MS-PGothic ;",
      "(ＭＳ ゴシック) /MS-Gothic ;",
      "(ＭＳ Ｐゴシック) /MS-PGothic ;",
      "(@ＭＳゴシック) /MS-Gothic ;",
      "(@ＭＳＰゴシック) /MS-PGothic ;",
      "(@ＭＳ ゴシック) /MS-Gothic ;",
      "(@ＭＳ Ｐゴシック) /MS-PGothic ;",
      "/#82l#82r#83S#83V#83b#83N /MS-Gothic ;",
      "/#82l#82r#82o#83S#83V#83b#83N /MS-PGothic ;",
      "/#82l#82r#20#83S#83V#83b#83N /MS-Gothic ;",
      "/#82l#82r#20#82o#83S#83V#83b#83N /MS-PGothic ;",
      "/@#82l#82r#83S#83V#83b#83N /MS-Gothic ;",
      "/@#82l#82r#82o#83S#83V#83b#83N /MS-PGothic ;",
      "/@#82l#82r#20#83S#83V#83b#83N /MS-Gothic ;",
      "/@#82l#82r#20#82o#83S#83V#83b#83N /MS-PGothic ;",
  };
  // The block opens with an empty line, and every line ends in CR LF, the last one too.
  std::string expected = "\r\n";
  for (const char* line : lines) expected += ShiftJis(line) + "\r\n";
  EXPECT_EQ(ShiftJis("ＭＳ明朝"), "\x82\x6C\x82\x72\x96\xBE\x92\xA9");
  EXPECT_EQ(FontAliasBlock().size(), 1154u);
  EXPECT_EQ(FontAliasBlock(), expected);
}

}  // namespace
}  // namespace pagelark
