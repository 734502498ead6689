/*
 * Centres the notice on the desktop and raises it above other windows as it initialises, and gives
 * its text for the terminal.
 */
#include "app/progress_window.h"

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

std::string ProgressWindow::TerminalText() {
  return Utf8ToSystem("Pagelark: 現在変換作業中です...");
}

}  // namespace pagelark
