#include "platform/fallback_window_system.h"

namespace pagelark {

FallbackWindowSystem::FallbackWindowSystem(std::function<std::unique_ptr<WindowSystem>()> open,
                                           WindowSystem& fallback,
                                           std::function<void()> display_lost)
    : open_(std::move(open)), fallback_(fallback), display_lost_(std::move(display_lost)) {}

FallbackWindowSystem::~FallbackWindowSystem() = default;

WindowSystem& FallbackWindowSystem::Active() {
  if (!opened_) {
    opened_ = true;
    preferred_ = open_();
  }
  if (preferred_ == nullptr) return fallback_;
  if (!lost_ && preferred_->DisplayLost()) {
    lost_ = true;
    if (display_lost_) display_lost_();
  }
  return lost_ ? fallback_ : *preferred_;
}

std::unique_ptr<DialogHost> FallbackWindowSystem::CreateDialogHost(
    const DialogTemplate& dialog_template, DialogEvents& events) {
  return Active().CreateDialogHost(dialog_template, events);
}

std::unique_ptr<BatchPump> FallbackWindowSystem::BeginBatch() { return Active().BeginBatch(); }

void FallbackWindowSystem::OpenWebPage(const std::string& address) {
  Active().OpenWebPage(address);
}

std::optional<std::string> FallbackWindowSystem::BrowseForFolder(const std::string& title,
                                                                 const std::string& preselect) {
  return Active().BrowseForFolder(title, preselect);
}

int FallbackWindowSystem::Show(const std::string& text, const std::string& caption,
                               MessageIcon icon) {
  return Active().message_boxes().Show(text, caption, icon);
}

}  // namespace pagelark
