#include "platform/qt/qt_dialog_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/modal_loop.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_frame.h"

namespace pagelark {

namespace {

// The primary screen's whole or available area. The program runs Qt only
// where there is a screen, but one can go away while it runs (unplugged):
// then a window is placed as on a small screen at the origin.
QRect ScreenArea(bool available) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QRect(0, 0, 640, 480);
  return available ? screen->availableGeometry() : screen->geometry();
}

bool Has(std::uint32_t styles, std::uint32_t bit) { return (styles & bit) == bit; }

bool IsPushButton(const ControlTemplate& control) {
  const std::uint32_t type = control.style & style::kButtonTypeMask;
  return control.control_class == ControlClass::kButton &&
         (type == style::kPushButton || type == style::kDefPushButton);
}

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& t) {
  if (Has(t.style, style::kChild)) {
    // A child of the desktop: no caption, no taskbar entry.
    return Qt::Tool | Qt::FramelessWindowHint;
  }
  Qt::WindowFlags flags = Has(t.ex_style, style::kExAppWindow) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if (Has(t.style, style::kCaption)) flags |= Qt::WindowTitleHint;
  if (Has(t.style, style::kSysMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (Has(t.style, style::kMinimizeBox)) flags |= Qt::WindowMinimizeButtonHint;
  if (Has(t.style, style::kMaximizeBox)) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// Line ends as an edit control shows them: "\r\n", and "\r\r\n", is one
// break; a lone "\r" is one too.
QString DisplayLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\r') {
      lines += text[i++];
      continue;
    }
    const std::size_t after = text.find_first_not_of('\r', i);
    if (after == std::string::npos || text[after] != '\n') lines += '\n';
    i = after == std::string::npos ? text.size() : after;
  }
  return FromSystem(lines);
}

// A radio button whose focus policy stays as its template says. Qt makes a
// button of a group that takes the focus the group's tab stop, so that Tab
// would come back to a radio button the template gives no tab stop.
class TemplateRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};

class TemplateWindow : public QDialog {
 public:
  TemplateWindow(const DialogTemplate& t, DialogEvents& events)
      : QDialog(nullptr, WindowFlagsFor(t)), events_(events), style_(t.style) {}

  void set_default_button(QPushButton* button) { default_button_ = button; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused != nullptr && focused->isVisible()) {
          focused->click();
        } else if (default_button_ != nullptr && default_button_->isVisible()) {
          default_button_->click();
        } else {
          events_.HandleCommand(kIdOk);
        }
        return;
      }
      case Qt::Key_Escape:
        events_.HandleCommand(kIdCancel);
        return;
      default:
        QDialog::keyPressEvent(event);
    }
  }
  // A close request is the Cancel command; the dialog decides.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    events_.HandleCommand(kIdCancel);
  }
  void reject() override { events_.HandleCommand(kIdCancel); }
  void accept() override { events_.HandleCommand(kIdOk); }
  // A window without a minimise box stays up: a window manager that offers
  // to minimise it anyway would hide a modal dialog where nothing shows it
  // again.
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        !Has(style_, style::kMinimizeBox)) {
      QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    }
  }

 private:
  DialogEvents& events_;
  std::uint32_t style_;
  QPushButton* default_button_ = nullptr;
};

class QtDialogHost : public DialogHost {
 public:
  QtDialogHost(const DialogTemplate& t, DialogEvents& events) : template_(t), events_(events) {}
  ~QtDialogHost() override { Destroy(); }

  bool Create() override {
    Initialise();
    if (Has(template_.style, style::kVisible)) window_->show();
    return true;
  }

  // -1 as well when the display went away while it ran.
  ModalEnd RunModal() override {
    Initialise();
    if (!ended_ && !events_.StillWanted()) End(kIdCancel);
    QTimer still_wanted;
    QObject::connect(&still_wanted, &QTimer::timeout, [this] {
      if (!ended_ && !events_.StillWanted()) End(kIdCancel);
    });
    still_wanted.start(kStillWantedIntervalMs);
    const std::optional<int> result = ended_ ? result_ : RunModalLoop(*window_);
    still_wanted.stop();
    Destroy();
    return result ? ModalEnd::Ended(*result) : ModalEnd::DisplayLost();
  }

  void End(int result) override {
    ended_ = true;
    result_ = result;
    if (window_ != nullptr) window_->done(result);
  }

  void Show(bool visible) override {
    if (window_ != nullptr) window_->setVisible(visible);
  }

  void Destroy() override {
    if (window_ == nullptr) return;
    delete window_.data();
    window_ = nullptr;
    controls_.clear();
    tab_stops_.clear();
  }

  bool Exists() const override { return window_ != nullptr; }

  std::string GetText(int id) override {
    QWidget* widget = Find(id);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return ToSystem(line->text());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
      // A read-only text cannot change: it reads back exactly as it was set.
      if (plain->isReadOnly()) return plain_texts_[id];
      std::string text = ToSystem(plain->toPlainText());
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      return crlf;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) return ToSystem(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToSystem(button->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return ToSystem(combo->currentText());
    return "";
  }

  void SetText(int id, const std::string& text) override {
    QWidget* widget = Find(id);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      line->setText(FromSystem(text));
      line->setCursorPosition(0);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
      plain_texts_[id] = text;
      plain->setPlainText(DisplayLines(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(FromSystem(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(FromSystem(text));
    }
  }

  void Enable(int id, bool enabled) override {
    if (QWidget* widget = Find(id)) widget->setEnabled(enabled);
  }
  bool IsEnabled(int id) override {
    QWidget* widget = Find(id);
    return widget != nullptr && widget->isEnabled();
  }

  int GetSelection(int id) override {
    auto* combo = qobject_cast<QComboBox*>(Find(id));
    return combo != nullptr ? combo->currentIndex() : -1;
  }
  void SetSelection(int id, int index) override {
    if (auto* combo = qobject_cast<QComboBox*>(Find(id))) {
      combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
  }

  bool IsChecked(int id) override {
    auto* button = qobject_cast<QAbstractButton*>(Find(id));
    return button != nullptr && button->isChecked();
  }
  void SetChecked(int id, bool checked) override {
    auto* button = qobject_cast<QAbstractButton*>(Find(id));
    if (button == nullptr) return;
    QButtonGroup* group = button->group();
    // An exclusive group cannot be emptied; lift it for the moment.
    if (group != nullptr && !checked) group->setExclusive(false);
    button->setChecked(checked);
    if (group != nullptr && !checked) group->setExclusive(true);
  }

  void SetProgress(int id, int position) override {
    if (auto* bar = qobject_cast<QProgressBar*>(Find(id))) {
      bar->setValue(std::clamp(position, 0, kProgressRange));
    }
  }
  int GetProgress(int id) override {
    auto* bar = qobject_cast<QProgressBar*>(Find(id));
    return bar != nullptr ? bar->value() : 0;
  }

  void Focus(int id) override {
    if (QWidget* widget = Find(id)) widget->setFocus(Qt::OtherFocusReason);
  }
  void SelectAll(int id) override {
    if (auto* line = qobject_cast<QLineEdit*>(Find(id))) line->selectAll();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(Find(id))) plain->selectAll();
  }

  Rect WindowRect() override {
    const QRect frame = window_ != nullptr ? window_->frameGeometry() : QRect();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
  }
  Rect DesktopRect() override {
    const QRect screen = ScreenArea(false);
    return {screen.left(), screen.top(), screen.left() + screen.width(),
            screen.top() + screen.height()};
  }
  void MoveTopmost(int x, int y) override {
    if (window_ == nullptr) return;
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window_->move(x, y);
  }
  void SetIcon(int icon_id) override {
    if (window_ == nullptr) return;
    // Icon 128: the program's icon, as a 16 and a 32 pixel picture.
    QIcon icon;
    for (int size : {16, 32}) {
      icon.addFile(QStringLiteral(":/icons/icon%1-%2.png").arg(icon_id).arg(size));
    }
    window_->setWindowIcon(icon);
  }

 private:
  QWidget* Find(int id) {
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
  }

  void Initialise() {
    Build();
    if (events_.HandleInitDialog()) FocusFirstTabStop();
  }

  void Build() {
    Destroy();
    window_ = new TemplateWindow(template_, events_);
    const QFont font = TemplateFont(template_.font_face, template_.font_points);
    window_->setFont(font);
    const DialogUnits units = MeasureDialogUnits(font);
    window_->setWindowTitle(FromUtf8(template_.caption));
    window_->setFixedSize(units.X(template_.width), units.Y(template_.height));
    if (Has(template_.style, style::kVisible) || Has(template_.style, style::kChild)) {
      window_->move(units.X(template_.x), units.Y(template_.y));
    } else {
      // A popup created hidden is centred on its owner, or on the screen, as
      // the Windows toolkit places such a dialog when it is first shown.
      CentreOnOwnerOrScreen();
    }
    if (Has(template_.style, style::kChild) && Has(template_.style, style::kModalFrame)) {
      // The dialog frame that a window without a caption keeps.
      auto* frame = new QFrame(window_);
      frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
      frame->setGeometry(0, 0, window_->width(), window_->height());
    }

    // Every control that can take the focus is in the chain in template
    // order, so that Tab and Shift+Tab go on from a radio button that was
    // clicked (it has no tab stop) to the tab stops after and before it.
    QWidget* previous_in_chain = nullptr;
    QButtonGroup* radio_group = nullptr;
    for (const ControlTemplate& control : template_.controls) {
      QWidget* widget = MakeControl(control, &radio_group);
      widget->setFont(font);
      QRect rect = units.Rect(control.x, control.y, control.width, control.height);
      if (control.control_class == ControlClass::kComboBox) {
        rect.setHeight(widget->sizeHint().height());  // the template height holds the open list
      }
      widget->setGeometry(rect);
      widget->setVisible(Has(control.style, style::kVisible));
      widget->setEnabled(!Has(control.style, style::kDisabled));
      if (control.control_class == ControlClass::kProgressBar) {
        widget->setFocusPolicy(Qt::NoFocus);
      } else if (control.control_class != ControlClass::kStatic) {
        const bool tab_stop = Has(control.style, style::kTabStop);
        widget->setFocusPolicy(tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
        // A push button outside the tab order never holds the focus, so
        // that neither Enter nor the space bar can press it: only a click.
        if (!tab_stop && IsPushButton(control)) widget->setFocusPolicy(Qt::NoFocus);
        if (previous_in_chain != nullptr) QWidget::setTabOrder(previous_in_chain, widget);
        previous_in_chain = widget;
        if (tab_stop) tab_stops_.push_back({widget, Has(control.style, style::kVisible)});
      }
      if (control.id != -1) {
        controls_[control.id] = widget;
        widget->setObjectName(QStringLiteral("control-%1").arg(control.id));
      }
    }
    if (Has(template_.style, style::kCaption) && !Has(template_.style, style::kChild)) {
      window_->winId();  // the native window, so that its frame can be asked for
      AskWindowManagerFor(*window_, MotifHintsFor(template_.style));
    }
  }

  // Within the screen's work area; the frame a window manager adds is not
  // known before the window is shown, so the window's own area is centred.
  void CentreOnOwnerOrScreen() {
    const QWidget* owner = QApplication::activeModalWidget();
    const QRect area = ScreenArea(true);
    const QRect around = owner != nullptr ? owner->frameGeometry() : area;
    const QPoint centred(around.left() + (around.width() - window_->width()) / 2,
                         around.top() + (around.height() - window_->height()) / 2);
    window_->move(std::clamp(centred.x(), area.left(),
                             std::max(area.left(), area.right() + 1 - window_->width())),
                  std::clamp(centred.y(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - window_->height())));
  }

  QWidget* MakeControl(const ControlTemplate& control, QButtonGroup** radio_group) {
    const std::uint32_t s = control.style;
    const QString text = FromUtf8(control.text);
    switch (control.control_class) {
      case ControlClass::kButton: {
        if ((s & style::kButtonTypeMask) == style::kAutoRadioButton) {
          auto* radio = new TemplateRadioButton(text, window_);
          if (Has(s, style::kGroup) || *radio_group == nullptr) {
            *radio_group = new QButtonGroup(radio);
            (*radio_group)->setExclusive(true);
          }
          (*radio_group)->addButton(radio);
          Connect(radio, control.id);
          return radio;
        }
        auto* button = new QPushButton(text, window_);
        button->setAutoDefault(false);
        if ((s & style::kButtonTypeMask) == style::kDefPushButton) {
          button->setDefault(true);
          window_->set_default_button(button);
        }
        Connect(button, control.id);
        return button;
      }
      case ControlClass::kEdit: {
        if (Has(s, style::kEditMultiLine)) {
          auto* edit = new QPlainTextEdit(window_);
          edit->setReadOnly(Has(s, style::kEditReadOnly));
          edit->setLineWrapMode(Has(s, style::kEditAutoHScroll) || Has(s, style::kHScroll)
                                    ? QPlainTextEdit::NoWrap
                                    : QPlainTextEdit::WidgetWidth);
          edit->setVerticalScrollBarPolicy(Has(s, style::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
          edit->setHorizontalScrollBarPolicy(Has(s, style::kHScroll) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
          // Read-only text can still be selected and copied, by mouse and keys.
          edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
          if (!Has(s, style::kEditReadOnly))
            edit->setTextInteractionFlags(Qt::TextEditorInteraction);
          edit->setPlainText(text);
          return edit;
        }
        auto* line = new QLineEdit(text, window_);
        line->setAlignment(Has(s, style::kEditRight) ? Qt::AlignRight : Qt::AlignLeft);
        line->setFrame(Has(s, style::kBorder));
        return line;
      }
      case ControlClass::kComboBox: {
        auto* combo = new QComboBox(window_);
        for (const std::string& item : control.items) combo->addItem(FromUtf8(item));
        combo->setCurrentIndex(-1);
        return combo;
      }
      case ControlClass::kProgressBar: {
        // As the Win32 control draws it: a bar, no percentage.
        auto* bar = new QProgressBar(window_);
        bar->setRange(0, kProgressRange);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
      }
      case ControlClass::kStatic:
        break;
    }
    auto* label = new QLabel(text, window_);
    const std::uint32_t type = s & style::kStaticTypeMask;
    if (type == style::kStaticBlackFrame) {
      label->setFrameStyle(QFrame::Box | QFrame::Plain);
    } else if (Has(s, style::kBorder) && control.height == 0) {
      label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    }
    Qt::Alignment alignment = type == style::kStaticCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    alignment |= Has(s, style::kStaticCenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(alignment);
    if (Has(s, style::kStaticSunken)) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
  }

  void Connect(QAbstractButton* button, int id) {
    QObject::connect(button, &QAbstractButton::clicked, [this, id] { events_.HandleCommand(id); });
  }

  // The first tab stop that is visible and enabled, as the toolkit does.
  void FocusFirstTabStop() {
    for (const auto& [widget, visible] : tab_stops_) {
      if (visible && widget->isEnabled()) {
        widget->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
  }

  const DialogTemplate& template_;
  DialogEvents& events_;
  QPointer<TemplateWindow> window_;
  std::map<int, QWidget*> controls_;
  std::map<int, std::string> plain_texts_;
  // In tab order, with whether the template shows them (a hidden window's
  // controls all read as invisible to Qt).
  std::vector<std::pair<QWidget*, bool>> tab_stops_;
  bool ended_ = false;
  int result_ = -1;
};

}  // namespace

std::unique_ptr<DialogHost> CreateQtDialogHost(const DialogTemplate& dialog_template,
                                               DialogEvents& events) {
  return std::make_unique<QtDialogHost>(dialog_template, events);
}

}  // namespace pagelark
