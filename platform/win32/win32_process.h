// Child processes on Windows: CreateProcess with a command line quoted by the
// C runtime's rules, hidden, standard error on a pipe read with overlapped
// reads, so that a wait ends as soon as the child has written or ended.
#pragma once

#include "platform/process.h"

namespace pagelark::win32 {

class Win32ProcessService : public ProcessService {
 public:
  Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override;
  Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                              std::unique_ptr<ErrorPipe> pipe) override;
};

}  // namespace pagelark::win32
