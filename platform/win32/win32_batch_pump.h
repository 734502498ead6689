// The thread's message queue while a batch runs: everything in front of the
// first message that would close a window or end the program is
// dispatched; that one, and what follows it, stays queued for whoever
// reads the queue after the batch.
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace pagelark::win32 {

std::unique_ptr<BatchPump> CreateWin32BatchPump();

}  // namespace pagelark::win32
