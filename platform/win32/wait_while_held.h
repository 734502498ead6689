// Waiting out a file or folder that another holds for a moment: under Wine a
// folder that was a child's current folder stays in use for some 40 ms after
// the child has ended, and on Windows a scanner, a viewer or the shell
// (making a thumbnail) may hold a file without delete sharing.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace pagelark::win32 {

// Up to two seconds, in steps of 50 ms.
inline constexpr int kWaitAttempts = 40;
inline constexpr DWORD kWaitStepMs = 50;

// The errors of a file that another holds.
inline constexpr std::initializer_list<DWORD> kHeldByAnother = {ERROR_SHARING_VIOLATION,
                                                                ERROR_ACCESS_DENIED};

// Calls attempt (0, or the error it failed with) again while it fails with
// one of the errors given, up to the wait; its last result, which is also
// the thread's last error.
template <typename Attempt>
DWORD RetryWhileHeld(Attempt attempt, std::initializer_list<DWORD> errors = kHeldByAnother) {
  for (int tried = 0;; ++tried) {
    const DWORD error = attempt();
    bool again = false;
    for (DWORD held : errors) again = again || error == held;
    if (error == 0 || !again || tried == kWaitAttempts) {
      ::SetLastError(error);
      return error;
    }
    ::Sleep(kWaitStepMs);
  }
}

}  // namespace pagelark::win32
