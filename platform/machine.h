// How much the machine can take at once: its processors and the memory that
// is free for new work.
#pragma once

#include <cstdint>

namespace pagelark {

struct MachineCapacity {
  int processors = 1;                   // online now
  std::uint64_t available_memory = 0;   // bytes; 0 when unknown
  std::uint64_t open_files = 0;         // descriptors the program may hold; 0 when unknown
  std::uint64_t open_files_in_use = 0;  // descriptors it held when this was read
};

}  // namespace pagelark
