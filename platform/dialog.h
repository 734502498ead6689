// A dialog made from a template, with the hooks the program's dialogs
// override: data exchange in both directions, initialisation, OK and Cancel.
// It runs on whatever window system it is given.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialog_host.h"
#include "platform/window_system.h"

namespace pagelark {

// One exchange between a dialog's members and its controls.
class DataExchange {
 public:
  DataExchange(DialogHost& host, const DialogTemplate& dialog_template, bool save)
      : host_(host), template_(dialog_template), save_(save) {}

  // True when reading the controls into the members.
  bool saving() const { return save_; }
  DialogHost& host() { return host_; }

  void Text(int control_id, std::string& value);
  // The selected item's position; -1 when none.
  void ComboIndex(int control_id, int& index);
  // The position of the checked button in the radio group that starts at
  // first_id and runs up to the next control that starts a group; -1 when
  // none is checked.
  void Radio(int first_id, int& choice);

 private:
  DialogHost& host_;
  const DialogTemplate& template_;
  bool save_;
};

class Dialog : public DialogEvents {
 public:
  // The template must outlive the dialog.
  Dialog(WindowSystem& windows, const DialogTemplate& dialog_template);
  ~Dialog() override;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally; the id that ended it, nullopt when it could
  // not open or was not seen (the display went away).
  std::optional<int> DoModal();
  // Creates the window modelessly; false when it cannot.
  bool Create();
  // Show, hide and destroy; no effect when there is no window.
  void ShowWindow(bool show);
  void DestroyWindow();
  bool HasWindow() const { return host_ != nullptr && host_->Exists(); }

  // Runs DoDataExchange; false when it refused the controls' contents.
  bool UpdateData(bool save);
  void EndDialog(int result);

  const DialogTemplate& dialog_template() const { return template_; }
  WindowSystem& windows() { return windows_; }
  // Valid while the dialog has a window.
  DialogHost& host() { return *host_; }
  // A modal run ends, as if cancelled, soon after this says false.
  void EndWhenUnwanted(std::function<bool()> still_wanted) {
    still_wanted_ = std::move(still_wanted);
  }

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Buttons other than OK and Cancel.
  virtual void OnCommand(int /*control_id*/) {}
  virtual bool DoDataExchange(DataExchange& /*exchange*/) { return true; }
  // The caption and the visible texts of the template.
  std::string TerminalText() override;

 private:
  bool HandleInitDialog() final { return OnInitDialog(); }
  void HandleCommand(int id) final;
  bool StillWanted() final { return !still_wanted_ || still_wanted_(); }

  WindowSystem& windows_;
  const DialogTemplate& template_;
  std::unique_ptr<DialogHost> host_;
  std::function<bool()> still_wanted_;
};

}  // namespace pagelark
