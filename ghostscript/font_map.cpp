#include "ghostscript/font_map.h"

#include <optional>

#include "ghostscript/font_alias_block.h"

namespace pagelark {

Result<std::string, FontMapFailure> PrepareFontMap(FileSystem& files, const Places& places,
                                                   const std::string& folder,
                                                   const std::string& version,
                                                   const std::string& work_folder) {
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
  // Written whole and renamed into place: a Ghostscript that another
  // instance starts meanwhile reads the old map or the new one. Every run
  // writes it again, so it is not worth a disk flush.
  const std::string copy = JoinPath(places.path_style(), work_folder, "cidfmap");
  if (Status written = files.ReplaceCache(copy, *content + FontAliasBlock(), 0600); !written.ok()) {
    return FontMapFailure{FontMapProblem::kNotWritten, written.reason()};
  }
  return copy;
}

}  // namespace pagelark
