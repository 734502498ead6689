#include "platform/posix/machine_capacity.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace pagelark {

MachineCapacity ReadMachineCapacity() {
  MachineCapacity capacity;
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  capacity.processors = online > 0 ? static_cast<int>(online) : 1;
  // "MemAvailable:   24135500 kB": what can be had without swapping.
  if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, info) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        capacity.available_memory = static_cast<std::uint64_t>(kib) * 1024;
        break;
      }
    }
    std::fclose(info);
  }
  return capacity;
}

}  // namespace pagelark
