// One PDF over several Ghostscripts, by the rule in range_rule.h: its whole
// run at once, and runs over page ranges beside it once the whole run has
// announced the document's page count, as many as it holds Ghostscripts
// for or is offered later. Carried out on the input's own thread, with a
// thread for each range.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ghostscript_command.h"
#include "core/input_run.h"
#include "core/runner.h"
#include "core/staging.h"

namespace pagelark {

struct SplitOutcome {
  // The whole run's result; kCancelled when its parts stood for it.
  CaptureResult whole;
  // When the parts' pages stood for the whole run's: the parts in page
  // order, the whole run's own first, each up to its last page. Empty
  // otherwise.
  std::vector<GhostscriptCommand> parts;
};

struct SplitServices {
  FileSystem& files;
  const StagingFolder& staging;
  std::int32_t format;
  // The Ghostscripts held, offered and given back, as the input's share says.
  const RunShare& share;
  // The runs' font maps, for their font messages; null for none known.
  const FontNames* font_names = nullptr;
};

// Runs request, the whole document (command), with whole_services, and the
// ranges beside it when the rule allows them.
SplitOutcome RunSplittable(const SpawnRequest& request, const RunnerServices& whole_services,
                           const GhostscriptCommand& command, const SplitServices& split);

}  // namespace pagelark
