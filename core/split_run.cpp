#include "core/split_run.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/progress_throttle.h"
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

bool SaysSomething(CapturedText& text, const FontNames* names) {
  return RemoveProgressChatter(text.data(), text.size(), names) != 0;
}

// A range beside the whole run. Its last page may be lowered while it runs,
// when a range is carved off its end; it then ends once past it.
struct RangePart {
  explicit RangePart(GhostscriptCommand range)
      : command(std::move(range)), last(command.last_page) {}

  GhostscriptCommand command;
  std::atomic<int> last;
  std::atomic<int> begun{0};
  std::atomic<double> seconds_per_page{0};
  std::atomic<bool> ended{false};
  std::thread thread;
};

// How long a run's pages take each, from when it began its first one.
class Pace {
 public:
  // first: the run's first page; begun: the highest it has begun.
  double Seen(int first, int begun) {
    const auto now = std::chrono::steady_clock::now();
    if (begun < first) return 0;
    if (!started_) {
      started_ = now;
      return 0;
    }
    if (begun == first) return 0;
    return std::chrono::duration<double>(now - *started_).count() / (begun - first);
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> started_;
};

// The whole run's side: reads what it says as it says it, and decides when
// ranges start, when they are of no use, and when the whole run may end.
class SplitRun {
 public:
  SplitRun(const SpawnRequest& request, const RunnerServices& services,
           const GhostscriptCommand& command, const SplitServices& split)
      : request_(request),
        services_(services),
        command_(command),
        split_(split),
        held_(split.share.processes),
        started_(std::chrono::steady_clock::now()),
        reader_(split.font_names),
        progress_(split.share.progress) {}
  ~SplitRun() { StopRanges(); }

  // RunnerServices::still_wanted of the whole run.
  bool StillWanted(std::string_view said);
  void StopRanges() {
    stop_ranges_ = true;
    for (const std::unique_ptr<RangePart>& range : ranges_) {
      if (range->thread.joinable()) range->thread.join();
    }
  }
  bool parts_used() const { return parts_used_; }
  // The parts in page order, each up to its last page.
  std::vector<GhostscriptCommand> Parts() const;

 private:
  enum class Phase { kAwaitingCount, kSplit, kAlone };

  // Gives back every Ghostscript but the whole run's, and takes no more.
  void GoAlone() {
    if (phase_ != Phase::kSplit && held_ > 1) split_.share.give_back(held_ - 1);
    if (phase_ != Phase::kAlone) split_.share.close_offers();
    held_ = 1;
    phase_ = Phase::kAlone;
    stop_ranges_ = true;
  }
  // Ranges for up to cores more Ghostscripts; those it cannot use go back.
  void Carve(int cores);
  // The pages the parts have done, the pages before the one each is on.
  int PagesDone() const;
  void RunRange(RangePart& range);

  const SpawnRequest& request_;
  const RunnerServices& services_;
  const GhostscriptCommand& command_;
  const SplitServices& split_;
  int held_;
  const std::chrono::steady_clock::time_point started_;
  Phase phase_ = Phase::kAwaitingCount;
  PdfRunReader reader_;
  int document_pages_ = 0;
  int whole_last_ = 0;  // the whole run's own part: pages 1 to this
  Pace whole_pace_;
  double whole_seconds_per_page_ = 0;
  bool parts_used_ = false;
  RangeTally tally_;
  ProgressThrottle progress_;
  std::atomic<bool> stop_ranges_{false};
  std::vector<std::unique_ptr<RangePart>> ranges_;
};

void SplitRun::RunRange(RangePart& range) {
  SpawnRequest range_request = request_;
  range_request.arguments = range.command.arguments;
  NoMessageBoxes quiet;
  PdfRunReader reader(split_.font_names);
  Pace pace;
  bool reached_cut = false;
  CaptureResult capture =
      RunAndCapture(range_request, {.processes = services_.processes,
                                    .message_boxes = quiet,
                                    .still_wanted =
                                        [&](std::string_view said) {
                                          if (stop_ranges_) return false;
                                          reader.Read(said);
                                          range.begun = reader.last_page_begun();
                                          range.seconds_per_page = pace.Seen(
                                              range.command.first_page, reader.last_page_begun());
                                          reached_cut = reader.last_page_begun() > range.last;
                                          return !reached_cut;
                                        },
                                    .slice = kSplitSlice,
                                    .stop = split_.share.stop});
  GhostscriptCommand judged = range.command;
  judged.last_page = range.last;
  const StagedCount staged = CountStagedPages(split_.files, split_.staging, judged, split_.format);
  const bool trusted =
      RangeTrusted({.end = capture.end,
                    .reached_its_cut = reached_cut && capture.end == RunEnd::kCancelled,
                    .exit_code = capture.exit_code,
                    .said_something = SaysSomething(capture.text, split_.font_names),
                    .staged_whole = staged.whole,
                    .staged_cut_off = staged.cut_off,
                    .expected_pages = judged.last_page - judged.first_page + 1});
  // The rest are of no use once one is not trusted.
  if (!trusted) stop_ranges_ = true;
  range.ended = true;
  tally_.Ended(trusted);
  split_.share.give_back(1);
}

void SplitRun::Carve(int cores) {
  std::vector<PartProgress> parts = {{.first = 1,
                                      .last = whole_last_,
                                      .begun = reader_.last_page_begun(),
                                      .seconds_per_page = whole_seconds_per_page_}};
  std::vector<RangePart*> running;
  for (const std::unique_ptr<RangePart>& range : ranges_) {
    if (range->ended) continue;
    running.push_back(range.get());
    parts.push_back({.first = range->command.first_page,
                     .last = range->last,
                     .begun = range->begun,
                     .seconds_per_page = range->seconds_per_page});
  }
  const std::vector<PageRange> carved = CarveRanges(parts, cores, kMinPagesPerPart);
  std::vector<GhostscriptCommand> commands;
  for (const PageRange& piece : carved) {
    Result<GhostscriptCommand> range = ForPages(
        command_, piece.first, piece.last, static_cast<int>(ranges_.size() + commands.size()) + 1);
    if (!range.ok()) break;
    commands.push_back(std::move(range).value());
  }
  if (commands.size() == carved.size()) {
    // Only now, when every new range can run: the parts give up their ends.
    whole_last_ = parts.front().last;
    for (std::size_t i = 0; i < running.size(); ++i) running[i]->last = parts[i + 1].last;
  } else {
    commands.clear();
  }
  tally_.Expect(commands.size());
  std::size_t launched = 0;
  for (GhostscriptCommand& command : commands) {
    ranges_.push_back(std::make_unique<RangePart>(std::move(command)));
    RangePart& range = *ranges_.back();
    try {
      range.thread = std::thread([this, &range] { RunRange(range); });
      ++launched;
    } catch (const std::system_error&) {
      // No thread for it: it cannot stand for its pages, nor can any part.
      range.ended = true;
      tally_.Ended(false);
      stop_ranges_ = true;
    }
  }
  const int unused = cores - static_cast<int>(launched);
  if (unused > 0) {
    split_.share.give_back(unused);
    held_ -= unused;
  }
  // A part too short to carve now is shorter still later.
  if (commands.empty() && cores > 0) split_.share.close_offers();
}

int SplitRun::PagesDone() const {
  int done = std::clamp(reader_.last_page_begun() - 1, 0, whole_last_ > 0 ? whole_last_ : 0);
  for (const std::unique_ptr<RangePart>& range : ranges_) {
    const int last = range->last;
    done += range->ended ? last - range->command.first_page + 1
                         : std::clamp(range->begun - range->command.first_page, 0,
                                      last - range->command.first_page + 1);
  }
  return done;
}

bool SplitRun::StillWanted(std::string_view said) {
  reader_.Read(said);
  whole_seconds_per_page_ = whole_pace_.Seen(1, reader_.last_page_begun());
  progress_.Offer(reader_.announced_pages(), phase_ == Phase::kSplit
                                                 ? PagesDone()
                                                 : std::max(reader_.last_page_begun() - 1, 0));
  const int offered = split_.share.offers != nullptr ? split_.share.offers->Take() : 0;
  held_ += offered;
  switch (phase_) {
    case Phase::kAwaitingCount:
      if (reader_.count() == PdfRunReader::Count::kAnnounced) {
        document_pages_ = whole_last_ = reader_.pages();
        phase_ = Phase::kSplit;
        // With nothing more held, it waits for offers.
        if (held_ > 1) {
          Carve(held_ - 1);
          if (ranges_.empty()) GoAlone();
        }
      } else if (reader_.count() == PdfRunReader::Count::kSaidOtherwise ||
                 std::chrono::steady_clock::now() - started_ > kCountWait) {
        GoAlone();
      }
      return true;
    case Phase::kSplit:
      if (reader_.said_more() || tally_.AnyDistrusted()) {
        if (offered > 0) split_.share.give_back(offered);
        GoAlone();
        return true;
      }
      if (offered > 0) Carve(offered);
      if (!tally_.AllEndedTrusted() || reader_.last_page_begun() <= whole_last_) return true;
      {
        GhostscriptCommand own = command_;
        own.last_page = whole_last_;
        parts_used_ = WholePartDone(
            {.said_something = reader_.said_more(),
             .last_page_begun = reader_.last_page_begun(),
             .staged_whole =
                 CountStagedPages(split_.files, split_.staging, own, split_.format).whole,
             .part_pages = whole_last_});
      }
      return !parts_used_;
    case Phase::kAlone:
      if (offered > 0) split_.share.give_back(offered);
      held_ -= offered;
      return true;
  }
  return true;
}

std::vector<GhostscriptCommand> SplitRun::Parts() const {
  std::vector<GhostscriptCommand> parts;
  GhostscriptCommand own = command_;
  own.last_page = whole_last_;
  parts.push_back(std::move(own));
  for (const std::unique_ptr<RangePart>& range : ranges_) {
    GhostscriptCommand part = range->command;
    part.last_page = range->last;
    parts.push_back(std::move(part));
  }
  std::sort(parts.begin(), parts.end(),
            [](const auto& a, const auto& b) { return a.first_page < b.first_page; });
  return parts;
}

}  // namespace

SplitOutcome RunSplittable(const SpawnRequest& request, const RunnerServices& whole_services,
                           const GhostscriptCommand& command, const SplitServices& split) {
  SplitRun run(request, whole_services, command, split);
  RunnerServices services = whole_services;
  services.slice = kSplitSlice;
  services.still_wanted = [&run](std::string_view said) { return run.StillWanted(said); };
  SplitOutcome outcome{RunAndCapture(request, services), {}};
  // The whole run ended first, or was asked to end: the ranges are of no use.
  run.StopRanges();
  if (run.parts_used() && outcome.whole.end == RunEnd::kCancelled) outcome.parts = run.Parts();
  return outcome;
}

}  // namespace pagelark
