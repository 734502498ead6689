#include "platform/win32/win32_dialog_host.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/win32/in_memory_template.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

namespace {

class Win32DialogHost : public DialogHost {
 public:
  // The template and the events are held by reference, so both must outlive the host.
  Win32DialogHost(const DialogTemplate& t, DialogEvents& events)
      : template_(t), events_(events), bytes_(BuildTemplateBytes(t)) {}
  ~Win32DialogHost() override { Destroy(); }

  bool Create() override {
    modal_ = false;
    RegisterCommonControls();
    // A child window's parent is the desktop, as a notice of its own.
    HWND parent = (template_.style & style::kChild) ? ::GetDesktopWindow() : nullptr;
    window_ =
        ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), Template(), parent,
                                     &Win32DialogHost::Procedure, reinterpret_cast<LPARAM>(this));
    return window_ != nullptr;
  }

  ModalEnd RunModal() override {
    modal_ = true;
    RegisterCommonControls();
    const INT_PTR result =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), Template(), nullptr,
                                  &Win32DialogHost::Procedure, reinterpret_cast<LPARAM>(this));
    window_ = nullptr;
    return result == -1 ? ModalEnd::NotShown() : ModalEnd::Ended(static_cast<int>(result));
  }

  // For a modal dialog the result becomes RunModal's return value, and the window goes once the
  // procedure has returned to the dialog's loop. A modeless one is destroyed at once and the
  // result is dropped.
  void End(int result) override {
    if (window_ == nullptr) return;
    if (modal_) {
      ::EndDialog(window_, result);
    } else {
      Destroy();
    }
  }

  void Show(bool visible) override {
    if (window_ != nullptr) ::ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
  }

  void Destroy() override {
    if (window_ == nullptr) return;
    if (modal_) {
      ::EndDialog(window_, kIdCancel);
    } else {
      HWND window = window_;
      // Cleared first, because DestroyWindow sends messages that may lead back into this host; a
      // nested End or Destroy then finds no window and returns.
      window_ = nullptr;
      ::DestroyWindow(window);
    }
  }

  bool Exists() const override { return window_ != nullptr && ::IsWindow(window_); }

  std::string GetText(int id) override {
    // A read-only text cannot change: it reads back exactly as it was set.
    if (auto kept = read_only_texts_.find(id); kept != read_only_texts_.end()) return kept->second;
    HWND control = Control(id);
    if (control == nullptr) return "";
    // The length leaves out the terminator, which GetWindowTextW needs room for: "abc" gives 3, a
    // buffer of 4, and a final size of 3 from the count copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return WideToSystemLossy(text);
  }

  void SetText(int id, const std::string& text) override {
    HWND control = Control(id);
    if (control == nullptr) return;
    // The ES_READONLY bit means something else in other control classes, so the class is checked
    // as well. The text is kept as given because the trip through UTF-16 and back may replace
    // characters.
    if ((::GetWindowLongW(control, GWL_STYLE) & ES_READONLY) && IsEdit(id)) {
      read_only_texts_[id] = text;
    }
    ::SetWindowTextW(control, SystemToWideLossy(text).c_str());
  }

  void Enable(int id, bool enabled) override {
    if (HWND control = Control(id)) ::EnableWindow(control, enabled);
  }
  bool IsEnabled(int id) override {
    HWND control = Control(id);
    return control != nullptr && ::IsWindowEnabled(control);
  }

  int GetSelection(int id) override {
    HWND control = Control(id);
    if (control == nullptr) return -1;
    const LRESULT selected = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
  }
  void SetSelection(int id, int index) override {
    HWND control = Control(id);
    if (control == nullptr) return;
    // An index outside the list clears the selection: with 3 items, 2 selects the last, while 3 or
    // a negative index sends -1.
    const LRESULT count = ::SendMessageW(control, CB_GETCOUNT, 0, 0);
    ::SendMessageW(control, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
  }

  bool IsChecked(int id) override {
    HWND control = Control(id);
    return control != nullptr && ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void SetChecked(int id, bool checked) override {
    if (HWND control = Control(id)) {
      ::SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }

  void SetProgress(int id, int position) override {
    if (HWND control = Control(id)) {
      ::SendMessageW(control, PBM_SETPOS, std::clamp(position, 0, kProgressRange), 0);
    }
  }
  int GetProgress(int id) override {
    HWND control = Control(id);
    return control != nullptr ? static_cast<int>(::SendMessageW(control, PBM_GETPOS, 0, 0)) : 0;
  }

  // WM_NEXTDLGCTL, unlike a bare SetFocus, lets the dialog manager keep the default button's
  // border in step; TRUE says that wparam is a control's handle and not a direction.
  void Focus(int id) override {
    if (HWND control = Control(id)) {
      ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    }
  }
  void SelectAll(int id) override {
    if (HWND control = Control(id)) ::SendMessageW(control, EM_SETSEL, 0, -1);
  }

  Rect WindowRect() override {
    RECT rect = {};
    if (window_ != nullptr) ::GetWindowRect(window_, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }
  Rect DesktopRect() override {
    RECT rect = {};
    ::GetWindowRect(::GetDesktopWindow(), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }
  void MoveTopmost(int x, int y) override {
    if (window_ != nullptr) ::SetWindowPos(window_, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
  }

  void SetIcon(int icon_id) override {
    if (window_ == nullptr) return;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (const auto& [which, width, height] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                               std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
      // LR_SHARED leaves the icon to the system, so it must not be destroyed here.
      HANDLE icon = ::LoadImageW(instance, MAKEINTRESOURCEW(icon_id), IMAGE_ICON,
                                 ::GetSystemMetrics(width), ::GetSystemMetrics(height), LR_SHARED);
      if (icon != nullptr) {
        ::SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
      }
    }
  }

 private:
  LPCDLGTEMPLATEW Template() const { return reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()); }

  HWND Control(int id) const { return window_ != nullptr ? ::GetDlgItem(window_, id) : nullptr; }

  bool IsEdit(int id) const {
    const ControlTemplate* control = template_.Control(id);
    return control != nullptr && control->control_class == ControlClass::kEdit;
  }

  // The classes of the common controls the template holds: they are no
  // system classes until registered, and the dialog would not be made.
  void RegisterCommonControls() const {
    for (const ControlTemplate& control : template_.controls) {
      if (control.control_class == ControlClass::kProgressBar) {
        INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&classes);
        return;
      }
    }
  }

  // The combo boxes' lists, the template's initialisation data, and the
  // progress bars' range.
  void FillLists() {
    for (const ControlTemplate& control : template_.controls) {
      if (control.control_class != ControlClass::kComboBox) continue;
      HWND combo = Control(control.id);
      for (const std::string& item : control.items) {
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
      }
    }
    for (const ControlTemplate& control : template_.controls) {
      // A report may be longer than an edit control takes by default.
      if (control.control_class == ControlClass::kEdit && (control.style & style::kEditMultiLine)) {
        ::SendMessageW(Control(control.id), EM_SETLIMITTEXT, 0, 0);
      }
      if (control.control_class == ControlClass::kProgressBar) {
        ::SendMessageW(Control(control.id), PBM_SETRANGE32, 0, kProgressRange);
      }
    }
  }

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      auto* host = reinterpret_cast<Win32DialogHost*>(lparam);
      ::SetWindowLongPtrW(window, DWLP_USER, lparam);
      host->window_ = window;
      host->FillLists();
      const BOOL focus = host->events_.HandleInitDialog() ? TRUE : FALSE;
      if (host->modal_) {
        if (!host->events_.StillWanted()) {
          ::EndDialog(window, kIdCancel);
        } else {
          ::SetTimer(window, kStillWantedTimer, kStillWantedIntervalMs, nullptr);
        }
      }
      return focus;
    }
    auto* host = reinterpret_cast<Win32DialogHost*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (host == nullptr) return FALSE;
    switch (message) {
      case WM_COMMAND:
        // Buttons, and Enter (IDOK) and Esc (IDCANCEL); the edits' and the
        // combo box's notifications are not commands.
        if (HIWORD(wparam) == BN_CLICKED) {
          host->events_.HandleCommand(static_cast<int>(LOWORD(wparam)));
          return TRUE;
        }
        break;
      case WM_TIMER:
        if (wparam == kStillWantedTimer && !host->events_.StillWanted()) {
          ::KillTimer(window, kStillWantedTimer);
          ::EndDialog(window, kIdCancel);
        }
        return TRUE;
      case WM_CLOSE:
        // A close request is the Cancel command; the dialog decides.
        host->events_.HandleCommand(kIdCancel);
        return TRUE;
      case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        if (host->window_ == window) host->window_ = nullptr;
        break;
      default:
        break;
    }
    return FALSE;
  }

  // The timer that asks a modal run's dialog whether it is still wanted.
  static constexpr UINT_PTR kStillWantedTimer = 1;

  const DialogTemplate& template_;
  DialogEvents& events_;
  std::vector<std::uint16_t> bytes_;
  HWND window_ = nullptr;
  // Which of Create and RunModal ran last; a modal dialog must be closed with EndDialog, a
  // modeless one with DestroyWindow.
  bool modal_ = false;
  std::map<int, std::string> read_only_texts_;
};

}  // namespace

std::unique_ptr<DialogHost> CreateWin32DialogHost(const DialogTemplate& dialog_template,
                                                  DialogEvents& events) {
  return std::make_unique<Win32DialogHost>(dialog_template, events);
}

}  // namespace pagelark::win32
