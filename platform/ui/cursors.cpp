#include "platform/ui/cursors.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace platform::ui {

namespace {

// The tool cursors other than the magnifiers and the hand: all crosses.
constexpr std::array<int, 14> kCrossIds = {184, 195, 199, 202, 208, 210, 214,
                                           218, 220, 223, 232, 291, 293, 327};

// The select and editing tools' cursors drawn by the window system's own shapes.
Qt::CursorShape ShapeOf(int id) {
  switch (id) {
    case 315:
    case 282: return Qt::ArrowCursor;
    case 197: return Qt::DragCopyCursor;
    case 200: return Qt::PointingHandCursor;
    case 204:
    case 222: return Qt::SizeAllCursor;
    case 387: return Qt::SizeVerCursor;
    case 388: return Qt::SizeFDiagCursor;
    case 389: return Qt::SizeBDiagCursor;
    case 390: return Qt::SizeHorCursor;
    case 467: return Qt::OpenHandCursor;
    default: return Qt::BitmapCursor;
  }
}

QPixmap Blank() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  return pm;
}

void Outlined(QPainter& p, const std::function<void()>& draw) {
  p.setPen(QPen(Qt::white, 3));
  draw();
  p.setPen(QPen(Qt::black, 1));
  draw();
}

QCursor Magnifier(bool plus) {
  QPixmap pm = Blank();
  QPainter p(&pm);
  Outlined(p, [&] {
    p.drawEllipse(QRect(3, 3, 14, 14));
    p.drawLine(15, 15, 26, 26);
    p.drawLine(6, 10, 14, 10);
    if (plus) p.drawLine(10, 6, 10, 14);
  });
  p.end();
  return QCursor(pm, 10, 10);
}

QCursor Cross() {
  QPixmap pm = Blank();
  QPainter p(&pm);
  Outlined(p, [&] {
    p.drawLine(16, 4, 16, 28);
    p.drawLine(4, 16, 28, 16);
  });
  p.end();
  return QCursor(pm, 16, 16);
}

}  // namespace

bool IsKnownCursorId(int id) {
  if (id == 271 || id == 391 || id == 203 || ShapeOf(id) != Qt::BitmapCursor) return true;
  return std::find(kCrossIds.begin(), kCrossIds.end(), id) != kCrossIds.end();
}

QCursor CursorForId(int id) {
  if (!IsKnownCursorId(id)) return QCursor(Qt::ArrowCursor);
  static std::map<int, QCursor> made;
  auto it = made.find(id);
  if (it != made.end()) return it->second;
  const Qt::CursorShape shape = ShapeOf(id);
  QCursor c = shape != Qt::BitmapCursor ? QCursor(shape) : id == 271 ? Magnifier(true) : id == 391 ? Magnifier(false) : id == 203 ? QCursor(Qt::OpenHandCursor) : Cross();
  made.emplace(id, c);
  return c;
}

}  // namespace platform::ui
