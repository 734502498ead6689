// What a run costs in descriptors, as the POSIX forms say, held to what
// they use: under a limit that leaves exactly that many a run goes
// through; with fewer, the step that runs out fails as one to try later,
// and what it made is gone.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_process.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

// The limit under which exactly room more descriptors can be opened: the
// lowest numbers free first, whatever holes the open ones leave.
rlim_t LimitLeaving(int room) {
  std::vector<int> open;
  DIR* listing = ::opendir("/proc/self/fd");
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(listing)) {
      open.push_back(std::atoi(entry->d_name));
    }
  }
  ::closedir(listing);
  std::sort(open.begin(), open.end());
  for (int limit = 0, free = 0;; ++limit) {
    if (std::binary_search(open.begin(), open.end(), limit)) continue;
    if (free++ == room) return static_cast<rlim_t>(limit);
  }
}

// The soft descriptor limit set for as long as it exists.
class ScopedLimit {
 public:
  explicit ScopedLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~ScopedLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// How far one run got under the limit, and whether every failure on the
// way was one to try later.
struct Reached {
  int steps = 0;
  bool all_for_later = true;
  std::vector<std::string> left;  // what the output folder holds afterwards
};

Reached RunUnder(int room, const std::string& folder, const std::string& input) {
  PosixFileSystem files;
  PosixProcessService processes;
  Reached reached;
  {
    const ScopedLimit limit(LimitLeaving(room));
    const auto later = [&](const Status& status) {
      reached.all_for_later = status.Is(ErrorKind::kTryLater);
      return false;
    };
    [&] {
      Result<std::unique_ptr<HeldFolder>> output = files.HoldFolder(folder);
      if (!output.ok() && !later(output.status())) return;
      ++reached.steps;
      Result<std::unique_ptr<InheritedFile>> opened = processes.OpenForChild(input);
      if (!opened.ok() && !later(opened.status())) return;
      ++reached.steps;
      Result<std::unique_ptr<HeldFolder>> staging =
          files.MakeLockedFolder(**output, ".stage-", "tmp");
      if (!staging.ok() && !later(staging.status())) return;
      ++reached.steps;
      // Removed on every way out, as the batch's staging folder is.
      struct Removal {
        PosixFileSystem& files;
        const HeldFolder& output;
        const HeldFolder& staging;
        ~Removal() { static_cast<void>(files.RemoveMadeFolder(output, staging)); }
      } removal{files, **output, **staging};
      Result<std::unique_ptr<ErrorPipe>> pipe = processes.CreateErrorPipe();
      if (!pipe.ok() && !later(pipe.status())) return;
      ++reached.steps;
      SpawnRequest request;
      request.arguments = {FAKE_GHOSTSCRIPT_PATH};
      request.environment = {{"FAKE_GS_SCRIPT", "exit 0"}};
      request.working_folder = staging->get();
      request.input = opened->get();
      Result<std::unique_ptr<ChildProcess>> child =
          processes.Start(request, std::move(pipe).value());
      if (!child.ok() && !later(child.status())) return;
      ++reached.steps;
      EXPECT_TRUE((*child)->Finish().Succeeded());
      ++reached.steps;
    }();
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    reached.left.push_back(entry.path().filename());
  }
  return reached;
}

TEST(DescriptorCost, ARunWithinItsCostGoesThroughAndShortOfItFailsForLater) {
  const DescriptorCost cost = PosixProcessService().DescriptorsPerRun();
  const int whole = cost.per_output_folder + cost.per_input + cost.per_child + cost.transient;
  testing::TempDir dir;
  testing::MakeDirs(dir / "out");
  testing::WriteFile(dir / "in.pdf", "%PDF-1.4\n");
  const Reached enough = RunUnder(whole, dir / "out", dir / "in.pdf");
  EXPECT_EQ(enough.steps, 6) << "the run went through within its cost";
  EXPECT_TRUE(enough.left.empty());
  // Short of it by one, two and more: the run goes through, or the step
  // that runs out (the output folder, the input, the staging folder or its
  // mark, the pipes, the start) says so as one to try later; either way
  // nothing is left behind.
  int went_through = 0;
  for (int room = whole - 1; room >= 0; --room) {
    SCOPED_TRACE(::testing::Message() << room << " descriptors of room");
    const Reached short_of = RunUnder(room, dir / "out", dir / "in.pdf");
    if (short_of.steps == 6) ++went_through;
    EXPECT_TRUE(short_of.all_for_later);
    EXPECT_TRUE(short_of.left.empty()) << short_of.left.front();
  }
  EXPECT_LT(went_through, whole) << "no room at all starts nothing";
}

}  // namespace
}  // namespace pagelark
