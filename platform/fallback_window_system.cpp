/*
 * Routes window calls to one of two window systems: the preferred one, which a callback opens on
 * first need, or the fallback given at construction. Active() makes the choice and FellBack()
 * turns it into a yes or no; either may open the preferred form or notice that its display is
 * gone. The switch goes one way, since lost_ is never cleared. A modal dialog or message box cut
 * short by the loss is run again on the fallback.
 */
#include "platform/fallback_window_system.h"

#include <utility>

#include "platform/dialog_host_wrapper.h"

namespace pagelark {

FallbackWindowSystem::FallbackWindowSystem(std::function<std::unique_ptr<WindowSystem>()> open,
                                           WindowSystem& fallback,
                                           std::function<void()> display_lost)
    : open_(std::move(open)), fallback_(fallback), display_lost_(std::move(display_lost)) {}

FallbackWindowSystem::~FallbackWindowSystem() = default;

WindowSystem& FallbackWindowSystem::Active() {
  if (!opened_) {
    // Set before open_() runs, so that a call made from inside it gets the fallback instead of
    // opening a second time. A null result is not retried.
    opened_ = true;
    preferred_ = open_();
  }
  if (preferred_ == nullptr) return fallback_;
  // Testing lost_ first keeps display_lost_ to a single run; setting it before the callback means
  // that window calls made there already reach the fallback.
  if (!lost_ && preferred_->DisplayLost()) {
    lost_ = true;
    if (display_lost_) display_lost_();
  }
  return lost_ ? fallback_ : *preferred_;
}

namespace {

// A dialog of the preferred form that the fallback form runs again when the
// display goes away while it runs modally: the report, the settings and
// their messages are still seen. -1 from the preferred form's modal run is
// how such a run ends.
class FallbackDialogHost final : public DialogHostWrapper {
 public:
  FallbackDialogHost(std::unique_ptr<DialogHost> host,
                     std::function<std::unique_ptr<DialogHost>()> on_fallback)
      : DialogHostWrapper(std::move(host)), on_fallback_(std::move(on_fallback)) {}

  ModalEnd RunModal() override {
    const ModalEnd result = target().RunModal();
    // Any other ending is the user's answer and goes back as it is. Without a second host the
    // caller still learns that the display was lost.
    if (result.how != ModalEnd::How::kDisplayLost) return result;
    std::unique_ptr<DialogHost> again = on_fallback_();
    if (again == nullptr) return result;
    Retarget(std::move(again));
    return target().RunModal();
  }

 private:
  std::function<std::unique_ptr<DialogHost>()> on_fallback_;
};

}  // namespace

bool FallbackWindowSystem::FellBack() { return &Active() == &fallback_; }

std::unique_ptr<DialogHost> FallbackWindowSystem::CreateDialogHost(
    const DialogTemplate& dialog_template, DialogEvents& events) {
  if (FellBack()) return fallback_.CreateDialogHost(dialog_template, events);
  // The dialog keeps references to this object, the template and the events for a possible second
  // run, so all three must outlive it. FellBack() was false above, so preferred_ is not null here.
  return std::make_unique<FallbackDialogHost>(
      preferred_->CreateDialogHost(dialog_template, events),
      [this, &dialog_template, &events]() -> std::unique_ptr<DialogHost> {
        if (!FellBack()) return nullptr;
        return fallback_.CreateDialogHost(dialog_template, events);
      });
}

std::unique_ptr<BatchPump> FallbackWindowSystem::BeginBatch() { return Active().BeginBatch(); }

void FallbackWindowSystem::OpenWebPage(const std::string& address) {
  Active().OpenWebPage(address);
}

std::optional<std::string> FallbackWindowSystem::BrowseForFolder(const std::string& title,
                                                                 const std::string& preselect) {
  return Active().BrowseForFolder(title, preselect);
}

std::optional<int> FallbackWindowSystem::Show(const std::string& text, const std::string& caption,
                                              MessageIcon icon) {
  if (FellBack()) return fallback_.message_boxes().Show(text, caption, icon);
  // An empty result alone does not bring the box up again: FellBack() is asked anew, and only a
  // lost display leads to the second showing.
  const std::optional<int> result = preferred_->message_boxes().Show(text, caption, icon);
  // A box whose display went away while it was up was not seen.
  if (!result && FellBack()) return fallback_.message_boxes().Show(text, caption, icon);
  return result;
}

}  // namespace pagelark
