// Every core busy: the program's batch against a plain pool of N whole-file
// Ghostscript runs, largest first (what `xargs -P N` of the same commands
// gives), and against itself one run after another (-JOBS 1), in pairs
// taken in turns, medians reported:
//   (a) a long manual first (gnuplot.pdf, 311 pages) and 40 short documents;
//   (b) the long manual alone;
//   (c) the whole Debian documentation corpus;
//   (d) the peak memory of a batch of heavy pages in a memory cgroup, where
//       the floor holds runs back (root and cgroup v1 or v2 only);
//   (e) ten one-page PDFs.
// The bounds: the serial time over the cores, and the longest whole-file
// run (what any schedule of whole-file runs needs at least). The CPU of the
// default batch (the program and its Ghostscripts) over that of -JOBS 1 is
// what the ranges cost beside the work itself: each range opens the
// document anew, and the whole run goes on beside the ranges until they end.
//
//   scripts/fetch-pdf-corpus.sh build/pdf-corpus   # the real PDFs, once
//   build/bench/cores_bench [pairs] [corpus folder] [sets, e.g. abe]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/spawn.h"

namespace fs = std::filesystem;
using namespace pagelark;

namespace {

constexpr const char* kLongManual = "gnuplot.pdf";
constexpr int kDpi = 72;

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<std::string> PdfsIn(const fs::path& folder) {
  std::vector<std::string> pdfs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path().string());
  }
  std::sort(pdfs.begin(), pdfs.end());
  return pdfs;
}

// The program on inputs into a fresh folder; its times.
bench::Timing Program(const fs::path& folder, const std::vector<std::string>& inputs,
                      const std::string& jobs, const bench::Variables& environment) {
  const fs::path out = folder / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<std::string> arguments = {
      PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", std::to_string(kDpi), "-FORMAT", "png", "-OUTPUT",
      out.string()};
  if (!jobs.empty()) arguments.insert(arguments.end(), {"-JOBS", jobs});
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  return bench::RunTimed(arguments, environment);
}

// A pool of `width` whole-file Ghostscript runs, the largest input first,
// each in a folder of its own; its wall time, and the longest single run.
std::pair<double, double> Pool(const fs::path& folder, std::vector<std::string> inputs,
                               unsigned width) {
  std::sort(inputs.begin(), inputs.end(), [](const std::string& a, const std::string& b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  ConversionOptions options;
  options.Dpi = kDpi;
  options.Format = 3;
  fs::remove_all(folder / "pool");
  std::vector<std::pair<pid_t, std::chrono::steady_clock::time_point>> running;
  double longest = 0;
  const auto start = std::chrono::steady_clock::now();
  std::size_t next = 0;
  while (next < inputs.size() || !running.empty()) {
    while (next < inputs.size() && running.size() < width) {
      const fs::path where = folder / "pool" / std::to_string(next);
      fs::create_directories(where);
      testing::StartSetup setup(
          bench::DirectGhostscriptRun(options, folder / "work", inputs[next]));
      setup.working_directory = where.string();
      setup.output_file = (where / "said.txt").string();
      running.emplace_back(testing::StartProcess(setup), std::chrono::steady_clock::now());
      ++next;
    }
    int status = 0;
    const pid_t ended = ::wait(&status);
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->first != ended) continue;
      longest = std::max(
          longest,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second).count());
      running.erase(it);
      break;
    }
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), longest};
}

void Report(const char* what, const std::vector<double>& program, const std::vector<double>& other,
            const char* other_name) {
  const double p = bench::Median(program), o = bench::Median(other);
  std::printf("  %-34s program %7.2f s   %-8s %7.2f s   ratio %.2f\n", what, p, other_name, o,
              o > 0 ? p / o : 0);
}

// (a), (b), (c), (e): the program against the pool and against itself serial.
void Compare(const char* what, const fs::path& folder, const std::vector<std::string>& inputs,
             int pairs, const bench::Variables& environment) {
  std::vector<double> program(pairs), serial(pairs), pool(pairs), longest(pairs);
  std::vector<double> program_cpu(pairs), serial_cpu(pairs);
  bench::InTurns(
      pairs,
      [&](int pair) {
        const bench::Timing spread = Program(folder, inputs, "", environment);
        const bench::Timing one = Program(folder, inputs, "1", environment);
        program[pair] = spread.wall;
        program_cpu[pair] = spread.cpu;
        serial[pair] = one.wall;
        serial_cpu[pair] = one.cpu;
      },
      [&](int pair) {
        const auto [wall, single] = Pool(folder, inputs, Cores());
        pool[pair] = wall;
        longest[pair] = single;
      });
  std::printf("%s: %zu PDFs, %d dpi PNG, %u cores, %d pairs\n", what, inputs.size(), kDpi, Cores(),
              pairs);
  Report("default against the pool", program, pool, "pool");
  Report("default against -JOBS 1", program, serial, "-JOBS 1");
  const double bound = bench::Median(serial) / Cores();
  std::printf(
      "  bounds: serial / cores %.2f s (default / bound %.2f); longest whole-file run %.2f s\n",
      bound, bound > 0 ? bench::Median(program) / bound : 0, bench::Median(longest));
  std::printf(
      "  CPU: default %.2f s, -JOBS 1 %.2f s, ratio %.2f\n", bench::Median(program_cpu),
      bench::Median(serial_cpu),
      bench::Median(serial_cpu) > 0 ? bench::Median(program_cpu) / bench::Median(serial_cpu) : 0);
}

// (d): a batch of heavy pages in a memory cgroup of limit bytes; its peak,
// from the cgroup.
void MemoryPeak(const fs::path& folder, const std::vector<std::string>& inputs,
                unsigned long long limit, const bench::Variables& environment) {
  const fs::path group = "/sys/fs/cgroup/memory/pagelark-bench";
  std::error_code error;
  fs::create_directory(group, error);
  if (error || !fs::exists(group / "memory.limit_in_bytes")) {
    std::printf("(d) skipped: needs root and the cgroup v1 memory controller\n");
    return;
  }
  std::ofstream(group / "memory.limit_in_bytes") << limit;
  std::ofstream(group / "memory.max_usage_in_bytes") << 0;
  const fs::path out = folder / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<std::string> arguments = {
      "sh",
      "-c",
      "echo $$ > " + (group / "cgroup.procs").string() + " && exec \"$@\"",
      "sh",
      PAGELARK_PROGRAM_PATH,
      "-QUIET",
      "-DPI",
      "600",
      "-FORMAT",
      "png",
      "-OUTPUT",
      out.string()};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  const bench::Timing timing = bench::RunTimed(arguments, environment);
  unsigned long long peak = 0;
  std::ifstream(group / "memory.max_usage_in_bytes") >> peak;
  std::printf(
      "(d) %zu heavy documents at 600 dpi in a %llu MiB cgroup: exit %d, %.2f s, peak %llu "
      "MiB\n",
      inputs.size(), limit >> 20, timing.exit_code, timing.wall, peak >> 20);
  fs::remove(group, error);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 3;
  const fs::path corpus = argc > 2 ? argv[2] : PAGELARK_PDF_CORPUS;
  const std::string sets = argc > 3 ? argv[3] : "abcde";
  const auto wanted = [&](char set) { return sets.find(set) != std::string::npos; };
  if (!fs::exists(corpus / kLongManual)) {
    std::fprintf(stderr, "no %s in %s (scripts/fetch-pdf-corpus.sh)\n", kLongManual,
                 corpus.c_str());
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / "pagelark-cores-bench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const bench::Variables environment = bench::HeadlessEnvironment(folder);
  const std::vector<std::string> all = PdfsIn(corpus);

  // The 40 shortest files by size beside the long manual, in a shell's order.
  std::vector<std::string> short_ones = all;
  std::sort(short_ones.begin(), short_ones.end(), [](const std::string& a, const std::string& b) {
    return fs::file_size(a) < fs::file_size(b);
  });
  short_ones.resize(std::min<std::size_t>(40, short_ones.size()));
  std::vector<std::string> mixed = {(corpus / kLongManual).string()};
  std::sort(short_ones.begin(), short_ones.end());
  mixed.insert(mixed.end(), short_ones.begin(), short_ones.end());

  if (wanted('a')) {
    Compare("(a) the long manual first, then 40 short documents", folder, mixed, pairs,
            environment);
  }
  if (wanted('b')) {
    Compare("(b) the long manual alone", folder, {(corpus / kLongManual).string()}, pairs,
            environment);
  }
  if (wanted('c')) Compare("(c) the documentation corpus", folder, all, pairs, environment);
  if (wanted('e')) {
    std::vector<std::string> tiny;
    for (int i = 0; i < 10; ++i) {
      const fs::path copy = folder / ("tiny" + std::to_string(i) + ".pdf");
      fs::copy_file(PAGELARK_BENCH_DATA "/one-page.pdf", copy,
                    fs::copy_options::overwrite_existing);
      tiny.push_back(copy.string());
    }
    Compare("(e) ten one-page PDFs", folder, tiny, pairs * 5, environment);
  }

  // Heavy pages: short documents at 600 dpi, a page buffer of some 100 MB
  // each, all at once without a limit; then in a cgroup that cannot hold
  // them all, where the floor holds runs back instead of the kernel
  // killing them.
  std::vector<std::string> heavy(short_ones.begin(),
                                 short_ones.begin() + std::min<std::size_t>(15, short_ones.size()));
  if (wanted('d')) {
    MemoryPeak(folder, heavy, 64ULL << 30, environment);
    MemoryPeak(folder, heavy, 1ULL << 30, environment);
  }
  fs::remove_all(folder);
  return 0;
}
