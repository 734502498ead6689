// The window system the dialogs and messages run on: Qt with a display, the
// terminal without one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/dialog_host.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"

namespace pagelark {

// The window system's side of a batch while it runs: its queue, whose close
// and quit requests that arrive meanwhile (destroying a window, quitting,
// the close command) are held and delivered when the pump is destroyed,
// everything else being dispatched when the batch pumps; and, where the
// window system shows it, which input is converting.
class BatchPump {
 public:
  virtual ~BatchPump() = default;
  // Dispatches what is pending and returns; never waits for more.
  virtual void PumpPending() = 0;
  // The input at index (from 0) of count starts, named as typed (system
  // code page). The windows' notice says the same for every input.
  virtual void StartingInput(int /*index*/, int /*count*/, const std::string& /*name*/) {}
  // How far the batch has got, in words (system code page), where the
  // window system shows it beside the input; the windows' notice has its
  // own bar and counts.
  virtual void Progress(const std::string& /*text*/) {}
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual MessageBoxes& message_boxes() = 0;
  virtual std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& dialog_template,
                                                       DialogEvents& events) = 0;
  virtual std::unique_ptr<BatchPump> BeginBatch() = 0;
  // Opens the address in the user's browser; nothing is reported if none opens.
  virtual void OpenWebPage(const std::string& address) = 0;
  // A folder the user picked (system code page), or nullopt when cancelled.
  virtual std::optional<std::string> BrowseForFolder(const std::string& title,
                                                     const std::string& preselect) = 0;
  // The caption of the program's own message boxes: the executable's name.
  virtual std::string ApplicationTitle() = 0;
  // True once the display has gone away: nothing may be shown or pumped on
  // this window system any more.
  virtual bool DisplayLost() { return false; }
};

}  // namespace pagelark
