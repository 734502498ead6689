#include "app/settings_store.h"

#include <cstring>

namespace pagelark {

namespace {

constexpr std::int32_t kSeedDpi = 200;
constexpr std::int32_t kSeedFormat = 2;

// A REG_DWORD, read little-endian. A value of another type is not read, as
// a Windows program reading a DWORD refuses it: "DPI"="300" typed into the
// text hive is text, not the number 3,158,067.
void ReadNumber(RegistryKey& key, const char* name, std::int32_t& number) {
  const std::optional<RegValue> value = key.Read(name);
  if (!value || value->type != reg::kDword || value->bytes.size() != 4) return;
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(value->bytes[i]);
  std::memcpy(&number, &bits, 4);
}

}  // namespace

void SettingsStore::ReadValues(RegistryKey& key, StoredSettings& settings) {
  ReadNumber(key, "DPI", settings.dpi);
  ReadNumber(key, "FORMAT", settings.format);
  // At most a path and its terminating zero; the text is what comes before
  // the first zero, so a value stored with or without it reads the same.
  const std::size_t limit = MaxPathLength(style_);
  if (const std::optional<RegValue> output = key.Read("OUTPUT");
      output && output->bytes.size() <= limit + 1) {
    std::string text(output->bytes.c_str());
    if (text.size() <= limit) settings.output = std::move(text);
  }
}

void SettingsStore::WriteValues(RegistryKey& key, std::int32_t dpi, std::int32_t format,
                                const std::string& output) {
  key.Set("DPI", DwordValue(static_cast<std::uint32_t>(dpi)));
  key.Set("FORMAT", DwordValue(static_cast<std::uint32_t>(format)));
  key.Set("OUTPUT", StringValue(output));
}

Status SettingsStore::LoadAtStartup(ConversionOptions& options) {
  StoredSettings working{kSeedDpi, kSeedFormat, ""};
  if (Result<RegistryKeyPtr> created = registry_.Create(RegRoot::kCurrentUser, kSettingsKeyPath);
      created.ok() && (*created)->created_new()) {
    working.output = std::string(SameFolderMarker);
    WriteValues(**created, kSeedDpi, kSeedFormat, working.output);
    // Not checked: the defaults stay in force either way.
    static_cast<void>((*created)->Commit());
  }
  Result<RegistryKeyPtr> key = registry_.Open(RegRoot::kCurrentUser, kSettingsKeyPath);
  if (!key.ok()) {
    // The options keep their own defaults. Settings that are there but may
    // not be read are worth a word: nothing else tells the user why.
    return key.status().Is(ErrorKind::kAccessDenied) ? key.status() : Status::Ok();
  }
  ReadValues(**key, working);
  options.Dpi = working.dpi;
  options.Format = working.format;
  options.Output = working.output;
  return Status::Ok();
}

std::optional<StoredSettings> SettingsStore::ReadForDialog() {
  Result<RegistryKeyPtr> key = registry_.Open(RegRoot::kCurrentUser, kSettingsKeyPath);
  if (!key.ok()) return std::nullopt;
  StoredSettings settings;
  ReadValues(**key, settings);
  return settings;
}

void SettingsStore::WriteSettings(std::int32_t dpi, std::int32_t format,
                                  const std::string& output) {
  Result<RegistryKeyPtr> key = registry_.Create(RegRoot::kCurrentUser, kSettingsKeyPath);
  if (!key.ok()) return;
  WriteValues(**key, dpi, format, output);
  // Settings that cannot be saved are silent: the dialog has closed, and
  // the next start reads what is there.
  static_cast<void>((*key)->Commit());
}

}  // namespace pagelark
