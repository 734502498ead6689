// What the notice's updates cost a batch: the same batch shown on a
// terminal's status line (standard error a pseudo-terminal, rewritten a
// few times a second) and in the notice window (on a virtual X display,
// when Xvfb is there), each against -QUIET, which shows nothing; the runs
// of each round taken in a rotating order, medians of the rounds. The
// stand-in Ghostscript prints the page lines the real one does.
//
// Against -QUIET the window's figure also holds Qt's start, the notice's
// first paint and the pumping of its queue, which were there before the
// notice showed progress (the one-page batch shows the fixed part). Given
// an older build of the program whose notice does not update, each mode
// is measured for it too in the same rounds: this build over that one is
// what the updates cost.
//
//   build/bench/notice_bench [rounds] [older program]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/background.h"
#include "tests/support/standin.h"

namespace fs = std::filesystem;
using namespace pagelark;

namespace {

// A pseudo-terminal whose far side is drained all along, so that a status
// line never waits on a full buffer; its terminal side by name, to be
// opened as a run's standard error.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller_ < 0 || grantpt(controller_) != 0 || unlockpt(controller_) != 0) return;
    name_ = ptsname(controller_);
    // Held open here too, so that the far side never reads an end between runs.
    terminal_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    ioctl(terminal_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] {
      char buffer[4096];
      while (read(controller_, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedTerminal() {
    if (terminal_ >= 0) close(terminal_);
    if (reader_.joinable()) reader_.join();
    if (controller_ >= 0) close(controller_);
  }
  const std::string& name() const { return name_; }

 private:
  int controller_ = -1;
  int terminal_ = -1;
  std::string name_;
  std::thread reader_;
};

struct Batch {
  const char* name;
  std::vector<std::string> inputs;
};

// count PDFs of pages pages each, every page taking page_ms.
Batch PdfBatch(const char* name, const fs::path& folder, int count, int pages, int page_ms) {
  fs::create_directories(folder);
  Batch batch{name, {}};
  for (int i = 0; i < count; ++i) {
    const fs::path input = folder / ("doc" + std::to_string(i) + ".pdf");
    std::ofstream(input) << "%PDF-1.4\n#!fake-gs\npage-ms " << page_ms << "\npdf-pages " << pages
                         << "\n";
    batch.inputs.push_back(input.string());
  }
  return batch;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string older = argc > 2 ? argv[2] : "";
  const fs::path folder = fs::temp_directory_path() / "pagelark-notice-bench";
  fs::remove_all(folder);
  const bench::Variables headless = bench::HeadlessEnvironment(folder);
  const std::string stand_in = testing::InstallStandIn((folder / "fake").string());
  bench::Variables environment = headless;
  environment.emplace_back("PATH", stand_in + "/bin");

  DrainedTerminal terminal;
  testing::VirtualDisplay display;
  bench::Variables on_display;
  for (const auto& variable : environment) {
    if (variable.first != "DISPLAY!") on_display.push_back(variable);
  }
  on_display.emplace_back("DISPLAY", display.display());

  struct Mode {
    const char* name;
    bool quiet;
    std::string error_to;  // standard error
    const bench::Variables* environment;
  };
  std::vector<Mode> modes = {{"quiet", true, "/dev/null", &environment},
                             {"terminal", false, terminal.name(), &environment}};
  if (!display.display().empty()) modes.push_back({"window", false, "/dev/null", &on_display});
  std::vector<std::string> programs = {PAGELARK_PROGRAM_PATH};
  if (!older.empty()) programs.push_back(older);

  const Batch batches[] = {
      PdfBatch("24 PDFs x 120 pages, 10 ms a page, -JOBS 8", folder / "pdfs", 24, 120, 10),
      PdfBatch("1 PDF x 400 pages, 5 ms a page, -JOBS 1", folder / "one-long", 1, 400, 5),
      PdfBatch("1 PDF x 1 page", folder / "one-page", 1, 1, 0),
  };
  const char* jobs[] = {"8", "1", "1"};
  std::printf("%u cores; %d rounds, the runs of a round in a rotating order; medians\n",
              std::thread::hardware_concurrency(), rounds);
  std::printf("%-44s %-9s %8s %8s %7s %7s", "batch", "mode", "wall", "cpu", "wall/q", "cpu/q");
  if (!older.empty()) std::printf(" %8s %8s %9s %9s", "old wall", "old cpu", "wall/old", "cpu/old");
  std::printf("\n");
  for (std::size_t b = 0; b < std::size(batches); ++b) {
    const Batch& batch = batches[b];
    // [program][mode][round]
    std::vector<std::vector<std::vector<bench::Timing>>> timings(
        programs.size(), std::vector<std::vector<bench::Timing>>(modes.size()));
    const auto run = [&](const std::string& program, const Mode& mode) {
      std::vector<std::string> arguments = {program, "-JOBS", jobs[b]};
      if (mode.quiet) arguments.push_back("-QUIET");
      arguments.insert(arguments.end(), batch.inputs.begin(), batch.inputs.end());
      const bench::Timing timing =
          bench::RunTimed(arguments, *mode.environment, false, "", mode.error_to);
      if (timing.exit_code != 0) {
        std::fprintf(stderr, "%s %s ended with %d\n", program.c_str(), mode.name, timing.exit_code);
      }
      return timing;
    };
    const std::size_t runs = programs.size() * modes.size();
    for (std::size_t r = 0; r < runs; ++r) run(programs[r / modes.size()], modes[r % modes.size()]);
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t i = 0; i < runs; ++i) {
        const std::size_t r = (i + static_cast<std::size_t>(round)) % runs;
        const std::size_t p = r / modes.size(), m = r % modes.size();
        timings[p][m].push_back(run(programs[p], modes[m]));
      }
    }
    for (std::size_t m = 0; m < modes.size(); ++m) {
      std::vector<double> wall, cpu, wall_q, cpu_q, old_wall, old_cpu, wall_old, cpu_old;
      for (int round = 0; round < rounds; ++round) {
        const bench::Timing& t = timings[0][m][round];
        const bench::Timing& q = timings[0][0][round];
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
        wall_q.push_back(t.wall / q.wall);
        cpu_q.push_back(t.cpu / q.cpu);
        if (programs.size() > 1) {
          const bench::Timing& o = timings[1][m][round];
          old_wall.push_back(o.wall);
          old_cpu.push_back(o.cpu);
          wall_old.push_back(t.wall / o.wall);
          cpu_old.push_back(t.cpu / o.cpu);
        }
      }
      std::printf("%-44s %-9s %7.3fs %7.3fs %7.3f %7.3f", m == 0 ? batch.name : "", modes[m].name,
                  bench::Median(wall), bench::Median(cpu), bench::Median(wall_q),
                  bench::Median(cpu_q));
      if (programs.size() > 1) {
        std::printf(" %7.3fs %7.3fs %9.3f %9.3f", bench::Median(old_wall), bench::Median(old_cpu),
                    bench::Median(wall_old), bench::Median(cpu_old));
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return 0;
}
