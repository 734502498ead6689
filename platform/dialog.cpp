/*
 * Runs a template's dialog through a host that the window system supplies. The host calls back
 * into the dialog for initialisation and clicks, and the dialog passes values between its members
 * and the controls through a DataExchange. By default members fill the controls at initialisation,
 * and OK reads them back before the dialog ends.
 */
#include "platform/dialog.h"

#include "platform/message_box.h"

namespace pagelark {

void DataExchange::Text(int control_id, std::string& value) {
  if (save_) {
    value = host_.GetText(control_id);
  } else {
    host_.SetText(control_id, value);
  }
}

void DataExchange::ComboIndex(int control_id, int& index) {
  if (save_) {
    index = host_.GetSelection(control_id);
  } else {
    host_.SetSelection(control_id, index);
  }
}

// Positions count only the auto radio buttons, in template order, so other controls within the
// group do not shift them. Loading sets each button, so a choice of 1 among three checks the
// second and clears the others, and -1 clears them all.
void DataExchange::Radio(int first_id, int& choice) {
  bool in_group = false;
  int position = 0;
  if (save_) choice = -1;
  for (const ControlTemplate& control : template_.controls) {
    if (control.id == first_id) in_group = true;
    if (!in_group) continue;
    if (control.id != first_id && (control.style & style::kGroup)) break;
    const bool is_radio = control.control_class == ControlClass::kButton &&
                          (control.style & style::kButtonTypeMask) == style::kAutoRadioButton;
    if (!is_radio) continue;
    if (save_) {
      if (host_.IsChecked(control.id) && choice < 0) choice = position;
    } else {
      host_.SetChecked(control.id, position == choice);
    }
    ++position;
  }
}

Dialog::Dialog(WindowSystem& windows, const DialogTemplate& dialog_template)
    : windows_(windows), template_(dialog_template) {}

Dialog::~Dialog() { DestroyWindow(); }

std::optional<int> Dialog::DoModal() {
  // Stored before the run because the callbacks during it, such as UpdateData in OnInitDialog,
  // work through host_.
  host_ = windows_.CreateDialogHost(template_, *this);
  const ModalEnd end = host_->RunModal();
  // The controls are gone from here on; results must already be in the members.
  host_.reset();
  return end.result();
}

bool Dialog::Create() {
  host_ = windows_.CreateDialogHost(template_, *this);
  if (host_->Create()) return true;
  host_.reset();
  return false;
}

void Dialog::ShowWindow(bool show) {
  if (HasWindow()) host_->Show(show);
}

void Dialog::DestroyWindow() {
  if (host_ != nullptr) host_->Destroy();
  host_.reset();
}

bool Dialog::UpdateData(bool save) {
  // Without a host this is false too, the same answer as refused contents.
  if (host_ == nullptr) return false;
  DataExchange exchange(*host_, template_, save);
  return DoDataExchange(exchange);
}

void Dialog::EndDialog(int result) {
  if (host_ != nullptr) host_->End(result);
}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  // Refused contents leave the dialog open.
  if (UpdateData(true)) EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

void Dialog::HandleCommand(int id) {
  if (id == kIdOk) {
    OnOK();
  } else if (id == kIdCancel) {
    OnCancel();
  } else {
    OnCommand(id);
  }
}

// Built from the template alone, so it needs no host and does not show texts set on the controls
// later. Buttons are left out.
std::string Dialog::TerminalText() {
  std::string text = template_.caption;
  for (const ControlTemplate& control : template_.controls) {
    if (!(control.style & style::kVisible) || control.text.empty() ||
        control.control_class == ControlClass::kButton) {
      continue;
    }
    if (!text.empty()) text += "\n";
    text += control.text;
  }
  return text;
}

}  // namespace pagelark
