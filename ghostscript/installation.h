// Finding what a Ghostscript run needs: the work folder, the fonts folder,
// and the installed Ghostscript with the highest version, whose font map is
// then prepared in the work folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "ghostscript/work_folder.h"
#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/registry.h"

namespace pagelark {

struct LookupServices {
  FileSystem& files;
  Registry& registry;
  const Places& places;
};

// The folders and variables one Ghostscript run is given.
struct GhostscriptFolders {
  std::string program;                           // the console program
  std::string work;                              // holds the extended font map
  std::string fonts;                             // handed to Ghostscript as its font path
  std::string temporary;                         // Ghostscript's temporary folder
  std::vector<std::string> temporary_variables;  // that name it for the child
  bool names_must_be_utf8 = true;                // Places::ChildReadsNameBytesAsUtf8
};

// What the lookup found.
struct GhostscriptSetup {
  std::string folder;   // the installation folder, as registered
  std::string version;  // the name of its version subkey
  std::string program;
  std::string fonts_folder;
  WorkFolder work_folder;  // held until RemoveWorkFolder
  std::vector<std::string> temporary_variables;
  bool names_must_be_utf8 = true;

  GhostscriptFolders Folders() const {
    return {program,
            work_folder.path,
            fonts_folder,
            work_folder.temporary,
            temporary_variables,
            names_must_be_utf8};
  }
};

// The standard text-to-double reading, always with "." as the decimal
// point: white space, an optional sign, digits with an optional point and
// exponent, up to the first character that does not fit; 0 without a number.
double ParseVersionNumber(std::string_view name);

// Everything is ready, or the reason why not (in Japanese, for the user).
// A work folder made before the failure stays on disk for the next run.
Result<GhostscriptSetup> LocateGhostscript(const LookupServices& services);

// Deletes the work folder when no other instance uses it.
Status RemoveWorkFolder(FileSystem& files, GhostscriptSetup& setup);

}  // namespace pagelark
