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
#include "core/parallel_runs.h"
#include "core/report.h"
#include "core/runner.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

// The batch. Inputs are made ready in order on this thread, as far ahead as
// the program's descriptors allow; up to the parallel count of Ghostscripts
// run at once, each input on a thread of its own that shows nothing. Any
// ready input may start while earlier ones run, the largest first, so that
// no input waits behind a long one; every block goes into the report in
// input order, and the notice names inputs in that order, so that the
// report, the log and the result are what one run after another gives. A
// long PDF, or one left on its own at the end, also runs over page ranges
// on cores that would be idle (split_run.h).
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
        prepare_ahead_(InputsMadeReadyAhead(parallel_, services.open_files)),
        output_folders_(services.files),
        slots_(static_cast<std::size_t>(job.Options.GetFileCount())) {}

  BatchResult Run();

 private:
  struct Slot {
    enum State { kUnseen, kWaiting, kRunning, kFinished } state = kUnseen;
    std::optional<PreparedRun> run;
    std::int64_t size = 0;  // the input's, to start the largest first
    bool pdf = false;       // may run over page ranges
    InputResult result;
    std::thread worker;
    int processes = 0;  // the Ghostscripts it may still run
    bool told = false;  // the display was told it is converting
    // Its start was refused with no other run under way: the next refusal
    // is the input's failure, not a reason to wait.
    bool last_try = false;
  };

  // The checks that need no run; a finished slot, or one that waits to run.
  void Prepare(std::size_t index);
  void TellStarting(std::size_t index) {
    if (std::exchange(slots_[index].told, true)) return;
    display_.StartingInput(static_cast<int>(index), static_cast<int>(slots_.size()),
                           options_.Files[index]);
  }
  // Carries the slot's run out on a thread of its own, or on this one when
  // the system has no thread to give and nothing else runs.
  void Launch(std::size_t index, int processes);
  // The system refused a thread or a process: no more Ghostscripts at once
  // than are under way now, and the slot waits for one of them to end.
  void Postpone(std::size_t index) {
    parallel_ = std::max(running_, 1);
    slots_[index].state = Slot::kWaiting;
  }
  // Starts the slot's run unless an earlier input with the same image names
  // is still to finish; then it waits.
  void TryStart(std::size_t index, int processes);
  // Starts runs among the ready inputs, the largest first, while there is
  // room and memory.
  void StartRuns(std::size_t first_open, std::size_t prepared);
  // How many Ghostscripts the input may run: more than one for a PDF that
  // would otherwise run on while cores are idle.
  int ProcessesFor(const Slot& slot, int free, std::size_t others_ready,
                   std::int64_t remaining_size) const;
  // Whether the memory available leaves room for another run.
  bool RoomForAnotherRun() const {
    if (running_ == 0 || !services_.available_memory) return true;
    const std::uint64_t available = services_.available_memory();
    return available == 0 || available >= kMemoryFloor;
  }
  // Waits up to a slice for runs to finish, pumping the display, and takes
  // in those that did and the Ghostscripts that inputs gave back.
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
  const std::size_t prepare_ahead_;
  OutputFolders output_folders_;
  std::vector<Slot> slots_;
  int running_ = 0;  // Ghostscripts the running inputs may run
  bool interrupted_ = false;
  // The image names each input wrote, by their key, and that input.
  std::map<std::string, std::string> written_;

  std::mutex mutex_;
  std::condition_variable finished_signal_;
  // By the workers, under mutex_: inputs done, Ghostscripts given back.
  std::vector<std::size_t> finished_;
  std::vector<std::pair<std::size_t, int>> given_back_;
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
  if (parallel_ > 1) {
    if (const std::optional<FileStamp> stamp = services_.files.Stamp(input))
      slot.size = stamp->size;
  }
  if (parallel_ >= 3) {
    // As Ghostscript tells a PDF: its header within the first kilobyte.
    const Result<std::string> start = services_.files.ReadAt(input, 0, 1024);
    slot.pdf = start.ok() && start->find("%PDF-") != std::string::npos;
  }
  slot.state = Slot::kWaiting;
}

void Batch::TryStart(std::size_t index, int processes) {
  Slot& slot = slots_[index];
  const std::string& key = slot.run->names_key;
  // Two inputs with the same image names never run at once: the later one
  // waits, and is then refused if the earlier one wrote images.
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    const Slot& other = slots_[earlier];
    if (other.state != Slot::kFinished && other.run && other.run->names_key == key) return;
  }
  if (const auto earlier = written_.find(key); earlier != written_.end()) {
    slot.result = FailedInput(slot.run->input, texts_.same_names_body + earlier->second, texts_);
    slot.run.reset();
    slot.state = Slot::kFinished;
    return;
  }
  Launch(index, processes);
}

void Batch::Launch(std::size_t index, int processes) {
  Slot& slot = slots_[index];
  slot.state = Slot::kRunning;
  slot.processes = processes;
  running_ += processes;
  // A refused start waits for another run to end, or is tried once more.
  RunShare share{!slot.last_try, processes, [this, index](int unused) {
                   std::lock_guard<std::mutex> lock(mutex_);
                   given_back_.emplace_back(index, unused);
                   finished_signal_.notify_one();
                 }};
  const auto carry_out = [this, index](const RunShare& share) {
    Slot& mine = slots_[index];
    InputResult result = CarryOut(*mine.run, context_, share);
    std::lock_guard<std::mutex> lock(mutex_);
    mine.result = std::move(result);
    finished_.push_back(index);
    finished_signal_.notify_one();
  };
  try {
    slot.worker = std::thread(carry_out, share);
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): fewer runs at once, and at
    // worst one after another on this thread.
    running_ -= processes;
    if (running_ > 0) {
      Postpone(index);
      return;
    }
    slot.processes = 1;
    running_ = 1;
    share.processes = 1;
    carry_out(share);
  }
}

int Batch::ProcessesFor(const Slot& slot, int free, std::size_t others_ready,
                        std::int64_t remaining_size) const {
  // A split needs a PDF, its whole run and two ranges at least.
  if (!slot.pdf || free < 3) return 1;
  int share = 1;
  if (others_ready + 1 < static_cast<std::size_t>(free)) {
    // Cores that nothing else would take.
    share = free - static_cast<int>(others_ready);
  } else if (remaining_size > 0 && slot.size * parallel_ * 2 > remaining_size) {
    // More than half its part of what is left: a file's size says little of
    // its pages (a manual of a thousand pages can be smaller than a scan of
    // ten), so a large one is asked for its count and, when long, run over
    // as many cores as it may have; a short one gives them back at once.
    share = kMostProcessesPerInput;
  }
  share = std::min({share, free, kMostProcessesPerInput});
  return share >= 3 ? share : 1;
}

void Batch::StartRuns(std::size_t first_open, std::size_t prepared) {
  std::vector<std::size_t> ready;
  std::int64_t remaining_size = 0;
  for (std::size_t index = first_open; index < prepared; ++index) {
    const Slot& slot = slots_[index];
    if (slot.state == Slot::kWaiting) ready.push_back(index);
    if (slot.state == Slot::kWaiting || slot.state == Slot::kRunning) remaining_size += slot.size;
  }
  std::stable_sort(ready.begin(), ready.end(), [this](std::size_t a, std::size_t b) {
    return slots_[a].size > slots_[b].size;
  });
  for (std::size_t position = 0; position < ready.size(); ++position) {
    if (running_ >= parallel_ || !RoomForAnotherRun()) break;
    const std::size_t index = ready[position];
    TryStart(index, ProcessesFor(slots_[index], parallel_ - running_, ready.size() - position - 1,
                                 remaining_size));
  }
}

void Batch::Finish(std::size_t index) {
  Slot& slot = slots_[index];
  if (slot.worker.joinable()) slot.worker.join();
  running_ -= slot.processes;
  slot.processes = 0;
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
  std::vector<std::pair<std::size_t, int>> given_back;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_signal_.wait_for(lock, kWaitSlice,
                              [this] { return !finished_.empty() || !given_back_.empty(); });
    done.swap(finished_);
    given_back.swap(given_back_);
  }
  for (const auto& [index, unused] : given_back) {
    slots_[index].processes -= unused;
    running_ -= unused;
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
    static_cast<void>(
        services_.files.CreateDirectories(OutputFolderFor(options_, "", services_.paths)));
  }

  {
    // A request to end the program (a closed terminal, kill) ends the runs
    // under way and the batch, instead of the program in the middle of it.
    const std::unique_ptr<TerminationWatch> watch = services_.processes.WatchForTermination();
    std::size_t first_open = 0, prepared = 0;
    for (;;) {
      if (services_.processes.TerminationRequested()) interrupted_ = true;
      if (!interrupted_) {
        // Made ready in input order, as far ahead as allowed.
        std::size_t waiting = 0;
        for (std::size_t index = first_open; index < prepared; ++index) {
          waiting += slots_[index].state == Slot::kWaiting ? 1 : 0;
        }
        // One after another, an input is made ready only once the one
        // before it is done, as the serial batch always did.
        const bool serial_busy = parallel_ == 1 && running_ > 0;
        for (; !serial_busy && prepared < slots_.size() && waiting < prepare_ahead_; ++prepared) {
          Prepare(prepared);
          waiting += slots_[prepared].state == Slot::kWaiting ? 1 : 0;
        }
        StartRuns(first_open, prepared);
      }
      // The notice names the first input not done yet, in input order.
      for (; first_open < prepared; ++first_open) {
        TellStarting(first_open);
        if (slots_[first_open].state != Slot::kFinished) break;
      }
      const bool all_done = first_open == slots_.size();
      if (running_ == 0 && (all_done || interrupted_)) break;
      // With nothing under way the next input can start at once.
      if (running_ > 0) WaitForRuns();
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
    static_cast<void>(services_.files.AppendLocked(options_.LogPath, record));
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
