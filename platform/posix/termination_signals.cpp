#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace pagelark {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caught_signal{0};
int wake_pipe[2] = {-1, -1};

// Runs as a signal handler, so errno is restored for the code it interrupted. The exchange
// succeeds only from 0: SIGTERM after SIGINT leaves SIGINT stored.
void NoteSignal(int signal) {
  const int saved_errno = errno;
  int expected = 0;
  caught_signal.compare_exchange_strong(expected, signal);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

class SignalWatch : public TerminationWatch {
 public:
  SignalWatch() {
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      wake_pipe[0] = wake_pipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    sigset_t handled;
    sigemptyset(&handled);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      // A signal the caller set aside (nohup, a shell's background job)
      // stays ignored: the caller asked for the program not to end by it.
      if (previous_[i].sa_handler == SIG_IGN) continue;
      ::sigaction(kSignals[i], &action, nullptr);
      sigaddset(&handled, kSignals[i]);
    }
    // Taken while the watch exists, also when the caller started the
    // program with them blocked: one already pending is noted at once.
    ::sigprocmask(SIG_UNBLOCK, &handled, &previous_mask_);
  }
  ~SignalWatch() override {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
  }

 private:
  struct sigaction previous_[std::size(kSignals)];
  sigset_t previous_mask_;
};

}  // namespace

std::unique_ptr<TerminationWatch> WatchTerminationSignals() {
  return std::make_unique<SignalWatch>();
}

int CaughtTerminationSignal() { return caught_signal.load(); }

int TerminationWakeDescriptor() { return wake_pipe[0]; }

}  // namespace pagelark
