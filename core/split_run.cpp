#include "core/split_run.h"

#include <atomic>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/range_rule.h"
#include "ghostscript/pdf_pages.h"
#include "ghostscript/progress_chatter.h"

namespace pagelark {

namespace {

// What the ranges have come to, shared by their threads.
class RangeTally {
 public:
  void Expect(std::size_t ranges) {
    std::lock_guard<std::mutex> lock(mutex_);
    left_ += ranges;
  }
  void Ended(bool trusted) {
    std::lock_guard<std::mutex> lock(mutex_);
    --left_;
    all_trusted_ = all_trusted_ && trusted;
  }
  bool AnyDistrusted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !all_trusted_;
  }
  bool AllEndedTrusted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return left_ == 0 && all_trusted_;
  }

 private:
  std::mutex mutex_;
  std::size_t left_ = 0;
  bool all_trusted_ = true;
};

bool SaysSomething(CapturedText& text) {
  return RemoveProgressChatter(text.data(), text.size()) != 0;
}

// The whole run's side: reads what it says as it says it, and decides when
// the ranges start, when they are of no use, and when the whole run may end.
class WholeRunWatch {
 public:
  WholeRunWatch(const SpawnRequest& request, const RunnerServices& services,
                const GhostscriptCommand& command, const SplitServices& split)
      : request_(request),
        services_(services),
        command_(command),
        split_(split),
        held_(split.processes),
        started_(std::chrono::steady_clock::now()) {}
  ~WholeRunWatch() { StopRanges(); }

  // RunnerServices::still_wanted of the whole run.
  bool StillWanted(std::string_view said);
  void StopRanges() {
    stop_ranges_ = true;
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }
  bool parts_used() const { return parts_used_; }
  std::vector<GhostscriptCommand> TakeParts() { return std::move(parts_); }

 private:
  enum class Phase { kAwaitingCount, kSplit, kAlone };

  void GoAlone() {
    if (phase_ == Phase::kAwaitingCount && held_ > 1) split_.give_back(held_ - 1);
    phase_ = Phase::kAlone;
    stop_ranges_ = true;
  }
  void Split(int pages);
  void RunRange(std::size_t part, int document_pages);

  const SpawnRequest& request_;
  const RunnerServices& services_;
  const GhostscriptCommand& command_;
  const SplitServices& split_;
  const int held_;
  const std::chrono::steady_clock::time_point started_;
  Phase phase_ = Phase::kAwaitingCount;
  PdfRunReader reader_;
  std::vector<GhostscriptCommand> parts_;
  int whole_part_pages_ = 0;
  bool parts_used_ = false;
  RangeTally tally_;
  std::atomic<bool> stop_ranges_{false};
  std::list<std::thread> threads_;
};

void WholeRunWatch::RunRange(std::size_t part, int document_pages) {
  const GhostscriptCommand& range = parts_[part];
  SpawnRequest range_request = request_;
  range_request.arguments = range.arguments;
  NoMessageBoxes quiet;
  CaptureResult capture = RunAndCapture(
      range_request, {.processes = services_.processes,
                      .message_boxes = quiet,
                      .still_wanted = [this](std::string_view) { return !stop_ranges_.load(); },
                      .slice = kSplitSlice});
  const StagedCount staged = CountStagedPages(split_.files, split_.staging, range, split_.format);
  const bool trusted = RangeTrusted({.end = capture.end,
                                     .exit_code = capture.exit_code,
                                     .said_something = SaysSomething(capture.text),
                                     .staged_whole = staged.whole,
                                     .staged_cut_off = staged.cut_off,
                                     .expected_pages = range.PageCount(document_pages)});
  // The rest are of no use once one is not trusted.
  if (!trusted) stop_ranges_ = true;
  tally_.Ended(trusted);
  split_.give_back(1);
}

void WholeRunWatch::Split(int pages) {
  const std::vector<PageRange> ranges = SplitPages(pages, held_, kMinPagesPerPart);
  if (ranges.size() < 2) {
    GoAlone();
    return;
  }
  GhostscriptCommand own = command_;
  own.last_page = ranges.front().last;
  whole_part_pages_ = ranges.front().pages(pages);
  parts_.push_back(std::move(own));
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    Result<GhostscriptCommand> range =
        ForPages(command_, ranges[i].first, ranges[i].last, static_cast<int>(i));
    if (!range.ok()) {
      parts_.clear();
      phase_ = Phase::kAwaitingCount;  // so that every held one goes back
      GoAlone();
      return;
    }
    parts_.push_back(std::move(range).value());
  }
  if (held_ > static_cast<int>(ranges.size())) {
    split_.give_back(held_ - static_cast<int>(ranges.size()));
  }
  phase_ = Phase::kSplit;
  tally_.Expect(ranges.size() - 1);
  for (std::size_t part = 1; part < parts_.size(); ++part) {
    try {
      threads_.emplace_back([this, part, pages] { RunRange(part, pages); });
    } catch (const std::system_error&) {
      // No thread for this range: the whole run's result it is.
      for (std::size_t never = part; never < parts_.size(); ++never) {
        tally_.Ended(false);
        split_.give_back(1);
      }
      phase_ = Phase::kAlone;
      stop_ranges_ = true;
      return;
    }
  }
}

bool WholeRunWatch::StillWanted(std::string_view said) {
  reader_.Read(said);
  switch (phase_) {
    case Phase::kAwaitingCount:
      if (reader_.count() == PdfRunReader::Count::kAnnounced) {
        Split(reader_.pages());
      } else if (reader_.count() == PdfRunReader::Count::kSaidOtherwise ||
                 std::chrono::steady_clock::now() - started_ > kCountWait) {
        GoAlone();
      }
      return true;
    case Phase::kSplit:
      if (reader_.said_more() || tally_.AnyDistrusted()) {
        GoAlone();
        return true;
      }
      if (!tally_.AllEndedTrusted() || reader_.last_page_begun() <= whole_part_pages_) return true;
      parts_used_ = WholePartDone(
          {.said_something = reader_.said_more(),
           .last_page_begun = reader_.last_page_begun(),
           .staged_whole =
               CountStagedPages(split_.files, split_.staging, parts_.front(), split_.format).whole,
           .part_pages = whole_part_pages_});
      return !parts_used_;
    case Phase::kAlone:
      return true;
  }
  return true;
}

}  // namespace

SplitOutcome RunSplittable(const SpawnRequest& request, const RunnerServices& whole_services,
                           const GhostscriptCommand& command, const SplitServices& split) {
  WholeRunWatch watch(request, whole_services, command, split);
  RunnerServices services = whole_services;
  services.slice = kSplitSlice;
  services.still_wanted = [&watch](std::string_view said) { return watch.StillWanted(said); };
  SplitOutcome outcome{RunAndCapture(request, services), {}};
  // The whole run ended first, or was asked to end: the ranges are of no use.
  watch.StopRanges();
  if (watch.parts_used() && outcome.whole.end == RunEnd::kCancelled) {
    outcome.parts = watch.TakeParts();
  }
  return outcome;
}

}  // namespace pagelark
