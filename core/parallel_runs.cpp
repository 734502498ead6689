#include "core/parallel_runs.h"

#include <algorithm>

namespace pagelark {

int ChooseParallelRuns(const MachineCapacity& capacity) {
  std::uint64_t runs = static_cast<std::uint64_t>(std::max(capacity.processors, 1));
  if (capacity.available_memory > 0) {
    runs = std::min(runs, capacity.available_memory / kMemoryPerRun);
  }
  return static_cast<int>(std::max<std::uint64_t>(runs, 1));
}

}  // namespace pagelark
