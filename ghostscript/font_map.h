// Ghostscript's own font map copied into the work folder with the Japanese
// aliases behind it, and, where the installation's map does not define the
// names the aliases point at, entries for the installed fonts the system
// picks for them.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "platform/file_system.h"
#include "platform/installed_fonts.h"
#include "platform/places.h"

namespace pagelark {

// Why the font map could not be made, beside the reason.
enum class FontMapProblem {
  kNotReadable,  // the installation's own map
  kNotWritten,   // the work folder's copy
};

using FontMapFailure = Failure<FontMapProblem>;

// The names the alias block points at, with the families the system is
// asked for: MS-Mincho for "MS Mincho" (else a serif face), and so on.
struct JapaneseFontName {
  const char* name;     // MS-Mincho
  const char* family;   // MS Mincho
  const char* generic;  // serif
};
inline constexpr JapaneseFontName kJapaneseFontNames[] = {
    {"MS-Mincho", "MS Mincho", "serif"},
    {"MS-PMincho", "MS PMincho", "serif"},
    {"MS-Gothic", "MS Gothic", "sans-serif"},
    {"MS-PGothic", "MS PGothic", "sans-serif"},
};

// The map entry for a TrueType font as a CID font of the Adobe-Japan1
// character collection: "/NAME << /FileType /TrueType /Path (...) ... >> ;".
std::string JapaneseFontEntry(const std::string& name, const InstalledFont& font);

struct PreparedFontMap {
  std::string path;     // the work folder's "cidfmap"
  std::string content;  // what was written there
  // The names the map left undefined: neither the installation's map nor an
  // installed Japanese font has them, so Ghostscript falls back.
  std::vector<std::string> undefined;
};

// Reads the first font map the installation has and writes it, with the
// alias block appended, as the work folder's "cidfmap"; then, for each
// Japanese name the map does not define, an entry for the font fonts picks
// (no fonts: none are looked for).
Result<PreparedFontMap, FontMapFailure> PrepareFontMap(FileSystem& files, const Places& places,
                                                       const std::string& folder,
                                                       const std::string& version,
                                                       const std::string& work_folder,
                                                       const InstalledFonts* fonts = nullptr);

}  // namespace pagelark
