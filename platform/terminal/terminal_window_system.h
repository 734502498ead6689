// The window system of a machine without a display: every window falls back
// to the terminal and returns at once, so that nothing waits on a window
// nobody can see.
#pragma once

#include <ostream>
#include <string>

#include "platform/terminal/status_line.h"
#include "platform/window_system.h"

namespace pagelark {

class TerminalWindowSystem : public WindowSystem, private MessageBoxes {
 public:
  // Everything is written to out, standard error in the program; terminal
  // when that is a terminal, which then shows which input of a batch is
  // converting, on a line that fits in its columns.
  TerminalWindowSystem(std::string application_title, std::ostream& out, bool terminal = false,
                       std::function<int()> columns = {});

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
  std::optional<int> Show(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;

  std::string application_title_;
  StatusLine out_;
};

}  // namespace pagelark
