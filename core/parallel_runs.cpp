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

std::size_t InputsMadeReadyAhead(int parallel, std::uint64_t open_files) {
  if (parallel <= 1) return 1;
  // Pipes, the status pipe, the staging folder, the probe and the
  // program's own files, for each Ghostscript under way, and a margin.
  const std::uint64_t in_use = 64 + static_cast<std::uint64_t>(parallel) * 12;
  const std::uint64_t few = static_cast<std::uint64_t>(parallel) * 4;
  if (open_files == 0) return static_cast<std::size_t>(few);
  const std::uint64_t room = open_files > in_use ? (open_files - in_use) / 2 : 0;
  return static_cast<std::size_t>(std::max(room, few));
}

}  // namespace pagelark
