// Child processes on POSIX: fork and exec with an argument vector, a
// close-on-exec pipe for standard error, an inherited input descriptor, a
// pidfd so that a wait ends as soon as the child does, and a child that dies
// with the program.
#pragma once

#include "platform/process.h"

namespace pagelark {

class PosixProcessService : public ProcessService {
 public:
  Result<std::unique_ptr<InheritedFile>> OpenForChild(const std::string& path) override;
  Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override;
  Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                              std::unique_ptr<ErrorPipe> pipe) override;
  std::unique_ptr<TerminationWatch> WatchForTermination() override;
  bool TerminationRequested() override;
};

}  // namespace pagelark
