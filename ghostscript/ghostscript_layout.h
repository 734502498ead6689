// Where things are in a Ghostscript installation on this platform.
#pragma once

#include <string>
#include <vector>

namespace pagelark {

// The font maps this Ghostscript reads, in the order it looks for them:
// FOLDER/lib/cidfmap, then its search path (the version's Resource/Init
// and lib folders), then, for the distribution's own Ghostscript, the map
// the distribution generates.
std::vector<std::string> FontMapCandidates(const std::string& folder, const std::string& version);

// Ghostscript's temporary folder inside the work folder.
std::string GhostscriptTemporaryFolder(const std::string& work_folder);

}  // namespace pagelark
