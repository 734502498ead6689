// The FileSystem and ProcessService contracts on the Win32 forms, under
// Wine: files in a folder of the test's own, the stand-in gswin32c.exe as
// the child.
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window_system.h"
#include "tests/contract/dialog_host_contract.h"
#include "tests/contract/file_system_contract.h"
#include "tests/contract/process_contract.h"
#include "tests/contract/registry_contract.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::contract {
namespace {

using testing::win32::ToSystem;
using testing::win32::Utf8;

class Win32UnderTest : public FileSystemUnderTest {
 public:
  FileSystem& files() override { return files_; }
  // Text in the active code page, as the file system takes paths.
  std::string root() override { return ToSystem(Utf8(dir_.path())); }
  std::string Join(const std::string& folder, const std::string& name) override {
    return folder + "\\" + name;
  }
  bool MakeLink(const std::string& target, const std::string& link) override {
    // Wine makes no link from Windows code; the host's own link stands in.
    const std::wstring wide_target = testing::win32::Wide(testing::win32::FromSystem(target));
    return testing::win32::PlantLink(
        testing::win32::Wide(testing::win32::FromSystem(link)), wide_target,
        testing::win32::Exists(wide_target) &&
            (GetFileAttributesW(wide_target.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0);
  }

 private:
  testing::win32::WinTempDir dir_;
  win32::Win32FileSystem files_;
};

INSTANTIATE_TEST_SUITE_P(
    Forms, FileSystemContract,
    ::testing::Values(FileSystemForm{
        "Win32", [] { return std::unique_ptr<FileSystemUnderTest>(new Win32UnderTest); }}),
    FileSystemFormName);

INSTANTIATE_TEST_SUITE_P(
    Forms, ProcessContract,
    ::testing::Values(ProcessForm{
        "Win32", [] { return std::unique_ptr<ProcessService>(new win32::Win32ProcessService); },
        Utf8(testing::win32::DosPath(STANDIN_GHOSTSCRIPT_PATH)), false, true}),
    ProcessFormName);

// A key of the case's own under HKEY_CURRENT_USER, deleted afterwards.
class Win32RegistryUnderTest : public RegistryUnderTest {
 public:
  Win32RegistryUnderTest()
      : path_("SOFTWARE\\Morvantis\\Contract" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(next_++)) {}
  ~Win32RegistryUnderTest() override {
    testing::win32::DeleteKey(HKEY_CURRENT_USER, testing::win32::Wide(path_));
  }
  Registry& registry() override { return registry_; }
  std::string key_path() override { return path_; }

 private:
  static inline int next_ = 0;
  std::string path_;
  win32::Win32Registry registry_;
};

INSTANTIATE_TEST_SUITE_P(
    Forms, RegistryContract,
    ::testing::Values(RegistryForm{
        "Win32", [] { return std::unique_ptr<RegistryUnderTest>(new Win32RegistryUnderTest); }}),
    RegistryFormName);

WindowSystem& Win32Windows() {
  static win32::Win32WindowSystem windows("pagelark");
  return windows;
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogHostContract,
                         ::testing::Values(DialogHostForm{"Win32", Win32Windows}),
                         DialogHostFormName);

}  // namespace
}  // namespace pagelark::contract
