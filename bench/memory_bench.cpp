// Peak memory of a loud run: the program with our stand-in Ghostscript
// writing 50 and 200 MiB to its standard error, in a QUIET batch with a
// log, against the same batch with a quiet stand-in. The captured text is
// moved into the report and the log is written from those bytes, so the
// peak is the captured size and a small constant. For comparison, the
// same run with its report shown on the terminal.
//
//   build/bench/memory_bench
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/standin.h"

namespace fs = std::filesystem;
using namespace pagelark;

int main() {
  const fs::path folder = fs::temp_directory_path() / "pagelark-memory-bench";
  fs::remove_all(folder);
  bench::Variables environment = bench::HeadlessEnvironment(folder);
  const std::string stand_in = testing::InstallStandIn((folder / "fake").string());
  environment.emplace_back("PATH", stand_in + "/bin");

  const auto peak = [&](long mebibytes, bool quiet) {
    const fs::path input = folder / "flood.pdf";
    std::ofstream(input) << "#!fake-gs\nstderr-fill " << (mebibytes << 20) << " 1048576\npages 1\n";
    fs::remove(folder / "run.log");
    std::vector<std::string> arguments = {PAGELARK_PROGRAM_PATH, "-LOG",
                                          (folder / "run.log").string(), input.string()};
    if (quiet) arguments.insert(arguments.begin() + 1, "-QUIET");
    const bench::Timing run = bench::RunTimed(arguments, environment);
    if (run.exit_code != 0) std::fprintf(stderr, "a run ended with %d\n", run.exit_code);
    if (mebibytes > 0 &&
        fs::file_size(folder / "run.log") < static_cast<std::uintmax_t>(mebibytes << 20)) {
      std::fprintf(stderr, "the log lacks the flood\n");
    }
    return run.max_rss_kb / 1024.0;
  };
  const double quiet_base = peak(0, true);
  std::printf("QUIET batch with a log, peak resident memory (MiB):\n");
  std::printf("  %4d MiB of error output: %7.1f\n", 0, quiet_base);
  for (long mebibytes : {50L, 200L}) {
    const double measured = peak(mebibytes, true);
    std::printf("  %4ld MiB of error output: %7.1f (captured + %.1f)\n", mebibytes, measured,
                measured - static_cast<double>(mebibytes));
  }
  std::printf("The report shown on the terminal instead (for comparison):\n");
  for (long mebibytes : {50L, 200L}) {
    const double measured = peak(mebibytes, false);
    std::printf("  %4ld MiB of error output: %7.1f (%.2f times the captured size)\n", mebibytes,
                measured, measured / static_cast<double>(mebibytes));
  }
  fs::remove_all(folder);
  return 0;
}
