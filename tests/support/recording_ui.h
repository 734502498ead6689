// Stand-ins for the user-facing services: they record what would be shown.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/batch_display.h"
#include "platform/message_box.h"

namespace pagelark::testing {

struct ShownBox {
  std::string text;
  std::string caption;
  MessageIcon icon;
};

class RecordingMessageBoxes : public MessageBoxes {
 public:
  std::optional<int> Show(const std::string& text, const std::string& caption,
                          MessageIcon icon) override {
    shown.push_back({text, caption, icon});
    return kIdOk;
  }
  std::vector<ShownBox> shown;
};

// Records what a batch shows: "progress", "input N/COUNT NAME", "pump",
// "hide" and "report", in order, and the reports' texts.
class RecordingDisplay : public BatchDisplay {
 public:
  void ShowProgress() override { events.push_back("progress"); }
  void StartingInput(int index, int count, const std::string& name) override {
    events.push_back("input " + std::to_string(index + 1) + "/" + std::to_string(count) + " " +
                     name);
  }
  void Pump() override { events.push_back("pump"); }
  void Progress(const BatchProgress& progress) override { progress_shown.push_back(progress); }
  bool StopRequested() override {
    if (stop_when && !stop_asked && stop_when()) stop_asked = true;
    return stop_asked;
  }
  void HideProgress() override { events.push_back("hide"); }
  void ShowReport(const std::string& report, const std::function<bool()>& still_wanted) override {
    events.push_back("report");
    reports.push_back(report);
    if (while_report_shown) while_report_shown();
    report_still_wanted.push_back(still_wanted());
  }
  // Runs while the report is up (a signal may come then).
  std::function<void()> while_report_shown;
  // What still_wanted said once the report was up.
  std::vector<bool> report_still_wanted;
  // The progress the notice was told, in order.
  std::vector<BatchProgress> progress_shown;
  // Asked after each pump: true once the user is to press the stop button.
  std::function<bool()> stop_when;
  bool stop_asked = false;
  std::vector<std::string> events;
  std::vector<std::string> reports;
};

// A window-message queue the test fills; dispatching records the message.
template <typename Message>
class FilledQueue {
 public:
  std::optional<Message> PeekFirst() {
    ++peeks;
    if (queued.empty()) return std::nullopt;
    return queued.front();
  }
  void DispatchFirst() {
    dispatched.push_back(queued.front());
    queued.pop_front();
  }
  std::deque<Message> queued;
  std::vector<Message> dispatched;
  int peeks = 0;
};

}  // namespace pagelark::testing
