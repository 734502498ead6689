#include "platform/posix/posix_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "platform/posix/unique_fd.h"

extern char** environ;

namespace pagelark {

namespace {

std::string Errno(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

class PosixErrorPipe : public ErrorPipe {
 public:
  PosixErrorPipe(UniqueFd read_end, UniqueFd write_end)
      : read_end(std::move(read_end)), write_end(std::move(write_end)) {}
  UniqueFd read_end;
  UniqueFd write_end;
};

// The inherited environment with the request's variables set over it.
std::vector<std::string> ChildEnvironment(const SpawnRequest& request) {
  std::map<std::string, std::string> variables;
  std::vector<std::string> order;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    variables.emplace(std::string(*entry, static_cast<std::size_t>(equals - *entry)), equals + 1);
  }
  for (const auto& [name, value] : request.environment) variables[name] = value;
  std::vector<std::string> flat;
  flat.reserve(variables.size());
  for (const auto& [name, value] : variables) flat.push_back(name + "=" + value);
  return flat;
}

class PosixChildProcess : public ChildProcess {
 public:
  PosixChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd error_read)
      : pid_(pid), pidfd_(std::move(pidfd)), error_read_(std::move(error_read)) {}

  ~PosixChildProcess() override {
    // A child is never stopped by us; collect it so it does not linger.
    Finish();
  }

  WaitOutcome Wait(std::chrono::milliseconds timeout) override {
    if (ended_) return WaitOutcome::kEnded;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      pollfd fds[2] = {{pidfd_.get(), POLLIN, 0}, {pipe_open_ ? error_read_.get() : -1, POLLIN, 0}};
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (remaining.count() < 0) remaining = std::chrono::milliseconds(0);
      // Without a pidfd, look at the child at least every 10 ms.
      const int slice = pidfd_.valid() ? static_cast<int>(remaining.count())
                                       : static_cast<int>(std::min<long>(remaining.count(), 10));
      const int ready = ::poll(fds, 2, slice);
      if (ready < 0 && errno != EINTR) return WaitOutcome::kTimedOut;
      // An ended child comes first: what it wrote is drained after the wait.
      if (HasEnded(ready > 0 && (fds[0].revents & POLLIN))) return WaitOutcome::kEnded;
      if (ready > 0 && (fds[1].revents & POLLIN)) return WaitOutcome::kOutputWaiting;
      if (ready > 0 && (fds[1].revents & (POLLHUP | POLLERR))) {
        pipe_open_ = false;  // every writer closed it; keep waiting on the child alone
      }
      if (std::chrono::steady_clock::now() >= deadline) return WaitOutcome::kTimedOut;
    }
  }

  Result<std::size_t> BytesWaiting() override {
    int waiting = 0;
    if (::ioctl(error_read_.get(), FIONREAD, &waiting) != 0)
      return Status::Error(Errno("FIONREAD", errno));
    return static_cast<std::size_t>(waiting);
  }

  Result<std::size_t> Read(char* into, std::size_t count) override {
    for (;;) {
      const ssize_t n = ::read(error_read_.get(), into, count);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Status::Error(Errno("read", errno));
    }
  }

  ExitStatus Finish() override {
    while (!ended_) Collect(0);
    ExitStatus status;
    if (!status_known_) return status;  // lost to someone else's wait: a failure
    status.exited = WIFEXITED(raw_status_);
    status.code = status.exited ? WEXITSTATUS(raw_status_) : 0;
    status.signal = WIFSIGNALED(raw_status_) ? WTERMSIG(raw_status_) : 0;
    return status;
  }

 private:
  // Whether the child has ended, reaping it when it has.
  bool HasEnded(bool pidfd_readable) {
    if (!ended_ && (!pidfd_.valid() || pidfd_readable)) Collect(WNOHANG);
    return ended_;
  }

  void Collect(int options) {
    int raw = 0;
    const pid_t result = ::waitpid(pid_, &raw, options);
    if (result == pid_) {
      raw_status_ = raw;
      status_known_ = ended_ = true;
    } else if (result < 0 && errno != EINTR) {
      ended_ = true;  // nothing left to wait for; the status is unknown
    }
  }

  pid_t pid_;
  UniqueFd pidfd_;
  UniqueFd error_read_;
  bool pipe_open_ = true;
  bool ended_ = false;
  bool status_known_ = false;
  int raw_status_ = 0;
};

}  // namespace

Result<std::unique_ptr<ErrorPipe>> PosixProcessService::CreateErrorPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Status::Error(Errno("pipe2", errno));
  return std::unique_ptr<ErrorPipe>(new PosixErrorPipe(UniqueFd(ends[0]), UniqueFd(ends[1])));
}

Result<std::unique_ptr<ChildProcess>> PosixProcessService::Start(const SpawnRequest& request,
                                                                 std::unique_ptr<ErrorPipe> pipe) {
  auto* error_pipe = dynamic_cast<PosixErrorPipe*>(pipe.get());
  if (error_pipe == nullptr || request.arguments.empty())
    return Status::Error("no pipe or program");

  std::vector<std::string> arguments = request.arguments;
  std::vector<std::string> environment = ChildEnvironment(request);
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on descriptor 2 only; the pipe's own
  // descriptors close in the child.
  posix_spawn_file_actions_adddup2(&actions, error_pipe->write_end.get(), STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with default signal handling, whatever ours is.
  sigset_t all_signals, no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  posix_spawnattr_setsigdefault(&attributes, &all_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return Status::Error(Errno(request.arguments[0].c_str(), error));

  // Only the child writes now, so the pipe reports its end when the child
  // (and anything it left running) has closed it.
  error_pipe->write_end.Reset();
  // Without pidfds (kernels before 5.3) the wait falls back to short polls.
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  return std::unique_ptr<ChildProcess>(
      new PosixChildProcess(pid, std::move(pidfd), std::move(error_pipe->read_end)));
}

}  // namespace pagelark
