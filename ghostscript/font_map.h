// Ghostscript's own font map copied into the work folder with the Japanese
// aliases behind it.
#pragma once

#include <string>

#include "base/status.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace pagelark {

// Why the font map could not be made, beside the reason.
enum class FontMapProblem {
  kNotReadable,  // the installation's own map
  kNotWritten,   // the work folder's copy
};

using FontMapFailure = Failure<FontMapProblem>;

// Reads the first font map the installation has and writes it, with the
// alias block appended, as the work folder's "cidfmap"; the path written.
Result<std::string, FontMapFailure> PrepareFontMap(FileSystem& files, const Places& places,
                                                   const std::string& folder,
                                                   const std::string& version,
                                                   const std::string& work_folder);

}  // namespace pagelark
