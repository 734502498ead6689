#include "core/conversion_job.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/input_run.h"
#include "core/output_folders.h"
#include "core/report.h"
#include "core/runner.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

// The batch. Inputs are looked at in order on this thread; up to the
// parallel count of them run at once, each on a thread of its own that
// shows nothing. Every block goes into the report in input order, so that
// the report, the log and the result are what one run after another gives.
// Running in parallel, the batch looks a few inputs ahead and starts the
// largest first: a long document left to the end of a list would run on
// its own while every other core waits.
class Batch {
 public:
  Batch(const ConversionJob& job, const BatchServices& services, BatchDisplay& display)
      : options_(job.Options),
        services_(services),
        display_(display),
        texts_(ReportTexts::ForSystem()),
        context_{services.files, services.processes, job.Options, job.Folders, services.paths,
                 texts_,         services.code_page},
        parallel_(job.Options.Jobs > 0 ? job.Options.Jobs : std::max(services.parallel_runs, 1)),
        look_ahead_(parallel_ > 1 ? static_cast<std::size_t>(parallel_) * kLookAheadPerRun : 1),
        output_folders_(services.files),
        slots_(static_cast<std::size_t>(job.Options.GetFileCount())) {}

  BatchResult Run();

 private:
  // How many inputs per parallel run are made ready ahead of the first
  // unfinished one, to choose from (each holds its input open).
  static constexpr std::size_t kLookAheadPerRun = 4;

  struct Slot {
    enum State { kUnseen, kWaiting, kRunning, kFinished } state = kUnseen;
    std::optional<PreparedRun> run;
    std::int64_t size = 0;  // the input's, to start the largest first
    InputResult result;
    std::thread worker;
    bool told = false;  // the display was told it is converting
    // Its start was refused with no other run under way: the next refusal
    // is the input's failure, not a reason to wait.
    bool last_try = false;
  };

  // The checks that need no run; a finished slot, or one that waits to run.
  // The display is told of an input when it ends here or its run starts.
  void Prepare(std::size_t index);
  void TellStarting(std::size_t index) {
    if (std::exchange(slots_[index].told, true)) return;
    display_.StartingInput(static_cast<int>(index), static_cast<int>(slots_.size()),
                           options_.Files[index]);
  }
  // Carries the slot's run out on a thread of its own, or on this one when
  // the system has no thread to give and nothing else runs.
  void Launch(std::size_t index);
  // The system refused a thread or a process: no more runs at once than
  // are under way now, and the slot waits for one of them to end.
  void Postpone(std::size_t index) {
    parallel_ = std::max(running_, 1);
    slots_[index].state = Slot::kWaiting;
  }
  // Starts the slot's run unless an earlier input with the same image names
  // is still to finish; then it waits.
  void TryStart(std::size_t index);
  // Starts runs among the ready inputs from first_open on, the largest
  // first, while there is room.
  void StartRuns(std::size_t first_open);
  // Waits up to a slice for runs to finish, pumping the display, and takes
  // in those that did.
  void WaitForRuns();
  void Finish(std::size_t index);

  // Without a current folder, a relative input, or a stored relative
  // output folder, names nothing: refused instead of read against "/".
  Status ResolvableNames(const std::string& input) const {
    if (Status status = CheckResolvable(input, "入力ファイル", services_.paths); !status.ok()) {
      return status;
    }
    if (options_.Output == SameFolderMarker) return Status::Ok();
    return CheckResolvable(options_.Output, "出力先のフォルダ", services_.paths);
  }

  const ConversionOptions& options_;
  const BatchServices& services_;
  BatchDisplay& display_;
  const ReportTexts texts_;
  const RunContext context_;
  int parallel_;
  const std::size_t look_ahead_;
  OutputFolders output_folders_;
  std::vector<Slot> slots_;
  int running_ = 0;
  bool interrupted_ = false;
  // The image names each input wrote, by their key, and that input.
  std::map<std::string, std::string> written_;

  std::mutex mutex_;
  std::condition_variable finished_signal_;
  std::vector<std::size_t> finished_;  // by the workers, under mutex_
};

void Batch::Prepare(std::size_t index) {
  Slot& slot = slots_[index];
  const std::string& input = options_.Files[index];
  slot.state = Slot::kFinished;
  if (Status length = CheckInputLength(input, services_.paths); !input.empty() && !length.ok()) {
    // A name no file can have: said so, and a failure, not a missing file.
    slot.result = FailedInput(input, Utf8ToSystem(length.reason()), texts_);
    return;
  }
  if (Status resolvable = ResolvableNames(input); !input.empty() && !resolvable.ok()) {
    slot.result = FailedInput(input, Utf8ToSystem(resolvable.reason()), texts_);
    return;
  }
  if (input.empty() || !services_.files.Exists(input) || services_.files.IsDirectory(input)) {
    // Not converted and not a failure of the batch, but always reported.
    AppendBlock(slot.result.block, input, texts_.error_header, texts_.missing_body);
    return;
  }
  std::variant<PreparedRun, InputResult> prepared = PrepareRun(input, output_folders_, context_);
  if (auto* refused = std::get_if<InputResult>(&prepared)) {
    slot.result = std::move(*refused);
    return;
  }
  slot.run = std::move(std::get<PreparedRun>(prepared));
  if (look_ahead_ > 1) {
    if (const std::optional<FileStamp> stamp = services_.files.Stamp(input))
      slot.size = stamp->size;
  }
  slot.state = Slot::kWaiting;
}

void Batch::TryStart(std::size_t index) {
  Slot& slot = slots_[index];
  const std::string& key = slot.run->names_key;
  // Two inputs with the same image names never run at once: the later one
  // waits, and is then refused if the earlier one wrote images.
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    const Slot& other = slots_[earlier];
    if (other.state != Slot::kFinished && other.run && other.run->names_key == key) return;
  }
  TellStarting(index);
  if (const auto earlier = written_.find(key); earlier != written_.end()) {
    slot.result = FailedInput(slot.run->input, texts_.same_names_body + earlier->second, texts_);
    slot.run.reset();
    slot.state = Slot::kFinished;
    return;
  }
  Launch(index);
}

void Batch::Launch(std::size_t index) {
  Slot& slot = slots_[index];
  slot.state = Slot::kRunning;
  // A refused start waits for another run to end, or is tried once more.
  const bool may_hand_back = !slot.last_try;
  ++running_;
  const auto carry_out = [this, index, may_hand_back] {
    Slot& mine = slots_[index];
    InputResult result = CarryOut(*mine.run, context_, may_hand_back);
    std::lock_guard<std::mutex> lock(mutex_);
    mine.result = std::move(result);
    finished_.push_back(index);
    finished_signal_.notify_one();
  };
  try {
    slot.worker = std::thread(carry_out);
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): fewer runs at once, and at
    // worst one after another on this thread.
    --running_;
    if (running_ > 0) {
      Postpone(index);
      return;
    }
    ++running_;
    carry_out();
  }
}

void Batch::StartRuns(std::size_t first_open) {
  std::vector<std::size_t> ready;
  for (std::size_t index = first_open; index < slots_.size() && index < first_open + look_ahead_;
       ++index) {
    if (slots_[index].state == Slot::kWaiting) ready.push_back(index);
  }
  std::stable_sort(ready.begin(), ready.end(), [this](std::size_t a, std::size_t b) {
    return slots_[a].size > slots_[b].size;
  });
  for (std::size_t index : ready) {
    if (running_ >= parallel_) break;
    TryStart(index);
  }
}

void Batch::Finish(std::size_t index) {
  Slot& slot = slots_[index];
  if (slot.worker.joinable()) slot.worker.join();
  --running_;
  if (slot.result.refused_for_now) {
    slot.result = InputResult();
    slot.last_try = running_ == 0;
    Postpone(index);
    return;
  }
  slot.state = Slot::kFinished;
  for (const DeferredMessage& message : slot.result.messages) {
    services_.message_boxes.Show(message.text, message.caption, message.icon);
  }
  if (slot.result.interrupted) interrupted_ = true;
  if (slot.result.wrote_images) written_.emplace(slot.run->names_key, slot.run->input);
  slot.run->opened.reset();  // the input's descriptor, no longer needed
}

void Batch::WaitForRuns() {
  std::vector<std::size_t> done;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_signal_.wait_for(lock, kWaitSlice, [this] { return !finished_.empty(); });
    done.swap(finished_);
  }
  for (std::size_t index : done) Finish(index);
  // The window system's messages, while any child runs.
  if (running_ > 0) display_.Pump();
}

BatchResult Batch::Run() {
  display_.ShowProgress();
  display_.Pump();  // painted before the first run

  if (options_.Output != SameFolderMarker) {
    // Not checked: the runs that follow fail and say why.
    services_.files.CreateDirectories(OutputFolderFor(options_, "", services_.paths));
  }

  {
    // A request to end the program (a closed terminal, kill) ends the runs
    // under way and the batch, instead of the program in the middle of it.
    const std::unique_ptr<TerminationWatch> watch = services_.processes.WatchForTermination();
    std::size_t first_open = 0;
    for (;;) {
      if (services_.processes.TerminationRequested()) interrupted_ = true;
      // Inputs that end without a run move the window on at once.
      for (std::size_t before = slots_.size() + 1; !interrupted_ && before != first_open;) {
        before = first_open;
        for (std::size_t index = first_open;
             index < slots_.size() && index < first_open + look_ahead_; ++index) {
          if (slots_[index].state != Slot::kUnseen) continue;
          Prepare(index);
          if (slots_[index].state == Slot::kFinished) TellStarting(index);
        }
        StartRuns(first_open);
        while (first_open < slots_.size() && slots_[first_open].state == Slot::kFinished) {
          ++first_open;
        }
      }
      if (running_ == 0 && (first_open == slots_.size() || interrupted_)) break;
      WaitForRuns();
    }
  }

  bool batch_result = !interrupted_;
  ComposedReport report;
  for (std::size_t index = 0; index < slots_.size(); ++index) {
    Slot& slot = slots_[index];
    if (slot.state == Slot::kFinished && !slot.result.interrupted) {
      batch_result = slot.result.succeeded && batch_result;
      report.Append(std::move(slot.result.block));
    } else if (interrupted_) {
      // Ended, or never started: said so, so that the report tells which
      // inputs a later run still has to convert.
      AppendBlock(report, options_.Files[index], texts_.error_header, texts_.interrupted_body);
    }
  }

  // The conversions are over: close and quit requests held meanwhile go
  // through now, and the report's own window closes as it should.
  display_.HideProgress();
  if (!options_.Quiet && !report.empty()) {
    report.ConvertToCrLf();
    // Asked to end, the program opens no window and waits for nobody: the
    // report is for the program's caller to print.
    if (!interrupted_) display_.ShowReport(report.Joined());
  }

  if (!options_.LogPath.empty()) {
    // A log that cannot be opened is skipped without a word, as is a failed
    // write. Written from the report's own pieces: no copy of a loud run.
    std::vector<std::string_view> record = {services_.command_line_text, "\r\n"};
    for (std::string_view piece : report.Pieces()) record.push_back(piece);
    services_.files.AppendLocked(options_.LogPath, record);
  }
  return {batch_result, std::move(report), interrupted_};
}

}  // namespace

BatchResult ConvertAll(const ConversionJob& job, const BatchServices& services,
                       BatchDisplay& display) {
  NoBatchDisplay nothing;
  return Batch(job, services, job.Options.Quiet ? nothing : display).Run();
}

}  // namespace pagelark
