// The registry form against the real registry (of the Wine prefix): values
// keep their type and bytes, a key is written whole at its commit, and what
// the code page cannot hold reads as not there.
#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::win32 {
namespace {

using testing::win32::DeleteKey;
using testing::win32::ToSystem;
using testing::win32::Wide;

class RegistryForm : public ::testing::Test {
 protected:
  RegistryForm()
      : path_("SOFTWARE\\PagelarkTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(counter_++)) {}
  ~RegistryForm() override { DeleteKey(HKEY_CURRENT_USER, Wide(path_)); }

  void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path_).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }

  static inline int counter_ = 0;
  std::string path_;
  Win32Registry registry_;
};

TEST_F(RegistryForm, ValuesComeBackWithTheirTypeAndBytes) {
  Result<RegistryKeyPtr> created = registry_.Create(RegRoot::kCurrentUser, path_);
  ASSERT_TRUE(created.ok()) << created.reason();
  EXPECT_TRUE((*created)->created_new());
  const std::string folder = ToSystem("C:\\出力\\画像");
  const std::vector<std::pair<std::string, RegValue>> values = {
      {"DPI", DwordValue(300)},
      {"OUTPUT", StringValue(folder)},
      {"RAW", RegValue{reg::kBinary, std::string("\x00\xFF\x10", 3)}},
      {"NO END", RegValue{reg::kSz, "abc"}},
  };
  for (const auto& [name, value] : values) (*created)->Set(name, value);
  // Collected values read back before the commit, as on Windows.
  EXPECT_EQ((*created)->Read("dpi"), DwordValue(300));
  // Nothing is written before the commit: a program ended now leaves no key.
  EXPECT_FALSE(registry_.Open(RegRoot::kCurrentUser, path_).ok());
  ASSERT_TRUE((*created)->Commit().ok());

  Result<RegistryKeyPtr> opened = registry_.Open(RegRoot::kCurrentUser, path_);
  ASSERT_TRUE(opened.ok()) << opened.reason();
  for (const auto& [name, value] : values) EXPECT_EQ((*opened)->Read(name), value) << name;
  EXPECT_EQ((*opened)->Read("missing"), std::nullopt);
  EXPECT_FALSE((*opened)->Commit().ok());  // opened for reading
  Result<RegistryKeyPtr> again = registry_.Create(RegRoot::kCurrentUser, path_);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE((*again)->created_new());
}

TEST_F(RegistryForm, MissingKeyIsFileNotFound) {
  const Result<RegistryKeyPtr> opened = registry_.Open(RegRoot::kCurrentUser, path_ + "\\none");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.status().kind(), ErrorKind::kNotFound);
}

TEST_F(RegistryForm, TextTheCodePageCannotHoldReadsAsNotThere) {
  // U+D55C (Hangul) has no form in code page 932.
  const std::wstring hangul = L"C:\\\xD55C";
  SetRaw(L"OUTPUT", REG_SZ, hangul.c_str(), static_cast<DWORD>((hangul.size() + 1) * 2));
  const std::wstring plain = L"C:\\images";
  SetRaw(L"PLAIN", REG_SZ, plain.c_str(), static_cast<DWORD>((plain.size() + 1) * 2));
  SetRaw(L"\xD55C", REG_DWORD, "\x01\x00\x00\x00", 4);
  Result<RegistryKeyPtr> key = registry_.Open(RegRoot::kCurrentUser, path_);
  ASSERT_TRUE(key.ok());
  if (GetACP() == 932) {
    EXPECT_EQ((*key)->Read("OUTPUT"), std::nullopt);
  }
  EXPECT_EQ((*key)->Read("PLAIN"), StringValue("C:\\images"));
  // Nor can a value be written under a name outside the code page.
  Result<RegistryKeyPtr> writer = registry_.Create(RegRoot::kCurrentUser, path_);
  (*writer)->Set(std::string("\x82", 1), DwordValue(1));  // a lone lead byte
  EXPECT_FALSE((*writer)->Commit().ok());
}

TEST_F(RegistryForm, SubkeysAreListedAndOpened) {
  for (const wchar_t* name : {L"9.56", L"10.01", L"\xD55C"}) {
    testing::win32::SetStringValue(HKEY_CURRENT_USER, Wide(path_) + L"\\" + name, L"",
                                   L"C:\\gs\\" + std::wstring(name));
  }
  Result<RegistryKeyPtr> key = registry_.Open(RegRoot::kCurrentUser, path_);
  ASSERT_TRUE(key.ok());
  std::vector<std::string> names = (*key)->Subkeys();
  std::sort(names.begin(), names.end());
  if (GetACP() == 932) {
    EXPECT_EQ(names, (std::vector<std::string>{"10.01", "9.56"}));
  }
  Result<RegistryKeyPtr> version = (*key)->OpenSubkey("10.01");
  ASSERT_TRUE(version.ok());
  EXPECT_EQ((*version)->Read(""), StringValue("C:\\gs\\10.01"));
  EXPECT_FALSE((*key)->OpenSubkey("8.00").ok());
}

// The settings store on this registry: damaged and missing values leave the
// working defaults, as on Linux.
TEST_F(RegistryForm, SettingsStoreIgnoresDamagedValues) {
  DeleteKey(HKEY_CURRENT_USER, L"SOFTWARE\\Morvantis\\Pagelark");
  SettingsStore store(registry_, PathStyle::Windows);
  ConversionOptions seeded;
  EXPECT_TRUE(store.LoadAtStartup(seeded).ok());
  EXPECT_EQ(seeded.Dpi, 200);
  EXPECT_EQ(seeded.Format, 2);
  EXPECT_EQ(seeded.Output, "-");

  const std::wstring key = L"SOFTWARE\\Morvantis\\Pagelark";
  HKEY opened = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &opened);
  RegSetValueExW(opened, L"DPI", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x2c\x01"), 2);
  const std::wstring too_long = L"C:\\" + std::wstring(300, L'a');
  RegSetValueExW(opened, L"OUTPUT", 0, REG_SZ, reinterpret_cast<const BYTE*>(too_long.c_str()),
                 static_cast<DWORD>((too_long.size() + 1) * 2));
  RegDeleteValueW(opened, L"FORMAT");
  RegCloseKey(opened);
  ConversionOptions options;
  EXPECT_TRUE(store.LoadAtStartup(options).ok());
  EXPECT_EQ(options.Dpi, 200);    // a 2-byte value is not read
  EXPECT_EQ(options.Format, 2);   // missing
  EXPECT_EQ(options.Output, "");  // longer than a path: ignored like a missing one
  DeleteKey(HKEY_CURRENT_USER, key);
}

}  // namespace
}  // namespace pagelark::win32
