// What the font maps of a Ghostscript run give each font name, as far as
// Ghostscript's font messages need it. Its PDF interpreter says "Loading
// CIDFont X (or substitute) from FILE" both when FILE is X's own and when it
// took another font in X's place (Ghostscript 10.00 looks a CID font up by
// its ordering, /Adobe-Japan1, before its name; a simple font it cannot find
// gets one of the standard fonts): only the maps tell the two apart.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ghostscript/font_map_entries.h"

namespace pagelark {

class FontNames {
 public:
  // cid_map: the text of the "cidfmap" the run reads (the work folder's);
  // font_map: the text of the "Fontmap.GS" it reads, empty when none was
  // found; fonts_folder: the folder given as its font path; resolve: the
  // file a path comes to, its links followed.
  static FontNames Read(std::string_view cid_map, std::string_view font_map,
                        std::string fonts_folder,
                        const std::function<std::string(const std::string&)>& resolve);

  // Whether the CID font map gives the CID font name the file (the same
  // file, whatever link leads to it).
  bool IsOwnCidFontFile(std::string_view name, std::string_view file) const;
  // Whether the file is the simple font's own: one of the fonts folder
  // (Ghostscript takes one from there only by the name asked for), or the
  // one Fontmap.GS's names lead to.
  bool IsOwnFontFile(std::string_view name, std::string_view file) const;
  // Whether a Fontmap.GS was read; without one no simple font's file can be
  // judged, and each is taken as its own.
  bool KnowsFontMap() const { return !font_entries_.empty(); }

 private:
  std::string Resolved(std::string_view path) const;

  std::map<std::string, FontMapEntry, std::less<>> cid_entries_;
  std::map<std::string, FontMapEntry, std::less<>> font_entries_;
  std::map<std::string, std::string, std::less<>> resolved_;
  std::string fonts_folder_;
};

}  // namespace pagelark
