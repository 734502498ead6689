#include "platform/posix/machine_capacity.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/posix/cgroup_limits.h"

namespace pagelark {

namespace {

// The processors in the affinity mask (taskset, a container's cpuset).
int AffinityProcessors() {
  // The call fails when the set is smaller than the kernel's own mask, so the size doubles from
  // 1024 up to 65536 until one fits.
  for (std::size_t count = 1024; count <= (1 << 16); count *= 2) {
    cpu_set_t* set = CPU_ALLOC(count);
    const std::size_t size = CPU_ALLOC_SIZE(count);
    const bool got = ::sched_getaffinity(0, size, set) == 0;
    const int processors = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return processors;
  }
  return 0;
}

std::uint64_t MemAvailable() {
  // "MemAvailable:   24135500 kB": what can be had without swapping.
  std::uint64_t available = 0;
  if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, info) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        available = static_cast<std::uint64_t>(kib) * 1024;
        break;
      }
    }
    std::fclose(info);
  }
  return available;
}

std::uint64_t AvailableMemoryUnder(const CgroupLimits& limits) {
  std::uint64_t available = MemAvailable();
  if (limits.free_memory) {
    // 0 means unknown here; min would let it hide the cgroup's real figure.
    available = available == 0 ? *limits.free_memory : std::min(available, *limits.free_memory);
  }
  return available;
}

// The descriptors open now, the listing's own left out.
std::uint64_t OpenDescriptors() {
  std::uint64_t open = 0;
  if (DIR* listing = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(listing)) {
      if (entry->d_name[0] != '.') ++open;
    }
    ::closedir(listing);
  }
  return open > 0 ? open - 1 : 0;
}

}  // namespace

std::uint64_t AvailableMemory() { return AvailableMemoryUnder(ReadCgroupLimits()); }

MachineCapacity ReadMachineCapacity() {
  MachineCapacity capacity;
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  int processors = online > 0 ? static_cast<int>(online) : 1;
  if (const int affinity = AffinityProcessors(); affinity > 0) {
    processors = std::min(processors, affinity);
  }
  const CgroupLimits limits = ReadCgroupLimits();
  if (limits.processors) {
    // A quota of 1.5 processors keeps two busy for three quarters each.
    processors = std::min(processors, std::max(1, static_cast<int>(std::ceil(*limits.processors))));
  }
  capacity.processors = processors;
  capacity.available_memory = AvailableMemoryUnder(limits);
  rlimit descriptors{};
  if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
    capacity.open_files = descriptors.rlim_cur;
  }
  capacity.open_files_in_use = OpenDescriptors();
  return capacity;
}

}  // namespace pagelark
