// Which window messages a batch leaves in the queue: those that would end
// the program or close a window (WM_DESTROY, WM_QUIT, and WM_SYSCOMMAND
// with SC_CLOSE). The Windows batch pump dispatches everything in front of
// the first such message and leaves that one, and what follows, queued.
#pragma once

#include <cstdint>
#include <optional>

namespace pagelark::win32 {

inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uintptr_t kScClose = 0xF060;

struct QueuedMessage {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
};

inline bool IsHeldBack(const QueuedMessage& message) {
  // The low four bits of a system command are the system's own.
  return message.message == kWmDestroy || message.message == kWmQuit ||
         (message.message == kWmSysCommand && (message.wparam & 0xFFF0) == kScClose);
}

// Dispatches queued messages until the queue is empty or its first message
// is held back. Queue::PeekFirst() gives the first message, left in place,
// or nullopt; Queue::DispatchFirst() removes and dispatches it.
template <typename Queue>
void PumpPendingMessages(Queue& queue) {
  while (const std::optional<QueuedMessage> first = queue.PeekFirst()) {
    if (IsHeldBack(*first)) return;
    queue.DispatchFirst();
  }
}

}  // namespace pagelark::win32
