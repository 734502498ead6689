/*
 * Looks at the first queued message before dispatching it, so a held-back one ends the loop
 * without being removed.
 */
#include "core/message_pump.h"

namespace pagelark {

bool IsHeldBack(const QueuedMessage& message) {
  // The system uses the low four bits of a system command's wparam itself, so they are masked off.
  return message.message == QueuedMessage::kDestroy || message.message == QueuedMessage::kQuit ||
         (message.message == QueuedMessage::kSysCommand &&
          (message.wparam & 0xFFF0) == QueuedMessage::kScClose);
}

void PumpPendingMessages(MessageQueue& queue) {
  while (const auto first = queue.PeekFirst()) {
    if (IsHeldBack(*first)) return;
    queue.DispatchFirst();
  }
}

}  // namespace pagelark
