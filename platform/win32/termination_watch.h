// Requests from outside to end the program, noted instead of obeyed while a
// watch exists, with an event that a wait can wait on. Windows has no
// signals; what asks a program to end is a console's control event (Ctrl+C,
// Ctrl+Break, its window closed, logoff, shutdown) where it has a console,
// and, for a GUI program such as this one, the messages its top-level
// windows get: WM_ENDSESSION when the session ends, WM_CLOSE from taskkill
// without /F. A watch has a hidden top-level window on a thread of its own
// for those, so that they are seen whether or not the batch pumps its own
// queue.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/process.h"

namespace pagelark::win32 {

std::unique_ptr<TerminationWatch> WatchTermination();

// Whether a request came while a watch existed.
bool TerminationWasRequested();
// Set once a request has come; null before the first watch.
HANDLE TerminationEvent();

// The program has ended its children and removed its folders: a session's
// end or a closed console, which must not go on before that, may go on.
void TerminationCleanupDone();

// The class of the watch's hidden window, for whoever looks for it.
inline constexpr const wchar_t* kTerminationWindowClass = L"PagelarkTerminationWatch";

}  // namespace pagelark::win32
