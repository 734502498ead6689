// The notice shown while a batch runs: no caption, centred on the primary
// screen, above other windows; how far the batch has got, as a bar and a
// line of counts; nothing the user does closes it, and its one button asks
// the batch to stop.
#pragma once

#include "app/dialog_templates.h"
#include "core/batch_progress.h"
#include "platform/dialog.h"

namespace pagelark {

struct Point {
  int x = 0;
  int y = 0;
};

// Centre of window on desktop by halving the differences (truncating toward
// zero); the desktop's own origin is not added.
Point CenteredPosition(const Rect& desktop, const Rect& window);

class ProgressWindow : public Dialog {
 public:
  static constexpr int kProgressBar = 1008;
  static constexpr int kCounts = 1009;
  static constexpr int kStopButton = 1010;

  explicit ProgressWindow(WindowSystem& windows) : Dialog(windows, ProgressTemplate()) {}

  bool CreateOnDesktop() { return Create(); }
  // The bar and the counts; nothing without a window.
  void ShowProgress(const BatchProgress& progress);
  // Once the stop button was pressed; it is disabled then, and a second
  // press is no press.
  bool StopPressed() const { return stop_pressed_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnCommand(int control_id) override;
  std::string TerminalText() override;

 private:
  bool stop_pressed_ = false;
};

}  // namespace pagelark
