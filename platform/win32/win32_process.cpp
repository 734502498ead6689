#include "platform/win32/win32_process.h"

#include <windows.h>
// The interface's own name, not the Win32 call.
#undef ReplaceFile

#include <map>
#include <mutex>

#include "platform/system_text.h"
#include "platform/win32/child_folder.h"
#include "platform/win32/child_input.h"
#include "platform/win32/command_line.h"
#include "platform/win32/error_kind.h"
#include "platform/win32/error_pipe.h"
#include "platform/win32/termination_watch.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_system.h"

namespace pagelark::win32 {

namespace {

// How long a child that was made to end may take to be gone.
constexpr DWORD kTerminateWaitMs = 5000;
// The exit code of a child the program ended.
constexpr UINT kEndedByProgram = 1;

// Environment names compare without regard to case on Windows.
struct Caseless {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  }
};

bool HasPrefix(const std::wstring& name, const std::wstring& prefix) {
  return name.size() >= prefix.size() &&
         ::CompareStringOrdinal(name.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// The inherited environment without the variables the request leaves out
// (names compared without regard to case, as Windows and Ghostscript's
// getenv compare them), with the request's variables set over it, as one
// block of zero-ended "NAME=value" entries and a closing zero.
Result<std::wstring> ChildEnvironment(const SpawnRequest& request) {
  std::vector<std::wstring> unset;
  for (const std::string& prefix : request.unset_prefixes) {
    const std::optional<std::wstring> wide = SystemToWide(prefix);
    if (!wide)
      return Status::Error(prefix + Utf8ToSystem(": 現在のコードページで表せない文字があります"));
    unset.push_back(*wide);
  }
  std::map<std::wstring, std::wstring, Caseless> variables;
  std::vector<std::wstring> drive_folders;  // "=C:=C:\..." entries, kept as they are
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text = entry;
      const std::size_t equals = text.find(L'=', 1);
      if (text[0] == L'=' || equals == std::wstring::npos) {
        drive_folders.push_back(text);
        continue;
      }
      const std::wstring name = text.substr(0, equals);
      bool left_out = false;
      for (const std::wstring& prefix : unset) left_out = left_out || HasPrefix(name, prefix);
      if (!left_out) variables[name] = text.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : request.environment) {
    const std::optional<std::wstring> wide_name = SystemToWide(name);
    const std::optional<std::wstring> wide_value = SystemToWide(value);
    if (!wide_name || !wide_value) {
      return Status::Error(name + Utf8ToSystem(": 現在のコードページで表せない文字があります"));
    }
    variables[*wide_name] = *wide_value;
  }
  std::wstring flat;
  for (const std::wstring& entry : drive_folders) flat += entry + L'\0';
  for (const auto& [name, value] : variables) flat += name + L"=" + value + L'\0';
  flat += L'\0';
  return flat;
}

// Handles are made inheritable only while this is held, for the one child
// being started: a child started on another thread at the same time would
// otherwise inherit them too (and keep another child's pipe open).
std::mutex& InheritanceLock() {
  static std::mutex lock;
  return lock;
}

// Inheritable while it exists; made under the inheritance lock.
class InheritableWhileStarting {
 public:
  explicit InheritableWhileStarting(HANDLE handle) : handle_(handle) {
    if (handle_ != nullptr)
      ::SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  ~InheritableWhileStarting() {
    if (handle_ != nullptr) ::SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, 0);
  }
  InheritableWhileStarting(const InheritableWhileStarting&) = delete;
  InheritableWhileStarting& operator=(const InheritableWhileStarting&) = delete;

 private:
  HANDLE handle_;
};

// The attribute list that hands a child only the handles named in it
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): whatever else in the program is
// inheritable (a handle its own parent handed it, one a library made so)
// stays out of the child.
class HandleListAttribute {
 public:
  explicit HandleListAttribute(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~HandleListAttribute() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  HandleListAttribute(const HandleListAttribute&) = delete;
  HandleListAttribute& operator=(const HandleListAttribute&) = delete;
  // Null when the list could not be made; the last error says why.
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // the list points into this
  std::vector<BYTE> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The null device, for the child's standard input and output: it has
// nothing to read, and what it could print (a document aiming its pages at
// "-") never reaches the program's own output.
UniqueHandle NullDevice() {
  return UniqueHandle(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
}

// The job every child is put in: it is closed only when the program ends,
// and ends them then, even when the program itself is ended from outside.
// Null where it cannot be had (a job the program is in that allows none).
HANDLE ChildrenJob() {
  static HANDLE job = [] {
    HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (made != nullptr && !::SetInformationJobObject(made, JobObjectExtendedLimitInformation,
                                                      &limits, sizeof limits)) {
      ::CloseHandle(made);
      made = nullptr;
    }
    return made;
  }();
  return job;
}

class Win32InheritedFile : public InheritedFile {
 public:
  Win32InheritedFile(UniqueHandle file, std::string shown)
      : file_(std::move(file)), name_(HandleDeviceName(file_.get())), shown_(std::move(shown)) {}
  const std::string& child_name() const override { return name_; }
  HANDLE handle() const { return file_.get(); }
  const std::string& shown() const { return shown_; }

 private:
  UniqueHandle file_;
  std::string name_;
  std::string shown_;  // the path it was opened by, for messages
};

class Win32ChildProcess : public ChildProcess {
 public:
  Win32ChildProcess(UniqueHandle process, UniqueHandle read_end)
      : process_(std::move(process)), reader_(std::move(read_end)) {}

  ~Win32ChildProcess() override {
    // A child is not left running: it is waited for.
    Finish();
  }

  WaitOutcome Wait(std::chrono::milliseconds timeout) override {
    if (ended_) return WaitOutcome::kEnded;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
      // An ended child comes first: what it wrote is drained after the wait.
      if (::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) return WaitOutcome::kEnded;
      if (TerminationWasRequested()) return WaitOutcome::kInterrupted;
      if (reader_.Collect()) return WaitOutcome::kOutputWaiting;
      const ULONGLONG now = ::GetTickCount64();
      const DWORD remaining = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
      HANDLE handles[3] = {process_.get()};
      DWORD count = 1;
      if (HANDLE requested = TerminationEvent()) handles[count++] = requested;
      const DWORD pipe_index = count;
      if (HANDLE ready = reader_.ready_event()) handles[count++] = ready;
      const DWORD woke = ::WaitForMultipleObjects(count, handles, FALSE, remaining);
      if (woke == WAIT_OBJECT_0) return WaitOutcome::kEnded;
      if (woke == WAIT_OBJECT_0 + pipe_index && pipe_index < count) {
        if (reader_.Collect()) return WaitOutcome::kOutputWaiting;
        continue;  // the pipe closed: the child alone is waited for
      }
      if (woke > WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + count) continue;  // the request
      if (woke == WAIT_TIMEOUT || woke == WAIT_FAILED) return WaitOutcome::kTimedOut;
    }
  }

  Result<std::size_t> BytesWaiting() override { return reader_.BytesWaiting(); }

  Result<std::size_t> Read(char* into, std::size_t count) override {
    return reader_.Read(into, count);
  }

  // A console program without a window of its own has nothing that could
  // ask it to end (no signals, no shared console): it is ended at once.
  void Terminate() override {
    if (ended_ || ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) return;
    ::TerminateProcess(process_.get(), kEndedByProgram);
    ::WaitForSingleObject(process_.get(), kTerminateWaitMs);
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

Result<std::unique_ptr<InheritedFile>> Win32ProcessService::OpenForChild(const std::string& path) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  // Shared for reading, writing and deleting, as a POSIX open leaves a file
  // to others; opening never waits (a pipe without a free instance fails).
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("開けません", path));
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Error(path + Utf8ToSystem(": 通常のファイルではありません"),
                         ErrorKind::kNotRegularFile);
  }
  return std::unique_ptr<InheritedFile>(new Win32InheritedFile(std::move(file), path));
}

Result<std::unique_ptr<ErrorPipe>> Win32ProcessService::CreateErrorPipe() {
  Result<std::unique_ptr<Win32ErrorPipe>> pipe = Win32ErrorPipe::Create();
  if (!pipe.ok()) return pipe.status();
  return std::unique_ptr<ErrorPipe>(std::move(pipe).value());
}

Result<std::unique_ptr<ChildProcess>> Win32ProcessService::Start(const SpawnRequest& request,
                                                                 std::unique_ptr<ErrorPipe> pipe) {
  auto* error_pipe = dynamic_cast<Win32ErrorPipe*>(pipe.get());
  const auto* input = dynamic_cast<const Win32InheritedFile*>(request.input);
  if (error_pipe == nullptr || request.arguments.empty() ||
      (request.input != nullptr && input == nullptr)) {
    return Status::Error(Utf8ToSystem("パイプかプログラムがありません"));
  }
  // The child reads the input through a handle of its own, named where the
  // arguments name the input.
  UniqueHandle own_input;
  std::vector<std::string> named = request.arguments;
  if (input != nullptr) {
    Result<UniqueHandle> own = OwnHandleOn(input->handle(), input->shown());
    if (!own.ok()) return own.status();
    own_input = std::move(own).value();
    named =
        NamingOwnHandle(std::move(named), input->child_name(), HandleDeviceName(own_input.get()));
  }
  std::vector<std::wstring> arguments;
  for (const std::string& argument : named) {
    std::optional<std::wstring> wide = SystemToWide(argument);
    if (!wide)
      return Status::Error(argument + Utf8ToSystem(": 現在のコードページで表せない文字があります"));
    arguments.push_back(*std::move(wide));
  }
  std::optional<std::wstring> command_line = JoinCommandLine(arguments);
  if (!command_line)
    return Status::Error(request.arguments[0] + Utf8ToSystem(": 引用符を含むプログラム名です"));
  Result<std::wstring> environment = ChildEnvironment(request);
  if (!environment.ok()) return environment.status();
  std::optional<std::wstring> folder;
  if (request.working_folder != nullptr) {
    Result<std::wstring> path = ChildFolderPath(*request.working_folder);
    if (!path.ok()) return path.status();
    folder = std::move(path).value();
  }

  UniqueHandle null_device = NullDevice();
  if (!null_device.valid()) return Status::Error(LastErrorReason("開けません", "NUL"));
  // Each handle once: the list refuses one named twice.
  std::vector<HANDLE> handed = {null_device.get(), error_pipe->write_end.get()};
  if (own_input.valid()) handed.push_back(own_input.get());
  const HandleListAttribute only_these(handed);
  if (only_these.get() == nullptr) {
    const DWORD error = ::GetLastError();
    return Status::Error(
        ErrorReason(error, "子に渡すハンドルを決められません", request.arguments[0]), KindOf(error),
        error);
  }
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = null_device.get();
  startup.StartupInfo.hStdOutput = null_device.get();
  startup.StartupInfo.hStdError = error_pipe->write_end.get();
  startup.lpAttributeList = only_these.get();
  PROCESS_INFORMATION started = {};
  {
    const std::lock_guard<std::mutex> only_this_child(InheritanceLock());
    const InheritableWhileStarting inherited[] = {
        InheritableWhileStarting(null_device.get()),
        InheritableWhileStarting(error_pipe->write_end.get()),
        InheritableWhileStarting(own_input.get())};
    // The program is named exactly: nothing is searched for and no extension
    // added. No console window opens for it. It is held until it is in the
    // job, so that nothing it starts escapes the job either.
    if (!::CreateProcessW(arguments[0].c_str(), command_line->data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | CREATE_SUSPENDED |
                              EXTENDED_STARTUPINFO_PRESENT,
                          environment->data(), folder ? folder->c_str() : nullptr,
                          &startup.StartupInfo, &started)) {
      const DWORD error = ::GetLastError();
      return Status::Error(ErrorReason(error, "起動できません", request.arguments[0]),
                           KindOf(error), error);
    }
  }
  if (HANDLE job = ChildrenJob()) ::AssignProcessToJobObject(job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  // Only the child writes now, so the pipe reports its end when the child
  // (and anything it left running) has closed it.
  error_pipe->write_end.Reset();
  return std::unique_ptr<ChildProcess>(
      new Win32ChildProcess(UniqueHandle(started.hProcess), std::move(error_pipe->read_end)));
}

std::unique_ptr<TerminationWatch> Win32ProcessService::WatchForTermination() {
  return WatchTermination();
}

bool Win32ProcessService::TerminationRequested() { return TerminationWasRequested(); }

}  // namespace pagelark::win32
