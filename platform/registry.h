// The registry as the program uses it: keys opened by path under a root,
// closed when they go out of scope; a value read whole (type and bytes) or
// not at all; values written through a key collected and committed at once.
// Each call maps onto one Windows registry call (RegOpenKeyEx,
// RegCreateKeyEx, RegEnumKeyEx, RegQueryValueEx, RegSetValueEx, RegCloseKey).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hive.h"
#include "base/status.h"

namespace pagelark {

enum class RegRoot { kCurrentUser, kLocalMachine };

// 64-bit Windows keeps the machine's software keys twice: one view for
// 32-bit programs, one for 64-bit ones (RegOpenKeyEx's KEY_WOW64_32KEY and
// KEY_WOW64_64KEY). A system with one view has only k32Bit, its own.
enum class RegView { k32Bit, k64Bit };

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // Whether the key was made by the call that opened it.
  virtual bool created_new() const = 0;
  // The names of the direct subkeys, in a stable order.
  virtual std::vector<std::string> Subkeys() = 0;
  virtual Result<std::unique_ptr<RegistryKey>> OpenSubkey(std::string_view name) = 0;
  // The value ("" is the key's default value), or nullopt when it is not
  // there. What Set collected reads back before it is committed.
  virtual std::optional<RegValue> Read(std::string_view name) = 0;
  // Collects a value for Commit.
  virtual void Set(std::string_view name, RegValue value) = 0;
  // Writes the key and what Set collected, all at once.
  virtual Status Commit() = 0;
};

using RegistryKeyPtr = std::unique_ptr<RegistryKey>;

class Registry {
 public:
  virtual ~Registry() = default;
  // An existing key, for reading; the failure's kind says why not: not
  // found, access denied, or damaged (a hive that cannot be read).
  virtual Result<RegistryKeyPtr> Open(RegRoot root, std::string_view path) = 0;
  // A key for writing; it exists, with every key above it, once Commit
  // has run. created_new() tells whether it was there before.
  virtual Result<RegistryKeyPtr> Create(RegRoot root, std::string_view path) = 0;

  // The views of the machine's keys this system has, the 32-bit one first.
  virtual std::vector<RegView> MachineViews() const { return {RegView::k32Bit}; }
  // An existing machine key in one of those views, for reading. Where the
  // system has one view, that is every view.
  virtual Result<RegistryKeyPtr> OpenMachineKey(std::string_view path, RegView /*view*/) {
    return Open(RegRoot::kLocalMachine, path);
  }
};

}  // namespace pagelark
