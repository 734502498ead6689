#include "platform/qt/modal_loop.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "platform/qt/x11_connection.h"

namespace pagelark {

namespace {

// Sees a quit request go by (it still goes on to the application), as
// QDialog::exec's loop is ended by one.
class QuitWatch : public QObject {
 public:
  QuitWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~QuitWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool seen() const { return seen_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Quit) seen_ = true;
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

std::optional<int> RunModalLoop(QDialog& dialog) {
  // Without X there is nothing to guard: Qt's own loop.
  const int socket = X11ConnectionSocket();
  if (socket < 0) return dialog.exec();

  QPointer<QDialog> guard(&dialog);
  bool finished = false;
  const QMetaObject::Connection done =
      QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
  QuitWatch quit;
  if (dialog.windowModality() == Qt::NonModal) dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  // Qt is never left waiting inside its own processing, where a broken
  // connection ends the program: the loop waits here, for the display's
  // socket or at most 10 ms (Qt's timers and posted events), and looks
  // before each pass.
  while (!finished && !quit.seen() && guard != nullptr) {
    if (X11ConnectionLost()) {
      QObject::disconnect(done);
      return std::nullopt;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (finished || quit.seen() || guard == nullptr) break;
    pollfd ready = {socket, POLLIN, 0};
    ::poll(&ready, 1, 10);
  }
  QObject::disconnect(done);
  return guard != nullptr ? guard->result() : static_cast<int>(QDialog::Rejected);
}

}  // namespace pagelark
