#include "platform/posix/posix_places.h"

#include "base/search_path.h"

namespace pagelark {

namespace {

// Debian's ghostscript package: installed under /usr, its generated map in
// /var/lib/ghostscript/fonts (built from the installed fonts by defoma).
constexpr const char* kDistributionFolder = "/usr";
constexpr const char* kDistributionFontMap = "/var/lib/ghostscript/fonts/cidfmap";

}  // namespace

// Both references are kept, not copied, so the environment and the file system must outlive this
// object.
PosixPlaces::PosixPlaces(const Environment& environment, FileSystem& files, std::string sysconfdir)
    : environment_(environment), files_(files), sysconfdir_(std::move(sysconfdir)) {}

std::string PosixPlaces::UserSettingsHive() const {
  // The empty default makes an unset variable and an empty one take the same fallback, and the
  // test for empty guards config[0].
  std::string config = environment_.GetOr("XDG_CONFIG_HOME", "");
  if (config.empty() || config[0] != '/') {
    // Without HOME, the account's home: never a ".config" in the root.
    config = environment_.GetOr("HOME", environment_.AccountHome()) + "/.config";
  }
  return config + "/pagelark/settings.reg";
}

std::string PosixPlaces::UserCacheFolder() const {
  const std::string cache = environment_.GetOr("XDG_CACHE_HOME", "");
  if (!cache.empty() && cache[0] == '/') return cache;
  return environment_.GetOr("HOME", environment_.AccountHome()) + "/.cache";
}

std::string PosixPlaces::MachineSettingsHive() const {
  return sysconfdir_ + "/pagelark/machine.reg";
}

std::vector<FoundInstallation> PosixPlaces::DiscoverGhostscript() const {
  std::vector<FoundInstallation> found;
  for (std::string folder : SplitList(environment_.GetOr("PATH", ""), list_separator())) {
    // A relative entry (".", "bin", an empty one) names a folder of whatever
    // the current one is: a gs planted in a project must not win.
    if (folder.empty() || folder[0] != '/') continue;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // "/usr/bin/" arrives here as "/usr/bin": slash is 4, the tail "/bin" matches and the prefix
    // is "/usr". "/usr/sbin" fails because the slash is part of the comparison.
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder.substr(slash) != "/bin" ||
        !files_.IsExecutableFile(folder + "/gs")) {
      continue;
    }
    const std::string prefix = slash == 0 ? "/" : folder.substr(0, slash);
    // For "/bin" the prefix is "/", dropped here so that share does not start with two slashes.
    const std::string share = (prefix == "/" ? "" : prefix) + "/share/ghostscript";
    for (const std::string& name : files_.ListFolder(share)) {
      const bool numbered = !name.empty() && name[0] >= '0' && name[0] <= '9';
      bool known = false;
      // PATH may list a folder twice, as in "/usr/bin:/usr/bin/". Prefixes are compared as text,
      // so one reached through a link counts as another installation.
      for (const FoundInstallation& earlier : found) {
        known = known || (earlier.folder == prefix && earlier.version == name);
      }
      if (numbered && !known && files_.IsDirectory(share + "/" + name)) {
        found.push_back({name, prefix});
      }
    }
  }
  // In PATH order, not sorted by version.
  return found;
}

std::string PosixPlaces::GhostscriptProgram(const std::string& folder) const {
  return folder + "/bin/gs";
}

std::vector<std::string> PosixPlaces::FontMapCandidates(const std::string& folder,
                                                        const std::string& version) const {
  const std::string share = folder + "/share/ghostscript/" + version;
  std::vector<std::string> candidates = {folder + "/lib/cidfmap", share + "/Resource/Init/cidfmap",
                                         share + "/lib/cidfmap"};
  // Trimmed only for the comparison, so "/usr/" also gets the distribution's map.
  std::string normalized = folder;
  while (normalized.size() > 1 && normalized.back() == '/') normalized.pop_back();
  if (normalized == kDistributionFolder) candidates.push_back(kDistributionFontMap);
  return candidates;
}

std::string PosixPlaces::PrivateBaseFolder() const {
  if (const auto runtime = environment_.Get("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    return *runtime + "/pagelark";
  }
  // The user id keeps users who share one temporary folder apart.
  return TemporaryFolder() + "/pagelark-" + std::to_string(environment_.UserId());
}

std::string PosixPlaces::TemporaryFolder() const {
  std::string temporary = environment_.GetOr("TMPDIR", "/tmp");
  while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
  return temporary;
}

std::optional<std::string> PosixPlaces::FontsFolder() const {
  for (const std::string& folder : SplitList(
           environment_.GetOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), list_separator())) {
    if (folder.empty() || folder[0] != '/') continue;
    // A link there is followed once, as the Ghostscript folder found on
    // PATH is: Ghostscript gets the folder it leads to, so that the link
    // changed later leads none of its runs elsewhere. A link to a file, or
    // to nothing, is no fonts folder.
    const std::string fonts =
        files_.ResolveLinks((folder.back() == '/' ? folder : folder + "/") + "fonts");
    if (files_.IsDirectory(fonts)) return fonts;
  }
  return std::nullopt;
}

}  // namespace pagelark
