#include "platform/ui/paint_abort.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <mutex>

namespace platform::ui {
namespace {

// Qt's event queue orders everything the posting thread did, the queued call's own making included,
// before the task runs; its locks are invisible to the thread sanitizer. A sanitized build therefore
// posts under a lock of its own and passes through the same lock before a task starts, which orders
// the same things where the sanitizer sees it.
#if defined(__SANITIZE_THREAD__)
std::mutex g_post_order;
std::unique_lock<std::mutex> PostOrder() { return std::unique_lock<std::mutex>(g_post_order); }
void AfterPost() { std::lock_guard<std::mutex> pass(g_post_order); }
#else
int PostOrder() { return 0; }
void AfterPost() {}
#endif

// Read and written on the user-interface thread only.
int g_hold_depth = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_held_tasks;

}  // namespace

CTaskHold::CTaskHold() { ++g_hold_depth; }

CTaskHold::~CTaskHold() {
  if (--g_hold_depth > 0) return;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> tasks;
  tasks.swap(g_held_tasks);
  for (auto& [context, task] : tasks)
    if (context) PostTask(context, std::move(task));
}

void PostTask(QObject* context, std::function<void()> task) {
  if (!context || !task) return;
  [[maybe_unused]] const auto posting = PostOrder();
  QMetaObject::invokeMethod(
      context,
      [guard = QPointer<QObject>(context), task = std::move(task)]() mutable {
        AfterPost();
        if (g_hold_depth > 0) {
          g_held_tasks.emplace_back(guard, std::move(task));
          return;
        }
        task();
      },
      Qt::QueuedConnection);
}

bool TasksHeld() { return g_hold_depth > 0; }

CPaintAbortWatcher::CPaintAbortWatcher() { previous_ = SetAbortWatcher(this); }

CPaintAbortWatcher::~CPaintAbortWatcher() {
  Disarm();
  SetAbortWatcher(previous_);
}

void CPaintAbortWatcher::Arm() {
  if (armed_ || !QCoreApplication::instance()) return;
  armed_ = true;
  hold_.emplace();
  QCoreApplication::instance()->installEventFilter(this);
}

void CPaintAbortWatcher::Disarm() {
  if (!armed_) return;
  armed_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
  for (auto& [receiver, event] : held_)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  held_.clear();
  // The held tasks go back to the queue behind the held input.
  hold_.reset();
  for (auto& w : repaint_)
    if (auto* widget = qobject_cast<QWidget*>(w.data())) widget->update();
  repaint_.clear();
}

void CPaintAbortWatcher::Pump() {
  if (!armed_ || pumping_) return;
  pumping_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  pumping_ = false;
}

bool CPaintAbortWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (!armed_) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Pause) {
        RequestAbort();
        // The keys pressed before the Esc go with it.
        held_.erase(std::remove_if(held_.begin(), held_.end(),
                                   [](const auto& h) { return h.second->type() == QEvent::KeyPress; }),
                    held_.end());
        return true;
      }
      [[fallthrough]];
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
      held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
      return true;
    case QEvent::Timer: {
      // One tick of a timer waits for the end of the drawing; a timer firing again meanwhile adds none.
      const int id = static_cast<QTimerEvent*>(event)->timerId();
      const bool known = std::any_of(held_.begin(), held_.end(), [&](const auto& h) {
        return h.first == watched && h.second->type() == QEvent::Timer &&
               static_cast<QTimerEvent*>(h.second.get())->timerId() == id;
      });
      if (!known) held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
      return true;
    }
    case QEvent::Paint:
    case QEvent::UpdateRequest:
      // Nothing is painted inside a drawing; the window is asked again afterwards.
      if (std::find(repaint_.begin(), repaint_.end(), watched) == repaint_.end()) repaint_.emplace_back(watched);
      return true;
    default:
      return false;
  }
}

}  // namespace platform::ui
