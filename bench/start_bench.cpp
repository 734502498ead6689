// What the Qt start-up probe adds to the first window: the probe (a child
// that starts Qt and ends) against starting Qt itself in a child, as the
// program does when its first window is needed, on a virtual X server, in
// pairs taken in turns.
//
//   build/bench/start_bench [pairs]
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "platform/qt/qt_start_probe.h"
#include "tests/support/background.h"

namespace {

template <typename Body>
double Milliseconds(Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Qt started and ended in a child, as the program starts it.
void StartQtInChild() {
  const pid_t child = fork();
  if (child == 0) {
    int argc = 1;
    char name[] = "pagelark";
    char* argv[] = {name, nullptr};
    { QApplication application(argc, argv); }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 15;
  pagelark::testing::VirtualDisplay display;
  if (display.display().empty()) {
    std::fprintf(stderr, "needs Xvfb\n");
    return 1;
  }
  setenv("DISPLAY", display.display().c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  char runtime[] = "/tmp/start-bench-XXXXXX";  // Qt wants one, private
  if (mkdtemp(runtime) != nullptr) setenv("XDG_RUNTIME_DIR", runtime, 1);
  std::vector<double> probes, starts, ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    double probe = 0, start = 0;
    auto run_probe = [&] {
      probe = Milliseconds([] { pagelark::QtStartProbe(3000).shows_windows(); });
    };
    auto run_start = [&] { start = Milliseconds(StartQtInChild); };
    if (pair % 2 == 0) {
      run_probe();
      run_start();
    } else {
      run_start();
      run_probe();
    }
    probes.push_back(probe);
    starts.push_back(start);
    ratios.push_back(probe / start);
  }
  std::printf("Qt start-up probe: median %.1f ms\n", pagelark::bench::Median(probes));
  std::printf("Qt started in a child: median %.1f ms\n", pagelark::bench::Median(starts));
  std::printf("probe / start, median of %d pairs: %.2f\n", pairs, pagelark::bench::Median(ratios));
  rmdir(runtime);
  return 0;
}
