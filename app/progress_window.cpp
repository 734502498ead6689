#include "app/progress_window.h"

#include "app/progress_text.h"
#include "platform/system_text.h"

namespace pagelark {

// A 301 wide window on a 1920 wide desktop gets x 809; one wider than the desktop gets a negative
// x.
Point CenteredPosition(const Rect& desktop, const Rect& window) {
  return {(desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2};
}

bool ProgressWindow::OnInitDialog() {
  Dialog::OnInitDialog();
  const Point position = CenteredPosition(host().DesktopRect(), host().WindowRect());
  host().MoveTopmost(position.x, position.y);
  return true;
}

void ProgressWindow::ShowProgress(const BatchProgress& progress) {
  if (!HasWindow()) return;
  host().SetProgress(kProgressBar, progress.per_mille * kProgressRange / 1000);
  host().SetText(kCounts, Utf8ToSystem(NoticeCountsText(progress)));
}

void ProgressWindow::OnCommand(int control_id) {
  if (control_id != kStopButton || stop_pressed_) return;
  stop_pressed_ = true;
  host().Enable(kStopButton, false);
}

std::string ProgressWindow::TerminalText() {
  return Utf8ToSystem("Pagelark: 現在変換作業中です...");
}

}  // namespace pagelark
