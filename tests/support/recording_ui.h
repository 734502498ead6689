// Stand-ins for the user-facing services: they record what would be shown.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/message_queue.h"

namespace pagelark::testing {

struct ShownBox {
  std::string text;
  std::string caption;
  MessageIcon icon;
};

class RecordingMessageBoxes : public MessageBoxes {
 public:
  int Show(const std::string& text, const std::string& caption, MessageIcon icon) override {
    shown.push_back({text, caption, icon});
    return kIdOk;
  }
  std::vector<ShownBox> shown;
};

// A queue the test fills; dispatching records the message.
class FilledQueue : public MessageQueue {
 public:
  std::optional<QueuedMessage> PeekFirst() override {
    ++peeks;
    if (queued.empty()) return std::nullopt;
    return queued.front();
  }
  void DispatchFirst() override {
    dispatched.push_back(queued.front());
    queued.pop_front();
  }
  std::deque<QueuedMessage> queued;
  std::vector<QueuedMessage> dispatched;
  int peeks = 0;
};

}  // namespace pagelark::testing
