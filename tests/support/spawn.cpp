/*
 * Starts programs with posix_spawnp and, for RunProgram, exchanges their standard streams over
 * pipes and waits for the end. RunProgram describes the child in a StartSetup, and StartProcess
 * turns that into file actions and the argument and environment arrays. One poll loop then serves
 * all three pipes until both outputs are closed, and only after that is the child reaped. A caller
 * that uses StartProcess directly gets the process id and has to do the waiting itself.
 */
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace pagelark::testing {

std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* equals = std::strchr(*e, '=');
    // The split is at the first equals sign, so A=b=c gives the name A and the value b=c; an entry
    // without one is left out.
    if (equals != nullptr) {
      variables[std::string(*e, static_cast<std::size_t>(equals - *e))] = equals + 1;
    }
  }
  for (const auto& [name, value] : changes) {
    // Both signs are needed: "DISPLAY!" with "" removes DISPLAY, while "DISPLAY" with "" sets it
    // to an empty value.
    if (value.empty() && name.back() == '!') {
      variables.erase(name.substr(0, name.size() - 1));
    } else {
      variables[name] = value;
    }
  }
  std::vector<std::string> flat;
  for (const auto& [name, value] : variables) flat.push_back(name + "=" + value);
  return flat;
}

std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // The pointers lead into the strings' own storage, so changing or adding strings afterwards can
  // leave them dangling.
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int StartProcess(const StartSetup& setup) {
  std::vector<std::string> flat = ChildEnvironment(setup.environment);
  // The spawn call wants writable char pointers and setup is const, hence a copy; it and flat must
  // live until the call returns.
  std::vector<std::string> copies = setup.arguments;
  std::vector<char*> envp = PointerArray(flat), argv = PointerArray(copies);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int wanted[4] = {setup.standard_input, setup.standard_output, setup.standard_error,
                         setup.extra_fd};
  for (int target = 0; target < 4; ++target) {
    // dup2 leaves the new number open across exec even when the source is close-on-exec, so the
    // child gets the pipe ends it needs under 0 to 3 and no others.
    if (wanted[target] >= 0) posix_spawn_file_actions_adddup2(&actions, wanted[target], target);
  }
  if (!setup.output_file.empty()) {
    // The actions run in the order they were added, so the file replaces any standard_output and
    // standard_error set above. Copying 1 to 2 makes both share one file position, and neither
    // overwrites the other's text.
    posix_spawn_file_actions_addopen(&actions, 1, setup.output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!setup.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, setup.working_directory.c_str());
  }
  pid_t pid = -1;
  // posix_spawnp returns the error number itself, and pid has no dependable value after a failure,
  // so it is set back to -1.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

Finished RunProgram(const std::vector<std::string>& arguments,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    const std::string& standard_input) {
  Finished finished;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // Close-on-exec matters most for in_pipe[1]: a child that inherited the writing end of its own
  // input would never see that input end.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      pipe2(in_pipe, O_CLOEXEC) != 0) {
    return finished;
  }
  StartSetup setup(arguments, environment);
  setup.standard_input = in_pipe[0];
  setup.standard_output = out_pipe[1];
  setup.standard_error = err_pipe[1];
  const pid_t pid = StartProcess(setup);
  const int spawned = pid > 0 ? 0 : -1;
  // The child has its copies now. If the test kept the writing ends of the output pipes, their
  // reads would never report the end and the loop below would not finish.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return finished;
  }
  // Writing to a child that no longer reads must fail with an error instead of killing the test.
  // The setting stays in force for the whole test process.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  // With nothing to send, closing at once lets the child read an immediate end of input.
  if (standard_input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
  // Only the two outputs are counted: once both are closed the loop ends, even if some input is
  // still unsent.
  int open_streams = 2;
  while (open_streams > 0) {
    // poll passes over negative descriptors, so a stream that is finished is marked with -1 and
    // keeps its place in the array.
    fds[2].fd = in_pipe[1];
    if (poll(fds, 3, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left in it can report POLLHUP alone; the read then returns 0
      // and retires the stream.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        char buffer[65536];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_streams;
        } else {
          (i == 0 ? finished.standard_output : finished.standard_error).append(buffer, n);
        }
      }
    }
    if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n =
          write(in_pipe[1], standard_input.data() + written, standard_input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing is what tells the child that its input is complete, so it happens after the last
      // byte as well as after a failed write.
      if (n <= 0 || written == standard_input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  int status = 0;
  rusage usage{};
  // wait4 also gives the resource use of this one child; Linux counts ru_maxrss in kilobytes.
  wait4(pid, &status, 0, &usage);
  finished.max_rss_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/a:/b" start goes 0, 3, 6: the last folder ends at the size, 5, so the next start lies
  // beyond it and the loop stops.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace pagelark::testing
