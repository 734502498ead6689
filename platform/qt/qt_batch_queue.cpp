#include "platform/qt/qt_batch_queue.h"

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
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QWidget>& window : held_closes_) {
      if (window != nullptr) window->close();
    }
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

// Qt cannot show its queue without taking from it, so each pump is one pass
// that dispatches everything pending: the first peek of a pump reports
// "messages waiting", the dispatch runs the pass, the next peek ends the pump.
class QtBatchQueue : public MessageQueue {
 public:
  std::optional<QueuedMessage> PeekFirst() override {
    if (pass_done_) {
      pass_done_ = false;
      return std::nullopt;
    }
    return QueuedMessage{QueuedMessage::kPaint, 0};
  }
  void DispatchFirst() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    pass_done_ = true;
  }

 private:
  HoldClosingRequests hold_;
  bool pass_done_ = false;
};

}  // namespace

std::unique_ptr<MessageQueue> CreateQtBatchQueue() { return std::make_unique<QtBatchQueue>(); }

}  // namespace pagelark
