// Runs a program directly (no shell) and waits for it; for test set-up and
// checks that must not depend on the code under test.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pagelark::testing {

struct Finished {
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;
  long max_rss_kb = 0;  // the program's peak resident memory
  std::string standard_output;
  std::string standard_error;
};

// The test's own environment with these changes: "NAME" set to a value, or
// "NAME!" with "" unsets NAME. As "NAME=value" entries.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& changes);

// The strings as the zero-ended pointer array that exec and spawn take; the
// strings must outlive it.
std::vector<char*> PointerArray(std::vector<std::string>& strings);

// How a child is started: its arguments (the program found on PATH when it
// has no "/"), the changes to the test's environment, and the descriptors
// it gets as 0, 1, 2 and 3 (-1 keeps the test's own; for 3, none). An
// output_file, when given, becomes its standard output and error.
struct StartSetup {
  explicit StartSetup(std::vector<std::string> arguments,
                      std::vector<std::pair<std::string, std::string>> environment = {})
      : arguments(std::move(arguments)), environment(std::move(environment)) {}
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  int standard_input = -1;
  int standard_output = -1;
  int standard_error = -1;
  int extra_fd = -1;
  std::string output_file;
  std::string working_directory;  // empty: the test's own
};

// The child's process id, or -1 when it could not start.
int StartProcess(const StartSetup& setup);

Finished RunProgram(const std::vector<std::string>& arguments,
                    const std::vector<std::pair<std::string, std::string>>& environment = {},
                    const std::string& standard_input = "");

// The first executable of that name on PATH, or "".
std::string FindOnPath(const std::string& name);

}  // namespace pagelark::testing
