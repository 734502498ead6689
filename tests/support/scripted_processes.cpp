/*
 * Serves the process interface without starting any process. Start passes the request to the
 * test's script and wraps the returned ScriptedRun in a child that has already ended. That child
 * hands out the error text through BytesWaiting and Read, and Finish turns the code or signal into
 * an ExitStatus. The requests and their input names are recorded for the test to check.
 */
#include "tests/support/scripted_processes.h"

#include <algorithm>
#include <cstring>

namespace pagelark::testing {

namespace {

class NoPipe : public ErrorPipe {};

class NoWatch : public TerminationWatch {};

// Holds only the path and opens nothing, so the file need not exist on disk.
class NamedFile : public InheritedFile {
 public:
  explicit NamedFile(std::string path) : path_(std::move(path)) {}
  const std::string& child_name() const override { return path_; }

 private:
  std::string path_;
};

// A child that has already ended, with its text waiting in the pipe.
class ScriptedChild : public ChildProcess {
 public:
  explicit ScriptedChild(ScriptedRun run) : run_(std::move(run)) {}
  // The end is reported whatever the time limit, so no test spends time waiting here.
  WaitOutcome Wait(std::chrono::milliseconds) override { return WaitOutcome::kEnded; }
  Result<std::size_t> BytesWaiting() override { return run_.error_text.size() - read_; }
  Result<std::size_t> Read(char* into, std::size_t count) override {
    // read_ never passes the text's size, so the subtraction cannot wrap. A text of 5 bytes read 3
    // at a time gives 3, 2 and then 0.
    const std::size_t n = std::min(count, run_.error_text.size() - read_);
    std::memcpy(into, run_.error_text.data() + read_, n);
    read_ += n;
    return n;
  }
  void Terminate() override {}
  ExitStatus Finish() override {
    ExitStatus status;
    status.exited = run_.signal == 0;
    // A signal takes precedence: the script's exit_code is ignored when signal is not 0.
    status.code = run_.signal == 0 ? run_.exit_code : 0;
    status.signal = run_.signal;
    return status;
  }

 private:
  ScriptedRun run_;
  std::size_t read_ = 0;
};

}  // namespace

Result<std::unique_ptr<InheritedFile>> ScriptedProcesses::OpenForChild(const std::string& path) {
  // Paths are compared as exact text, so another spelling of the same file is not refused.
  if (std::find(unopenable.begin(), unopenable.end(), path) != unopenable.end()) {
    return Status::Error(path + ": Permission denied");
  }
  return std::unique_ptr<InheritedFile>(new NamedFile(path));
}

std::unique_ptr<TerminationWatch> ScriptedProcesses::WatchForTermination() {
  return std::make_unique<NoWatch>();
}

Result<std::unique_ptr<ErrorPipe>> ScriptedProcesses::CreateErrorPipe() {
  return std::unique_ptr<ErrorPipe>(new NoPipe);
}

Result<std::unique_ptr<ChildProcess>> ScriptedProcesses::Start(const SpawnRequest& request,
                                                               std::unique_ptr<ErrorPipe>) {
  started.push_back(request);
  // Only the stored copy loses its pointers; the input's name and the script below still use the
  // caller's request, where they are valid.
  started.back().input = nullptr;  // both end with the run
  started.back().working_folder = nullptr;
  inputs.push_back(request.input != nullptr ? request.input->child_name() : "");
  // The script runs before Start returns, so files it leaves behind are there before the caller
  // first asks the child anything.
  return std::unique_ptr<ChildProcess>(new ScriptedChild(script(request)));
}

}  // namespace pagelark::testing
