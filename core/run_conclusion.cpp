#include "core/run_conclusion.h"

#include "ghostscript/progress_chatter.h"

namespace pagelark {

bool PublishesPages(RunEnd end) {
  return end == RunEnd::kExited || end == RunEnd::kSignalled || end == RunEnd::kNotStarted;
}

InputResult ConcludeRun(CaptureResult capture, const Published& published,
                        const ConclusionContext& context) {
  InputResult result;
  switch (capture.end) {
    case RunEnd::kRefusedForNow:
      return {.end = InputEnd::kRefusedForNow, .succeeded = false};
    case RunEnd::kInterrupted:
      // Nothing of a run the program ended is published or reported.
      return {.end = InputEnd::kInterrupted, .succeeded = false};
    case RunEnd::kCancelled:
      // Only a whole run whose parts stood for it is ended as no longer
      // wanted, and its parts conclude the input; should one come here, it
      // fails, with nothing published.
      AppendBlock(result.block, context.input, context.texts.error_header,
                  context.texts.interrupted_body);
      result.succeeded = false;
      return result;
    case RunEnd::kTimedOut:
      // Ended like a run asked to end: nothing published, what it said kept.
      capture.text.Truncate(
          RemoveProgressChatter(capture.text.data(), capture.text.size(), context.font_names));
      AppendTimedOutBlock(result.block, context.input, ShowZeroBytes(std::move(capture.text)),
                          context.timeout_seconds, context.texts);
      result.succeeded = false;
      return result;
    case RunEnd::kExited:
    case RunEnd::kSignalled:
    case RunEnd::kNotStarted:
      break;
  }
  // Only whole pages reached their final names. Ghostscript can end with 0
  // without writing anything (an empty or cut-off file, an output it may not
  // open), or with a page cut off (a full disk); those are failures too.
  result.wrote_images = published.any_page;
  // Judged on the run's own words, all of them, before anything is left out.
  const bool page_may_be_wrong = SaysAPageMayBeWrong(capture.text.view(), context.code_page);
  capture.text.Truncate(
      RemoveProgressChatter(capture.text.data(), capture.text.size(), context.font_names));
  result.succeeded = AppendRunBlock(result.block,
                                    {.input = context.input,
                                     .exited_with_zero = capture.succeeded(),
                                     .captured = ShowZeroBytes(std::move(capture.text)),
                                     .wrote_image = published.any_page,
                                     .cut_off_image = published.cut_off,
                                     .not_placed = published.not_placed,
                                     .ended_by_signal = capture.signal,
                                     .start_failure = capture.start_failure,
                                     .page_may_be_wrong = page_may_be_wrong},
                                    context.no_warn, context.texts);
  return result;
}

InputResult ConcludeParts(const Published& published, const ConclusionContext& context) {
  InputResult result;
  result.wrote_images = published.any_page;
  result.succeeded = AppendRunBlock(result.block,
                                    {.input = context.input,
                                     .exited_with_zero = true,
                                     .captured = CapturedText(),
                                     .wrote_image = published.any_page,
                                     .not_placed = published.not_placed},
                                    context.no_warn, context.texts);
  return result;
}

}  // namespace pagelark
