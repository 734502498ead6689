/*
 * Builds the registry over the two hive files; a new one destroys the one before, so earlier
 * references to it no longer hold.
 */
#include "tests/support/test_host.h"

namespace pagelark::testing {

TestHost::TestHost(std::string hive_folder) : folder(std::move(hive_folder)) { NewRegistry(); }

FileRegistry& TestHost::NewRegistry(std::vector<FoundInstallation> found) {
  registry_ = std::make_unique<FileRegistry>(files, folder + "/user.reg", folder + "/machine.reg",
                                             std::move(found));
  return *registry_;
}

}  // namespace pagelark::testing
