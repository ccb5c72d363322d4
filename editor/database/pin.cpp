/*
 * A pin is a boundary polygon with up to four lines of text drawn in its box. Draw lets the
 * boundary draw itself, then DrawText composes the caller's transform with the placement of each
 * line, or draws a single stroke when the text would be too small. The placements and the size
 * test share the same line frames, so a change to a frame affects both. Copying, moving and
 * scaling first handle the polygon and then bring along the optional location.
 */
#include "editor/database/pin.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "editor/database/archive.h"
#include "editor/database/db_services.h"
#include "editor/database/label.h"
#include "geometry/planar.h"
#include "platform/base/painter.h"

namespace {

// The constant exists for its initialiser's side effect, which ties the class name to CreatePin;
// the comma expression then yields true.
[[maybe_unused]] const bool kRegistered = (RegisterObjectClass("CPin", &CreatePin), true);

constexpr char kAccessHeading[] = "Access Direction :";

}  // namespace

// Gives null when memory runs out instead of throwing, as Clone does.
CObj* CreatePin() { return new (std::nothrow) CPin(); }

void CPin::SetName(const char* name) {
  // An empty string is still a name: GetName then returns "" and not null.
  if (name) {
    name_ = std::string(name);
  } else {
    name_.reset();
  }
}

std::string CPin::DirectionLine() const {
  switch (direction) {
    case kNone: return "Direction : NONE";
    case kInput: return "Direction : INPUT";
    case kOutput: return "Direction : OUTPUT";
    default: return "";
  }
}

std::string CPin::AccessLine() const {
  std::string words;
  if (access & kLeft) words += "LEFT ";
  if (access & kRight) words += "RIGHT ";
  if (access & kTop) words += "TOP ";
  if (access & kBottom) words += "BOTTOM ";
  if (words.empty()) words = "NONE";
  while (!words.empty() && words.back() == ' ') words.pop_back();
  // 18 characters, the terminating zero left out. "LEFT" gets 7 spaces on each side and becomes 18
  // long. Since the magnification depends on the text length, the padding keeps short words from
  // being drawn larger than the heading. All four words together are 21 long and stay unpadded.
  const size_t width = sizeof kAccessHeading - 1;
  if (words.size() < width) {
    const std::string pad((width - words.size()) / 2, ' ');
    words = pad + words + pad;
  }
  return words;
}

CObj* CPin::Clone() const {
  CPin* copy = new (std::nothrow) CPin();
  if (!copy) return nullptr;
  CopyBoundaryTo(copy);
  // The pin's own fields are copied one by one, so a new field needs a line here.
  copy->name_ = name_;
  copy->direction = direction;
  copy->access = access;
  copy->location_ = location_;
  return copy;
}

Point CPin::GetLocation() const {
  if (location_) return *location_;
  return GetVertexCount() > 0 ? GetVertices()[0] : Point{};
}

void CPin::Move(int32_t dx, int32_t dy) {
  CBoundary::Move(dx, dy);
  // An unset location needs no step, because GetLocation then reads the first vertex.
  if (location_) location_ = Point{location_->x + dx, location_->y + dy};
}

// The polygon scales about its own centroid when a coordinate is missing; the location follows about
// the same centre.
CObj* CPin::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  CObj* copy = CBoundary::ScaledCopyXY(fx, fy, has_x, x, has_y, y);
  CPin* pin = dynamic_cast<CPin*>(copy);
  if (!pin || !location_) return copy;
  if (!has_x || !has_y) {
    int32_t gx = 0, gy = 0;
    // Measured on this pin, whose vertices are still unscaled, and not on the copy.
    PolygonCentroid(GetVertexCount(), GetVertices(), &gx, &gy);
    if (!has_x) x = gx;
    if (!has_y) y = gy;
  }
  pin->location_ = Point{ScaleCoord(location_->x, x, fx), ScaleCoord(location_->y, y, fy)};
  return copy;
}

void CPin::ScaleXY(double fx, double fy) {
  int32_t gx = 0, gy = 0;
  // The centroid is taken before the vertices change. Without one, neither polygon nor location is
  // scaled.
  if (!PolygonCentroid(GetVertexCount(), GetVertices(), &gx, &gy)) return;
  CBoundary::ScaleXY(fx, fy);
  if (location_) location_ = Point{ScaleCoord(location_->x, gx, fx), ScaleCoord(location_->y, gy, fy)};
}

namespace {

// Cap height and baseline of pin text line 0..4 in the pin's box.
void PinLineFrame(const Rect& box, int line, double* cap, int64_t* y) {
  const int64_t t = box.top, b = box.bottom, h = t - b;
  switch (line) {
    case 0:
      *cap = static_cast<double>(std::llabs(h));
      *y = (t + b) / 2;
      break;
    case 1:
      *cap = std::fabs(static_cast<double>(RoundToInt(h / 2.0)));
      *y = RoundToInt((5.0 * t + b) / 6);
      break;
    case 2:
      *cap = std::fabs(static_cast<double>(RoundToInt(0.1 * h)));
      *y = RoundToInt((3.0 * t + 5.0 * b) / 8);
      break;
    case 3:
      *cap = std::fabs(static_cast<double>(RoundToInt(0.1 * h)));
      *y = RoundToInt((2.0 * t + 6.0 * b) / 8);
      break;
    default:
      *cap = std::fabs(static_cast<double>(RoundToInt(0.1 * h)));
      *y = RoundToInt((t + 7.0 * b) / 8);
      break;
  }
}

double PinLineMagnification(const Rect& box, std::string_view text, int line) {
  double cap = 0;
  int64_t y = 0;
  PinLineFrame(box, line, &cap, &y);
  const double width = std::fabs(double(box.right) - box.left);
  return std::min(width / (1000.0 * static_cast<double>(text.size()) + 2000.0), cap * 0.001);
}

}  // namespace

CTransform PlacePinTextLine(const CBoundary& pin, std::string_view text, int line) {
  const Rect& box = pin.GetBox();
  double cap = 0;
  int64_t y = 0;
  PinLineFrame(box, line, &cap, &y);
  const double magnification = PinLineMagnification(box, text, line);
  const int32_t x = static_cast<int32_t>((int64_t(box.left) + box.right) / 2);
  CTransform placement;
  if (!placement.Set(0.0, magnification, 1, x, static_cast<int32_t>(y))) placement.Translate(x, static_cast<int32_t>(y));
  return placement;
}

void CPin::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
                const CTransform* transform) const {
  CBoundary::Draw(dc, view, dx, dy, depth, transform);
  if (dc && view && transform) DrawText(dc, view, dx, dy, transform);
}

void CPin::DrawText(platform::Painter* dc, const CDbView* view, int dx, int dy, const CTransform* transform) const {
  const std::string name = name_.value_or("");
  const CTransform whole = CTransform::Compose(*transform, PlacePinTextLine(*this, name, 0));
  // A box without height or width has no room for text (a placement cannot hold magnification 0).
  if (PinLineMagnification(box_, name, 0) > 0 && view->PixelsPerUnit() * whole.GetMagnification() >= 0.004) {
    const std::string lines[4] = {name, DirectionLine(), kAccessHeading, AccessLine()};
    for (int k = 0; k < 4; ++k) {
      // Tested per line, since in a box 4 units high the name has cap 2 while the lower lines
      // round to 0.
      if (!(PinLineMagnification(box_, lines[k], k + 1) > 0)) continue;
      const CTransform placed = CTransform::Compose(*transform, PlacePinTextLine(*this, lines[k], k + 1));
      DrawStrokeText(dc, view, dx, dy, &placed, 9, lines[k]);
    }
    return;
  }
  const int64_t cx = (int64_t(box_.left) + box_.right) / 2, cy = (int64_t(box_.bottom) + box_.top) / 2;
  // The stroke covers the middle 60 percent of the width: a box from 0 to 1000 gives 200 to 800.
  const int64_t g = RoundToInt(0.3 * (double(box_.right) - box_.left));
  const Point a = transform->Map(Point{static_cast<int32_t>(cx - g), static_cast<int32_t>(cy)});
  const Point b = transform->Map(Point{static_cast<int32_t>(cx + g), static_cast<int32_t>(cy)});
  dc->MoveTo(ToDeviceX(*view, a.x) + dx, ToDeviceY(*view, a.y) + dy);
  dc->LineTo(ToDeviceX(*view, b.x) + dx, ToDeviceY(*view, b.y) + dy);
}
