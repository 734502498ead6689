// Finding and driving the program's real windows in Qt tests.
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace pagelark::testing {

// The visible top-level window with that title (or any, for an empty one).
QWidget* FindWindow(const QString& title = QString());

// Runs body once the event loop is running (for example inside a modal run).
void WhenRunning(std::function<void()> body, int delay_ms = 0);

// Saves a picture of the window under the build folder; returns its path.
std::string SaveScreenshot(QWidget* window, const std::string& name);

}  // namespace pagelark::testing
