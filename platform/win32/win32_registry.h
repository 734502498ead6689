// The registry itself, through advapi32, in the 32-bit view as the 32-bit
// program sees it; the machine's keys in the 64-bit view too, on 64-bit
// Windows, where asked for. Names and string values are text in the active code
// page; a name or a string value that cannot be held in it exactly is
// treated as not there.
#pragma once

#include "platform/registry.h"

namespace pagelark::win32 {

class Win32Registry : public Registry {
 public:
  Result<RegistryKeyPtr> Open(RegRoot root, std::string_view path) override;
  // Only looks whether the key is there: the key and its values are written
  // together at Commit, so that a program ended in between leaves no key
  // without its values.
  Result<RegistryKeyPtr> Create(RegRoot root, std::string_view path) override;
  // Both views on 64-bit Windows (IsWow64Process), the 32-bit one alone on
  // 32-bit Windows.
  std::vector<RegView> MachineViews() const override;
  Result<RegistryKeyPtr> OpenMachineKey(std::string_view path, RegView view) override;
};

}  // namespace pagelark::win32
