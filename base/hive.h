// A registry hive held in memory, and its text form: the ".reg" format of
// "REGEDIT4" files. Every value keeps its type and its exact bytes; names of
// keys and values compare without regard to ASCII case, as Windows does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace pagelark {

namespace reg {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSz = 1;
inline constexpr std::uint32_t kExpandSz = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;
inline constexpr std::uint32_t kMultiSz = 7;
}  // namespace reg

struct RegValue {
  std::uint32_t type = reg::kNone;
  std::string bytes;
  friend bool operator==(const RegValue&, const RegValue&) = default;
};

// A REG_SZ value with its terminating zero byte, and a REG_DWORD value.
RegValue StringValue(std::string_view text);
RegValue DwordValue(std::uint32_t number);

class Hive {
 public:
  struct Key {
    std::string path;  // as first written, segments joined by "\"
    // By folded name: the name as written, and the value.
    std::map<std::string, std::pair<std::string, RegValue>> values;
    friend bool operator==(const Key&, const Key&) = default;
  };

  explicit Hive(std::string root_name) : root_name_(std::move(root_name)) {}

  const std::string& root_name() const { return root_name_; }
  const Key* FindKey(std::string_view path) const;
  // Creates the key and every missing key above it.
  Key& EnsureKey(std::string_view path);
  // The names of the key's direct subkeys, sorted without regard to case.
  std::vector<std::string> Subkeys(std::string_view path) const;
  const std::map<std::string, Key>& keys() const { return keys_; }

  static const RegValue* FindValue(const Key& key, std::string_view name);
  static void SetValue(Key& key, std::string_view name, RegValue value);

  // Keys and values, each compared as stored.
  friend bool operator==(const Hive&, const Hive&) = default;

 private:
  std::string root_name_;
  std::map<std::string, Key> keys_;  // by folded path
};

// ASCII letters made lower case; the key under which names are compared.
std::string FoldName(std::string_view name);
// "a\\b\\\\c\\" as "a\b\c": empty segments dropped.
std::string NormalizeKeyPath(std::string_view path);

// Parses the text of a hive whose sections all lie under root_name.
Result<Hive> ParseHive(std::string_view text, const std::string& root_name);
std::string WriteHive(const Hive& hive);

}  // namespace pagelark
