// Ghostscript's own font map copied into the work folder with the Japanese
// aliases behind it.
#pragma once

#include <string>

#include "base/status.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace pagelark {

// The codes of PrepareFontMap's failures.
inline constexpr long kFontMapNotReadable = 1;  // the installation's own map
inline constexpr long kFontMapNotWritten = 2;   // the work folder's copy

// Reads the first font map the installation has and writes it, with the
// alias block appended, as the work folder's "cidfmap".
Status PrepareFontMap(FileSystem& files, const Places& places, const std::string& folder,
                      const std::string& version, const std::string& work_folder);

}  // namespace pagelark
