/*
 * Finds visible top-level windows, queues work for the event loop and saves pictures of windows.
 * For a modal window, WhenRunning is called before the call that blocks, and its body can then use
 * FindWindow.
 */
#include "tests/support/qt_helpers.h"

#include <QDir>

namespace pagelark::testing {

QWidget* FindWindow(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Only a null title matches any window; an empty title that is not null matches just windows
    // without a title.
    if (widget->isVisible() && (title.isNull() || widget->windowTitle() == title)) return widget;
  }
  return nullptr;
}

void WhenRunning(std::function<void()> body, int delay_ms) {
  // Even with a delay of 0 the body runs from the event loop, not inside this call.
  QTimer::singleShot(delay_ms, std::move(body));
}

std::string SaveScreenshot(QWidget* window, const std::string& name) {
  const QString folder = QStringLiteral(PAGELARK_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  // grab() renders the widget itself, so windows lying over it do not appear in the picture.
  window->grab().save(path);
  return path.toStdString();
}

}  // namespace pagelark::testing
