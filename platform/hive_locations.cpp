/*
 * Builds the two hive paths by adding fixed names to a base folder, taken from the environment for
 * the user's hive and set at build time for the machine's.
 */
#include "platform/hive_locations.h"

namespace pagelark {

std::string UserHivePath(const Environment& environment) {
  std::string config = environment.GetOr("XDG_CONFIG_HOME", "");
  if (config.empty() || config[0] != '/') config = environment.GetOr("HOME", "") + "/.config";
  return config + "/pagelark/settings.reg";
}

std::string MachineHivePath() { return std::string(PAGELARK_SYSCONFDIR) + "/pagelark/machine.reg"; }

}  // namespace pagelark
