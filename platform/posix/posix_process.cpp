#include "platform/posix/posix_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_held_folder.h"
#include "platform/posix/termination_signals.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace pagelark {

namespace {

// The descriptor the child reads its input on, and the name it has there.
constexpr int kChildInputDescriptor = 3;
constexpr const char* kChildInputName = "/dev/fd/3";
// How long a child asked to end may take before it is killed.
constexpr std::chrono::milliseconds kTerminateGrace{1000};

std::string Errno(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The failure with its reason and kind: out of descriptors (EMFILE,
// ENFILE) is kTryLater, as is a process limit at the fork (EAGAIN).
Status Failed(const std::string& what, int error) {
  return Status::Error(Errno(what, error), ErrnoKind(error), error);
}

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// In the child: every descriptor from first up closes at the exec, whatever
// the program's caller left open without close-on-exec (a shell's 7, 9 or
// 251), so that Ghostscript gets only its own. The status pipe stays open
// until then, to report an exec that failed. Kernels before 5.11 have no
// close_range flag for it: each descriptor below the limit is marked.
void CloseAtExecFrom(int first, int limit) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
    return;
  }
#endif
  for (int fd = first; fd < limit; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// The descriptor limit, for the child's fallback above; read before the fork.
int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > (1U << 20)) {
    return 1 << 20;
  }
  return static_cast<int>(limit.rlim_cur);
}

// The descriptor moved above the ones the child gets as 0 to 3, so that
// setting those up never overwrites it.
UniqueFd AboveChildDescriptors(UniqueFd fd) {
  if (!fd.valid() || fd.get() > kChildInputDescriptor) return fd;
  return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kChildInputDescriptor + 1));
}

class PosixErrorPipe : public ErrorPipe {
 public:
  PosixErrorPipe(UniqueFd read_end, UniqueFd write_end)
      : read_end(std::move(read_end)), write_end(std::move(write_end)) {}
  UniqueFd read_end;
  UniqueFd write_end;
};

class PosixInheritedFile : public InheritedFile {
 public:
  explicit PosixInheritedFile(UniqueFd fd) : fd(std::move(fd)) {}
  const std::string& child_name() const override { return name_; }
  UniqueFd fd;

 private:
  const std::string name_ = kChildInputName;
};

// The inherited environment with the request's variables set over it.
std::vector<std::string> ChildEnvironment(const SpawnRequest& request) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    const std::string name(*entry, static_cast<std::size_t>(equals - *entry));
    bool unset = false;
    for (const std::string& prefix : request.unset_prefixes) {
      unset = unset || name.compare(0, prefix.size(), prefix) == 0;
    }
    if (!unset) variables.emplace(name, equals + 1);
  }
  for (const auto& [name, value] : request.environment) variables[name] = value;
  std::vector<std::string> flat;
  flat.reserve(variables.size());
  for (const auto& [name, value] : variables) flat.push_back(name + "=" + value);
  return flat;
}

std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child between fork and exec: only calls that are safe there. A
// failure is written to status (as errno) and the child ends with 127.
[[noreturn]] void BecomeChild(pid_t parent, int null_device, int error_write, int input, int folder,
                              char* const* argv, char* const* envp, int status,
                              int descriptor_limit) {
  // Ghostscript dies with the program, even when the program is killed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  // Default signal handling and nothing blocked, whatever the program's.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  // The folder by its descriptor, never by a name someone could swap.
  if (folder >= 0 && ::fchdir(folder) != 0) error = errno;
  if (error == 0 && ::dup2(null_device, STDIN_FILENO) < 0) error = errno;
  if (error == 0 && ::dup2(null_device, STDOUT_FILENO) < 0) error = errno;
  if (error == 0 && ::dup2(error_write, STDERR_FILENO) < 0) error = errno;
  if (error == 0 && input >= 0 && ::dup2(input, kChildInputDescriptor) < 0) error = errno;
  if (error == 0)
    CloseAtExecFrom(input >= 0 ? kChildInputDescriptor + 1 : kChildInputDescriptor,
                    descriptor_limit);
  if (error == 0) {
    ::execve(argv[0], argv, envp);
    error = errno;
  }
  [[maybe_unused]] const ssize_t written = ::write(status, &error, sizeof error);
  ::_exit(127);
}

class PosixChildProcess : public ChildProcess {
 public:
  PosixChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd error_read)
      : pid_(pid), pidfd_(std::move(pidfd)), error_read_(std::move(error_read)) {}

  ~PosixChildProcess() override {
    // Collect the child so that it does not linger.
    Finish();
  }

  WaitOutcome Wait(std::chrono::milliseconds timeout) override {
    if (ended_) return WaitOutcome::kEnded;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      pollfd fds[3] = {{pidfd_.get(), POLLIN, 0},
                       {pipe_open_ ? error_read_.get() : -1, POLLIN, 0},
                       {TerminationWakeDescriptor(), POLLIN, 0}};
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (remaining.count() < 0) remaining = std::chrono::milliseconds(0);
      // Without a pidfd, look at the child at least every 10 ms.
      const int slice = pidfd_.valid() ? static_cast<int>(remaining.count())
                                       : static_cast<int>(std::min<long>(remaining.count(), 10));
      const int ready = ::poll(fds, 3, slice);
      if (ready < 0 && errno != EINTR) return WaitOutcome::kTimedOut;
      // An ended child comes first: what it wrote is drained after the wait.
      if (HasEnded(ready > 0 && (fds[0].revents & POLLIN))) return WaitOutcome::kEnded;
      if (CaughtTerminationSignal() != 0) return WaitOutcome::kInterrupted;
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

  void Terminate() override {
    if (ended_) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kTerminateGrace;
    while (!HasEnded(true) && std::chrono::steady_clock::now() < deadline) {
      pollfd fd = {pidfd_.get(), POLLIN, 0};
      ::poll(&fd, 1, pidfd_.valid() ? 50 : 10);
    }
    if (!ended_) ::kill(pid_, SIGKILL);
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

Result<std::unique_ptr<InheritedFile>> PosixProcessService::OpenForChild(const std::string& path) {
  // Not blocking: opening a FIFO that has no writer must not hang.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return Failed(path, errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return Failed(path, errno);
  if (!S_ISREG(info.st_mode))
    return Status::Error(path + ": not a regular file", ErrorKind::kNotRegularFile);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  fd = AboveChildDescriptors(std::move(fd));
  if (!fd.valid()) return Failed("fcntl", errno);
  return std::unique_ptr<InheritedFile>(new PosixInheritedFile(std::move(fd)));
}

Result<std::unique_ptr<ErrorPipe>> PosixProcessService::CreateErrorPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Failed("pipe2", errno);
  UniqueFd read_end = AboveChildDescriptors(UniqueFd(ends[0]));
  UniqueFd write_end = AboveChildDescriptors(UniqueFd(ends[1]));
  if (!read_end.valid() || !write_end.valid()) return Failed("fcntl", errno);
  return std::unique_ptr<ErrorPipe>(new PosixErrorPipe(std::move(read_end), std::move(write_end)));
}

Result<std::unique_ptr<ChildProcess>> PosixProcessService::Start(const SpawnRequest& request,
                                                                 std::unique_ptr<ErrorPipe> pipe) {
  auto* error_pipe = dynamic_cast<PosixErrorPipe*>(pipe.get());
  const auto* input = dynamic_cast<const PosixInheritedFile*>(request.input);
  if (error_pipe == nullptr || request.arguments.empty() ||
      (request.input != nullptr && input == nullptr)) {
    return Status::Error("no pipe or program");
  }

  // Everything the child needs is made before the fork: after it, the child
  // may only make calls that are safe there.
  std::vector<std::string> arguments = request.arguments;
  std::vector<std::string> environment = ChildEnvironment(request);
  std::vector<char*> argv = PointerArray(arguments), envp = PointerArray(environment);
  int status_ends[2];
  if (::pipe2(status_ends, O_CLOEXEC) != 0) return Failed("pipe2", errno);
  UniqueFd status_read(status_ends[0]);
  UniqueFd status_write = AboveChildDescriptors(UniqueFd(status_ends[1]));
  if (!status_write.valid()) return Failed("fcntl", errno);
  UniqueFd null_device = AboveChildDescriptors(UniqueFd(::open("/dev/null", O_RDWR | O_CLOEXEC)));
  if (!null_device.valid()) return Failed("/dev/null", errno);
  const int descriptor_limit = DescriptorLimit();
  const pid_t parent = ::getpid();
  const int folder =
      request.working_folder != nullptr ? HeldFolderDescriptor(*request.working_folder) : -1;
  if (request.working_folder != nullptr && folder < 0) return Status::Error("no folder");

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    return Status::Error(Errno("fork", error),
                         error == EAGAIN ? ErrorKind::kTryLater : ErrnoKind(error), error);
  }
  if (pid == 0) {
    BecomeChild(parent, null_device.get(), error_pipe->write_end.get(),
                input != nullptr ? input->fd.get() : -1, folder, argv.data(), envp.data(),
                status_write.get(), descriptor_limit);
  }
  status_write.Reset();
  // Only the child writes now, so the pipe reports its end when the child
  // (and anything it left running) has closed it.
  error_pipe->write_end.Reset();

  // The status pipe closes at the exec; an errno on it means no exec.
  int error = 0;
  ssize_t got;
  do {
    got = ::read(status_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    // A system out of descriptors (ENFILE at the exec) may have room later.
    return Status::Error(
        Errno(request.arguments[0], error),
        error == EMFILE || error == ENFILE ? ErrorKind::kTryLater : ErrorKind::kOther, error);
  }
  // Without pidfds (kernels before 5.3) the wait falls back to short polls.
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  return std::unique_ptr<ChildProcess>(
      new PosixChildProcess(pid, std::move(pidfd), std::move(error_pipe->read_end)));
}

std::unique_ptr<TerminationWatch> PosixProcessService::WatchForTermination() {
  return WatchTerminationSignals();
}

bool PosixProcessService::TerminationRequested() { return CaughtTerminationSignal() != 0; }

}  // namespace pagelark
