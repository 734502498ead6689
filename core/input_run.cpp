#include "core/input_run.h"

#include "core/page_count.h"
#include "core/page_ranges.h"
#include "core/runner.h"
#include "core/split_run.h"
#include "core/staging.h"
#include "ghostscript/progress_chatter.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

// The runner's message boxes, kept for the batch's own thread to show.
class DeferredBoxes : public MessageBoxes {
 public:
  explicit DeferredBoxes(std::vector<DeferredMessage>& messages) : messages_(messages) {}
  std::optional<int> Show(const std::string& text, const std::string& caption,
                          MessageIcon icon) override {
    messages_.push_back({text, caption, icon});
    return kIdOk;
  }

 private:
  std::vector<DeferredMessage>& messages_;
};

std::string ImageNamesKey(const HeldFolder& output, const GhostscriptCommand& command,
                          PathStyle style) {
  // Compared as the file system compares names: on Windows "R_001.jpg" is "r_001.jpg".
  return NameForComparison(style, output.identity() + "/" + command.base_name + command.extension);
}

}  // namespace

InputResult FailedInput(const std::string& input, const std::string& body,
                        const ReportTexts& texts) {
  InputResult result;
  AppendBlock(result.block, input, texts.error_header, body + "\n");
  result.succeeded = false;
  return result;
}

std::variant<PreparedRun, InputResult> PrepareRun(const std::string& input,
                                                  OutputFolders& output_folders,
                                                  const RunContext& context) {
  // Opened here, as the kernel resolves the name; Ghostscript reads exactly
  // this file, whatever its name's bytes.
  Result<std::unique_ptr<InheritedFile>> opened = context.processes.OpenForChild(input);
  if (!opened.ok()) {
    return FailedInput(input,
                       opened.status().Is(ErrorKind::kNotRegularFile)
                           ? context.texts.not_regular_body
                           : context.texts.open_failed_body + opened.reason(),
                       context.texts);
  }
  Result<GhostscriptCommand> command = BuildGhostscriptCommand(
      context.options, context.folders, input, (*opened)->child_name(), context.paths);
  if (!command.ok()) return FailedInput(input, Utf8ToSystem(command.reason()), context.texts);
  Result<std::shared_ptr<const HeldFolder>> output = output_folders.Hold(command->output_folder);
  if (!output.ok()) {
    return FailedInput(input, context.texts.staging_failed_body + output.reason(), context.texts);
  }
  PreparedRun run{input, std::move(opened).value(), std::move(command).value(),
                  std::move(output).value(), ""};
  run.names_key = ImageNamesKey(*run.output, run.command, context.paths.style);
  return run;
}

namespace {

// The page ranges a long PDF runs over beside its whole run, when it has
// processes for at least two; none for a document not to be shared out.
std::vector<GhostscriptCommand> RangesFor(const PreparedRun& run, const HeldFolder& staging,
                                          const RunContext& context, int processes) {
  std::vector<GhostscriptCommand> ranges;
  if (processes < 3) return ranges;
  const std::optional<int> pages = CountPdfPages(run, staging, context);
  if (!pages) return ranges;
  for (const PageRange& range : SplitPages(*pages, processes - 1, kMinPagesPerRange)) {
    ranges.push_back(
        ForPages(run.command, range.first, range.last, static_cast<int>(ranges.size()) + 1));
  }
  return ranges;
}

// Every range said nothing: the input's result is a silent success, as its
// whole run's would have been, with the ranges' pages.
void PublishRanges(const std::vector<GhostscriptCommand>& ranges, const PreparedRun& run,
                   const StagingFolder& staging, const RunContext& context, InputResult& result) {
  for (const GhostscriptCommand& range : ranges) {
    const Published published =
        PublishPages(context.files, staging, range, context.options.Format, context.paths.style);
    result.wrote_images = result.wrote_images || published.any_page;
    if (!published.not_placed.empty()) {
      result.succeeded = AppendRunBlock(
          result.block, {run.input, true, CapturedText(), true, "", published.not_placed},
          context.options.NoWarn, context.texts);
      return;
    }
  }
}

// The input's result from its whole run's capture and pages.
void ConcludeWholeRun(CaptureResult capture, const PreparedRun& run, const StagingFolder& staging,
                      const RunContext& context, InputResult& result) {
  if (capture.refused_for_now) {
    result.refused_for_now = true;
    result.succeeded = false;
    return;
  }
  if (capture.interrupted) {
    result.interrupted = true;
    result.succeeded = false;
    return;  // nothing of an interrupted run is published
  }
  if (capture.timed_out) {
    // Ended like a run asked to end: nothing published, what it said kept.
    capture.text.Truncate(RemoveProgressChatter(capture.text.data(), capture.text.size()));
    AppendTimedOutBlock(result.block, run.input, ShowZeroBytes(std::move(capture.text)),
                        context.options.Timeout, context.texts);
    result.succeeded = false;
    return;
  }
  // Only whole pages reach their final names. Ghostscript can end with 0
  // without writing anything (an empty or cut-off file, an output it may not
  // open), or with a page cut off (a full disk); those are failures too.
  const Published published = PublishPages(context.files, staging, run.command,
                                           context.options.Format, context.paths.style);
  result.wrote_images = published.any_page;
  // Judged on the run's own words, all of them, before anything is left out.
  const bool page_may_be_wrong = SaysAPageMayBeWrong(capture.text.view(), context.code_page);
  capture.text.Truncate(RemoveProgressChatter(capture.text.data(), capture.text.size()));
  capture.text = ShowZeroBytes(std::move(capture.text));
  result.succeeded = AppendRunBlock(
      result.block,
      {run.input, capture.succeeded, std::move(capture.text), published.any_page, published.cut_off,
       published.not_placed, capture.ended_by_signal, capture.start_failure, page_may_be_wrong},
      context.options.NoWarn, context.texts);
}

}  // namespace

InputResult CarryOut(const PreparedRun& run, const RunContext& context, const RunShare& share) {
  Result<StagingFolder> staging = StagingFolder::Make(context.files, run.output);
  if (!staging.ok()) {
    return FailedInput(run.input, context.texts.staging_failed_body + staging.reason(),
                       context.texts);
  }
  InputResult result;
  DeferredBoxes boxes(result.messages);
  const SpawnRequest request{run.command.arguments, run.command.environment,
                             run.command.unset_prefixes, &staging->folder(), run.opened.get()};
  const RunnerServices services{context.processes, boxes, [] {}, share.may_hand_back,
                                std::chrono::seconds(context.options.Timeout)};
  const std::vector<GhostscriptCommand> ranges =
      RangesFor(run, staging->folder(), context, share.processes);
  if (const int unused = share.processes - 1 - static_cast<int>(ranges.size()); unused > 0) {
    share.give_back(unused);
  }
  if (ranges.empty()) {
    ConcludeWholeRun(RunAndCapture(request, services), run, *staging, context, result);
    return result;
  }
  SharedRun shared =
      RunWholeAndRanges(request, services, ranges, context.files, *staging, context.options.Format);
  if (shared.ranges_used) {
    PublishRanges(ranges, run, *staging, context, result);
  } else {
    ConcludeWholeRun(std::move(shared.whole), run, *staging, context, result);
  }
  return result;
}

}  // namespace pagelark
