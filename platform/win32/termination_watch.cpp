#include "platform/win32/termination_watch.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace pagelark::win32 {

namespace {

// How long the end of a session (or of the console) is held for the
// program's cleanup: Windows itself ends a program that takes longer.
constexpr DWORD kCleanupHoldMs = 15000;

std::atomic<bool> requested{false};
// Both made once and kept for the process's life: a console handler or the
// window's thread may still be holding them as the program ends.
HANDLE requested_event = nullptr;
HANDLE cleanup_done_event = nullptr;
std::once_flag events_made;

void MakeEvents() {
  std::call_once(events_made, [] {
    requested_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    cleanup_done_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  });
}

void NoteRequest() {
  requested = true;
  ::SetEvent(requested_event);
}

// Runs on a thread the system makes for the event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  NoteRequest();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    // The console closes, or the session ends: the process is ended when
    // this returns, so not before the program has cleaned up.
    ::WaitForSingleObject(cleanup_done_event, kCleanupHoldMs);
  }
  return TRUE;
}

LRESULT CALLBACK WatchWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;  // the session may end; the batch stops when it does
    case WM_ENDSESSION:
      if (wparam) {
        NoteRequest();
        // The program may be ended any time after this returns.
        ::WaitForSingleObject(cleanup_done_event, kCleanupHoldMs);
      }
      return 0;
    case WM_CLOSE:
      NoteRequest();
      return 0;  // the window stays until the watch ends
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

// The hidden window's thread: it pumps its own queue until told to quit.
// It touches only the events and its window, so it may outlive the watch.
void RunWatchWindow(HANDLE ready, DWORD* thread_id) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WatchWindowProcedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kTerminationWindowClass;
  ::RegisterClassExW(&window_class);  // fails harmlessly when already registered
  // Top-level (not message-only): only those get the session's messages.
  HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kTerminationWindowClass, L"", WS_POPUP, 0, 0, 0,
                                  0, nullptr, nullptr, instance, nullptr);
  *thread_id = window != nullptr ? ::GetCurrentThreadId() : 0;
  ::SetEvent(ready);
  if (window == nullptr) return;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  ::DestroyWindow(window);
}

class Win32TerminationWatch : public TerminationWatch {
 public:
  Win32TerminationWatch() {
    MakeEvents();
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread may be held in WM_ENDSESSION as the program ends: it is
    // never joined.
    std::thread(RunWatchWindow, ready, &thread_id_).detach();
    ::WaitForSingleObject(ready, INFINITE);
    ::CloseHandle(ready);
  }
  ~Win32TerminationWatch() override {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    if (thread_id_ != 0) ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  }

 private:
  DWORD thread_id_ = 0;
};

}  // namespace

std::unique_ptr<TerminationWatch> WatchTermination() {
  return std::make_unique<Win32TerminationWatch>();
}

bool TerminationWasRequested() { return requested.load(); }

HANDLE TerminationEvent() { return requested_event; }

void TerminationCleanupDone() {
  MakeEvents();
  ::SetEvent(cleanup_done_event);
}

}  // namespace pagelark::win32
