#include "platform/win32/machine_capacity.h"

#include <windows.h>

namespace pagelark::win32 {

MachineCapacity ReadMachineCapacity() {
  MachineCapacity capacity;
  // Every group's processors: GetSystemInfo counts only this process's group,
  // and no more than 32 of them in a 32-bit program on a 64-bit system.
  DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active == 0) {
    SYSTEM_INFO system;
    ::GetNativeSystemInfo(&system);
    active = system.dwNumberOfProcessors;
  }
  capacity.processors = active > 0 ? static_cast<int>(active) : 1;
  // Each Ghostscript is a process of its own, so what counts is the free
  // physical memory, not this program's 32-bit address space.
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  if (::GlobalMemoryStatusEx(&memory)) capacity.available_memory = memory.ullAvailPhys;
  return capacity;
}

}  // namespace pagelark::win32
