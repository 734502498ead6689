#include "platform/qt/qt_start_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <thread>

namespace pagelark {

namespace {

enum ProbeExit { kShowsWindows = 0, kShowsNothing = 1, kCannotStart = 2 };

// A fatal message is Qt giving up; end the child with a code instead of
// letting Qt abort it (and dump core).
void EndOnFatal(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) _exit(kCannotStart);
}

[[noreturn]] void RunProbe() {
  // Qt's complaints are the parent's to judge; the user sees the fallback.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  const rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  qInstallMessageHandler(EndOnFatal);
  int argc = 1;
  char name[] = "pagelark";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  const QString platform = QGuiApplication::platformName();
  const bool invisible = platform == QLatin1String("offscreen") ||
                         platform == QLatin1String("minimal") ||
                         platform == QLatin1String("minimalegl");
  _exit(invisible ? kShowsNothing : kShowsWindows);
}

}  // namespace

bool QtShowsWindows(int timeout_ms) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) RunProbe();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 || std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == kShowsWindows;
}

}  // namespace pagelark
