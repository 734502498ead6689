// Where things live on Windows: the registry holds the settings and the
// Ghostscript installations, the user's temporary folder the work folder,
// the shell names the fonts folder.
#pragma once

#include "platform/places.h"

namespace pagelark::win32 {

class Win32Places : public Places {
 public:
  PathStyle path_style() const override { return PathStyle::Windows; }
  char list_separator() const override { return ';'; }
  // The registry keys themselves, as regedit names them.
  std::string UserSettingsHive() const override;
  std::string MachineSettingsHive() const override;
  // None: on Windows an installation is known by its registry record alone.
  std::vector<FoundInstallation> DiscoverGhostscript() const override { return {}; }
  // FOLDER\bin\gswin32c.exe; FOLDER\bin\gswin64c.exe for a Ghostscript
  // registered in the 64-bit view, as its installer names it.
  std::string GhostscriptProgram(const std::string& folder) const override;
  std::string GhostscriptProgramIn(const std::string& folder, RegView view) const override;
  // FOLDER\lib\cidfmap, then FOLDER\Resource\Init\cidfmap.
  std::vector<std::string> FontMapCandidates(const std::string& folder,
                                             const std::string& version) const override;
  // The user's temporary folder (GetTempPath) without its trailing
  // backslash; "" when it cannot be named in the active code page.
  std::string PrivateBaseFolder() const override;
  // The same folder: it is the user's own already, and a folder made in it
  // with a name nobody has is as safe as one made anywhere else.
  std::string TemporaryFolder() const override;
  // The shell's fonts folder (CSIDL_FONTS).
  std::optional<std::string> FontsFolder() const override;
  std::string FontsFolderOrigin() const override { return "CSIDL_FONTS"; }
  std::string InstallationsOrigin() const override {
    return std::string("登録されていません (HKEY_LOCAL_MACHINE\\") + kGhostscriptKeyPath + ")";
  }
  // Ghostscript for Windows takes its temporary folder from TEMP, then TMP.
  std::vector<std::string> TemporaryFolderVariables() const override { return {"TEMP", "TMP"}; }
};

}  // namespace pagelark::win32
