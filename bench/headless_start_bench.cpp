// How soon a headless call reaches Ghostscript, and what a one-file call
// costs against the same Ghostscript run made directly, in pairs taken in
// turns.
//
// From exec to the first spawn: our stand-in Ghostscript notes the shared
// clock when it starts; started by the program and started directly, the
// difference is the program's start-up up to the spawn. With an older
// build of the program given, its figure is measured in the same turns.
//
//   build/bench/headless_start_bench [pairs] [older program]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/spawn.h"
#include "tests/support/standin.h"

namespace fs = std::filesystem;
using namespace pagelark;

namespace {

// Nanoseconds on the shared clock.
long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long ReadClock(const fs::path& file) {
  long long value = 0;
  std::ifstream(file) >> value;
  return value;
}

struct Span {
  double to_note = 0;  // milliseconds from the start of the run to the stand-in's note
  double whole = 0;    // milliseconds from the start of the run to its end
};

Span ToStandIn(const std::vector<std::string>& arguments, const bench::Variables& environment,
               const fs::path& clock) {
  fs::remove(clock);
  const long long start = Now();
  const bench::Timing run = bench::RunTimed(arguments, environment);
  if (run.exit_code != 0) {
    std::fprintf(stderr, "%s ended with %d\n", arguments[0].c_str(), run.exit_code);
  }
  return {(ReadClock(clock) - start) / 1e6, run.wall * 1000};
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 41;
  const std::string older = argc > 2 ? argv[2] : "";
  const fs::path folder = fs::temp_directory_path() / "pagelark-headless-start-bench";
  fs::remove_all(folder);
  const bench::Variables environment = bench::HeadlessEnvironment(folder);

  // Exec to the first spawn, with the stand-in.
  const std::string stand_in = testing::InstallStandIn((folder / "fake").string());
  const fs::path clock = folder / "clock";
  { std::ofstream(folder / "noted.pdf") << "#!fake-gs\nclock " << clock.string() << "\npages 1\n"; }
  bench::Variables with_stand_in = environment;
  with_stand_in.emplace_back("PATH", stand_in + "/bin");
  bench::Variables direct_stand_in = with_stand_in;
  direct_stand_in.emplace_back("FAKE_GS_SCRIPT", "clock " + clock.string());
  const auto program_call = [&](const std::string& program) {
    return std::vector<std::string>{program, "-QUIET", "-OUTPUT", (folder / "out").string(),
                                    (folder / "noted.pdf").string()};
  };
  fs::create_directories(folder / "out");
  // What the program adds before the spawn, and in all, to a run that
  // does nothing.
  struct Added {
    std::vector<double> to_spawn, in_all;
    void Measure(const std::vector<std::string>& call, const bench::Variables& environment,
                 const Span& direct, const fs::path& clock) {
      const Span through = ToStandIn(call, environment, clock);
      to_spawn.push_back(through.to_note - direct.to_note);
      in_all.push_back(through.whole - direct.whole);
    }
  } ours, older_ones;
  const std::vector<std::string> stand_in_alone = {stand_in + "/bin/gs"};
  bench::InTurns(
      pairs,
      [&](int) {
        const Span direct = ToStandIn(stand_in_alone, direct_stand_in, clock);
        ours.Measure(program_call(PAGELARK_PROGRAM_PATH), with_stand_in, direct, clock);
      },
      [&](int) {
        if (older.empty()) return;
        const Span direct = ToStandIn(stand_in_alone, direct_stand_in, clock);
        older_ones.Measure(program_call(older), with_stand_in, direct, clock);
      });
  std::printf(
      "headless, medians of %d: exec to the first Ghostscript spawn %.2f ms; "
      "added in all %.2f ms\n",
      pairs, bench::Median(ours.to_spawn), bench::Median(ours.in_all));
  if (!older.empty()) {
    std::printf("  the same for %s: %.2f ms; %.2f ms\n", older.c_str(),
                bench::Median(older_ones.to_spawn), bench::Median(older_ones.in_all));
  }

  // A one-file call against the direct run, with the real Ghostscript.
  const fs::path input = folder / "one-page.pdf";
  fs::copy_file(PAGELARK_BENCH_DATA "/one-page.pdf", input);
  // Settings given on both sides: a first run stores defaults of its own.
  ConversionOptions options;
  options.Dpi = 150;
  options.Format = 2;  // JPEG
  options.Output = (folder / "out").string();
  const std::vector<std::string> direct =
      bench::DirectGhostscriptRun(options, folder / "direct-work", input.string());
  bench::Variables direct_environment = environment;
  direct_environment.emplace_back("TMPDIR", (folder / "direct-work").string());
  const std::vector<std::string> program = {
      PAGELARK_PROGRAM_PATH,     "-QUIET",      "-DPI", "150", "-FORMAT", "jpeg", "-OUTPUT",
      (folder / "out").string(), input.string()};
  std::vector<double> program_times, direct_times, ratios, cpu_ratios;
  std::vector<bench::Timing> p(pairs), d(pairs);
  bench::InTurns(
      pairs, [&](int pair) { p[pair] = bench::RunTimed(program, environment); },
      [&](int pair) {
        d[pair] = bench::RunTimed(direct, direct_environment, false, (folder / "out").string());
      });
  for (int pair = 0; pair < pairs; ++pair) {
    if (p[pair].exit_code != 0 || d[pair].exit_code != 0) std::fprintf(stderr, "a run failed\n");
    program_times.push_back(p[pair].wall * 1000);
    direct_times.push_back(d[pair].wall * 1000);
    ratios.push_back(p[pair].wall / d[pair].wall);
    cpu_ratios.push_back(p[pair].cpu / d[pair].cpu);
  }
  // How many Ghostscripts the call starts: through a gs on PATH that notes
  // each start and runs the real one.
  int started = -1;
  const std::string real = testing::FindOnPath("gs");
  if (!real.empty()) {
    const fs::path counting = folder / "counting";
    const fs::path real_prefix = fs::path(real).parent_path().parent_path();
    fs::create_directories(counting / "bin");
    fs::create_directories(counting / "share");
    fs::create_directories(counting / "lib");
    fs::create_directory_symlink(real_prefix / "share/ghostscript", counting / "share/ghostscript");
    for (const char* map : {"/var/lib/ghostscript/fonts/cidfmap"}) {
      if (fs::exists(map)) fs::copy_file(map, counting / "lib/cidfmap");
    }
    std::ofstream(counting / "bin/gs")
        << "#!/bin/sh\necho started >> " << (folder / "starts") << "\nexec " << real << " \"$@\"\n";
    fs::permissions(counting / "bin/gs", fs::perms::owner_all);
    bench::Variables counted = environment;
    counted.emplace_back("PATH", (counting / "bin").string() + ":/usr/bin:/bin");
    if (bench::RunTimed(program, counted).exit_code == 0) {
      std::ifstream starts(folder / "starts");
      started = 0;
      for (std::string line; std::getline(starts, line);) ++started;
    }
  }
  std::printf("one-page PDF, 150 dpi JPEG, %d pairs in turns (%d Ghostscript started):\n", pairs,
              started);
  std::printf(
      "  medians: program %.1f ms, direct %.1f ms; program / direct, median of the "
      "pairs: wall %.3f, CPU (with the children) %.3f\n",
      bench::Median(program_times), bench::Median(direct_times), bench::Median(ratios),
      bench::Median(cpu_ratios));
  fs::remove_all(folder);
  return 0;
}
