// A DialogHost that hands every call to another one, for hosts that change
// a few calls and keep the rest (as a fallback to the terminal changes only
// what a modal run does when its display went away).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/dialog_host.h"

namespace pagelark {

class DialogHostWrapper : public DialogHost {
 public:
  explicit DialogHostWrapper(std::unique_ptr<DialogHost> target) : target_(std::move(target)) {}

  bool Create() override { return target_->Create(); }
  ModalEnd RunModal() override { return target_->RunModal(); }
  void End(int result) override { target_->End(result); }
  void Show(bool visible) override { target_->Show(visible); }
  void Destroy() override { target_->Destroy(); }
  bool Exists() const override { return target_->Exists(); }
  std::string GetText(int id) override { return target_->GetText(id); }
  void SetText(int id, const std::string& text) override { target_->SetText(id, text); }
  void Enable(int id, bool enabled) override { target_->Enable(id, enabled); }
  bool IsEnabled(int id) override { return target_->IsEnabled(id); }
  int GetSelection(int id) override { return target_->GetSelection(id); }
  void SetSelection(int id, int index) override { target_->SetSelection(id, index); }
  bool IsChecked(int id) override { return target_->IsChecked(id); }
  void SetChecked(int id, bool checked) override { target_->SetChecked(id, checked); }
  void SetProgress(int id, int position) override { target_->SetProgress(id, position); }
  int GetProgress(int id) override { return target_->GetProgress(id); }
  void Focus(int id) override { target_->Focus(id); }
  void SelectAll(int id) override { target_->SelectAll(id); }
  Rect WindowRect() override { return target_->WindowRect(); }
  Rect DesktopRect() override { return target_->DesktopRect(); }
  void MoveTopmost(int x, int y) override { target_->MoveTopmost(x, y); }
  void SetIcon(int icon_id) override { target_->SetIcon(icon_id); }

 protected:
  DialogHost& target() { return *target_; }
  // Every call from now on goes to another host.
  void Retarget(std::unique_ptr<DialogHost> target) { target_ = std::move(target); }

 private:
  std::unique_ptr<DialogHost> target_;
};

}  // namespace pagelark
