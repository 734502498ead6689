#include "ghostscript/ghostscript_layout.h"

namespace pagelark {

namespace {

// Debian's ghostscript package: installed under /usr, its generated map in
// /var/lib/ghostscript/fonts (built from the installed fonts by defoma).
constexpr const char* kDistributionFolder = "/usr";
constexpr const char* kDistributionFontMap = "/var/lib/ghostscript/fonts/cidfmap";

}  // namespace

std::vector<std::string> FontMapCandidates(const std::string& folder, const std::string& version) {
  const std::string share = folder + "/share/ghostscript/" + version;
  std::vector<std::string> candidates = {folder + "/lib/cidfmap", share + "/Resource/Init/cidfmap",
                                         share + "/lib/cidfmap"};
  std::string normalized = folder;
  while (normalized.size() > 1 && normalized.back() == '/') normalized.pop_back();
  if (normalized == kDistributionFolder) candidates.push_back(kDistributionFontMap);
  return candidates;
}

std::string GhostscriptTemporaryFolder(const std::string& work_folder) {
  return work_folder + "/tmp";
}

}  // namespace pagelark
