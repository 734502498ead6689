// The runner's capture against a plain reader of the same pipe, and its exit
// latency against a plain spawn and wait, side by side in one run.
//
//   build/bench/capture_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/runner.h"
#include "platform/posix/posix_process.h"

extern char** environ;

namespace {

using namespace pagelark;

class SilentBoxes : public MessageBoxes {
 public:
  int Show(const std::string&, const std::string&, MessageIcon) override { return kIdOk; }
};

class EmptyQueue : public MessageQueue {
 public:
  std::optional<QueuedMessage> PeekFirst() override { return std::nullopt; }
  void DispatchFirst() override {}
};

std::string FillScript(std::int64_t mebibytes) {
  return "stderr-fill " + std::to_string(mebibytes << 20) + " 65536";
}

void BM_RunnerCapture(benchmark::State& state) {
  PosixProcessService processes;
  SilentBoxes boxes;
  EmptyQueue queue;
  const SpawnRequest request{{FAKE_GHOSTSCRIPT_PATH},
                             {{"FAKE_GS_SCRIPT", FillScript(state.range(0))}}};
  for (auto _ : state) {
    const CaptureResult capture = RunAndCapture(request, {processes, boxes, queue});
    if (capture.text.size() != static_cast<std::size_t>(state.range(0) << 20)) {
      state.SkipWithError("short capture");
    }
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

// Spawns the stand-in with its standard error on a pipe; returns its pid.
pid_t SpawnWithPipe(const std::string& script, int* read_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  const std::string variable = "FAKE_GS_SCRIPT=" + script;
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(FAKE_GHOSTSCRIPT_PATH), nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  *read_end = ends[0];
  return pid;
}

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
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_RunnerExitLatency(benchmark::State& state) {
  PosixProcessService processes;
  SilentBoxes boxes;
  EmptyQueue queue;
  const SpawnRequest request{{FAKE_GHOSTSCRIPT_PATH}, {{"FAKE_GS_SCRIPT", "exit 0"}}};
  for (auto _ : state) benchmark::DoNotOptimize(RunAndCapture(request, {processes, boxes, queue}));
}

void BM_PlainSpawnWait(benchmark::State& state) {
  for (auto _ : state) {
    int fd = -1;
    const pid_t pid = SpawnWithPipe("exit 0", &fd);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
  }
}

BENCHMARK(BM_RunnerCapture)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReader)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunnerExitLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSpawnWait)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
