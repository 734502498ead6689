// The machine's capacity on Linux, as far as the program may use it: the
// processors it may run on (its affinity mask, a cgroup's CPU quota) and the
// memory free for it (MemAvailable, a cgroup's memory limit).
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace pagelark {

MachineCapacity ReadMachineCapacity();

// The memory new work can have now; 0 when unknown.
std::uint64_t AvailableMemory();

}  // namespace pagelark
