#include "platform/win32/win32_batch_pump.h"

#include <windows.h>

#include "platform/win32/held_messages.h"

namespace pagelark::win32 {

namespace {

// The real queue as PumpPendingMessages reads it (PeekMessage).
class ThreadQueue {
 public:
  std::optional<QueuedMessage> PeekFirst() {
    if (!::PeekMessageW(&first_, nullptr, 0, 0, PM_NOREMOVE)) return std::nullopt;
    return QueuedMessage{first_.message, static_cast<std::uintptr_t>(first_.wParam)};
  }
  void DispatchFirst() {
    // The message looked at: the first of its number.
    MSG message;
    if (!::PeekMessageW(&message, nullptr, first_.message, first_.message, PM_REMOVE)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

 private:
  MSG first_ = {};
};

class Win32BatchPump : public BatchPump {
 public:
  void PumpPending() override {
    ThreadQueue queue;
    PumpPendingMessages(queue);
  }
};

}  // namespace

std::unique_ptr<BatchPump> CreateWin32BatchPump() { return std::make_unique<Win32BatchPump>(); }

}  // namespace pagelark::win32
