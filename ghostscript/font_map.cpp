// PrepareFontMap: Ghostscript's own font map copied into the work folder
// with the Japanese aliases behind it.
#include "core/conversion_job.h"
#include "ghostscript/font_alias_block.h"
#include "ghostscript/ghostscript_layout.h"

namespace pagelark {

int ConversionJob::PrepareFontMap() {
  FileSystem& files = services_.files;
  if (!GhostscriptFolder || !WorkFolder) return 0;
  std::optional<std::string> source;
  for (const std::string& candidate : FontMapCandidates(*GhostscriptFolder, GhostscriptVersion)) {
    if (files.Exists(candidate) && !files.IsDirectory(candidate)) {
      source = candidate;
      break;
    }
  }
  if (!source) return 0;
  Result<std::string> content = files.ReadFile(*source);
  if (!content.ok()) return 0;
  // Written whole and renamed into place: a Ghostscript that another
  // instance starts meanwhile reads the old map or the new one.
  const Status written =
      files.ReplaceFile(*WorkFolder + "/cidfmap", *content + FontAliasBlock(), 0600);
  return written.ok() ? 1 : 0;
}

}  // namespace pagelark
