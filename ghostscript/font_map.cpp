#include "ghostscript/font_map.h"

#include <optional>
#include <set>

#include "ghostscript/font_alias_block.h"
#include "ghostscript/font_map_entries.h"

namespace pagelark {

std::string JapaneseFontEntry(const std::string& name, const InstalledFont& font) {
  return "/" + name + " << /FileType /TrueType /Path " + PostScriptString(font.path) +
         " /SubfontID " + std::to_string(font.index) + " /CSI [(Japan1) 6] >> ;\r\n";
}

Result<PreparedFontMap, FontMapFailure> PrepareFontMap(FileSystem& files, const Places& places,
                                                       const std::string& folder,
                                                       const std::string& version,
                                                       const std::string& work_folder,
                                                       const InstalledFonts* fonts) {
  std::optional<std::string> source;
  for (const std::string& candidate : places.FontMapCandidates(folder, version)) {
    if (files.Exists(candidate) && !files.IsDirectory(candidate)) {
      source = candidate;
      break;
    }
  }
  if (!source) {
    return FontMapFailure{FontMapProblem::kNotReadable, "no font map (cidfmap) in " + folder};
  }
  Result<std::string> content = files.ReadFile(*source);
  if (!content.ok()) return FontMapFailure{FontMapProblem::kNotReadable, content.reason()};
  PreparedFontMap prepared;
  prepared.content = *content + FontAliasBlock();
  // Behind the block, which ends its last line: what the installation's own
  // map defines stays its own.
  std::set<std::string, std::less<>> defined;
  for (const FontMapEntry& entry : ReadFontMapEntries(*content)) defined.insert(entry.name);
  for (const JapaneseFontName& japanese : kJapaneseFontNames) {
    if (defined.count(japanese.name) != 0) continue;
    const std::optional<InstalledFont> font =
        fonts != nullptr ? fonts->Pick({{japanese.family, japanese.generic}, "ja"}) : std::nullopt;
    if (font) {
      prepared.content += JapaneseFontEntry(japanese.name, *font);
    } else {
      prepared.undefined.push_back(japanese.name);
    }
  }
  // Written whole and renamed into place: a Ghostscript that another
  // instance starts meanwhile reads the old map or the new one. Every run
  // writes it again, so it is not worth a disk flush.
  prepared.path = JoinPath(places.path_style(), work_folder, "cidfmap");
  if (Status written = files.ReplaceCache(prepared.path, prepared.content, 0600); !written.ok()) {
    return FontMapFailure{FontMapProblem::kNotWritten, written.reason()};
  }
  return prepared;
}

}  // namespace pagelark
