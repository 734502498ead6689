#include "platform/terminal/terminal_window_system.h"

#include <algorithm>
#include <map>

#include "platform/system_text.h"

namespace pagelark {

namespace {

struct ControlState {
  std::string text;  // system code page
  bool enabled = true;
  bool checked = false;
  int selection = -1;
  int item_count = 0;
  int progress = 0;
};

// Keeps each control's state so that the dialog's data exchange works as it
// would on a screen; showing the dialog prints its text.
class TerminalDialogHost : public DialogHost {
 public:
  TerminalDialogHost(const DialogTemplate& t, DialogEvents& events, StatusLine& out)
      : template_(t), events_(events), out_(out) {}

  // Build comes before the init handler because it clears the control states, which would wipe out
  // what the handler set. A template without the visible style prints nothing until Show(true).
  bool Create() override {
    Build();
    events_.HandleInitDialog();
    if (template_.style & style::kVisible) Show(true);
    return true;
  }
  // Does not wait: the init handler may already have called End, and then its result is returned
  // and nothing is printed. Otherwise the text is printed and the dialog counts as cancelled.
  ModalEnd RunModal() override {
    Build();
    events_.HandleInitDialog();
    if (!ended_) Print();
    exists_ = false;
    return ModalEnd::Ended(ended_ ? result_ : kIdCancel);
  }
  void End(int result) override {
    ended_ = true;
    result_ = result;
  }
  void Show(bool visible) override {
    // Prints only on the change from hidden to shown, so a repeated Show(true) adds no second
    // copy, while hiding and showing again prints anew.
    if (visible && exists_ && !shown_) Print();
    shown_ = visible;
  }
  void Destroy() override { exists_ = false; }
  bool Exists() const override { return exists_; }

  std::string GetText(int id) override { return controls_[id].text; }
  void SetText(int id, const std::string& text) override { controls_[id].text = text; }
  void Enable(int id, bool enabled) override { controls_[id].enabled = enabled; }
  bool IsEnabled(int id) override { return controls_[id].enabled; }
  int GetSelection(int id) override { return controls_[id].selection; }
  void SetSelection(int id, int index) override {
    ControlState& state = controls_[id];
    state.selection = index >= 0 && index < state.item_count ? index : -1;
  }
  bool IsChecked(int id) override { return controls_[id].checked; }
  void SetChecked(int id, bool checked) override { controls_[id].checked = checked; }
  // Kept, not shown: the status line says how far a batch has got.
  void SetProgress(int id, int position) override {
    controls_[id].progress = std::clamp(position, 0, kProgressRange);
  }
  int GetProgress(int id) override { return controls_[id].progress; }
  void Focus(int) override {}
  void SelectAll(int) override {}
  Rect WindowRect() override { return {}; }
  Rect DesktopRect() override { return {}; }
  void MoveTopmost(int, int) override {}
  void SetIcon(int) override {}

 private:
  void Build() {
    controls_.clear();
    for (const ControlTemplate& control : template_.controls) {
      ControlState& state = controls_[control.id];
      state.text = Utf8ToSystem(control.text);
      state.item_count = static_cast<int>(control.items.size());
      state.enabled = !(control.style & style::kDisabled);
    }
    exists_ = true;
    ended_ = false;
  }
  void Print() { out_.WriteLine(events_.TerminalText()); }

  // Held by reference, so the template and the events object must live as long as the host.
  const DialogTemplate& template_;
  DialogEvents& events_;
  StatusLine& out_;
  std::map<int, ControlState> controls_;
  bool exists_ = false;
  bool shown_ = false;
  bool ended_ = false;
  int result_ = kIdCancel;
};

}  // namespace

TerminalWindowSystem::TerminalWindowSystem(std::string application_title, std::ostream& out,
                                           bool terminal, std::function<int()> columns)
    : application_title_(std::move(application_title)), out_(out, terminal, std::move(columns)) {}

std::unique_ptr<DialogHost> TerminalWindowSystem::CreateDialogHost(
    const DialogTemplate& dialog_template, DialogEvents& events) {
  return std::make_unique<TerminalDialogHost>(dialog_template, events, out_);
}

namespace {

// A terminal has no window messages: nothing to dispatch or hold. Which
// input is converting and how far the batch has got show on the status
// line, which ends with the batch.
class TerminalBatchPump : public BatchPump {
 public:
  explicit TerminalBatchPump(StatusLine& status) : status_(status) {}
  ~TerminalBatchPump() override { status_.Finish(); }
  void PumpPending() override {}
  void StartingInput(int index, int count, const std::string& name) override {
    status_.Starting(index, count, name);
  }
  void Progress(const std::string& text) override { status_.Progress(text); }

 private:
  StatusLine& status_;
};

}  // namespace

std::unique_ptr<BatchPump> TerminalWindowSystem::BeginBatch() {
  return std::make_unique<TerminalBatchPump>(out_);
}

void TerminalWindowSystem::OpenWebPage(const std::string& address) {
  // Only the title is converted from UTF-8; the address is written with the bytes it came in.
  out_.WriteLine(Utf8ToSystem(application_title_) + ": " + address);
}

std::optional<std::string> TerminalWindowSystem::BrowseForFolder(const std::string&,
                                                                 const std::string&) {
  return std::nullopt;
}

std::optional<int> TerminalWindowSystem::Show(const std::string& text, const std::string& caption,
                                              MessageIcon) {
  out_.WriteLine(Utf8ToSystem(application_title_ + ": " + caption + ": " + text));
  // Answers as if OK had been pressed, without waiting for anybody.
  return kIdOk;
}

}  // namespace pagelark
