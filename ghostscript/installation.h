// Finding what a Ghostscript run needs: the work folder, the fonts folder,
// and the installed Ghostscript with the highest version (in any view of
// the machine's keys: a 64-bit Ghostscript on 64-bit Windows too), whose
// font map is then prepared in the work folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "ghostscript/font_names.h"
#include "ghostscript/work_folder.h"
#include "platform/file_system.h"
#include "platform/installed_fonts.h"
#include "platform/places.h"
#include "platform/registry.h"

namespace pagelark {

struct LookupServices {
  FileSystem& files;
  Registry& registry;
  const Places& places;
  // The installed fonts, for the Japanese names the installation's map
  // does not define; none: they stay undefined.
  const InstalledFonts* fonts = nullptr;
};

// The folders and variables one Ghostscript run is given.
struct GhostscriptFolders {
  std::string program;  // the console program
  std::string work;     // holds the extended font map
  std::string fonts;    // handed to Ghostscript as its font path
  // The variables that name a child's temporary folder.
  std::vector<std::string> temporary_variables;
  // What the runs' font maps define, for judging their font messages; null
  // for none known.
  std::shared_ptr<const FontNames> font_names;
};

// What the lookup found.
struct GhostscriptSetup {
  std::string folder;              // the installation folder, as registered
  std::string version;             // the name of its version subkey
  RegView view = RegView::k32Bit;  // the view of the machine's keys it was found in
  std::string program;
  std::string fonts_folder;
  WorkFolder work_folder;  // held until RemoveWorkFolder; its notice says why
                           // the shared one could not be used
  std::vector<std::string> temporary_variables;
  // What the maps of its runs define, which their font messages are judged by.
  std::shared_ptr<const FontNames> font_names;
  // The Japanese names its map leaves undefined (PreparedFontMap).
  std::vector<std::string> undefined_fonts;

  GhostscriptFolders Folders() const {
    return {program, work_folder.path, fonts_folder, temporary_variables, font_names};
  }
};

// The standard text-to-double reading, always with "." as the decimal
// point: white space, an optional sign, digits with an optional point and
// exponent, up to the first character that does not fit; 0 without a number.
double ParseVersionNumber(std::string_view name);

// Why the lookup failed.
enum class LookupProblem {
  kNoUsableGhostscript,  // none installed, or one that cannot be used
  kNoWorkFolder,         // no folder to work in, or the font map cannot be written there
};

// Its reason is in Japanese, for the user, in the system code page.
using LookupFailure = Failure<LookupProblem>;

// Everything is ready, or the problem and its reason. A work folder made
// before the failure stays on disk for the next run.
Result<GhostscriptSetup, LookupFailure> LocateGhostscript(const LookupServices& services);

// Deletes the work folder when no other instance uses it.
Status RemoveWorkFolder(FileSystem& files, GhostscriptSetup& setup);

}  // namespace pagelark
