// The whole pagelark program on a 60-page PDF against the same Ghostscript
// arguments run directly, at 72, 150 and 300 dpi in each of the four
// formats, in pairs of runs taken in turns; and the program's own peak
// memory in batch mode without a display.
//
//   build/bench/program_bench [pairs per case]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/conversion_options.h"

namespace fs = std::filesystem;
using namespace pagelark;

using bench::Median;
using bench::Variables;

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 3;
  const fs::path folder = fs::temp_directory_path() / "pagelark-program-bench";
  // Clears what an interrupted run left behind; fs::copy_file below throws when its target already
  // exists.
  fs::remove_all(folder);
  fs::create_directories(folder / "out");
  const fs::path input = folder / "sixty-pages.pdf";
  fs::copy_file(PAGELARK_BENCH_DATA "/sixty-pages.pdf", input);
  const Variables environment = bench::HeadlessEnvironment(folder);

  std::printf("60-page PDF, %d pairs per case in turns; median of the pairs' ratios\n", pairs);
  std::printf("%-5s %-5s %9s %9s %7s %9s %9s %7s\n", "dpi", "fmt", "program", "direct", "wall",
              "prog cpu", "gs cpu", "cpu");
  long peak_kb = 0;
  // Indexed by the format number, which counts from 1, so slot 0 is never used. Format 2 in the
  // options and "-FORMAT JPEG" on the command line thus ask for the same images.
  const char* names[] = {"", "BMP", "JPEG", "PNG", "TIFF"};
  for (int dpi : {72, 150, 300}) {
    for (int format = 1; format <= 4; ++format) {
      ConversionOptions options;
      options.Dpi = dpi;
      options.Format = format;
      options.Output = (folder / "out").string();
      // Built from the same dpi, format and output folder as the program's command line below, so
      // that both sides do the same work.
      const std::vector<std::string> direct =
          bench::DirectGhostscriptRun(options, folder / "direct-work", input.string());
      const std::vector<std::string> program = {PAGELARK_PROGRAM_PATH,
                                                "-QUIET",
                                                "-DPI",
                                                std::to_string(dpi),
                                                "-FORMAT",
                                                names[format],
                                                "-OUTPUT",
                                                (folder / "out").string(),
                                                input.string()};
      // A copy, so that TMPDIR is set for the direct runs alone and the program's runs keep the
      // shared environment.
      Variables direct_environment = environment;
      direct_environment.emplace_back("TMPDIR", (folder / "direct-work").string());
      std::vector<double> ratios, cpu_ratios, program_times, direct_times, program_cpu, direct_cpu;
      // Sized before the runs because the two callbacks store their results by pair number.
      std::vector<bench::Timing> p(pairs), d(pairs);
      bench::InTurns(
          pairs,
          [&](int pair) {
            p[pair] = bench::RunTimed(program, environment, true);
            // A maximum over all twelve cases, not a median for each; the direct runs do not enter
            // it.
            peak_kb = std::max(peak_kb, p[pair].peak_kb);
          },
          [&](int pair) {
            d[pair] = bench::RunTimed(direct, direct_environment, false, (folder / "out").string());
          });
      for (int pair = 0; pair < pairs; ++pair) {
        // Each ratio is taken within its pair, so a slow spell that hits both runs largely cancels
        // out. The printed median can differ from the ratio of the printed times: program 1, 2, 6
        // s against direct 1, 4, 3 s gives ratios 1, 0.5, 2 with median 1, while the medians 2 and
        // 3 would give 0.67.
        ratios.push_back(p[pair].wall / d[pair].wall);
        cpu_ratios.push_back(p[pair].cpu / d[pair].cpu);
        program_times.push_back(p[pair].wall);
        direct_times.push_back(d[pair].wall);
        program_cpu.push_back(p[pair].cpu);
        direct_cpu.push_back(d[pair].cpu);
      }
      std::printf("%-5d %-5s %8.3fs %8.3fs %7.3f %8.3fs %8.3fs %7.3f\n", dpi, names[format],
                  Median(program_times), Median(direct_times), Median(ratios), Median(program_cpu),
                  Median(direct_cpu), Median(cpu_ratios));
      // Shows each row as its case ends, even when the output goes to a pipe or a file.
      std::fflush(stdout);
    }
  }
  std::printf("peak memory of the program itself (VmHWM): %.1f MiB\n", peak_kb / 1024.0);
  fs::remove_all(folder);
  return 0;
}
