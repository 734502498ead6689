/*
 * Lays out a small Ghostscript installation around a copy of the program at FAKE_GHOSTSCRIPT_PATH,
 * and works out from recorded start and end times how many runs overlapped.
 */
#include "tests/support/standin.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pagelark::testing {

std::string InstallStandIn(const std::string& folder, const std::string& version) {
  namespace fs = std::filesystem;
  const std::string init = folder + "/share/ghostscript/" + version + "/Resource/Init";
  MakeDirs(folder + "/bin");
  MakeDirs(init);
  fs::copy_file(FAKE_GHOSTSCRIPT_PATH, folder + "/bin/gs", fs::copy_options::overwrite_existing);
  fs::permissions(folder + "/bin/gs", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  WriteFile(init + "/cidfmap", "% map\n");
  return folder;
}

int MostAtOnce(const std::string& spans) {
  std::vector<std::pair<long long, int>> edges;
  std::istringstream lines(spans);
  // Reading stops at the first pair that does not parse, so a start still without its end is left
  // out.
  for (long long start, end; lines >> start >> end;) {
    edges.push_back({start, 1});
    edges.push_back({end, -1});
  }
  // Pairs sort by moment and then by change, and -1 comes before 1: runs 0 to 5 and 5 to 9 give 1,
  // not 2.
  std::sort(edges.begin(), edges.end());  // an end before a start at the same moment
  int now = 0, most = 0;
  for (const auto& [moment, change] : edges) most = std::max(most, now += change);
  return most;
}

}  // namespace pagelark::testing
