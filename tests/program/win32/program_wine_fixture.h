// pagelark.exe run as a user runs it, under Wine: the stand-in gswin32c.exe
// installed in a folder of the test's own and registered under the
// machine's Ghostscript key, inputs that are scripts for the stand-in, and
// the program started in the inputs' folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/win32/wine_support.h"

namespace pagelark::testing::win32 {

inline constexpr const wchar_t* kGhostscriptKey = L"SOFTWARE\\Artifex\\GPL Ghostscript";
inline constexpr const wchar_t* kSettingsKey = L"SOFTWARE\\Morvantis\\Pagelark";

class ProgramUnderWine : public ::testing::Test {
 protected:
  ProgramUnderWine() {
    MakeDirs(dir_ / L"gs\\bin");
    MakeDirs(dir_ / L"gs\\lib");
    MakeDirs(dir_ / L"in");
    CopyFileW(DosPath(STANDIN_GHOSTSCRIPT_PATH).c_str(), (dir_ / L"gs\\bin\\gswin32c.exe").c_str(),
              FALSE);
    WriteFile(dir_ / L"gs\\lib\\cidfmap", "/MS-Mincho << /FileType /TrueType >> ;\n");
    DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
    SetStringValue(HKEY_LOCAL_MACHINE, std::wstring(kGhostscriptKey) + L"\\9.99", L"",
                   dir_ / L"gs");
    DeleteKey(HKEY_CURRENT_USER, kSettingsKey);
  }
  ~ProgramUnderWine() override {
    DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
    DeleteKey(HKEY_CURRENT_USER, kSettingsKey);
  }

  // An input in the inputs' folder that tells the stand-in what to do.
  void Input(const std::wstring& name, const std::string& script) {
    WriteFile(dir_ / (L"in\\" + name), "#!fake-gs\n" + script + "\n");
  }
  std::wstring In(const std::wstring& name) const { return dir_ / (L"in\\" + name); }

  static std::wstring ProgramPath() { return DosPath(PAGELARK_PROGRAM_PATH); }

  Ran Run(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> line = {ProgramPath()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return RunProgram(line, {}, dir_ / L"in");
  }
  // Started, for a test that looks at its windows; the process handle.
  HANDLE Start(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> line = {ProgramPath()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return StartProgram(line, {}, dir_ / L"output.txt", dir_ / L"in");
  }
  // Waits for the program to end; its exit code, 999 when it had to be ended.
  static DWORD Finish(HANDLE process, DWORD timeout_ms = 30000) {
    if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) TerminateProcess(process, 999);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }

  // What `reg query` prints for the settings key.
  static std::string QuerySettings() {
    return RunProgram({L"C:\\windows\\system32\\reg.exe", L"query",
                       L"HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark"})
        .output;
  }

  static std::wstring Screenshot(const std::wstring& name) {
    MakeDirs(DosPath(PAGELARK_SCREENSHOT_DIR));
    return DosPath(PAGELARK_SCREENSHOT_DIR) + L"\\" + name;
  }

  WinTempDir dir_;
};

}  // namespace pagelark::testing::win32
