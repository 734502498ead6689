#include "tests/support/standin.h"

#include <filesystem>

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

}  // namespace pagelark::testing
