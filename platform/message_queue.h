// The thread's window-message queue, as the pump sees it. Message numbers
// are Windows' own, so that a Windows build can hand its queue over as is.
#pragma once

#include <cstdint>
#include <optional>

namespace pagelark {

struct QueuedMessage {
  static constexpr std::uint32_t kDestroy = 0x0002;
  static constexpr std::uint32_t kQuit = 0x0012;
  static constexpr std::uint32_t kSysCommand = 0x0112;
  static constexpr std::uintptr_t kScClose = 0xF060;
  static constexpr std::uint32_t kPaint = 0x000F;

  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
};

class MessageQueue {
 public:
  virtual ~MessageQueue() = default;
  // The first queued message, left in place; nullopt when the queue is empty.
  virtual std::optional<QueuedMessage> PeekFirst() = 0;
  // Removes the first message, translates and dispatches it.
  virtual void DispatchFirst() = 0;
};

// A queue with nothing in it, where no window exists.
class EmptyMessageQueue : public MessageQueue {
 public:
  std::optional<QueuedMessage> PeekFirst() override { return std::nullopt; }
  void DispatchFirst() override {}
};

}  // namespace pagelark
