#include "app/settings_store.h"

#include <cstring>

namespace pagelark {

namespace {

constexpr std::int32_t kSeedDpi = 200;
constexpr std::int32_t kSeedFormat = 2;

// A number stored in 4 bytes, read little-endian whatever its type says.
void ReadNumber(Registry& registry, RegKey key, const char* name, std::int32_t& number) {
  RegValue value;
  if (registry.QueryValue(key, name, 4, &value) != reg_error::kSuccess) return;
  if (value.bytes.size() != 4) return;  // a shorter value would leave stray bytes behind
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(value.bytes[i]);
  std::memcpy(&number, &bits, 4);
}

}  // namespace

void SettingsStore::ReadValues(RegKey key, StoredSettings& settings) {
  ReadNumber(registry_, key, "DPI", settings.dpi);
  ReadNumber(registry_, key, "FORMAT", settings.format);
  // At most a path and its terminating zero; the text is what comes before
  // the first zero, so a value stored with or without it reads the same.
  RegValue output;
  const std::size_t limit = MaxPathLength(style_);
  if (registry_.QueryValue(key, "OUTPUT", limit + 1, &output) == reg_error::kSuccess) {
    std::string text(output.bytes.c_str());
    if (text.size() <= limit) settings.output = std::move(text);
  }
}

void SettingsStore::WriteValues(RegKey key, std::int32_t dpi, std::int32_t format,
                                const std::string& output) {
  registry_.SetValue(key, "DPI", DwordValue(static_cast<std::uint32_t>(dpi)));
  registry_.SetValue(key, "FORMAT", DwordValue(static_cast<std::uint32_t>(format)));
  registry_.SetValue(key, "OUTPUT", StringValue(output));
}

void SettingsStore::LoadAtStartup(ConversionOptions& options) {
  StoredSettings working{kSeedDpi, kSeedFormat, ""};
  RegKey key = 0;
  bool created_new = false;
  if (registry_.CreateKey(RegRoot::kCurrentUser, kSettingsKeyPath, &key, &created_new) ==
      reg_error::kSuccess) {
    if (created_new) {
      working.output = std::string(SameFolderMarker);
      WriteValues(key, kSeedDpi, kSeedFormat, working.output);
    }
    registry_.CloseKey(key);
  }
  if (registry_.OpenKey(RegRoot::kCurrentUser, kSettingsKeyPath, &key) != reg_error::kSuccess) {
    return;  // the options keep their own defaults
  }
  ReadValues(key, working);
  registry_.CloseKey(key);
  options.Dpi = working.dpi;
  options.Format = working.format;
  options.Output = working.output;
}

std::optional<StoredSettings> SettingsStore::ReadForDialog() {
  RegKey key = 0;
  if (registry_.OpenKey(RegRoot::kCurrentUser, kSettingsKeyPath, &key) != reg_error::kSuccess) {
    return std::nullopt;
  }
  StoredSettings settings;
  ReadValues(key, settings);
  registry_.CloseKey(key);
  return settings;
}

void SettingsStore::WriteSettings(std::int32_t dpi, std::int32_t format,
                                  const std::string& output) {
  RegKey key = 0;
  if (registry_.CreateKey(RegRoot::kCurrentUser, kSettingsKeyPath, &key, nullptr) !=
      reg_error::kSuccess) {
    return;
  }
  WriteValues(key, dpi, format, output);
  registry_.CloseKey(key);
}

}  // namespace pagelark
