// The Registry contract on the hive files of the POSIX form, in a
// temporary folder.
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "tests/contract/registry_contract.h"
#include "tests/support/temp_dir.h"

namespace pagelark::contract {
namespace {

class HiveFilesUnderTest : public RegistryUnderTest {
 public:
  Registry& registry() override { return registry_; }
  std::string key_path() override { return "SOFTWARE\\Morvantis\\Contract"; }

 private:
  testing::TempDir dir_;
  PosixFileSystem files_;
  FileRegistry registry_{files_, dir_ / "settings.reg", dir_ / "machine.reg", {}};
};

INSTANTIATE_TEST_SUITE_P(
    Forms, RegistryContract,
    ::testing::Values(RegistryForm{
        "HiveFiles", [] { return std::unique_ptr<RegistryUnderTest>(new HiveFilesUnderTest); }}),
    RegistryFormName);

}  // namespace
}  // namespace pagelark::contract
