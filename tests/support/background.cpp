#include "tests/support/background.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark::testing {

BackgroundProcess::BackgroundProcess(
    const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment, int extra_fd,
    const std::string& output_file, const std::string& working_directory) {
  StartSetup setup(arguments, environment);
  setup.extra_fd = extra_fd;
  setup.output_file = output_file;
  setup.working_directory = working_directory;
  pid_ = StartProcess(setup);
}

BackgroundProcess::~BackgroundProcess() { Kill(); }

void BackgroundProcess::Signal(int signal_number) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

pid_t ChildReading(pid_t parent, const std::string& path, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    for (const pid_t child : ChildrenOf(parent)) {
      // Descriptor 3 is where a run's Ghostscript reads its input. A child
      // between its fork and its exec still holds every descriptor of the
      // program, other inputs made ready among them: those do not count.
      std::error_code error;
      const std::string input = "/proc/" + std::to_string(child) + "/fd/3";
      if (std::filesystem::read_symlink(input, error) == path) return child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

std::string ReadProcFile(const std::string& path) {
  std::string content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or a process that ended meanwhile
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  // Any process listed may end before its stat is read: it is left out.
  for (const std::string& entry : ListFolder("/proc")) {
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (command) state ppid ...": the command may hold blanks and ")".
    const std::string stat = ReadProcFile("/proc/" + entry + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent == pid) children.push_back(std::stoi(entry));
  }
  return children;
}

int BackgroundProcess::Wait(int timeout_ms) {
  if (pid_ <= 0 || reaped_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      ended_by_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void BackgroundProcess::Kill() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  reaped_ = true;
}

VirtualDisplay::VirtualDisplay(const DisplayOptions& options) {
  if (FindOnPath("Xvfb").empty()) return;
  if (options.window_manager && FindOnPath("openbox").empty()) return;
  int ends[2];
  if (pipe(ends) != 0) return;
  // Xvfb picks a free display and writes its number to descriptor 3.
  std::vector<std::string> command = {"Xvfb", "-displayfd",  "3",         "-screen",
                                      "0",    "1024x768x24", "-nolisten", "tcp"};
  if (!options.authorization_file.empty()) {
    command.insert(command.end(), {"-auth", options.authorization_file});
  }
  // A bare server resets itself whenever its last client leaves, and
  // refuses a client that connects meanwhile: the programs a test runs one
  // after another would race it. A desktop's server always has clients.
  command.push_back(options.end_with_last_client ? "-terminate" : "-noreset");
  server_ = std::make_unique<BackgroundProcess>(
      command, std::vector<std::pair<std::string, std::string>>{}, ends[1], "/dev/null");
  close(ends[1]);
  // Xvfb writes the number and the newline apiece, and ends when the
  // newline finds the pipe closed: read up to the newline.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready = {ends[0], POLLIN, 0};
    char part[16];
    if (poll(&ready, 1, 100) != 1) continue;
    const ssize_t got = read(ends[0], part, sizeof part);
    if (got <= 0) break;
    number.append(part, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
  if (display_.empty() || !options.window_manager) return;

  window_manager_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"openbox", "--sm-disable"},
      std::vector<std::pair<std::string, std::string>>{{"DISPLAY", display_}}, -1, "/dev/null");
  // Ready once it has said so on the root window.
  for (int attempt = 0; attempt < 400; ++attempt) {
    const Finished check =
        RunProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {{"DISPLAY", display_}});
    if (check.standard_output.find("window id") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  display_.clear();
}

VirtualDisplay::~VirtualDisplay() { Stop(); }

void VirtualDisplay::Stop() {
  window_manager_.reset();
  server_.reset();
}

}  // namespace pagelark::testing
