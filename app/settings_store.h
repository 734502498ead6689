// The user's stored defaults: resolution, format and output folder, in the
// key "SOFTWARE\Morvantis\Pagelark" of the current user's registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/conversion_options.h"
#include "platform/registry.h"

namespace pagelark {

inline constexpr const char* kSettingsKeyPath = "SOFTWARE\\Morvantis\\Pagelark";

struct StoredSettings {
  std::int32_t dpi = 0;
  std::int32_t format = 0;
  std::string output;
};

class SettingsStore {
 public:
  // style gives the longest output folder the store reads.
  SettingsStore(Registry& registry, PathStyle style) : registry_(registry), style_(style) {}

  // Seeds the key when it is new, then copies the stored values into the
  // options' resolution, format and output folder. Fails, with the reason,
  // only when settings are there but may not be read (the options then keep
  // their defaults and nothing is written).
  Status LoadAtStartup(ConversionOptions& options);
  // The stored values, with 0, 0 and "" for missing ones; nullopt when the
  // key cannot be opened.
  std::optional<StoredSettings> ReadForDialog();
  // Stores all three; nothing is reported when it cannot.
  void WriteSettings(std::int32_t dpi, std::int32_t format, const std::string& output);

 private:
  // Reads the values of an open key into settings; missing, oversized and
  // odd-sized values leave their working value alone.
  void ReadValues(RegistryKey& key, StoredSettings& settings);
  static void WriteValues(RegistryKey& key, std::int32_t dpi, std::int32_t format,
                          const std::string& output);

  Registry& registry_;
  PathStyle style_;
};

}  // namespace pagelark
