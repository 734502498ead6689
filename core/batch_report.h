// The batch's report and result from what each input came to: its block in
// input order, as one run after another gives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/composed_report.h"
#include "core/input_run.h"
#include "core/report.h"

namespace pagelark {

struct BatchVerdict {
  bool succeeded = true;
  ComposedReport report;
};

// results[i] is what input i came to, nullopt when it was never done. With
// interrupted, the batch fails, and each input ended or never started gets
// a block that says so, so that the report tells which a later run still
// has to convert.
BatchVerdict ComposeBatchReport(std::vector<std::optional<InputResult>> results,
                                const std::vector<std::string>& inputs, bool interrupted,
                                const ReportTexts& texts);

}  // namespace pagelark
