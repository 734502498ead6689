// Where things live on a Linux or other POSIX system: XDG folders, PATH,
// the distribution's Ghostscript layout.
#pragma once

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace pagelark {

class PosixPlaces : public Places {
 public:
  // sysconfdir: the installation's configuration folder (/usr/local/etc).
  PosixPlaces(const Environment& environment, FileSystem& files, std::string sysconfdir);

  PathStyle path_style() const override { return PathStyle::Posix; }
  char list_separator() const override { return ':'; }
  // $XDG_CONFIG_HOME/pagelark/settings.reg, with ~/.config when
  // XDG_CONFIG_HOME is unset or not absolute (~ from HOME, or the account's
  // home when HOME is unset or empty).
  std::string UserSettingsHive() const override;
  // $XDG_CACHE_HOME, else the home's ".cache".
  std::string UserCacheFolder() const;
  // SYSCONFDIR/pagelark/machine.reg.
  std::string MachineSettingsHive() const override;
  // Each absolute folder of PATH that is PREFIX/bin and holds an executable
  // gs, with the numbered folders under PREFIX/share/ghostscript as its
  // versions.
  std::vector<FoundInstallation> DiscoverGhostscript() const override;
  // FOLDER/bin/gs.
  std::string GhostscriptProgram(const std::string& folder) const override;
  // FOLDER/lib/cidfmap, then the version's Resource/Init and lib folders,
  // then, for the distribution's own Ghostscript under /usr, the map the
  // distribution generates from the installed fonts.
  std::vector<std::string> FontMapCandidates(const std::string& folder,
                                             const std::string& version) const override;
  // $XDG_RUNTIME_DIR/pagelark when that is set, else $TMPDIR (or /tmp)
  // /pagelark-UID.
  std::string PrivateBaseFolder() const override;
  // $TMPDIR, else /tmp.
  std::string TemporaryFolder() const override;
  // The first "fonts" folder under $XDG_DATA_DIRS.
  std::optional<std::string> FontsFolder() const override;
  std::string FontsFolderOrigin() const override { return "$XDG_DATA_DIRS の fonts"; }
  std::string InstallationsOrigin() const override {
    return "登録されておらず、PATH にも見つかりません";
  }
  // TMPDIR.
  std::vector<std::string> TemporaryFolderVariables() const override { return {"TMPDIR"}; }

 private:
  const Environment& environment_;
  FileSystem& files_;
  std::string sysconfdir_;
};

}  // namespace pagelark
