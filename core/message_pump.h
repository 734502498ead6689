// Dispatches the queued window messages while the runner waits.
#pragma once

#include "platform/message_queue.h"

namespace pagelark {

// Messages that would end the program or close a window stay queued: destroy,
// quit, and the system close command.
bool IsHeldBack(const QueuedMessage& message);

// Dispatches queued messages until the queue is empty or its first message is
// held back, which is left in place.
void PumpPendingMessages(MessageQueue& queue);

}  // namespace pagelark
