// What Ghostscript 10 says about fonts, by meaning (docs/reliability.md has
// the whole table). Chatter only says that the font named was found and
// loaded, and is dropped like page progress; a warning says that another
// font was used in its place, or that none could be found, and stays, with
// both names, so that the user learns the page does not look as its author
// meant.
#pragma once

#include <memory>
#include <string_view>

#include "ghostscript/font_names.h"

namespace pagelark {

enum class FontLine {
  kOther,       // not a font message this table knows: it stays
  kFound,       // chatter: the font named was found and loaded
  kSearching,   // chatter: a folder scanned, the system asked; no outcome
  kSearchStep,  // "Can't find (or can't open) font file F.": one place the
                // search looked; it goes with its outcome, dropped when the
                // font was then found, kept when it was not
  kWarning,     // another font in its place, or none found: it stays
};

// The meaning of one line (without its line end). names: the maps of the
// run, for the PDF interpreter's "(or substitute)" lines; without them such
// a line is taken as the font's own.
FontLine ClassifyFontLine(std::string_view line, const FontNames* names);

// Ghostscript 10.00 misreports the first place it looks for a font file
// that its map does not name: it joins its font resource folder onto that
// path in the same scratch string, and says
//   "Can't find (or can't open) font file DIR/DIR[prefix]."
// (for "ＭＳ明朝-90ms-RKSJ-H": ".../Resource/Font//usr/share/ghostscript.")
// where it looked for DIR/NAME; the next line names NAME. When next_line
// proves it, line becomes what Ghostscript looked for, in place (the same
// length); whether it did.
bool MendFontResourcePath(char* line, std::size_t length, std::string_view next_line);

}  // namespace pagelark
