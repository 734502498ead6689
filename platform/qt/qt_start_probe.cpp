#include "platform/qt/qt_start_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/qt_platform_names.h"

namespace pagelark {

namespace {

enum ProbeAnswer : char { kShowsWindows = 'W', kShowsNothing = 'N' };
constexpr int kCannotStart = 2;

// A fatal message is Qt giving up; end the child with a code instead of
// letting Qt abort it (and dump core). The parent then reads no answer.
void EndOnFatal(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) _exit(kCannotStart);
}

[[noreturn]] void RunProbe(int answer, int release) {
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
  const std::string platform = QGuiApplication::platformName().toStdString();
  // "W" and the platform's name, or "N", and a newline.
  // A platform that started without a screen (linuxfb with no
  // framebuffer) has nowhere to show a window either.
  const bool shows = !IsInvisiblePlatform(platform) && QGuiApplication::primaryScreen() != nullptr;
  const std::string said =
      (shows ? std::string(1, kShowsWindows) + platform : std::string(1, kShowsNothing)) + "\n";
  if (::write(answer, said.data(), said.size()) == static_cast<ssize_t>(said.size())) {
    // Connected until the parent lets go (or ends: its end closes then).
    char ignored;
    while (::read(release, &ignored, 1) < 0 && errno == EINTR) {
    }
  }
  // No destructors, no exit handlers: they are the parent's.
  _exit(0);
}

}  // namespace

QtStartProbe::QtStartProbe(int timeout_ms) {
  int answer[2];
  int release[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(answer[0]);
    ::close(release[1]);
    RunProbe(answer[1], release[0]);
  }
  ::close(answer[1]);
  ::close(release[0]);
  release_ = release[1];
  if (child_ < 0) {
    ::close(answer[0]);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string said;
  while (said.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd ready = {answer[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled != 1) break;
    char part[64];
    const ssize_t got = ::read(answer[0], part, sizeof part);
    if (got <= 0) break;  // the child ended without a whole answer
    said.append(part, static_cast<std::size_t>(got));
  }
  ::close(answer[0]);
  const bool answered = said.find('\n') != std::string::npos;
  shows_windows_ = answered && said[0] == kShowsWindows;
  if (shows_windows_) platform_ = said.substr(1, said.find('\n') - 1);
  // A child that has not answered may be stuck in a display that never
  // replies: it is killed, not waited for.
  if (!answered) ::kill(child_, SIGKILL);
  if (!shows_windows_) EndChild();
}

QtStartProbe::~QtStartProbe() { EndChild(); }

void QtStartProbe::EndChild() {
  if (release_ >= 0) {
    ::close(release_);
    release_ = -1;
  }
  if (child_ <= 0) return;
  // Let go: the child ends at once, or is killed after a second.
  int status = 0;
  for (int waited = 0; waited < 1000; waited += 5) {
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child_, SIGKILL);
  ::waitpid(child_, &status, 0);
  child_ = -1;
}

}  // namespace pagelark
