// One PDF over several Ghostscripts, by the rule in range_rule.h: its whole
// run at once, and runs over page ranges beside it once the whole run has
// announced the document's page count. Carried out on the input's own
// thread, with a thread for each range.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ghostscript_command.h"
#include "core/runner.h"
#include "core/staging.h"

namespace pagelark {

struct SplitOutcome {
  // The whole run's result; kCancelled when its parts stood for it.
  CaptureResult whole;
  // When the parts' pages stood for the whole run's: the parts, the whole
  // run's own first (its staged pages up to its part's last), then the
  // ranges'. Empty otherwise.
  std::vector<GhostscriptCommand> parts;
};

struct SplitServices {
  FileSystem& files;
  const StagingFolder& staging;
  std::int32_t format;
  // Ghostscripts held for the input, the whole run's among them.
  int processes;
  // Called, on any of the input's threads, for Ghostscripts it no longer needs.
  const std::function<void(int)>& give_back;
};

// Runs request, the whole document (command), with whole_services, and the
// ranges beside it when the rule allows them.
SplitOutcome RunSplittable(const SpawnRequest& request, const RunnerServices& whole_services,
                           const GhostscriptCommand& command, const SplitServices& split);

}  // namespace pagelark
