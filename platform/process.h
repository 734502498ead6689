// Child processes with their standard error on a pipe, as the runner needs
// them: start from an argument vector, wait in bounded slices, read what is
// waiting, and collect the exit status.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace pagelark {

struct SpawnRequest {
  // arguments[0] is the program's path; no shell ever sees any of them.
  std::vector<std::string> arguments;
  // Set for the child on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

// The read end of the pipe a child's standard error will go to.
class ErrorPipe {
 public:
  virtual ~ErrorPipe() = default;
};

enum class WaitOutcome {
  kEnded,          // the child has ended
  kOutputWaiting,  // it wrote to its standard error
  kTimedOut,       // neither, within the slice
};

struct ExitStatus {
  bool exited = false;  // ended by itself, with code
  int code = 0;
  int signal = 0;  // the signal that ended it, when not exited
  bool Succeeded() const { return exited && code == 0; }
};

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Returns as soon as the child has ended or has written, or after timeout.
  virtual WaitOutcome Wait(std::chrono::milliseconds timeout) = 0;
  // Bytes waiting in the pipe, without removing any.
  virtual Result<std::size_t> BytesWaiting() = 0;
  // Reads up to count bytes; the number read.
  virtual Result<std::size_t> Read(char* into, std::size_t count) = 0;
  // After Wait reported kEnded: how the child ended. Collects it once.
  virtual ExitStatus Finish() = 0;
};

class ProcessService {
 public:
  virtual ~ProcessService() = default;
  virtual Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() = 0;
  // Starts the child with the pipe's write end as its standard error and the
  // program's own standard input and output. The pipe belongs to the child
  // record afterwards, or is closed on failure.
  virtual Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                                      std::unique_ptr<ErrorPipe> pipe) = 0;
};

}  // namespace pagelark
