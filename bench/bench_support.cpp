/*
 * Prepares, runs and times child processes for the benchmarks. The environment and the Ghostscript
 * arguments are made first and handed to the timed run, which starts one child, waits for it and
 * reads its resource usage as it is reaped. The median then condenses the timings of repeated
 * runs.
 */
#include "bench/bench_support.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/ghostscript_command.h"
#include "ghostscript/font_alias_block.h"
#include "tests/support/spawn.h"

namespace pagelark::bench {

// For an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4 gives
// 3. No values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Variables HeadlessEnvironment(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "home");
  std::filesystem::create_directories(folder / "run");
  std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
  return {{"DISPLAY!", ""},
          {"WAYLAND_DISPLAY!", ""},
          {"QT_QPA_PLATFORM!", ""},
          {"XDG_CONFIG_HOME!", ""},
          {"HOME", (folder / "home").string()},
          {"XDG_RUNTIME_DIR", (folder / "run").string()}};
}

Timing RunTimed(const std::vector<std::string>& arguments, const Variables& environment,
                bool sample_peak, const std::string& working_directory,
                const std::string& output_file) {
  testing::StartSetup setup(arguments, environment);
  setup.working_directory = working_directory;
  setup.output_file = output_file.empty() ? "/dev/null" : output_file;
  // Taken before the start, so the wall time includes creating the process.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = testing::StartProcess(setup);
  Timing timing;
  int status = 0;
  rusage usage{};
  if (sample_peak) {
    // WNOHANG returns 0 while the child still runs; the call that reaps it fills status and usage
    // and ends the loop. A child that ends before the first look can leave peak_kb at 0, and the
    // pause below can add up to about 5 ms to the wall time.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(proc, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
          // The kernel keeps this high-water mark itself, so a peak between two samples still
          // shows in the next one. stol skips the blanks before the number and stops at the unit.
          timing.peak_kb = std::max(timing.peak_kb, std::stol(line.substr(6)));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    wait4(pid, &status, 0, &usage);
  }
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A child ended by a signal has no exit code and reports -1.
  timing.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  timing.max_rss_kb = usage.ru_maxrss;
  return timing;
}

std::vector<std::string> DirectGhostscriptRun(const ConversionOptions& options,
                                              const std::filesystem::path& work,
                                              const std::string& input) {
  std::filesystem::create_directories(work);
  {
    // The inner block closes both streams at its end, so the map is flushed to disk before the
    // arguments are returned for a run.
    std::ifstream source("/var/lib/ghostscript/fonts/cidfmap", std::ios::binary);
    std::ofstream map(work / "cidfmap", std::ios::binary);
    map << source.rdbuf() << FontAliasBlock();
  }
  const Result<GhostscriptCommand> command =
      BuildGhostscriptCommand(options, {"/usr/bin/gs", work.string(), "/usr/local/share/fonts", {}},
                              input, input, {PathStyle::Posix, "/"});
  // Options that give no command yield an empty vector, and the reason is dropped.
  return command.ok() ? command->arguments : std::vector<std::string>{};
}

}  // namespace pagelark::bench
