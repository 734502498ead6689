// A 64-bit Ghostscript on 64-bit Windows, in a 64-bit Wine prefix (the
// 32-bit program beside 64-bit programs, as on most machines): the machine's
// keys in both views, and pagelark.exe with the Ghostscript for 64-bit
// Windows of scripts/build-windows-ghostscript.sh, installed and registered
// as its installer does (C:\Program Files\gs\gs10.00.0, the 64-bit view),
// drawing the same pages as the 32-bit one. Skipped in a 32-bit prefix, and
// without PAGELARK_WINDOWS_GHOSTSCRIPT64 and PAGELARK_WINDOWS_GHOSTSCRIPT
// (scripts/test-windows.sh builds both and sets them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/win32_places.h"
#include "platform/win32/win32_registry.h"
#include "tests/program/win32/program_wine_fixture.h"

namespace pagelark::testing::win32 {
namespace {

using pagelark::win32::Win32Places;
using pagelark::win32::Win32Registry;

bool IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A key's default or named string value in one view of the machine's keys.
void SetMachineValue(REGSAM view, const std::wstring& key, const std::wstring& name,
                     const std::wstring& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view,
                            nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(opened, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
}

void DeleteMachineKey(REGSAM view, const std::wstring& key) {
  HKEY software = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) !=
      ERROR_SUCCESS) {
    return;
  }
  RegDeleteTreeW(software, key.c_str());
  RegDeleteKeyExW(software, key.c_str(), view, 0);
  RegCloseKey(software);
}

void ForgetGhostscript() {
  for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    DeleteMachineKey(view, L"Artifex");
    DeleteMachineKey(view, L"GPL Ghostscript");
  }
}

// What Ghostscript's installer writes (SetRegView 64 for the 64-bit one):
// the installation folder under Artifex's key, its DLL and search path
// under its own.
void RegisterAsItsInstallerDoes(int bits, const std::wstring& version, const std::wstring& folder) {
  const REGSAM view = bits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  const std::wstring dll = folder + L"\\bin\\gsdll" + std::to_wstring(bits) + L".dll";
  SetMachineValue(view, std::wstring(kGhostscriptKey) + L"\\" + version, L"", folder);
  SetMachineValue(view, L"SOFTWARE\\GPL Ghostscript\\" + version, L"GS_DLL", dll);
  SetMachineValue(view, L"SOFTWARE\\GPL Ghostscript\\" + version, L"GS_LIB",
                  folder + L"\\bin;" + folder + L"\\lib;" + folder + L"\\fonts");
}

TEST(RegistryViews, BothViewsOfTheMachinesKeysOn64BitWindows) {
  if (!IsWow64()) GTEST_SKIP() << "needs a 64-bit prefix";
  const std::wstring key = L"SOFTWARE\\PagelarkViews";
  SetMachineValue(KEY_WOW64_32KEY, key, L"", L"32");
  SetMachineValue(KEY_WOW64_64KEY, key, L"", L"64");
  SetMachineValue(KEY_WOW64_64KEY, key + L"\\only64", L"", L"deep");
  Win32Registry registry;
  ASSERT_EQ(registry.MachineViews(), (std::vector<RegView>{RegView::k32Bit, RegView::k64Bit}));
  Result<RegistryKeyPtr> view32 =
      registry.OpenMachineKey("SOFTWARE\\PagelarkViews", RegView::k32Bit);
  Result<RegistryKeyPtr> view64 =
      registry.OpenMachineKey("SOFTWARE\\PagelarkViews", RegView::k64Bit);
  Result<RegistryKeyPtr> plain = registry.Open(RegRoot::kLocalMachine, "SOFTWARE\\PagelarkViews");
  ASSERT_TRUE(view32.ok() && view64.ok() && plain.ok());
  EXPECT_EQ((*view32)->Read("")->bytes, std::string("32\0", 3));
  EXPECT_EQ((*view64)->Read("")->bytes, std::string("64\0", 3));
  EXPECT_EQ((*plain)->Read("")->bytes, std::string("32\0", 3)) << "the program's own view";
  // A subkey is opened in its key's view.
  EXPECT_EQ((*view64)->Subkeys(), std::vector<std::string>{"only64"});
  ASSERT_TRUE((*view64)->OpenSubkey("only64").ok());
  EXPECT_FALSE((*view32)->OpenSubkey("only64").ok());
  DeleteMachineKey(KEY_WOW64_32KEY, L"PagelarkViews");
  DeleteMachineKey(KEY_WOW64_64KEY, L"PagelarkViews");

  const Win32Places places;
  EXPECT_EQ(places.GhostscriptProgramIn("C:\\gs", RegView::k64Bit), "C:\\gs\\bin\\gswin64c.exe");
  EXPECT_EQ(places.GhostscriptProgramIn("C:\\gs", RegView::k32Bit), "C:\\gs\\bin\\gswin32c.exe");
}

class Ghostscript64 : public ProgramUnderWine {
 protected:
  static constexpr const wchar_t* kFolder64 = L"C:\\Program Files\\gs\\gs10.00.0";
  static constexpr const wchar_t* kFolder32 = L"C:\\Program Files (x86)\\gs\\gs10.00.0";

  void SetUp() override {
    if (!IsWow64()) GTEST_SKIP() << "needs a 64-bit prefix";
    const char* built64 = std::getenv("PAGELARK_WINDOWS_GHOSTSCRIPT64");
    const char* built32 = std::getenv("PAGELARK_WINDOWS_GHOSTSCRIPT");
    if (built64 == nullptr || *built64 == '\0' || built32 == nullptr || *built32 == '\0') {
      GTEST_SKIP() << "PAGELARK_WINDOWS_GHOSTSCRIPT64 and PAGELARK_WINDOWS_GHOSTSCRIPT are not set";
    }
    ForgetGhostscript();
    // Installed where each installer puts it, once for the suite.
    ASSERT_TRUE(Install(built64, kFolder64));
    ASSERT_TRUE(Install(built32, kFolder32));
    ASSERT_TRUE(Exists(std::wstring(kFolder64) + L"\\bin\\gswin64c.exe"));
    ASSERT_FALSE(Exists(std::wstring(kFolder64) + L"\\bin\\gswin32c.exe"));
    WriteFile(In(L"sample.pdf"),
              ReadFile(DosPath(std::string(PAGELARK_SOURCE_DIR) + "/res/samples/sample.pdf")));
  }
  void TearDown() override { ForgetGhostscript(); }

  static bool Install(const char* built, const std::wstring& folder) {
    if (Exists(folder + L"\\lib\\cidfmap")) return true;
    const std::wstring parent = folder.substr(0, folder.rfind(L'\\'));
    MakeDirs(parent);
    const std::wstring name = folder.substr(parent.size() + 1);
    return RunOnHostAndWait({"cp", "-r", std::string(built) + "/.", Utf8(name)}, HostPath(parent),
                            120000);
  }

  // Both pages of the sample as BMP at 50 dpi into the folder; the exit code.
  DWORD Convert(const std::wstring& output) {
    return Run({L"-quiet", L"-format", L"bmp", L"-dpi", L"50", L"-output", output, L"-log",
                L"run.log", L"sample.pdf"})
        .exit_code;
  }
  std::string Log() { return FromSystem(ReadFile(In(L"run.log"))); }
};

TEST_F(Ghostscript64, FoundWhereNoThirtyTwoBitOneIsAndDrawsTheSamePages) {
  RegisterAsItsInstallerDoes(64, L"10.00.0", kFolder64);
  ASSERT_EQ(Convert(dir_ / L"out64"), 0u) << Log();

  ForgetGhostscript();
  RegisterAsItsInstallerDoes(32, L"10.00.0", kFolder32);
  ASSERT_EQ(Convert(dir_ / L"out32"), 0u) << Log();

  for (const wchar_t* page : {L"\\sample_001.bmp", L"\\sample_002.bmp"}) {
    const std::string drawn64 = ReadFile(dir_ / (L"out64" + std::wstring(page)));
    const std::string drawn32 = ReadFile(dir_ / (L"out32" + std::wstring(page)));
    EXPECT_GT(drawn64.size(), 1000u) << Utf8(page);
    EXPECT_TRUE(drawn64 == drawn32) << Utf8(page) << ": the 64-bit Ghostscript drew another page";
  }
  EXPECT_FALSE(Exists(dir_ / L"out64\\sample_003.bmp"));
}

// Of both views the highest version, by the same numbers; of two equal ones
// the 32-bit one. The 32-bit one here is the stand-in, whose pages say so.
TEST_F(Ghostscript64, TheHighestOfBothViewsAndThe32BitOneOfEqualOnes) {
  struct Case {
    const wchar_t* version32;
    const wchar_t* version64;
    bool chose64;
  } cases[] = {
      {L"10.00.0", L"10.00.0", false},
      {L"10.0", L"10.00.0", false},
      {L"9.56.1", L"10.00.0", true},
      {L"10.01.0", L"10.00.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    ForgetGhostscript();
    RegisterAsItsInstallerDoes(32, c.version32, dir_ / L"gs");
    RegisterAsItsInstallerDoes(64, c.version64, kFolder64);
    const std::wstring output = dir_ / (L"out-" + std::to_wstring(&c - &cases[0]));
    ASSERT_EQ(Convert(output), 0u) << Log();
    const std::string page = ReadFile(output + L"\\sample_001.bmp");
    EXPECT_EQ(page.find("fake page 1") == std::string::npos, c.chose64) << "the stand-in's page";
    EXPECT_GT(page.size(), c.chose64 ? 1000u : 0u);
  }
}

}  // namespace
}  // namespace pagelark::testing::win32
