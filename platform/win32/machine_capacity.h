// The machine's capacity on Windows: the active processors of every group,
// and the physical memory that is free.
#pragma once

#include "platform/machine.h"

namespace pagelark::win32 {

MachineCapacity ReadMachineCapacity();

}  // namespace pagelark::win32
