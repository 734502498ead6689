// The entries of Ghostscript's font maps, "cidfmap" and "Fontmap.GS": a name
// (or a string), then what it stands for, then ";":
//   /Ryumin-Light /Japanese-Mincho-Regular ;          an alias
//   /CharterBT-Roman (bchr.pfa) ;                        a file (Fontmap)
//   /MS-Mincho << /FileType /TrueType /Path (...) >> ;   a record (cidfmap)
// Read as the PDF interpreter reads them: "#" and two hexadecimal digits in
// a name stand for that byte, so "/#82l#82r" is the name of those bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagelark {

struct FontMapEntry {
  enum class Kind { kAlias, kFile, kRecord };
  std::string name;
  Kind kind;
  // The name aliased (kAlias), the file (kFile), or the record's /Path.
  std::string target;
};

// Every entry of the map's text, in order; what is not an entry (comments,
// "(Fontmap.GS) .runlibfile", a broken line) is passed over.
std::vector<FontMapEntry> ReadFontMapEntries(std::string_view text);

// text as the bytes of a PostScript string: "(" text ")" with "\", "(" and
// ")" escaped, so that any path reads back as itself.
std::string PostScriptString(std::string_view text);

}  // namespace pagelark
