#include "ghostscript/font_alias_block.h"

#include <cstdio>
#include <vector>

namespace pagelark {

namespace {

// Shift_JIS pieces of the names.
constexpr const char* kMs = "\x82\x6C\x82\x72";                      // ＭＳ
constexpr const char* kP = "\x82\x6F";                               // Ｐ
constexpr const char* kMincho = "\x96\xBE\x92\xA9";                  // 明朝
constexpr const char* kGothic = "\x83\x53\x83\x56\x83\x62\x83\x4E";  // ゴシック

// The PDF name escape: bytes outside 0x21 to 0x7E as "#" and two digits.
std::string LiteralName(const std::string& name) {
  std::string literal = "/";
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7E) {
      literal += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "#%02X", byte);
      literal += escaped;
    }
  }
  return literal;
}

// One half: the eight names as strings, then as literal names.
std::string Half(const std::string& family, const std::string& target,
                 const std::string& proportional_target) {
  struct Name {
    std::string text;
    bool proportional;
  };
  std::vector<Name> names;
  for (const std::string at : {"", "@"}) {
    names.push_back({at + kMs + family, false});
    names.push_back({at + kMs + kP + family, true});
    names.push_back({at + kMs + " " + family, false});
    names.push_back({at + kMs + " " + kP + family, true});
  }
  std::string half;
  for (const Name& name : names) {
    half += "(" + name.text + ") /" + (name.proportional ? proportional_target : target) + " ;\r\n";
  }
  for (const Name& name : names) {
    half += LiteralName(name.text) + " /" + (name.proportional ? proportional_target : target) +
            " ;\r\n";
  }
  return half;
}

}  // namespace

const std::string& FontAliasBlock() {
  static const std::string block =
      "\r\n" + Half(kMincho, "MS-Mincho", "MS-PMincho") + Half(kGothic, "MS-Gothic", "MS-PGothic");
  return block;
}

}  // namespace pagelark
