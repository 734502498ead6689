// One PDF over several cores: its whole run and runs over page ranges at
// once, in one staging folder. The ranges' pages are used only when every
// range ended with 0, said nothing (progress lines aside) and wrote every
// page whole: then the whole run, which can no longer say anything the
// ranges did not, is ended. Otherwise the whole run's result is the input's,
// as if no range had run, and it cost no more time than that run alone.
#pragma once

#include <vector>

#include "core/ghostscript_command.h"
#include "core/runner.h"
#include "core/staging.h"

namespace pagelark {

struct SharedRun {
  // The whole run's result; when it was ended for the ranges, cancelled.
  CaptureResult whole;
  bool ranges_used = false;
};

// Runs request (the whole document, with whole_services) and each range
// (its own command, otherwise as request) at once.
SharedRun RunWholeAndRanges(const SpawnRequest& request, const RunnerServices& whole_services,
                            const std::vector<GhostscriptCommand>& ranges, FileSystem& files,
                            const StagingFolder& staging, std::int32_t format);

}  // namespace pagelark
