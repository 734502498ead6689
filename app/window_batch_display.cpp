#include "app/window_batch_display.h"

#include "app/progress_text.h"
#include "app/report_dialog.h"
#include "platform/system_text.h"

namespace pagelark {

void WindowBatchDisplay::ShowProgress() {
  pump_ = windows_.BeginBatch();
  progress_.CreateOnDesktop();  // not checked: without it the batch runs unseen
  progress_.ShowWindow(true);
}

void WindowBatchDisplay::StartingInput(int index, int count, const std::string& name) {
  // Before ShowProgress and after HideProgress pump_ is null, so the call does nothing.
  if (pump_ != nullptr) pump_->StartingInput(index, count, name);
}

void WindowBatchDisplay::Pump() {
  if (pump_ != nullptr) pump_->PumpPending();
}

void WindowBatchDisplay::Progress(const BatchProgress& progress) {
  progress_.ShowProgress(progress);
  if (pump_ != nullptr) pump_->Progress(Utf8ToSystem(TerminalProgressText(progress)));
}

void WindowBatchDisplay::HideProgress() {
  progress_.ShowWindow(false);
  progress_.DestroyWindow();
  pump_.reset();
}

void WindowBatchDisplay::ShowReport(const std::string& report,
                                    const std::function<bool()>& still_wanted) {
  ReportDialog dialog(windows_);
  dialog.ReportText = report;
  dialog.EndWhenUnwanted(still_wanted);
  dialog.DoModal();
}

}  // namespace pagelark
