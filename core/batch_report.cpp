#include "core/batch_report.h"

namespace pagelark {

BatchVerdict ComposeBatchReport(std::vector<std::optional<InputResult>> results,
                                const std::vector<std::string>& inputs, bool interrupted,
                                const ReportTexts& texts) {
  BatchVerdict verdict{.succeeded = !interrupted};
  for (std::size_t index = 0; index < inputs.size(); ++index) {
    std::optional<InputResult>& result = results[index];
    if (result && result->end == InputEnd::kConcluded) {
      verdict.succeeded = verdict.succeeded && result->succeeded;
      verdict.report.Append(std::move(result->block));
    } else {
      // Ended, or never started; never left out in silence.
      verdict.succeeded = false;
      AppendBlock(verdict.report, inputs[index], texts.error_header, texts.interrupted_body);
    }
  }
  return verdict;
}

}  // namespace pagelark
