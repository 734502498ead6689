// Where the program lays out a template's control, in pixels of its
// window's own area, measured with the program's own dialog units: for
// clicking a control of a window on a display from outside.
#pragma once

#include "platform/dialog_template.h"

namespace pagelark::testing {

struct Point {
  int x = 0, y = 0;
};

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

Point ControlCentre(const DialogTemplate& dialog_template, int control_id);
Box ControlBox(const DialogTemplate& dialog_template, int control_id);

}  // namespace pagelark::testing
