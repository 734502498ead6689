// The registry, as the program uses it: keys opened by path under a root,
// subkeys enumerated, values read into a sized buffer and written. Results
// are Windows' error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hive.h"

namespace pagelark {

enum class RegRoot { kCurrentUser, kLocalMachine };

// An open key; 0 is none.
using RegKey = std::uint32_t;

namespace reg_error {
inline constexpr long kSuccess = 0;
inline constexpr long kFileNotFound = 2;
inline constexpr long kAccessDenied = 5;
inline constexpr long kInvalidHandle = 6;
inline constexpr long kMoreData = 234;
inline constexpr long kNoMoreItems = 259;
inline constexpr long kBadDatabase = 1009;  // the hive cannot be read
}  // namespace reg_error

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens an existing key for reading.
  virtual long OpenKey(RegRoot root, std::string_view path, RegKey* key) = 0;
  virtual long OpenSubkey(RegKey parent, std::string_view name, RegKey* key) = 0;
  // Opens a key for writing, creating it and every missing key above it;
  // created_new tells whether it did not exist before. What is written
  // through the key takes effect, all at once, when it is closed.
  virtual long CreateKey(RegRoot root, std::string_view path, RegKey* key, bool* created_new) = 0;
  // The name of the subkey at index, in a stable order; kMoreData when the
  // name and its terminating zero would not fit name_capacity, kNoMoreItems
  // past the last one.
  virtual long EnumKey(RegKey key, std::uint32_t index, std::size_t name_capacity,
                       std::string* name) = 0;
  // The value (the default value for ""); kFileNotFound when missing,
  // kMoreData when its bytes would not fit capacity.
  virtual long QueryValue(RegKey key, std::string_view name, std::size_t capacity,
                          RegValue* value) = 0;
  virtual long SetValue(RegKey key, std::string_view name, const RegValue& value) = 0;
  virtual long CloseKey(RegKey key) = 0;
};

}  // namespace pagelark
