// Child processes with their standard error on a pipe, as the runner needs
// them: start from an argument vector, wait in bounded slices, read what is
// waiting, and collect the exit status; a file the program opened itself
// handed to the child; and requests from outside to end the program.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "platform/file_system.h"

namespace pagelark {

// A file the program has opened, to be inherited by a child, which reads it
// under child_name(): the child reads exactly the file that was opened,
// whatever its path's bytes, links or "..".
class InheritedFile {
 public:
  virtual ~InheritedFile() = default;
  virtual const std::string& child_name() const = 0;
};

struct SpawnRequest {
  // arguments[0] is the program's path; no shell ever sees any of them.
  std::vector<std::string> arguments;
  // Set for the child on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Inherited variables whose names begin with one of these are left out.
  std::vector<std::string> unset_prefixes;
  // The child's current folder, given to it as held (never by its path);
  // null for the program's own. Must outlive the start.
  const HeldFolder* working_folder = nullptr;
  // Handed to the child; must outlive the start.
  const InheritedFile* input = nullptr;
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
  kInterrupted,    // the program was asked to end (see WatchForTermination)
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
  // Returns as soon as the child has ended or has written, or the program
  // was asked to end, or after timeout.
  virtual WaitOutcome Wait(std::chrono::milliseconds timeout) = 0;
  // Bytes waiting in the pipe, without removing any.
  virtual Result<std::size_t> BytesWaiting() = 0;
  // Reads up to count bytes; the number read.
  virtual Result<std::size_t> Read(char* into, std::size_t count) = 0;
  // Asks the child to end, and makes it end if it does not soon.
  virtual void Terminate() = 0;
  // After Wait reported kEnded, or after Terminate: how the child ended.
  // Collects it once.
  virtual ExitStatus Finish() = 0;
};

// While it exists, requests from outside to end the program (on POSIX
// SIGINT, SIGTERM and SIGHUP) do not end it at once: they are noted, and
// waits return kInterrupted, so that the program can end its child and
// clean up first.
class TerminationWatch {
 public:
  virtual ~TerminationWatch() = default;
};

// What converting costs the program in descriptors (POSIX) or handles
// (Windows) on top of what it holds anyway, so that a batch can keep
// within its limit (MachineCapacity::open_files). At any moment the batch
// holds per_output_folder for each output folder it holds, per_input for
// each input from OpenForChild until its staging folder is removed,
// per_child for each child that runs (a whole run or a range),
// and, for each thread that is starting a child or making, checking or
// removing a staging folder, at most transient more.
struct DescriptorCost {
  int per_output_folder = 0;
  int per_input = 0;
  int per_child = 0;
  int transient = 0;
};

class ProcessService {
 public:
  virtual ~ProcessService() = default;
  // The form's own cost; nothing for a form that holds no descriptors.
  virtual DescriptorCost DescriptorsPerRun() const { return {}; }
  // Opens the file for a child to read; the reason when it cannot.
  virtual Result<std::unique_ptr<InheritedFile>> OpenForChild(const std::string& path) = 0;
  virtual Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() = 0;
  // Starts the child with the pipe's write end as its standard error and
  // the null device as its standard input and output: it has nothing to
  // read, and what it could print (a document aiming its pages at "-")
  // never reaches the program's own output. The pipe belongs to the child record
  // afterwards, or is closed on failure.
  virtual Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                                      std::unique_ptr<ErrorPipe> pipe) = 0;
  virtual std::unique_ptr<TerminationWatch> WatchForTermination() = 0;
  // Whether the program has been asked to end while a watch existed.
  virtual bool TerminationRequested() = 0;
};

// OpenForChild fails as kNotRegularFile for a file that exists but is not a
// regular file (a FIFO, a device, a socket); OpenForChild, CreateErrorPipe
// and Start as kTryLater when the system has no room just now (out of
// descriptors, EMFILE or ENFILE, or a process limit): they may succeed
// once another run ends.

}  // namespace pagelark
