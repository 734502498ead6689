#include "ghostscript/font_messages.h"

#include <cstring>
#include <string>

#include "base/text_match.h"

namespace pagelark {

namespace {

constexpr std::string_view kSearchStep = "Can't find (or can't open) font file ";
constexpr std::string_view kOrSubstitute = " (or substitute) from ";

// "Loading font NAME (or substitute) from FILE" and its CIDFont twin: NAME
// and FILE, the name ending at the first " (or substitute) from ".
bool SplitOrSubstitute(std::string_view line, std::string_view prefix, std::string_view& name,
                       std::string_view& file) {
  if (!StartsWith(line, prefix)) return false;
  const std::size_t at = line.find(kOrSubstitute, prefix.size());
  if (at == std::string_view::npos) return false;
  name = line.substr(prefix.size(), at - prefix.size());
  file = line.substr(at + kOrSubstitute.size());
  return !name.empty() && !file.empty();
}

}  // namespace

FontLine ClassifyFontLine(std::string_view line, const FontNames* names) {
  // The PDF interpreter (pdf/pdf_font.c): a font of the maps, or another in
  // its place; only the maps say which.
  std::string_view name, file;
  if (SplitOrSubstitute(line, "Loading font ", name, file)) {
    return names == nullptr || names->IsOwnFontFile(name, file) ? FontLine::kFound
                                                                : FontLine::kWarning;
  }
  if (SplitOrSubstitute(line, "Loading CIDFont ", name, file)) {
    return names == nullptr || names->IsOwnCidFontFile(name, file) ? FontLine::kFound
                                                                   : FontLine::kWarning;
  }
  // Its last resort, the fallback font, and fonts without a name: always
  // another font than the document's.
  if (StartsWith(line, "Loading CIDFont ") && Contains(line, " substitute from ")) {
    return FontLine::kWarning;
  }
  if (StartsWith(line, "Loading nameless font from ") ||
      StartsWith(line, "Loading nameless CIDFont from ") ||
      line == "**** Attempting to load a substitute font.") {
    return FontLine::kWarning;
  }

  // The PostScript interpreter (Resource/Init).
  // gs_cidtt.ps: a TrueType file of the CID font map, under the map's name.
  if (StartsWith(line, "Loading a TT font from ") && Contains(line, " to emulate a CID font ") &&
      EndsWith(line, " ... Done.")) {
    return FontLine::kFound;
  }
  // gs_fonts.ps: "Loading NimbusSans-Bold font from FILE... 4384456 2858063
  // 6250344 4942829 1 done.", and "Loading NAME font failed.".
  if (StartsWith(line, "Loading ") && EndsWith(line, " font failed.")) return FontLine::kWarning;
  if (StartsWith(line, "Loading ") && Contains(line, " font from ") && EndsWith(line, " done.")) {
    return FontLine::kFound;
  }
  // The file of a Fontmap entry holds a font of another name, which is
  // defined under the name the map gave it: the map's own choice.
  if (StartsWith(line, "Using ") && Contains(line, " font for ") && EndsWith(line, ".")) {
    return FontLine::kFound;
  }
  if (StartsWith(line, "Scanning ") && Contains(line, " for fonts...") &&
      EndsWith(line, " new fonts.")) {
    return FontLine::kSearching;
  }
  if (line == "Querying operating system for font files...") return FontLine::kSearching;
  if (StartsWith(line, kSearchStep) && EndsWith(line, ".")) return FontLine::kSearchStep;
  if (line == "Didn't find this font on the system!" ||
      (StartsWith(line, "Substituting font ") && Contains(line, " for ")) ||
      StartsWith(line, "Substituting for font ") ||
      (StartsWith(line, "%%[") && Contains(line, " not found, substituting ")) ||
      StartsWith(line, "Unable to load default font ") ||
      line == "Unable to substitute for font." ||
      StartsWith(line, "Can't find font with non-string name: ") ||
      StartsWith(line, "Can't find the font file ") ||
      (StartsWith(line, "Substituting .notdef for ") && Contains(line, " in the font "))) {
    return FontLine::kWarning;
  }
  return FontLine::kOther;
}

bool MendFontResourcePath(char* line, std::size_t length, std::string_view next_line) {
  const std::string_view text(line, length);
  if (!StartsWith(text, kSearchStep) || !EndsWith(text, ".") ||
      !StartsWith(next_line, kSearchStep) || !EndsWith(next_line, ".")) {
    return false;
  }
  const std::string_view path =
      text.substr(kSearchStep.size(), text.size() - kSearchStep.size() - 1);
  const std::string_view name =
      next_line.substr(kSearchStep.size(), next_line.size() - kSearchStep.size() - 1);
  constexpr std::string_view kFontFolder = "Resource/Font/";
  const std::size_t folder_at = path.find(kFontFolder);
  if (folder_at == std::string_view::npos || name.empty()) return false;
  const std::string_view folder = path.substr(0, folder_at + kFontFolder.size());
  if (path.size() != folder.size() + name.size()) return false;
  // What the scratch string held once the folder was joined on again.
  const std::string overwritten =
      (std::string(folder) + std::string(folder) + std::string(name)).substr(0, path.size());
  if (path != overwritten || overwritten == std::string(folder) + std::string(name)) return false;
  std::memcpy(line + kSearchStep.size() + folder.size(), name.data(), name.size());
  return true;
}

}  // namespace pagelark
