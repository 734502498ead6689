// The runner's capture against a plain reader of the same pipe, and its exit
// latency against a plain spawn and wait, side by side in one run.
//
//   build/bench/capture_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/runner.h"
#include "platform/posix/posix_process.h"
#include "tests/support/spawn.h"

namespace {

using namespace pagelark;

// The shift turns mebibytes into bytes: 1 gives "stderr-fill 1048576 65536".
std::string FillScript(std::int64_t mebibytes) {
  return "stderr-fill " + std::to_string(mebibytes << 20) + " 65536";
}

// The services and the request are built once, outside the loop, so that only RunAndCapture is
// timed.
void BM_RunnerCapture(benchmark::State& state) {
  PosixProcessService processes;
  NoMessageBoxes boxes;
  SpawnRequest request;
  request.arguments = {FAKE_GHOSTSCRIPT_PATH};
  request.environment = {{"FAKE_GS_SCRIPT", FillScript(state.range(0))}};
  for (auto _ : state) {
    const CaptureResult capture = RunAndCapture(request, {processes, boxes});
    // A capture that lost bytes would be timed for less work than the throughput below counts, so
    // it is reported as an error.
    if (capture.text.size() != static_cast<std::size_t>(state.range(0) << 20)) {
      state.SkipWithError("short capture");
    }
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

// Spawns the stand-in with its standard error on a pipe; returns its pid.
pid_t SpawnWithPipe(const std::string& script, int* read_end) {
  int ends[2];
  // Close-on-exec keeps these two descriptors from leaking into the started program, which gets
  // the write end as its standard error instead.
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  testing::StartSetup setup({FAKE_GHOSTSCRIPT_PATH}, {{"FAKE_GS_SCRIPT", script}});
  setup.standard_error = ends[1];
  const pid_t pid = testing::StartProcess(setup);
  // The parent must give up its own copy of the write end, or read() would never report end of
  // file once the child is gone.
  close(ends[1]);
  *read_end = ends[0];
  return pid;
}

// The baseline for BM_RunnerCapture: same script and sizes, but a bare read loop. The buffer is
// shared by the iterations, so its allocation is not timed.
void BM_PlainReader(benchmark::State& state) {
  const std::string script = FillScript(state.range(0));
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    int fd = -1;
    const pid_t pid = SpawnWithPipe(script, &fd);
    std::string text;
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) text.append(buffer.data(), n);
    close(fd);
    int status = 0;
    // Waits only after the pipe is drained: a child blocked on a full pipe could not exit, and
    // both sides would hang.
    waitpid(pid, &status, 0);
    // Keeps the compiler from dropping text, which nothing else uses.
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_RunnerExitLatency(benchmark::State& state) {
  PosixProcessService processes;
  NoMessageBoxes boxes;
  SpawnRequest request;
  request.arguments = {FAKE_GHOSTSCRIPT_PATH};
  request.environment = {{"FAKE_GS_SCRIPT", "exit 0"}};
  for (auto _ : state) benchmark::DoNotOptimize(RunAndCapture(request, {processes, boxes}));
}

// The pipe is opened and closed unread, so the set-up costs the same as in BM_PlainReader.
void BM_PlainSpawnWait(benchmark::State& state) {
  for (auto _ : state) {
    int fd = -1;
    const pid_t pid = SpawnWithPipe("exit 0", &fd);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
  }
}

// The arguments are mebibytes. Real time is used because much of the work happens in the child,
// which this process's CPU time would miss.
BENCHMARK(BM_RunnerCapture)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReader)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunnerExitLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSpawnWait)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
