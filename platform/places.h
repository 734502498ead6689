// Where things live on this system: the settings hives, the Ghostscript
// installations the system has without a registry record, Ghostscript's
// font map, the work and fonts folders, and how paths and folder lists are
// written. The logic asks this and hard-codes none of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/path_rules.h"
#include "platform/registry.h"

namespace pagelark {

// The machine's registry key whose subkeys, one per version, record the
// Ghostscript installations.
inline constexpr const char* kGhostscriptKeyPath = "SOFTWARE\\Artifex\\GPL Ghostscript";

// An installation found on the system: its version's name and its folder.
struct FoundInstallation {
  std::string version;
  std::string folder;
};

class Places {
 public:
  virtual ~Places() = default;

  virtual PathStyle path_style() const = 0;
  // What separates the folders of a list such as Ghostscript's search path.
  virtual char list_separator() const = 0;

  // Where the current user's settings are kept, as the user would look for
  // them; and the machine's registry record of installations.
  virtual std::string UserSettingsHive() const = 0;
  virtual std::string MachineSettingsHive() const = 0;
  // Installations the system offers by itself, in the order found.
  virtual std::vector<FoundInstallation> DiscoverGhostscript() const = 0;
  // The console program inside an installation folder.
  virtual std::string GhostscriptProgram(const std::string& folder) const = 0;
  // The console program of an installation registered in that view of the
  // machine's keys (a 64-bit Ghostscript's has a name of its own on
  // Windows); where the system has one view, GhostscriptProgram's.
  virtual std::string GhostscriptProgramIn(const std::string& folder, RegView /*view*/) const {
    return GhostscriptProgram(folder);
  }
  // The font maps this installation reads, in the order it looks for them.
  virtual std::vector<std::string> FontMapCandidates(const std::string& folder,
                                                     const std::string& version) const = 0;

  // The folder, private to this user, that holds the work folder.
  virtual std::string PrivateBaseFolder() const = 0;
  // The system's temporary folder, where a folder of the program's own can
  // be made when the private base folder cannot be used.
  virtual std::string TemporaryFolder() const = 0;
  // The system's fonts folder; nullopt when there is none.
  virtual std::optional<std::string> FontsFolder() const = 0;
  // Where the fonts folder and the installations are looked for, as the
  // reasons of a failed lookup name them.
  virtual std::string FontsFolderOrigin() const = 0;
  virtual std::string InstallationsOrigin() const = 0;
  // The variables through which a child finds its temporary folder.
  virtual std::vector<std::string> TemporaryFolderVariables() const = 0;
};

}  // namespace pagelark
