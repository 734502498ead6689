#include "tests/support/dialog_geometry.h"

#include <QGuiApplication>
#include <memory>

#include "platform/qt/dialog_units.h"

namespace pagelark::testing {

Box ControlBox(const DialogTemplate& t, int control_id) {
  // Fonts need an application; one that shows nothing is enough to measure.
  static int argc = 3;
  static char name[] = "measure", option[] = "-platform", platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  static std::unique_ptr<QGuiApplication> application =
      QGuiApplication::instance() != nullptr ? nullptr
                                             : std::make_unique<QGuiApplication>(argc, argv);
  const DialogUnits units = MeasureDialogUnits(TemplateFont(t.font_face, t.font_points));
  const ControlTemplate* control = t.Control(control_id);
  if (control == nullptr) return {};
  const QRect rect = units.Rect(control->x, control->y, control->width, control->height);
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

Point ControlCentre(const DialogTemplate& t, int control_id) {
  const Box box = ControlBox(t, control_id);
  const QPoint centre = QRect(box.x, box.y, box.width, box.height).center();
  return {centre.x(), centre.y()};
}

}  // namespace pagelark::testing
