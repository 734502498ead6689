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

std::size_t InputsMadeReadyAhead(int parallel) {
  return parallel <= 1 ? 1 : static_cast<std::size_t>(parallel) * 4;
}

PlanLimits BatchLimits(const ConversionOptions& options, int machine_runs, std::uint64_t open_files,
                       std::uint64_t in_use, const DescriptorCost& cost) {
  const int runs = options.Jobs > 0 ? options.Jobs : std::max(machine_runs, 1);
  // A run is counted with what its start holds for a moment, as every run
  // may be starting at once.
  PlanLimits limits{.runs = runs,
                    .ready_ahead = InputsMadeReadyAhead(runs),
                    .may_split = runs > 1 && options.Timeout <= 0,
                    .descriptors_per_input = cost.per_input,
                    .descriptors_per_run = cost.per_child + cost.transient};
  if (open_files > 0) {
    const std::uint64_t kept =
        in_use + kDescriptorsKept + static_cast<std::uint64_t>(cost.per_output_folder);
    // At least room for one run: the batch never stops for want of it.
    limits.descriptor_room =
        std::max<std::uint64_t>(open_files > kept ? open_files - kept : 0,
                                static_cast<std::uint64_t>(std::max(
                                    limits.descriptors_per_run + limits.descriptors_per_input, 1)));
  }
  return limits;
}

}  // namespace pagelark
