#include "core/conversion_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/batch_plan.h"
#include "core/batch_progress.h"
#include "core/batch_report.h"
#include "core/input_run.h"
#include "core/output_folders.h"
#include "core/parallel_runs.h"
#include "core/report.h"
#include "core/runner.h"
#include "core/worker_inbox.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

// How often the notice is told of the batch's progress at most.
constexpr std::chrono::milliseconds kProgressShownEvery{250};

// Carries out the batch's plan (batch_plan.h): inputs made ready on this
// thread, each run on a thread of its own that shows nothing and hands back
// what it has to tell through the inbox; this thread waits for them in
// slices, pumps the display, and writes the report and the log, in input
// order, so that they and the result are what one run after another gives.
class BatchRun {
 public:
  BatchRun(const ConversionJob& job, const BatchServices& services, BatchDisplay& display)
      : options_(job.Options),
        services_(services),
        display_(display),
        texts_(ReportTexts::ForSystem()),
        context_{services.files, services.processes, job.Options, job.Folders, services.paths,
                 texts_,         services.code_page},
        plan_(options_.Files.size(),
              BatchLimits(options_, services.parallel_runs, services.open_files,
                          services.descriptors_in_use, services.processes.DescriptorsPerRun())),
        output_folders_(services.files),
        runs_(options_.Files.size()),
        results_(options_.Files.size()),
        workers_(options_.Files.size()),
        offers_(options_.Files.size()),
        told_(options_.Files.size(), false),
        tally_(options_.Files.size()) {}
  ~BatchRun() {
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
  }

  BatchResult Run();

 private:
  // The checks that need no run; the input's result when it ends there.
  void MakeReady(std::size_t index);
  void Start(const StartDecision& decision);
  void Take(WorkerEvent event);
  // The notice names inputs in input order: the first one not done yet.
  void TellInputsInOrder();
  // The notice's progress, when it changed, a few times a second at most;
  // now: also when it told too lately (an input is done).
  void ShowProgress(bool now);
  bool MemoryAllows() const {
    if (!services_.available_memory) return true;
    const std::uint64_t available = services_.available_memory();
    return available == 0 || available >= kMemoryFloor;
  }
  // Without a current folder, a relative input, or a stored relative
  // output folder, names nothing: refused instead of read against "/".
  Status ResolvableNames(const std::string& input) const {
    if (Status status = CheckResolvable(input, "入力ファイル", services_.paths); !status.ok()) {
      return status;
    }
    if (options_.Output == SameFolderMarker) return Status::Ok();
    return CheckResolvable(options_.Output, "出力先のフォルダ", services_.paths);
  }
  Status WriteLog(const ComposedReport& report);

  const ConversionOptions& options_;
  const BatchServices& services_;
  BatchDisplay& display_;
  const ReportTexts texts_;
  const RunContext context_;
  BatchPlan plan_;
  OutputFolders output_folders_;
  // Made ready and waiting, or under way (read by its worker only).
  std::vector<std::optional<PreparedRun>> runs_;
  std::vector<std::optional<InputResult>> results_;
  std::vector<std::thread> workers_;
  // Ghostscripts offered to a PDF under way (read by its worker).
  std::vector<std::unique_ptr<Offers>> offers_;
  std::vector<bool> told_;
  std::size_t first_untold_ = 0;
  WorkerInbox inbox_;
  bool interrupted_ = false;
  bool stopped_ = false;  // by the user, from the notice
  // Set when the user stops the batch; every run checks it.
  std::atomic<bool> stop_{false};
  ProgressTally tally_;
  const std::chrono::steady_clock::time_point started_at_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown_at_{};
  std::optional<BatchProgress> shown_;
};

void BatchRun::MakeReady(std::size_t index) {
  const std::string& input = options_.Files[index];
  const auto done = [&](InputResult result) {
    results_[index] = std::move(result);
    plan_.MadeReady(index, std::nullopt);
    tally_.Done(index);
  };
  if (Status length = CheckInputLength(input, services_.paths); !input.empty() && !length.ok()) {
    // A name no file can have: said so, and a failure, not a missing file.
    return done(FailedInput(input, Utf8ToSystem(length.reason()), texts_));
  }
  if (Status resolvable = ResolvableNames(input); !input.empty() && !resolvable.ok()) {
    return done(FailedInput(input, Utf8ToSystem(resolvable.reason()), texts_));
  }
  if (input.empty() || !services_.files.Exists(input) || services_.files.IsDirectory(input)) {
    // Not converted and not a failure of the batch, but always reported.
    InputResult missing;
    AppendBlock(missing.block, input, texts_.error_header, texts_.missing_body);
    return done(std::move(missing));
  }
  std::variant<PreparedRun, InputResult> prepared = PrepareRun(input, output_folders_, context_);
  if (auto* refused = std::get_if<InputResult>(&prepared)) {
    // No descriptor for it now: tried again once a run has ended, and only
    // a failure when nothing runs that could end.
    if (refused->end == InputEnd::kRefusedForNow && plan_.running() > 0) {
      plan_.MakeReadyRefused();
      return;
    }
    refused->end = InputEnd::kConcluded;
    return done(std::move(*refused));
  }
  PreparedRun& run = runs_[index].emplace(std::move(std::get<PreparedRun>(prepared)));
  ReadyInput ready{.runs_as_pdf = run.runs_as_pdf, .names_key = run.names_key};
  if (plan_.runs() > 1) {
    if (const std::optional<FileStamp> stamp = services_.files.Stamp(input)) {
      ready.size = stamp->size;
    }
  }
  plan_.MadeReady(index, std::move(ready));
}

void BatchRun::Start(const StartDecision& decision) {
  const std::size_t index = decision.index;
  if (decision.kind == StartDecision::Kind::kRefuseSameNames) {
    results_[index] = FailedInput(
        options_.Files[index], texts_.same_names_body + options_.Files[decision.earlier], texts_);
    runs_[index].reset();
    tally_.Done(index);
    return;
  }
  if (decision.kind == StartDecision::Kind::kOffer) {
    offers_[index]->Add(decision.processes);
    return;
  }
  // Only a PDF that may be shared out is offered more.
  if (plan_.OpenForOffers(index)) offers_[index] = std::make_unique<Offers>();
  RunShare share{
      .may_hand_back = !plan_.LastTry(index),
      .processes = decision.processes,
      .give_back = [this,
                    index](int unused) { inbox_.Post({.index = index, .gave_back = unused}); },
      .offers = offers_[index].get(),
      .close_offers = [this, index] { inbox_.Post({.index = index, .offers_closed = true}); },
      .progress =
          [this, index](int known, int done) {
            inbox_.Post({.index = index, .pages_known = known, .pages_done = done});
          },
      .stop = &stop_};
  const PreparedRun& run = *runs_[index];
  const auto carry_out = [this, index, &run](const RunShare& share) {
    inbox_.Post({.index = index, .finished = CarryOut(run, context_, share)});
  };
  try {
    workers_[index] = std::thread(carry_out, share);
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): fewer runs at once, and at
    // worst one after another on this thread, which then pumps the display.
    if (plan_.running() > decision.processes) {
      plan_.StartRefused(index);
      return;
    }
    plan_.GaveBack(index, decision.processes - 1);
    plan_.OffersClosed(index);
    share.processes = 1;
    share.may_hand_back = false;
    share.offers = nullptr;
    share.pump = [this] { display_.Pump(); };
    carry_out(share);
  }
}

void BatchRun::Take(WorkerEvent event) {
  const std::size_t index = event.index;
  if (!event.finished) {
    plan_.GaveBack(index, event.gave_back);
    if (event.offers_closed) plan_.OffersClosed(index);
    if (event.pages_known >= 0) tally_.Pages(index, event.pages_known, event.pages_done);
    return;
  }
  if (workers_[index].joinable()) workers_[index].join();
  InputResult& result = *event.finished;
  if (result.end == InputEnd::kRefusedForNow) {
    plan_.StartRefused(index);
    offers_[index].reset();
    return;
  }
  for (const DeferredMessage& message : result.messages) {
    services_.message_boxes.Show(message.text, message.caption, message.icon);
  }
  if (result.end == InputEnd::kInterrupted) interrupted_ = true;
  plan_.Finished(index, result.wrote_images);
  if (result.end == InputEnd::kConcluded) tally_.Done(index);
  runs_[index].reset();  // the input's descriptor, no longer needed
  offers_[index].reset();
  results_[index] = std::move(result);
}

void BatchRun::TellInputsInOrder() {
  const std::size_t count = options_.Files.size();
  for (; first_untold_ < count; ++first_untold_) {
    // Only what has been made ready can be named as converting.
    if (!results_[first_untold_] && !runs_[first_untold_]) return;
    if (!told_[first_untold_]) {
      told_[first_untold_] = true;
      display_.StartingInput(static_cast<int>(first_untold_), static_cast<int>(count),
                             options_.Files[first_untold_]);
    }
    if (!plan_.Done(first_untold_)) return;
  }
}

void BatchRun::ShowProgress(bool now) {
  const auto at = std::chrono::steady_clock::now();
  if (!now && at - shown_at_ < kProgressShownEvery) return;
  const BatchProgress progress = tally_.Now(at - started_at_);
  if (shown_ && *shown_ == progress) return;
  shown_ = progress;
  shown_at_ = at;
  display_.Progress(progress);
}

Status BatchRun::WriteLog(const ComposedReport& report) {
  if (options_.LogPath.empty()) return Status::Ok();
  // Written from the report's own pieces: no copy of a loud run.
  std::vector<std::string_view> record = {services_.command_line_text, "\r\n"};
  for (std::string_view piece : report.Pieces()) record.push_back(piece);
  return services_.files.AppendLocked(options_.LogPath, record);
}

BatchResult BatchRun::Run() {
  display_.ShowProgress();
  display_.Pump();  // painted before the first run

  if (options_.Output != SameFolderMarker) {
    // Not checked: the runs that follow fail and say why.
    static_cast<void>(
        services_.files.CreateDirectories(OutputFolderFor(options_, "", services_.paths)));
  }

  // A request to end the program (a closed terminal, kill) ends the runs
  // under way and the batch, instead of the program in the middle of it;
  // while the report is shown, it closes the report, and the log is
  // written before the program ends.
  const std::unique_ptr<TerminationWatch> watch = services_.processes.WatchForTermination();
  for (;;) {
    if (services_.processes.TerminationRequested()) interrupted_ = true;
    if (!interrupted_) {
      while (const std::optional<std::size_t> next = plan_.NextToMakeReady()) MakeReady(*next);
      while (const std::optional<StartDecision> start = plan_.NextStart(MemoryAllows())) {
        Start(*start);
      }
    }
    TellInputsInOrder();
    if (plan_.running() == 0 && (plan_.done() || interrupted_)) break;
    // With nothing under way the next input can start at once.
    if (plan_.running() == 0) continue;
    bool finished = false;
    for (WorkerEvent& event : inbox_.Take(kWaitSlice)) {
      finished = finished || event.finished.has_value();
      Take(std::move(event));
    }
    ShowProgress(finished);
    // The window system's messages, while any child runs.
    if (plan_.running() > 0) display_.Pump();
    if (!stopped_ && display_.StopRequested()) {
      // As on a request to end the program: the runs under way end, and
      // nothing more starts.
      stopped_ = interrupted_ = true;
      stop_ = true;
    }
  }
  ShowProgress(true);

  BatchVerdict verdict =
      ComposeBatchReport(std::move(results_), options_.Files, interrupted_, texts_);
  ComposedReport& report = verdict.report;
  bool asked_to_end = interrupted_ && !stopped_;

  // The conversions are over: close and quit requests held meanwhile go
  // through now, and the report's own window closes as it should.
  display_.HideProgress();
  if (!options_.Quiet && !report.empty()) {
    report.ConvertToCrLf();
    // Asked to end, the program opens no window and waits for nobody: the
    // report is for the program's caller to print.
    // Stopped by the user, it opens: the person is there to read it.
    if (!interrupted_ || (stopped_ && !services_.processes.TerminationRequested())) {
      display_.ShowReport(report.Joined(),
                          [this] { return !services_.processes.TerminationRequested(); });
      asked_to_end = services_.processes.TerminationRequested();
    }
  }
  const Status logged = WriteLog(report);
  return {.succeeded = verdict.succeeded,
          .report = std::move(report),
          .interrupted = interrupted_,
          .asked_to_end = asked_to_end,
          .stopped = stopped_ && !asked_to_end,
          .log_failure = logged.ok() ? "" : logged.reason()};
}

}  // namespace

BatchResult ConvertAll(const ConversionJob& job, const BatchServices& services,
                       BatchDisplay& display) {
  NoBatchDisplay nothing;
  return BatchRun(job, services, job.Options.Quiet ? nothing : display).Run();
}

}  // namespace pagelark
