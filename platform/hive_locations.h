// Where the hives live on this platform.
#pragma once

#include <string>

#include "platform/environment.h"

namespace pagelark {

// $XDG_CONFIG_HOME/pagelark/settings.reg, with ~/.config when
// XDG_CONFIG_HOME is unset or not absolute.
std::string UserHivePath(const Environment& environment);

// SYSCONFDIR/pagelark/machine.reg of the installation.
std::string MachineHivePath();

}  // namespace pagelark
