// Windows on an X display, looked at and driven from outside as a user and
// the window manager see them (xdotool, xprop, xwininfo).
#pragma once

#include <string>

namespace pagelark::testing {

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // the window's own area on the screen
};

class Screen {
 public:
  explicit Screen(std::string display) : display_(std::move(display)) {}
  static bool HaveTools();

  // The visible window with that title, waiting up to 10 seconds; "" when none.
  std::string FindWindow(const std::string& title) const;
  // Types the key (an xdotool key name) into the window once it has the
  // input focus: a key sent as soon as the window is mapped can arrive
  // before Qt has taken the focus, and be lost.
  void Key(const std::string& window, const std::string& key) const;
  void Type(const std::string& window, const std::string& text) const;
  // Clicks the left button at x, y of the window's own area.
  void Click(const std::string& window, int x, int y) const;
  // A property as xprop prints it after " = ", "" when unset.
  std::string Property(const std::string& window, const std::string& name) const;
  WindowGeometry Geometry(const std::string& window) const;
  // Mapped and shown (not minimised, not withdrawn).
  bool IsViewable(const std::string& window) const;
  // Asks the window manager to minimise the window, and waits until it has.
  void Minimise(const std::string& window) const;
  // Saves what the screen shows under the build folder's screenshots/ as
  // name.png; returns the path, "" when it could not.
  std::string Grab(const std::string& name) const;

 private:
  void Focus(const std::string& window) const;
  std::string display_;
};

}  // namespace pagelark::testing
