// The machine's capacity on Linux: online processors, and MemAvailable.
#pragma once

#include "platform/machine.h"

namespace pagelark {

MachineCapacity ReadMachineCapacity();

}  // namespace pagelark
