// How many Ghostscript runs a batch makes at once when JOBS does not say.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace pagelark {

// What one Ghostscript run may need: measured at 30 to 42 MiB for letter
// pages up to 600 dpi (it renders in bands), with room for pages with large
// images or transparency.
inline constexpr std::uint64_t kMemoryPerRun = std::uint64_t{128} << 20;

// One run per online processor, no more than the free memory holds at
// kMemoryPerRun each, and at least one.
int ChooseParallelRuns(const MachineCapacity& capacity);

}  // namespace pagelark
