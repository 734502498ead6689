// The window system of a program that may have a display: a preferred form
// (Qt), opened when the first window is needed, for as long as it can show
// windows; the fallback form (the terminal) when it cannot open, and from
// the moment its display goes away, so that a run goes on without windows
// instead of ending with the display.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window_system.h"

namespace pagelark {

class FallbackWindowSystem final : public WindowSystem, private MessageBoxes {
 public:
  // open gives the preferred form, or nullptr when it cannot show windows;
  // it runs once, when the first window is needed. display_lost runs once,
  // when the preferred form's display has gone away.
  FallbackWindowSystem(std::function<std::unique_ptr<WindowSystem>()> open, WindowSystem& fallback,
                       std::function<void()> display_lost);
  ~FallbackWindowSystem() override;

  MessageBoxes& message_boxes() override { return *this; }
  std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& dialog_template,
                                               DialogEvents& events) override;
  std::unique_ptr<BatchPump> BeginBatch() override;
  void OpenWebPage(const std::string& address) override;
  std::optional<std::string> BrowseForFolder(const std::string& title,
                                             const std::string& preselect) override;
  // The fallback's: asking for the title opens nothing.
  std::string ApplicationTitle() override { return fallback_.ApplicationTitle(); }
  bool DisplayLost() override { return lost_; }

 private:
  std::optional<int> Show(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;
  WindowSystem& Active();
  // Whether the fallback is the form in use (opening the preferred one
  // first if it was not tried yet).
  bool FellBack();

  std::function<std::unique_ptr<WindowSystem>()> open_;
  WindowSystem& fallback_;
  std::function<void()> display_lost_;
  std::unique_ptr<WindowSystem> preferred_;
  bool opened_ = false;
  bool lost_ = false;
};

}  // namespace pagelark
