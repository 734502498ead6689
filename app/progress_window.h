// The notice shown while a batch runs: no caption, centred on the primary
// screen, above other windows; nothing the user does closes it.
#pragma once

#include "app/dialog_templates.h"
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
  explicit ProgressWindow(WindowSystem& windows) : Dialog(windows, ProgressTemplate()) {}

  bool CreateOnDesktop() { return Create(); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  std::string TerminalText() override;
};

}  // namespace pagelark
