// The window system on Win32: message boxes, dialogs from the templates, the
// shell's folder browser and "open" verb.
#pragma once

#include <string>

#include "platform/window_system.h"

namespace pagelark::win32 {

class Win32WindowSystem : public WindowSystem, private MessageBoxes {
 public:
  // The title in UTF-8: the executable's name without its extension.
  explicit Win32WindowSystem(std::string application_title)
      : application_title_(std::move(application_title)) {}

  MessageBoxes& message_boxes() override { return *this; }
  std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& dialog_template,
                                               DialogEvents& events) override;
  std::unique_ptr<BatchPump> BeginBatch() override;
  // ShellExecute with the "open" verb.
  void OpenWebPage(const std::string& address) override;
  // SHBrowseForFolder, file-system folders only, the folder pre-selected. A
  // folder whose name the code page cannot hold is refused with a message.
  std::optional<std::string> BrowseForFolder(const std::string& title,
                                             const std::string& preselect) override;
  std::string ApplicationTitle() override { return application_title_; }

 private:
  std::optional<int> Show(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;

  std::string application_title_;
};

// The executable's file name without folder and extension, in UTF-8.
std::string ExecutableTitle();

}  // namespace pagelark::win32
