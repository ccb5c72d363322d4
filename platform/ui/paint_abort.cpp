#include "platform/ui/paint_abort.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace platform::ui {

CPaintAbortWatcher::CPaintAbortWatcher() { previous_ = SetAbortWatcher(this); }

CPaintAbortWatcher::~CPaintAbortWatcher() {
  Disarm();
  SetAbortWatcher(previous_);
}

void CPaintAbortWatcher::Arm() {
  if (armed_ || !QCoreApplication::instance()) return;
  armed_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

void CPaintAbortWatcher::Disarm() {
  if (!armed_) return;
  armed_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
  for (auto& [receiver, event] : held_)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  held_.clear();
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
