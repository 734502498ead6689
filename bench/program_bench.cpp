// The whole pagelark program on a 60-page PDF against the same Ghostscript
// arguments run directly, at 72, 150 and 300 dpi in each of the four
// formats, in pairs of runs taken in turns; and the program's own peak
// memory in batch mode without a display.
//
//   build/bench/program_bench [pairs per case]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion_options.h"
#include "core/ghostscript_command.h"
#include "ghostscript/font_alias_block.h"
#include "tests/support/spawn.h"

namespace fs = std::filesystem;
using namespace pagelark;

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

using Variables = std::vector<std::pair<std::string, std::string>>;

// The bench's own environment without a display, with a HOME of its own.
Variables Environment(const fs::path& folder) {
  return {{"DISPLAY!", ""},
          {"WAYLAND_DISPLAY!", ""},
          {"QT_QPA_PLATFORM!", ""},
          {"XDG_CONFIG_HOME!", ""},
          {"HOME", (folder / "home").string()},
          {"XDG_RUNTIME_DIR", (folder / "run").string()}};
}

struct Timing {
  double wall = 0;  // seconds
  double cpu = 0;   // user and system seconds of the process and its children
};

// Runs the program and waits; samples its VmHWM (its own peak, not its
// children's) while it runs.
Timing Run(const std::vector<std::string>& arguments, const Variables& environment, long* peak_kb,
           const std::string& working_directory = "") {
  testing::StartSetup setup(arguments, environment);
  setup.working_directory = working_directory;
  setup.output_file = "/dev/null";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = testing::StartProcess(setup);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (peak_kb != nullptr) {
      std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(proc, line)) {
        if (line.rfind("VmHWM:", 0) == 0) *peak_kb = std::max(*peak_kb, std::stol(line.substr(6)));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(peak_kb != nullptr ? 5 : 1));
  }
  Timing timing;
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a run failed\n");
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 3;
  const fs::path folder = fs::temp_directory_path() / "pagelark-program-bench";
  fs::remove_all(folder);
  for (const char* sub : {"home", "run", "direct-work", "out"})
    fs::create_directories(folder / sub);
  fs::permissions(folder / "run", fs::perms::owner_all);
  const fs::path input = folder / "sixty-pages.pdf";
  fs::copy_file(PAGELARK_BENCH_DATA "/sixty-pages.pdf", input);
  // The direct runs read the same font map the program prepares.
  {
    std::ifstream source("/var/lib/ghostscript/fonts/cidfmap", std::ios::binary);
    std::ofstream map(folder / "direct-work/cidfmap", std::ios::binary);
    map << source.rdbuf() << FontAliasBlock();
  }
  const Variables environment = Environment(folder);

  std::printf("60-page PDF, %d pairs per case in turns; median of the pairs' ratios\n", pairs);
  std::printf("%-5s %-5s %9s %9s %7s %9s %9s %7s\n", "dpi", "fmt", "program", "direct", "wall",
              "prog cpu", "gs cpu", "cpu");
  long peak_kb = 0;
  const char* names[] = {"", "BMP", "JPEG", "PNG", "TIFF"};
  for (int dpi : {72, 150, 300}) {
    for (int format = 1; format <= 4; ++format) {
      ConversionOptions options;
      options.Dpi = dpi;
      options.Format = format;
      options.Output = (folder / "out").string();
      const auto command = BuildGhostscriptCommand(
          options, {"/usr/bin/gs", (folder / "direct-work").string(), "/usr/local/share/fonts", {}},
          input.string(), input.string(), {PathStyle::Posix, "/"});
      const std::vector<std::string> program = {PAGELARK_PROGRAM_PATH,
                                                "-QUIET",
                                                "-DPI",
                                                std::to_string(dpi),
                                                "-FORMAT",
                                                names[format],
                                                "-OUTPUT",
                                                (folder / "out").string(),
                                                input.string()};
      Variables direct_environment = environment;
      direct_environment.emplace_back("TMPDIR", (folder / "direct-work").string());
      std::vector<double> ratios, cpu_ratios, program_times, direct_times, program_cpu, direct_cpu;
      for (int pair = 0; pair < pairs; ++pair) {
        Timing p, d;
        if (pair % 2 == 0) {
          p = Run(program, environment, &peak_kb);
          d = Run(command->arguments, direct_environment, nullptr, (folder / "out").string());
        } else {
          d = Run(command->arguments, direct_environment, nullptr, (folder / "out").string());
          p = Run(program, environment, &peak_kb);
        }
        ratios.push_back(p.wall / d.wall);
        cpu_ratios.push_back(p.cpu / d.cpu);
        program_times.push_back(p.wall);
        direct_times.push_back(d.wall);
        program_cpu.push_back(p.cpu);
        direct_cpu.push_back(d.cpu);
      }
      std::printf("%-5d %-5s %8.3fs %8.3fs %7.3f %8.3fs %8.3fs %7.3f\n", dpi, names[format],
                  Median(program_times), Median(direct_times), Median(ratios), Median(program_cpu),
                  Median(direct_cpu), Median(cpu_ratios));
      std::fflush(stdout);
    }
  }
  std::printf("peak memory of the program itself (VmHWM): %.1f MiB\n", peak_kb / 1024.0);
  fs::remove_all(folder);
  return 0;
}
