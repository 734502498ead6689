// Child processes on POSIX: fork and exec with an argument vector, a
// close-on-exec pipe for standard error, an inherited input descriptor, a
// pidfd so that a wait ends as soon as the child does, and a child that dies
// with the program.
#pragma once

#include "platform/process.h"

namespace pagelark {

class PosixProcessService : public ProcessService {
 public:
  // The output folder's hold; the input and the staging folder's hold; the
  // error pipe's read end and the pidfd; while a child starts, the pipe's
  // write end, the status pipe, /dev/null and a copy moved above 3, or
  // while a staging folder is made, its mark, or removed, a descriptor for
  // each level of it (Ghostscript's tmp folder: 3), or the cleaner, the
  // folder it looks at, its mark and the levels inside it (4).
  DescriptorCost DescriptorsPerRun() const override { return {1, 2, 2, 5}; }
  Result<std::unique_ptr<InheritedFile>> OpenForChild(const std::string& path) override;
  Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override;
  Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                              std::unique_ptr<ErrorPipe> pipe) override;
  std::unique_ptr<TerminationWatch> WatchForTermination() override;
  bool TerminationRequested() override;
};

}  // namespace pagelark
