/*
 * Dispatches Qt's pending events during a batch while an application-wide event filter holds back
 * closing. Each PumpPending call makes at most one processEvents pass; the held requests live in
 * the pump's HoldClosingRequests member and are released with it.
 */
#include "platform/qt/qt_batch_pump.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace pagelark {

namespace {

class HoldClosingRequests : public QObject {
 public:
  HoldClosingRequests() { QCoreApplication::instance()->installEventFilter(this); }
  ~HoldClosingRequests() override {
    // The filter goes first: still installed, it would catch the closes sent below and add to the
    // list being walked.
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QWidget>& window : held_closes_) {
      // A window deleted meanwhile reads as null.
      if (window != nullptr) window->close();
    }
    // Posted rather than sent, so it is handled when events are next processed, after the closes
    // above.
    if (held_quit_)
      QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Quit) {
      held_quit_ = true;
      return true;
    }
    if (event->type() == QEvent::Close) {
      // Only top-level windows are held; a child widget's close goes through.
      if (auto* window = qobject_cast<QWidget*>(target); window != nullptr && window->isWindow()) {
        held_closes_.emplace_back(window);
        event->ignore();  // refused for now, or the widget would close anyway
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> held_closes_;
  bool held_quit_ = false;
};

class QtBatchPump : public BatchPump {
 public:
  explicit QtBatchPump(std::function<bool()> display_lost)
      : display_lost_(std::move(display_lost)) {}
  void PumpPending() override {
    if (!display_lost_()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

 private:
  std::function<bool()> display_lost_;
  HoldClosingRequests hold_;
};

}  // namespace

std::unique_ptr<BatchPump> CreateQtBatchPump(std::function<bool()> display_lost) {
  return std::make_unique<QtBatchPump>(std::move(display_lost));
}

}  // namespace pagelark
