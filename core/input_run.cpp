#include "core/input_run.h"

#include <algorithm>

#include "core/progress_throttle.h"
#include "core/run_conclusion.h"
#include "core/runner.h"
#include "core/split_run.h"
#include "core/staging.h"
#include "ghostscript/pdf_pages.h"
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
    if (opened.status().Is(ErrorKind::kTryLater)) {
      InputResult later =
          FailedInput(input, context.texts.open_failed_body + opened.reason(), context.texts);
      later.end = InputEnd::kRefusedForNow;
      return later;
    }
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
    InputResult failed =
        FailedInput(input, context.texts.staging_failed_body + output.reason(), context.texts);
    if (output.status().Is(ErrorKind::kTryLater)) failed.end = InputEnd::kRefusedForNow;
    return failed;
  }
  PreparedRun run{.input = input,
                  .opened = std::move(opened).value(),
                  .command = std::move(command).value(),
                  .output = std::move(output).value()};
  run.names_key = ImageNamesKey(*run.output, run.command, context.paths.style);
  // As Ghostscript tells a PDF from PostScript: by the file's first bytes.
  const Result<std::string> start = context.files.ReadAt(input, 0, kPdfRuleBytes);
  run.runs_as_pdf = start.ok() && GhostscriptRunsAsPdf(*start);
  return run;
}

InputResult CarryOut(const PreparedRun& run, const RunContext& context, const RunShare& share) {
  Result<StagingFolder> staging = StagingFolder::Make(context.files, run.output);
  if (!staging.ok()) {
    if (share.may_hand_back && staging.status().Is(ErrorKind::kTryLater)) {
      return {.end = InputEnd::kRefusedForNow, .succeeded = false};
    }
    return FailedInput(run.input, context.texts.staging_failed_body + staging.reason(),
                       context.texts);
  }
  std::vector<DeferredMessage> messages;
  DeferredBoxes boxes(messages);
  const SpawnRequest request{.arguments = run.command.arguments,
                             .environment = run.command.environment,
                             .unset_prefixes = run.command.unset_prefixes,
                             .working_folder = &staging->folder(),
                             .input = run.opened.get()};
  const RunnerServices services{.processes = context.processes,
                                .message_boxes = boxes,
                                .pump_pending = share.pump,
                                .hand_back_refused_start = share.may_hand_back,
                                .time_limit = std::chrono::seconds(context.options.Timeout),
                                .stop = share.stop};
  const ConclusionContext conclusion{.input = run.input,
                                     .no_warn = context.options.NoWarn,
                                     .timeout_seconds = context.options.Timeout,
                                     .code_page = context.code_page,
                                     .texts = context.texts,
                                     .font_names = context.folders.font_names.get()};
  const auto publish = [&](const GhostscriptCommand& command) {
    return PublishPages(context.files, *staging, command, context.options.Format,
                        context.paths.style);
  };

  InputResult result;
  if ((share.processes <= 1 && share.offers == nullptr) || !run.runs_as_pdf) {
    if (share.processes > 1) share.give_back(share.processes - 1);
    share.close_offers();
    // How far it has got, by what it says of its pages.
    PdfRunReader reader(context.folders.font_names.get());
    ProgressThrottle progress(share.progress);
    RunnerServices told = services;
    told.still_wanted = [&](std::string_view said) {
      reader.Read(said);
      progress.Offer(reader.announced_pages(), std::max(reader.last_page_begun() - 1, 0));
      return true;
    };
    CaptureResult capture = RunAndCapture(request, told);
    const Published published = PublishesPages(capture.end) ? publish(run.command) : Published();
    result = ConcludeRun(std::move(capture), published, conclusion);
  } else {
    SplitOutcome split = RunSplittable(request, services, run.command,
                                       {.files = context.files,
                                        .staging = *staging,
                                        .format = context.options.Format,
                                        .share = share,
                                        .font_names = context.folders.font_names.get()});
    if (!split.parts.empty()) {
      // Each part's pages under their document page numbers, in order; the
      // first page that cannot be placed ends it, as for one run.
      Published all;
      for (const GhostscriptCommand& part : split.parts) {
        const Published published = publish(part);
        all.any_page = all.any_page || published.any_page;
        all.not_placed = published.not_placed;
        if (!all.not_placed.empty()) break;
      }
      result = ConcludeParts(all, conclusion);
    } else {
      const Published published =
          PublishesPages(split.whole.end) ? publish(run.command) : Published();
      result = ConcludeRun(std::move(split.whole), published, conclusion);
    }
  }
  result.messages = std::move(messages);
  return result;
}

}  // namespace pagelark
