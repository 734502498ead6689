// The batch against the same Ghostscript runs made directly, one after
// another, on 20 one-page PDFs; the two are measured in turns in one run.
//
//   build/bench/batch_bench [rounds]
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/conversion_job.h"
#include "core/ghostscript_command.h"
#include "tests/support/spawn.h"
#include "tests/support/test_host.h"

namespace fs = std::filesystem;
using namespace pagelark;

namespace {

constexpr int kFiles = 20;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const std::string gs = testing::FindOnPath("gs");
  const std::string prefix = gs.empty() ? "" : fs::path(gs).parent_path().parent_path().string();
  if (prefix.empty()) {
    std::fprintf(stderr, "Ghostscript is not on PATH\n");
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / "pagelark-batch-bench";
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  std::vector<std::string> inputs;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path input = folder / ("page" + std::to_string(i) + ".pdf");
    fs::copy_file(PAGELARK_BENCH_DATA "/one-page.pdf", input);
    inputs.push_back(input.string());
  }

  testing::TestHost host(folder.string());
  const PathContext paths{PathStyle::Posix, folder.string()};
  const GhostscriptFolders folders{
      prefix + "/bin/gs", (folder / "work").string(), "/usr/share/fonts", {}};
  ConversionJob job;
  {
    std::vector<std::string> arguments = {"-QUIET"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    ParseCommandLine(job.Options, arguments, paths);
    job.Folders = folders;
  }

  // The very argument vectors the batch runs, reading the input by its name
  // and writing into the folder they run in.
  std::vector<std::vector<std::string>> commands;
  for (const std::string& input : inputs) {
    commands.push_back(
        BuildGhostscriptCommand(job.Options, folders, input, input, paths)->arguments);
  }
  fs::create_directories(folder / "direct");
  auto run_directly = [&] {
    for (const std::vector<std::string>& command : commands) {
      testing::StartSetup setup(command);
      setup.working_directory = (folder / "direct").string();
      setup.output_file = "/dev/null";  // its chatter, as the batch captures it
      const pid_t pid = testing::StartProcess(setup);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  };
  // Wall time, the CPU time of the Ghostscript processes, and our own.
  struct Sample {
    double wall, children, self;
  };
  auto cpu = [](int who) {
    rusage usage;
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  auto measure = [&](auto&& body) {
    const double children = cpu(RUSAGE_CHILDREN), self = cpu(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    body();
    return Sample{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  cpu(RUSAGE_CHILDREN) - children, cpu(RUSAGE_SELF) - self};
  };
  auto batch = [&] {
    NoBatchDisplay display;
    if (!ConvertAll(job, host.Batch(folder.string(), CodePage::kUtf8, ""), display).succeeded) {
      std::fprintf(stderr, "batch failed\n");
    }
  };

  // In turns, the first of each pair alternating; each pair gives a ratio,
  // so that the machine's drift between pairs cancels out.
  std::vector<double> wall_ratios, cpu_ratios, batch_self, batch_wall, direct_wall;
  for (int round = 0; round < rounds; ++round) {
    Sample b, d;
    if (round % 2 == 0) {
      b = measure(batch);
      d = measure(run_directly);
    } else {
      d = measure(run_directly);
      b = measure(batch);
    }
    wall_ratios.push_back(b.wall / d.wall);
    cpu_ratios.push_back(b.children / d.children);
    batch_self.push_back(b.self);
    batch_wall.push_back(b.wall);
    direct_wall.push_back(d.wall);
  }
  std::printf("%d one-page PDFs, %d pairs of runs in turns\n", kFiles, rounds);
  std::printf("  wall time, medians: batch %.3f s, direct %.3f s\n",
              pagelark::bench::Median(batch_wall), pagelark::bench::Median(direct_wall));
  std::printf("  batch / direct, median of pairs: wall %.3f, Ghostscript CPU %.3f\n",
              pagelark::bench::Median(wall_ratios), pagelark::bench::Median(cpu_ratios));
  std::printf("  the batch's own CPU time: %.1f ms per batch (median)\n",
              pagelark::bench::Median(batch_self) * 1000);
  fs::remove_all(folder);
  return 0;
}
