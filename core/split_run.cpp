#include "core/split_run.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "ghostscript/progress_chatter.h"

namespace pagelark {

namespace {

// What the ranges have come to, shared by their threads.
class RangeTally {
 public:
  RangeTally(std::size_t ranges, std::atomic<bool>& stop_whole, std::atomic<bool>& stop_ranges)
      : left_(ranges), stop_whole_(stop_whole), stop_ranges_(stop_ranges) {}

  void Ended(bool good) {
    std::lock_guard<std::mutex> lock(mutex_);
    --left_;
    if (!good) {
      all_good_ = false;
      stop_ranges_ = true;  // the rest are of no use
    }
    if (left_ == 0 && all_good_) stop_whole_ = true;
  }
  bool AllGood() {
    std::lock_guard<std::mutex> lock(mutex_);
    return left_ == 0 && all_good_;
  }

 private:
  std::mutex mutex_;
  std::size_t left_;
  bool all_good_ = true;
  std::atomic<bool>& stop_whole_;
  std::atomic<bool>& stop_ranges_;
};

// A range is good when it ended with 0, said nothing but progress, and
// staged every page of its range whole (the last range, at least one).
bool RangeIsGood(CaptureResult& capture, const GhostscriptCommand& range, bool last,
                 int range_pages, FileSystem& files, const StagingFolder& staging,
                 std::int32_t format) {
  if (!capture.succeeded) return false;
  if (RemoveProgressChatter(capture.text.data(), capture.text.size()) != 0) return false;
  const StagedCount staged = CountStagedPages(files, staging, range, format);
  if (staged.cut_off) return false;
  return last ? staged.whole >= 1 : staged.whole == range_pages;
}

}  // namespace

SharedRun RunWholeAndRanges(const SpawnRequest& request, const RunnerServices& whole_services,
                            const std::vector<GhostscriptCommand>& ranges, FileSystem& files,
                            const StagingFolder& staging, std::int32_t format) {
  std::atomic<bool> stop_whole{false}, stop_ranges{false};
  RangeTally tally(ranges.size(), stop_whole, stop_ranges);
  NoMessageBoxes quiet;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const bool last = i + 1 == ranges.size();
    const int range_pages = last ? 0 : ranges[i + 1].first_page - ranges[i].first_page;
    const auto carry_out = [&, i, last, range_pages] {
      SpawnRequest range_request = request;
      range_request.arguments = ranges[i].arguments;
      CaptureResult capture = RunAndCapture(
          range_request,
          {whole_services.processes, quiet, [] {}, false, whole_services.time_limit, &stop_ranges});
      tally.Ended(RangeIsGood(capture, ranges[i], last, range_pages, files, staging, format));
    };
    try {
      threads.emplace_back(carry_out);
    } catch (const std::system_error&) {
      // No thread for this range: the whole run's result it is.
      for (std::size_t never = i; never < ranges.size(); ++never) tally.Ended(false);
      break;
    }
  }
  RunnerServices services = whole_services;
  services.cancel = &stop_whole;
  SharedRun shared{RunAndCapture(request, services), false};
  // The whole run ended first (or was asked to end): the ranges are of no use.
  if (!shared.whole.cancelled) stop_ranges = true;
  for (std::thread& thread : threads) thread.join();
  shared.ranges_used = shared.whole.cancelled && tally.AllGood();
  return shared;
}

}  // namespace pagelark
