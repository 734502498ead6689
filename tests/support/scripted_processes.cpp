#include "tests/support/scripted_processes.h"

#include <algorithm>
#include <cstring>

namespace pagelark::testing {

namespace {

class NoPipe : public ErrorPipe {};

// A child that has already ended, with its text waiting in the pipe.
class ScriptedChild : public ChildProcess {
 public:
  explicit ScriptedChild(ScriptedRun run) : run_(std::move(run)) {}
  WaitOutcome Wait(std::chrono::milliseconds) override { return WaitOutcome::kEnded; }
  Result<std::size_t> BytesWaiting() override { return run_.error_text.size() - read_; }
  Result<std::size_t> Read(char* into, std::size_t count) override {
    const std::size_t n = std::min(count, run_.error_text.size() - read_);
    std::memcpy(into, run_.error_text.data() + read_, n);
    read_ += n;
    return n;
  }
  ExitStatus Finish() override {
    ExitStatus status;
    status.exited = run_.signal == 0;
    status.code = run_.signal == 0 ? run_.exit_code : 0;
    status.signal = run_.signal;
    return status;
  }

 private:
  ScriptedRun run_;
  std::size_t read_ = 0;
};

}  // namespace

Result<std::unique_ptr<ErrorPipe>> ScriptedProcesses::CreateErrorPipe() {
  return std::unique_ptr<ErrorPipe>(new NoPipe);
}

Result<std::unique_ptr<ChildProcess>> ScriptedProcesses::Start(const SpawnRequest& request,
                                                               std::unique_ptr<ErrorPipe>) {
  started.push_back(request);
  return std::unique_ptr<ChildProcess>(new ScriptedChild(script(request)));
}

}  // namespace pagelark::testing
