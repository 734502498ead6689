// The entry point of the Qt window system's module (pagelark-qt.so): the
// Linux program opens it only once it knows a window will be shown.
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/qt/bounded_start.h"
#include "platform/qt/qt_start_probe.h"
#include "platform/qt/qt_window_system.h"
#include "platform/window_module.h"

extern "C" __attribute__((visibility("default"))) pagelark::WindowSystem*
pagelark_open_window_system_v2(const char* application_title, int start_timeout_ms) {
  const pagelark::QtStartProbe probe(start_timeout_ms);
  if (!probe.shows_windows()) return nullptr;
  auto windows = std::make_unique<pagelark::QtWindowSystem>(application_title);
  // Qt connects while the probe's child still holds the display, on the
  // platform the probe found, and within the same time.
  if (!pagelark::StartWithin(*windows, probe.platform(), start_timeout_ms)) return nullptr;
  return windows.release();
}

static_assert(std::string_view(pagelark::kWindowModuleEntry) == "pagelark_open_window_system_v2");
static_assert(
    std::is_same_v<decltype(&pagelark_open_window_system_v2), pagelark::WindowModuleEntry>);
