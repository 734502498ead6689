// A process service whose children do at once what the test says: write a
// text to standard error, end with a code or by a signal, and leave files
// where a real child would (in a memory file system, say).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace pagelark::testing {

struct ScriptedRun {
  std::string error_text;
  int exit_code = 0;
  int signal = 0;  // ended by this signal instead, when not 0
};

// The input a child is given keeps its path as its child_name(), as on a
// system without inherited descriptors.
class ScriptedProcesses : public ProcessService {
 public:
  Result<std::unique_ptr<InheritedFile>> OpenForChild(const std::string& path) override;
  Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override;
  Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                              std::unique_ptr<ErrorPipe> pipe) override;
  std::unique_ptr<TerminationWatch> WatchForTermination() override;
  bool TerminationRequested() override { return termination_requested; }

  // Set by the test: the program has been asked to end.
  bool termination_requested = false;
  // Paths that cannot be opened.
  std::vector<std::string> unopenable;

  // What each child does; it may also leave files behind.
  std::function<ScriptedRun(const SpawnRequest&)> script = [](const SpawnRequest&) {
    return ScriptedRun{};
  };
  std::vector<SpawnRequest> started;
  // The child name of each started child's input ("" for none).
  std::vector<std::string> inputs;
};

}  // namespace pagelark::testing
