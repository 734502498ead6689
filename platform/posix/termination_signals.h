// SIGINT, SIGTERM and SIGHUP noted instead of ending the program while a
// watch exists, with a descriptor that becomes readable when one arrives, so
// that a wait can end at once; and the signal that was caught, so that the
// program can end by it after cleaning up, as a caller expects.
#pragma once

#include <memory>

#include "platform/process.h"

namespace pagelark {

std::unique_ptr<TerminationWatch> WatchTerminationSignals();

// The signal caught while a watch existed; 0 when none was.
int CaughtTerminationSignal();

// Readable once a signal has been caught; -1 before any watch existed.
int TerminationWakeDescriptor();

}  // namespace pagelark
