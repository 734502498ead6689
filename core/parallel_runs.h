// How many Ghostscript runs a batch makes at once, and what it may hold
// while it does: cores, memory and descriptors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/batch_plan.h"
#include "core/conversion_options.h"
#include "platform/machine.h"
#include "platform/process.h"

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

// Inputs made ready ahead of their run, each holding its input open: a few
// per run, so that the largest of them can start first; one at a time for
// one run after another, as the batch always did.
std::size_t InputsMadeReadyAhead(int parallel);

// What the program keeps for itself beside its runs' descriptors: the
// display, the log, the settings, and a margin.
inline constexpr std::uint64_t kDescriptorsKept = 16;

// The batch's limits: JOBS, or the machine's runs; split only with more
// than one run and no time limit (a limit means the one run of each input,
// whatever the schedule); open_files is the descriptor limit and in_use what
// the program holds when the batch starts, 0 and 0 when unknown; cost what
// each input and run holds on this platform.
PlanLimits BatchLimits(const ConversionOptions& options, int machine_runs, std::uint64_t open_files,
                       std::uint64_t in_use, const DescriptorCost& cost);

}  // namespace pagelark
