#include "platform/win32/machine_capacity.h"

#include <windows.h>

#include <algorithm>
#include <bitset>

namespace pagelark::win32 {

namespace {

// Newer than the headers: the rate as a minimum and a maximum, each in the
// high and low half of CpuRate; the maximum is a hard cap.
constexpr DWORD kCpuRateMinMax = 0x10;
constexpr std::uint32_t kWholeMachineRate = 10000;

int ActiveProcessors() {
  // Every group's processors: GetSystemInfo counts only this process's group,
  // and no more than 32 of them in a 32-bit program on a 64-bit system.
  DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active == 0) {
    SYSTEM_INFO system;
    ::GetNativeSystemInfo(&system);
    active = system.dwNumberOfProcessors;
  }
  return static_cast<int>(active);
}

// The processors of a restricted affinity mask, which children inherit; 0
// when the mask is the system's (or spans groups, where it reads as 0).
int AffinityProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0 ||
      process == system) {
    return 0;
  }
  return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}

// The hard cap of the job this process is in; 0 for none (or no job).
std::uint32_t JobCpuRate() {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate = {};
  if (!::QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                   nullptr) ||
      !(rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) ||
      (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_WEIGHT_BASED)) {
    return 0;  // a weight shares the machine out, it caps nothing
  }
  if (rate.ControlFlags & kCpuRateMinMax) return rate.CpuRate >> 16;
  if (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) return rate.CpuRate;
  return 0;
}

// What the job's memory limit leaves: the limit less the most its
// processes have used at once so far (the documented figure; what they use
// now is no more than that).
void ReadJobMemory(CapacityFigures& figures) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits, nullptr) ||
      !(limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_JOB_MEMORY)) {
    return;
  }
  figures.job_memory_limited = true;
  const std::uint64_t limit = limits.JobMemoryLimit;
  const std::uint64_t used = limits.PeakJobMemoryUsed;
  figures.job_memory_room = limit > used ? limit - used : 0;
}

// The free physical memory, no more than the job's limit leaves.
std::uint64_t MemoryOf(const CapacityFigures& figures) {
  if (!figures.job_memory_limited) return figures.free_physical;
  // At least a byte: 0 would read as "unknown", and no limit.
  const std::uint64_t room = std::max<std::uint64_t>(figures.job_memory_room, 1);
  return figures.free_physical > 0 ? std::min(figures.free_physical, room) : room;
}

// Each Ghostscript is a process of its own, so what counts is the free
// physical memory, not this program's 32-bit address space.
void ReadMemory(CapacityFigures& figures) {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  if (::GlobalMemoryStatusEx(&memory)) figures.free_physical = memory.ullAvailPhys;
  ReadJobMemory(figures);
}

}  // namespace

MachineCapacity CapacityOf(const CapacityFigures& figures) {
  MachineCapacity capacity;
  int processors = std::max(figures.active_processors, 1);
  if (figures.affinity_processors > 0)
    processors = std::min(processors, figures.affinity_processors);
  if (figures.job_cpu_rate > 0 && figures.job_cpu_rate < kWholeMachineRate) {
    // A share of the whole machine, in processors, rounded up.
    const std::uint64_t share =
        (std::uint64_t{static_cast<std::uint32_t>(std::max(figures.active_processors, 1))} *
             figures.job_cpu_rate +
         kWholeMachineRate - 1) /
        kWholeMachineRate;
    processors = std::min<int>(processors, static_cast<int>(std::max<std::uint64_t>(share, 1)));
  }
  capacity.processors = processors;
  capacity.available_memory = MemoryOf(figures);
  return capacity;
}

CapacityFigures ReadCapacityFigures() {
  CapacityFigures figures;
  figures.active_processors = ActiveProcessors();
  figures.affinity_processors = AffinityProcessors();
  figures.job_cpu_rate = JobCpuRate();
  ReadMemory(figures);
  return figures;
}

MachineCapacity ReadMachineCapacity() { return CapacityOf(ReadCapacityFigures()); }

std::uint64_t AvailableMemory() {
  CapacityFigures figures;
  ReadMemory(figures);
  return MemoryOf(figures);
}

}  // namespace pagelark::win32
