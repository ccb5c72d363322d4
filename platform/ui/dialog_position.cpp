/*
 * Keeps windows within their screen, stores their position in a profile section and can make them
 * ignore Esc.
 */
#include "platform/ui/dialog_position.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/base/profile.h"

namespace platform::ui {

namespace {

// Eats Esc before the dialog's own key handling sees it; keys the children use pass as before.
class CEscapeFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void MoveOnScreen(QWidget& window, QPoint at) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // The frame size counts the title bar and borders.
    const QSize size = window.frameGeometry().size().expandedTo(window.size());
    // QRect::right() is the last pixel inside, hence the + 1. On an area 0 to 1919, a window 400
    // wide asked for 1800 lands at 1520; one 2000 wide would get -80, which max lifts to 0.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
  }
  window.move(at);
}

void RestorePosition(QWidget& window, const platform::CProfile& profile, std::string_view section, QPoint fallback) {
  MoveOnScreen(window, QPoint(int(profile.GetInt(section, "XPos", fallback.x())),
                              int(profile.GetInt(section, "YPos", fallback.y()))));
}

bool SavePosition(const QWidget& window, platform::CProfile& profile, std::string_view section) {
  // A failed write of "XPos" skips "YPos".
  return profile.WriteInt(section, "XPos", window.pos().x()) && profile.WriteInt(section, "YPos", window.pos().y());
}

// The window owns the filter, which is deleted along with it.
void IgnoreEscape(QWidget& window) { window.installEventFilter(new CEscapeFilter(&window)); }

}  // namespace platform::ui
