// The machine's capacity on Windows, as far as this program may use it: the
// processors its affinity mask and its job's processor cap leave it, and
// the free physical memory, no more than its job's memory limit leaves.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace pagelark::win32 {

// What the system says, before it is put together.
struct CapacityFigures {
  int active_processors = 0;    // of every processor group; 0 when unknown
  int affinity_processors = 0;  // in the process's affinity mask when it is restricted; else 0
  // The job's hard cap on processor time, in hundredths of a percent of
  // the whole machine (10000 for all of it); 0 for none.
  std::uint32_t job_cpu_rate = 0;
  std::uint64_t free_physical = 0;  // 0 when unknown
  // What the job's memory limit leaves its processes; 0 for no limit.
  std::uint64_t job_memory_room = 0;
  bool job_memory_limited = false;
};

MachineCapacity CapacityOf(const CapacityFigures& figures);

CapacityFigures ReadCapacityFigures();

MachineCapacity ReadMachineCapacity();

// The memory new work can have now, as ReadMachineCapacity counts it
// (read again each time); 0 when unknown.
std::uint64_t AvailableMemory();

}  // namespace pagelark::win32
