/*
 * Drives and inspects windows by running X command-line tools as child processes with DISPLAY set
 * to display_. A test gets a window id from FindWindow and passes that string to the other calls.
 * Key and Type first go through Focus, because their xdotool commands name no window and reach
 * whichever one has the focus; Click aims by window coordinates instead. Answers are parsed from
 * the text that the tools print.
 */
#include "tests/support/screen.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark::testing {

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The number after "label:" in xwininfo's report.
int Field(const std::string& report, const std::string& label) {
  // atoi skips the blanks after the label and stops at the first character that is no digit, so
  // "Width: 640" gives 640. The search is case-sensitive, which keeps "Width:" from matching
  // "Border width:".
  const std::size_t at = report.find(label);
  return at == std::string::npos ? 0 : std::atoi(report.c_str() + at + label.size());
}

}  // namespace

bool Screen::HaveTools() {
  for (const char* tool : {"xdotool", "xprop", "xwininfo"}) {
    if (FindOnPath(tool).empty()) return false;
  }
  return true;
}

std::string Screen::FindWindow(const std::string& title) const {
  // 100 tries with pauses of 100 ms make the 10 seconds, plus the time the xdotool runs take.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const Finished found = RunProgram({"xdotool", "search", "--onlyvisible", "--name", title},
                                      {{"DISPLAY", display_}});
    // xdotool reads the title as a regular expression and prints one id per line, so several
    // windows can match; the first is taken.
    if (found.exit_code == 0 && !found.standard_output.empty()) {
      return FirstLine(found.standard_output);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// Asks for activation and focus until the window really has the focus. After 100 tries it returns
// all the same, and the caller goes on to send its keys.
void Screen::Focus(const std::string& window) const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // --sync waits for the change with no limit of its own, so timeout ends the command after 5
    // seconds and the loop can try again.
    RunProgram({"timeout", "5", "xdotool", "windowactivate", "--sync", window},
               {{"DISPLAY", display_}});
    RunProgram({"timeout", "5", "xdotool", "windowfocus", "--sync", window},
               {{"DISPLAY", display_}});
    const Finished focused = RunProgram({"xdotool", "getwindowfocus"}, {{"DISPLAY", display_}});
    // The ids are compared as text. xdotool prints them in decimal, so a window given in
    // hexadecimal would never match.
    if (FirstLine(focused.standard_output) == window) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Screen::Key(const std::string& window, const std::string& key) const {
  Focus(window);
  // --clearmodifiers lifts modifier keys that are held down, which would otherwise change the
  // key's meaning.
  RunProgram({"xdotool", "key", "--clearmodifiers", key}, {{"DISPLAY", display_}});
}

void Screen::Type(const std::string& window, const std::string& text) const {
  Focus(window);
  RunProgram({"xdotool", "type", "--delay", "20", text}, {{"DISPLAY", display_}});
}

void Screen::Click(const std::string& window, int x, int y) const {
  // Without --sync, which waits some 15 seconds when the pointer is already there; the
  // server takes the move before the click all the same.
  RunProgram({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
              "click", "1"},
             {{"DISPLAY", display_}});
}

std::string Screen::Property(const std::string& window, const std::string& name) const {
  const Finished printed = RunProgram({"xprop", "-id", window, name}, {{"DISPLAY", display_}});
  // For WM_CLASS(STRING) = "a", "b" the result is "a", "b" with its quotes; the 3 skips the blank,
  // the equals sign and the blank.
  const std::size_t equals = printed.standard_output.find(" = ");
  return equals == std::string::npos ? "" : FirstLine(printed.standard_output.substr(equals + 3));
}

WindowGeometry Screen::Geometry(const std::string& window) const {
  const std::string report =
      RunProgram({"xwininfo", "-id", window}, {{"DISPLAY", display_}}).standard_output;
  return {Field(report, "Absolute upper-left X:"), Field(report, "Absolute upper-left Y:"),
          Field(report, "Width:"), Field(report, "Height:")};
}

bool Screen::IsViewable(const std::string& window) const {
  const std::string report =
      RunProgram({"xwininfo", "-id", window}, {{"DISPLAY", display_}}).standard_output;
  return report.find("Map State: IsViewable") != std::string::npos;
}

void Screen::Minimise(const std::string& window) const {
  RunProgram({"timeout", "5", "xdotool", "windowminimize", "--sync", window},
             {{"DISPLAY", display_}});
}

std::string Screen::Grab(const std::string& name) const {
  MakeDirs(PAGELARK_SCREENSHOT_DIR);
  const std::string picture = std::string(PAGELARK_SCREENSHOT_DIR) + "/" + name + ".png";
  // A Qt platform chosen for the test itself, such as offscreen, must not pass to the grabbing
  // program, which has to look at the X display.
  const Finished grabbed =
      RunProgram({GRAB_SCREEN_PATH, picture}, {{"DISPLAY", display_}, {"QT_QPA_PLATFORM!", ""}});
  // The picture may exist from an earlier run, so the exit code has to agree as well.
  return grabbed.exit_code == 0 && Exists(picture) ? picture : "";
}

}  // namespace pagelark::testing
