#include "platform/ui/cursors.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace platform::ui {

namespace {

// The tool cursors other than the magnifiers and the hand: crosses, some with a sign of their own (below).
constexpr std::array<int, 14> kCrossIds = {184, 195, 199, 202, 208, 210, 214,
                                           218, 220, 223, 232, 291, 293, 327};

// The select and editing tools' cursors drawn by the window system's own shapes.
Qt::CursorShape ShapeOf(int id) {
  switch (id) {
    case 315:
    case 282: return Qt::ArrowCursor;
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

// The arrow with a sign beside its tip, drawn by `sign` in the lower right quarter.
QCursor ArrowWith(const std::function<void(QPainter&)>& sign) {
  QPixmap pm = Blank();
  QPainter p(&pm);
  const QPolygon arrow({QPoint(1, 1), QPoint(1, 17), QPoint(5, 13), QPoint(8, 20), QPoint(10, 19), QPoint(7, 12),
                        QPoint(12, 12)});
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
  p.setBrush(Qt::NoBrush);
  Outlined(p, [&] { sign(p); });
  p.end();
  return QCursor(pm, 1, 1);
}

// A cross with a sign of its tool in the lower right quarter.
QCursor CrossWith(const std::function<void(QPainter&)>& sign) {
  QPixmap pm = Blank();
  QPainter p(&pm);
  Outlined(p, [&] {
    p.drawLine(12, 2, 12, 22);
    p.drawLine(2, 12, 22, 12);
    sign(p);
  });
  p.end();
  return QCursor(pm, 12, 12);
}

// The cursors with a sign: 197 the arrow with a cross (picking, pasting, aligning), 199 the arrow with a
// corner (vertex and corner tools), 200 the same corner inverted (over a vertex or corner), 208 the cross
// with a cut line (slice, polygon), 218 with a band (windows, area capture), 223 with a letter (label),
// 232 with a box (rectangle, instance).
bool SignedCursor(int id, QCursor* out) {
  switch (id) {
    case 197:
      *out = ArrowWith([](QPainter& p) {
        p.drawLine(22, 16, 22, 28);
        p.drawLine(16, 22, 28, 22);
      });
      return true;
    case 199:
      *out = ArrowWith([](QPainter& p) {
        p.drawLine(16, 18, 28, 18);
        p.drawLine(28, 18, 28, 30);
      });
      return true;
    case 200:
      *out = ArrowWith([](QPainter& p) {
        p.drawLine(16, 18, 16, 30);
        p.drawLine(16, 30, 28, 30);
      });
      return true;
    case 208:
      *out = CrossWith([](QPainter& p) { p.drawLine(17, 29, 29, 17); });
      return true;
    case 218:
      *out = CrossWith([](QPainter& p) {
        p.drawLine(17, 17, 29, 17);
        p.drawLine(17, 17, 17, 29);
        p.drawLine(23, 29, 29, 29);
        p.drawLine(29, 23, 29, 29);
      });
      return true;
    case 223:
      *out = CrossWith([](QPainter& p) {
        p.drawLine(17, 17, 29, 17);
        p.drawLine(23, 17, 23, 29);
      });
      return true;
    case 232:
      *out = CrossWith([](QPainter& p) { p.drawRect(17, 17, 11, 11); });
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsKnownCursorId(int id) {
  if (id == 271 || id == 391 || id == 203 || id == 197 || id == 200 || ShapeOf(id) != Qt::BitmapCursor) return true;
  return std::find(kCrossIds.begin(), kCrossIds.end(), id) != kCrossIds.end();
}

QCursor CursorForId(int id) {
  if (!IsKnownCursorId(id)) return QCursor(Qt::ArrowCursor);
  static std::map<int, QCursor> made;
  auto it = made.find(id);
  if (it != made.end()) return it->second;
  const Qt::CursorShape shape = ShapeOf(id);
  QCursor c;
  if (SignedCursor(id, &c)) {
    made.emplace(id, c);
    return c;
  }
  c = shape != Qt::BitmapCursor ? QCursor(shape) : id == 271 ? Magnifier(true) : id == 391 ? Magnifier(false) : id == 203 ? QCursor(Qt::OpenHandCursor) : Cross();
  made.emplace(id, c);
  return c;
}

}  // namespace platform::ui
