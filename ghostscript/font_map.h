// Ghostscript's own font map copied into the work folder with the Japanese
// aliases behind it.
#pragma once

#include <string>

#include "base/status.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace pagelark {

// Reads the first font map the installation has and writes it, with the
// alias block appended, as the work folder's "cidfmap".
Status PrepareFontMap(FileSystem& files, const Places& places, const std::string& folder,
                      const std::string& version, const std::string& work_folder);

}  // namespace pagelark
