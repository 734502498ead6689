// What a batch shows, as the program's windows: the progress notice while
// it runs, with the window system's queue pumped, and the report dialog.
#pragma once

#include <memory>

#include "app/progress_window.h"
#include "core/batch_display.h"
#include "platform/window_system.h"

namespace pagelark {

class WindowBatchDisplay final : public BatchDisplay {
 public:
  explicit WindowBatchDisplay(WindowSystem& windows) : windows_(windows), progress_(windows) {}

  void ShowProgress() override;
  // Told to the window system's side of the batch; the notice itself says
  // the same for every input.
  void StartingInput(int index, int count, const std::string& name) override;
  void Pump() override;
  // The notice's bar and counts, and the same in words where the window
  // system shows them beside the input (a terminal's status line).
  void Progress(const BatchProgress& progress) override;
  // Once the notice's stop button was pressed.
  bool StopRequested() override { return progress_.StopPressed(); }
  void HideProgress() override;
  // The report dialog, run modally; how it was closed does not matter.
  void ShowReport(const std::string& report, const std::function<bool()>& still_wanted) override;

 private:
  WindowSystem& windows_;
  ProgressWindow progress_;
  std::unique_ptr<BatchPump> pump_;
};

}  // namespace pagelark
