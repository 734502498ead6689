#include "platform/win32/win32_places.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

std::string Win32Places::UserSettingsHive() const {
  return "HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark";
}

std::string Win32Places::MachineSettingsHive() const {
  return std::string("HKEY_LOCAL_MACHINE\\") + kGhostscriptKeyPath;
}

std::string Win32Places::GhostscriptProgram(const std::string& folder) const {
  return JoinPath(PathStyle::Windows, folder, "bin\\gswin32c.exe");
}

std::string Win32Places::GhostscriptProgramIn(const std::string& folder, RegView view) const {
  if (view == RegView::k64Bit) return JoinPath(PathStyle::Windows, folder, "bin\\gswin64c.exe");
  return GhostscriptProgram(folder);
}

std::vector<std::string> Win32Places::FontMapCandidates(const std::string& folder,
                                                        const std::string& /*version*/) const {
  // The version plays no part: both candidates depend on the folder alone.
  return {JoinPath(PathStyle::Windows, folder, "lib\\cidfmap"),
          JoinPath(PathStyle::Windows, folder, "Resource\\Init\\cidfmap")};
}

std::string Win32Places::PrivateBaseFolder() const {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  // Zero means failure; a result above MAX_PATH (260) is the size needed, not a length written, so
  // the buffer must not be read.
  if (length == 0 || length > MAX_PATH) return "";
  const std::optional<std::string> folder = WideToSystem(std::wstring_view(buffer, length));
  if (!folder) return "";
  return RemoveTrailingSeparator(PathStyle::Windows, *folder);
}

std::string Win32Places::TemporaryFolder() const { return PrivateBaseFolder(); }

std::optional<std::string> Win32Places::FontsFolder() const {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return std::nullopt;
  }
  // Nullopt here too if the conversion fails.
  return WideToSystem(buffer);
}

}  // namespace pagelark::win32
