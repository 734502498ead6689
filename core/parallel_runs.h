// How many Ghostscript runs a batch makes at once when JOBS does not say.
#pragma once

#include <cstddef>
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

// No run starts beside others while less memory than this is available:
// the new run's own kMemoryPerRun, and as much again three times over for
// the runs under way to grow into. One document can take gigabytes (a page
// of a large image at a high resolution, transparency groups); while it
// does, more runs beside it would push the machine into reclaiming or the
// cgroup into killing, so the batch waits for it instead. With no run
// under way one always starts, so a batch never stops.
inline constexpr std::uint64_t kMemoryFloor = 4 * kMemoryPerRun;

// The most Ghostscripts one input runs at once: its whole run and seven
// page ranges. More ranges each open the document anew for fewer pages.
inline constexpr int kMostProcessesPerInput = 8;

// How many inputs the batch makes ready ahead of their run, each holding
// its input open: as many as the descriptors the program may hold leave
// room for (two each, besides what every run under way needs), at least a
// few per run; one at a time for one run after another, as the batch always
// did. open_files is the descriptor limit, 0 when unknown.
std::size_t InputsMadeReadyAhead(int parallel, std::uint64_t open_files);

}  // namespace pagelark
