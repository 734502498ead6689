#include "platform/win32/win32_process.h"

#include <windows.h>

#include <map>

#include "platform/win32/command_line.h"
#include "platform/win32/error_pipe.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

namespace {

// Environment names compare without regard to case on Windows.
struct Caseless {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  }
};

// The inherited environment with the request's variables set over it, as
// one block of zero-ended "NAME=value" entries and a closing zero.
Result<std::wstring> ChildEnvironment(const SpawnRequest& request) {
  std::map<std::wstring, std::wstring, Caseless> variables;
  std::vector<std::wstring> drive_folders;  // "=C:=C:\..." entries, kept as they are
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text = entry;
      const std::size_t equals = text.find(L'=', 1);
      if (text[0] == L'=' || equals == std::wstring::npos) {
        drive_folders.push_back(text);
      } else {
        variables[text.substr(0, equals)] = text.substr(equals + 1);
      }
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : request.environment) {
    const std::optional<std::wstring> wide_name = SystemToWide(name);
    const std::optional<std::wstring> wide_value = SystemToWide(value);
    if (!wide_name || !wide_value) {
      return Status::Error(name + ": not text in the active code page");
    }
    variables[*wide_name] = *wide_value;
  }
  std::wstring flat;
  for (const std::wstring& entry : drive_folders) flat += entry + L'\0';
  for (const auto& [name, value] : variables) flat += name + L"=" + value + L'\0';
  flat += L'\0';
  return flat;
}

// One of the program's standard handles as an inheritable copy for the
// child; none when the program has none.
UniqueHandle InheritableCopy(DWORD which) {
  HANDLE own = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return UniqueHandle();
  }
  return UniqueHandle(copy);
}

class Win32ChildProcess : public ChildProcess {
 public:
  Win32ChildProcess(UniqueHandle process, UniqueHandle read_end)
      : process_(std::move(process)), reader_(std::move(read_end)) {}

  ~Win32ChildProcess() override {
    // A child is never stopped by us; it is waited for.
    Finish();
  }

  WaitOutcome Wait(std::chrono::milliseconds timeout) override {
    if (ended_) return WaitOutcome::kEnded;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
      // An ended child comes first: what it wrote is drained after the wait.
      if (::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) return WaitOutcome::kEnded;
      if (reader_.Collect()) return WaitOutcome::kOutputWaiting;
      const ULONGLONG now = ::GetTickCount64();
      const DWORD remaining = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
      HANDLE handles[2] = {process_.get(), reader_.ready_event()};
      const DWORD count = handles[1] != nullptr ? 2 : 1;
      const DWORD woke = ::WaitForMultipleObjects(count, handles, FALSE, remaining);
      if (woke == WAIT_OBJECT_0) return WaitOutcome::kEnded;
      if (woke == WAIT_OBJECT_0 + 1) {
        if (reader_.Collect()) return WaitOutcome::kOutputWaiting;
        continue;  // the pipe closed: the child alone is waited for
      }
      if (woke == WAIT_TIMEOUT || woke == WAIT_FAILED) return WaitOutcome::kTimedOut;
    }
  }

  Result<std::size_t> BytesWaiting() override { return reader_.BytesWaiting(); }

  Result<std::size_t> Read(char* into, std::size_t count) override {
    return reader_.Read(into, count);
  }

  ExitStatus Finish() override {
    if (!ended_) {
      ::WaitForSingleObject(process_.get(), INFINITE);
      ended_ = true;
      DWORD code = 0;
      status_.exited = ::GetExitCodeProcess(process_.get(), &code) != 0;
      status_.code = static_cast<int>(code);
    }
    return status_;
  }

 private:
  UniqueHandle process_;
  PipeReader reader_;
  bool ended_ = false;
  ExitStatus status_;
};

}  // namespace

Result<std::unique_ptr<ErrorPipe>> Win32ProcessService::CreateErrorPipe() {
  Result<std::unique_ptr<Win32ErrorPipe>> pipe = Win32ErrorPipe::Create();
  if (!pipe.ok()) return pipe.status();
  return std::unique_ptr<ErrorPipe>(std::move(pipe).value());
}

Result<std::unique_ptr<ChildProcess>> Win32ProcessService::Start(const SpawnRequest& request,
                                                                 std::unique_ptr<ErrorPipe> pipe) {
  auto* error_pipe = dynamic_cast<Win32ErrorPipe*>(pipe.get());
  if (error_pipe == nullptr || request.arguments.empty()) {
    return Status::Error("no pipe or program");
  }
  std::vector<std::wstring> arguments;
  for (const std::string& argument : request.arguments) {
    std::optional<std::wstring> wide = SystemToWide(argument);
    if (!wide) return Status::Error(argument + ": not text in the active code page");
    arguments.push_back(*std::move(wide));
  }
  std::optional<std::wstring> command_line = JoinCommandLine(arguments);
  if (!command_line) return Status::Error(request.arguments[0] + ": a program name with a quote");
  Result<std::wstring> environment = ChildEnvironment(request);
  if (!environment.ok()) return environment.status();

  UniqueHandle input = InheritableCopy(STD_INPUT_HANDLE);
  UniqueHandle output = InheritableCopy(STD_OUTPUT_HANDLE);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error_pipe->write_end.get();
  PROCESS_INFORMATION started = {};
  // The program is named exactly: nothing is searched for and no extension
  // added. No console window opens for it.
  if (!::CreateProcessW(arguments[0].c_str(), command_line->data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment->data(), nullptr,
                        &startup, &started)) {
    return Status::Error(LastErrorReason("CreateProcess", request.arguments[0]));
  }
  ::CloseHandle(started.hThread);
  // Only the child writes now, so the pipe reports its end when the child
  // (and anything it left running) has closed it.
  error_pipe->write_end.Reset();
  return std::unique_ptr<ChildProcess>(
      new Win32ChildProcess(UniqueHandle(started.hProcess), std::move(error_pipe->read_end)));
}

}  // namespace pagelark::win32
