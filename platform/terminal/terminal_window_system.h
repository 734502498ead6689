// The window system of a machine without a display: every window falls back
// to the terminal and returns at once, so that nothing waits on a window
// nobody can see.
#pragma once

#include <ostream>
#include <string>

#include "platform/window_system.h"

namespace pagelark {

// Where the terminal forms write: a stream, and whether it is a terminal,
// on which control characters are shown as visible escapes.
class TerminalOutput {
 public:
  TerminalOutput(std::ostream& out, bool visible_controls)
      : out_(out), visible_controls_(visible_controls) {}
  // Writes text (system code page) and a line end, and flushes.
  void WriteLine(const std::string& text);

 private:
  std::ostream& out_;
  bool visible_controls_;
};

class TerminalWindowSystem : public WindowSystem, private MessageBoxes {
 public:
  // Everything is written to out, standard error in the program;
  // visible_controls when that is a terminal.
  TerminalWindowSystem(std::string application_title, std::ostream& out,
                       bool visible_controls = false);

  MessageBoxes& message_boxes() override { return *this; }
  std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& dialog_template,
                                               DialogEvents& events) override;
  std::unique_ptr<BatchPump> BeginBatch() override;
  // Names the address instead of opening it.
  void OpenWebPage(const std::string& address) override;
  std::optional<std::string> BrowseForFolder(const std::string& title,
                                             const std::string& preselect) override;
  std::string ApplicationTitle() override { return application_title_; }

 private:
  int Show(const std::string& text, const std::string& caption, MessageIcon icon) override;

  std::string application_title_;
  TerminalOutput out_;
};

}  // namespace pagelark
