// What the control groups the program runs in allow it: a CPU quota and a
// memory limit, from cgroup v2 (cpu.max, memory.max) or v1 (the cpu and
// memory controllers' files), the tightest along the way to the root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pagelark {

struct CgroupLimits {
  std::optional<double> processors;          // quota / period
  std::optional<std::uint64_t> free_memory;  // the limit less what is in use
};

// Read under root ("" for the running system; a test's own tree otherwise):
// root/proc/self/cgroup and the cgroup folders under root/sys/fs/cgroup.
CgroupLimits ReadCgroupLimits(const std::string& root = "");

}  // namespace pagelark
