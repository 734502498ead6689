// What a window system gives one dialog: a window made from its template,
// its controls addressed by id, and the calls back into the dialog.
#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"

namespace pagelark {

// Calls from the window system into the dialog it hosts.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;
  // Once, after the controls exist and before the window is shown; returns
  // whether the window system is to place the focus itself.
  virtual bool HandleInitDialog() = 0;
  // A button was clicked, or Enter (IDOK) or Esc or a close request
  // (IDCANCEL) came in.
  virtual void HandleCommand(int id) = 0;
  // What the dialog shows when no window can open.
  virtual std::string TerminalText() = 0;
  // Asked now and then while a modal run is up: false ends it as if
  // cancelled, without the dialog's own handling (the program was asked to
  // end, say).
  virtual bool StillWanted() { return true; }
};

// How often a modal run asks StillWanted.
inline constexpr int kStillWantedIntervalMs = 50;

// How a modal run ended: with the id given to End, or without it because
// the window could not be made, or because the display went away while it
// was up (the terminal may show it instead).
struct ModalEnd {
  enum class How { kEnded, kNotShown, kDisplayLost };
  How how = How::kEnded;
  int id = 0;  // what End was given, when ended

  static ModalEnd Ended(int id) { return {How::kEnded, id}; }
  static ModalEnd NotShown() { return {How::kNotShown, 0}; }
  static ModalEnd DisplayLost() { return {How::kDisplayLost, 0}; }
  // The id, when it ended; nullopt otherwise.
  std::optional<int> result() const {
    return how == How::kEnded ? std::optional<int>(id) : std::nullopt;
  }
};

// Control texts are 8-bit text in the system code page.
class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Modeless: creates the window (hidden unless the template says visible)
  // and runs HandleInitDialog. False when it cannot.
  virtual bool Create() = 0;
  // Modal: creates, runs HandleInitDialog, shows, and says how it ended
  // (the id given to End).
  virtual ModalEnd RunModal() = 0;
  virtual void End(int result) = 0;
  virtual void Show(bool visible) = 0;
  virtual void Destroy() = 0;
  virtual bool Exists() const = 0;

  virtual std::string GetText(int control_id) = 0;
  virtual void SetText(int control_id, const std::string& text) = 0;
  virtual void Enable(int control_id, bool enabled) = 0;
  virtual bool IsEnabled(int control_id) = 0;
  // -1 when no item is selected; an index out of range selects none.
  virtual int GetSelection(int control_id) = 0;
  virtual void SetSelection(int control_id, int index) = 0;
  virtual bool IsChecked(int control_id) = 0;
  virtual void SetChecked(int control_id, bool checked) = 0;
  // A progress bar's position, 0 to kProgressRange; a value outside is
  // taken as the nearest end.
  virtual void SetProgress(int control_id, int position) = 0;
  virtual int GetProgress(int control_id) = 0;
  virtual void Focus(int control_id) = 0;
  virtual void SelectAll(int control_id) = 0;

  // The window's rectangle and the primary screen's, in screen pixels.
  virtual Rect WindowRect() = 0;
  virtual Rect DesktopRect() = 0;
  // Moves the window to x, y without resizing it and keeps it above others.
  virtual void MoveTopmost(int x, int y) = 0;
  // Sets the window's big and small icon to the program's icon of that id.
  virtual void SetIcon(int icon_id) = 0;
};

}  // namespace pagelark
