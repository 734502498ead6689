// The window system on Qt 6 Widgets. The application object is made on the
// first call that needs a window, so a run that shows nothing never starts
// Qt.
#pragma once

#include <memory>
#include <string>

#include "platform/window_system.h"

class QApplication;

namespace pagelark {

class QtTranslations;

class QtWindowSystem : public WindowSystem, private MessageBoxes {
 public:
  explicit QtWindowSystem(std::string application_title);
  ~QtWindowSystem() override;

  MessageBoxes& message_boxes() override { return *this; }
  std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& dialog_template,
                                               DialogEvents& events) override;
  std::unique_ptr<BatchPump> BeginBatch() override;
  void OpenWebPage(const std::string& address) override;
  std::optional<std::string> BrowseForFolder(const std::string& title,
                                             const std::string& preselect) override;
  std::string ApplicationTitle() override { return application_title_; }
  bool DisplayLost() override;

  // Starts Qt if it is not running yet: on the platforms given (Qt's
  // "-platform" list), or the one Qt chooses.
  void EnsureApplication(const std::string& platforms = "");

 private:
  std::optional<int> Show(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;

  std::string application_title_;
  // Qt keeps pointers into these for the application's life.
  std::string argv0_;
  std::string platform_flag_ = "-platform";
  std::string platforms_;
  int argc_ = 1;
  char* argv_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<QApplication> application_;
  // After the application, so that it goes first.
  std::unique_ptr<QtTranslations> translations_;
};

}  // namespace pagelark
