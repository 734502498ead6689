#include "platform/qt/qt_window_system.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "platform/qt/modal_loop.h"
#include "platform/qt/qt_batch_pump.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_translations.h"
#include "platform/qt/x11_connection.h"

namespace pagelark {

QtWindowSystem::QtWindowSystem(std::string application_title)
    : application_title_(std::move(application_title)), argv0_(application_title_) {
  argv_[0] = argv0_.data();
}

QtWindowSystem::~QtWindowSystem() = default;

void QtWindowSystem::EnsureApplication(const std::string& platforms) {
  if (QApplication::instance() != nullptr) return;
  if (!platforms.empty()) {
    platforms_ = platforms;
    argv_[1] = platform_flag_.data();
    argv_[2] = platforms_.data();
    argc_ = 3;
  }
  application_ = std::make_unique<QApplication>(argc_, argv_);
  QApplication::setApplicationName(FromUtf8(application_title_));
  // The program ends when start-up is done, not when its last window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  translations_ = std::make_unique<QtTranslations>(QLocale::system());
}

std::unique_ptr<DialogHost> QtWindowSystem::CreateDialogHost(const DialogTemplate& dialog_template,
                                                             DialogEvents& events) {
  EnsureApplication();
  return CreateQtDialogHost(dialog_template, events);
}

std::unique_ptr<BatchPump> QtWindowSystem::BeginBatch() {
  EnsureApplication();
  return CreateQtBatchPump([this] { return DisplayLost(); });
}

bool QtWindowSystem::DisplayLost() { return X11ConnectionLost(); }

void QtWindowSystem::OpenWebPage(const std::string& address) {
  EnsureApplication();
  QDesktopServices::openUrl(QUrl(FromUtf8(address)));
}

std::optional<std::string> QtWindowSystem::BrowseForFolder(const std::string& title,
                                                           const std::string& preselect) {
  EnsureApplication();
  QFileDialog dialog(QApplication::activeWindow(), FromUtf8(title), FromSystem(preselect));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (RunModalLoop(dialog).value_or(QDialog::Rejected) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return ToSystem(chosen.front());
}

std::optional<int> QtWindowSystem::Show(const std::string& text, const std::string& caption,
                                        MessageIcon icon) {
  EnsureApplication();
  QMessageBox::Icon qt_icon = QMessageBox::NoIcon;
  switch (icon) {
    case MessageIcon::kError:
      qt_icon = QMessageBox::Critical;
      break;
    case MessageIcon::kWarning:
      qt_icon = QMessageBox::Warning;
      break;
    case MessageIcon::kInformation:
      qt_icon = QMessageBox::Information;
      break;
    case MessageIcon::kNone:
      break;
  }
  // Over the dialog that is up, if any, as a box owned by it; otherwise
  // without an owner. The progress notice stays on top of every other
  // window and would cover a box of no owner (its OK button too, with the
  // batch waiting on it): while it is up, the box stays on top as well,
  // and comes above it, being shown later.
  QMessageBox box(qt_icon, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok,
                  QApplication::activeModalWidget());
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (box.parentWidget() == nullptr && window->isVisible() &&
        window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
  }
  // Nothing when the display went away while it was up: not seen.
  return RunModalLoop(box).has_value() ? std::optional<int>(kIdOk) : std::nullopt;
}

}  // namespace pagelark
