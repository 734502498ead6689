// Child processes on POSIX: posix_spawn, a close-on-exec pipe for standard
// error, and a pidfd so that a wait ends as soon as the child does.
#pragma once

#include "platform/process.h"

namespace pagelark {

class PosixProcessService : public ProcessService {
 public:
  Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override;
  Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                              std::unique_ptr<ErrorPipe> pipe) override;
};

}  // namespace pagelark
