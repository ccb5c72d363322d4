/*
 * Keeps an ellipse's parameters and its boundary polygon in step. Rebuild generates the polygon
 * from a set of parameters and replaces both together; polygonising, inflating, dragging and the
 * scaled copies go through it. Move and Scale instead change the existing vertices and the
 * parameters side by side. Picking finds the outline edge nearest to a point and tests that edge's
 * start against four rectangles at the axis ends, whose order gives the codes DragHandle takes.
 */
#include "editor/database/ellipse.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "editor/database/archive.h"
#include "editor/database/circle.h"
#include "editor/database/db_services.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "geometry/curve_points.h"
#include "geometry/planar.h"

namespace {

// The comma expression registers the factory during static initialisation and leaves the flag
// true.
[[maybe_unused]] const bool kRegistered = (RegisterObjectClass("CEllipse", &CreateEllipse), true);

// Turns about (cx, cy) by `degrees`.
CTransform RotationAbout(int32_t cx, int32_t cy, double degrees) {
  // The transforms apply from right to left: the centre goes to the origin, the turn happens
  // there, and the centre goes back.
  CTransform to, turn, back;
  to.Translate(cx, cy);
  turn.Set(degrees, 1.0, 1, 0, 0);
  back.Translate(-cx, -cy);
  return CTransform::Compose(CTransform::Compose(to, turn), back);
}

// Measured against a point 1000 units to the right of the centre; only its direction matters.
// Adding 1000.0 makes the sum a double, so it cannot overflow an integer coordinate.
double DirectionDegrees(const Point& centre, const Point& p) {
  return VectorAngle(centre.x + 1000.0, centre.y, centre.x, centre.y, p.x, p.y) * kDegreesPerRadian;
}

bool InRect(const Rect& r, const Point& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top; }

}  // namespace

CObj* CreateEllipse() { return new (std::nothrow) CEllipse(); }

void CEllipse::SetParameters(int32_t edges, int32_t a, int32_t b, Point centre, double rotation) {
  edges_ = edges;
  a_ = a;
  b_ = b;
  cx_ = centre.x;
  cy_ = centre.y;
  rotation_ = rotation;
}

bool CEllipse::Rebuild(int32_t cx, int32_t cy, int32_t a, int32_t b, double rotation, int edges) {
  // Sums are taken in 64 bits, and min and max order the sides even for a negative radius: cx 100
  // with a -30 gives 70 to 130.
  const Rect gen{static_cast<int32_t>(std::min<int64_t>(int64_t(cx) - a, int64_t(cx) + a)),
                 static_cast<int32_t>(std::min<int64_t>(int64_t(cy) - b, int64_t(cy) + b)),
                 static_cast<int32_t>(std::max<int64_t>(int64_t(cx) - a, int64_t(cx) + a)),
                 static_cast<int32_t>(std::max<int64_t>(int64_t(cy) - b, int64_t(cy) + b))};
  int kept = 0;
  std::vector<Point> pts = EllipsePoints(gen, edges, &kept);
  if (pts.empty()) return false;
  // The last step that can fail; parameters, box and vertices are written only after it, so a
  // refusal leaves the old ellipse whole.
  Point* v = new (std::nothrow) Point[pts.size()];
  if (!v) return false;
  SetParameters(edges, a, b, {cx, cy}, rotation);
  const CTransform turn = RotationAbout(cx, cy, rotation);
  box_ = kEmptyBox;
  for (size_t i = 0; i < pts.size(); ++i) {
    // The box grows from the turned points, so it bounds the polygon as rotated, not the unrotated
    // ellipse.
    v[i] = turn.Map(pts[i]);
    GrowBox(box_, v[i].x, v[i].y);
  }
  AdoptVertices(v, static_cast<int>(pts.size()));
  return true;
}

void CEllipse::Polygonise(double cx, double cy, double a, double b, double rotation, int edges) {
  // Micrometres become database units, so a radius of 1.5 is stored as 1500. Rebuild's result is
  // dropped, and the caller is not told of a refusal.
  Rebuild(RoundToInt32(cx * 1000), RoundToInt32(cy * 1000), RoundToInt32(a * 1000), RoundToInt32(b * 1000), rotation,
          edges);
}

void CEllipse::RebuildOutline() { Rebuild(cx_, cy_, a_, b_, rotation_, edges_); }

CBoundary* CEllipse::ToBoundary() const {
  CBoundary* out = new (std::nothrow) CBoundary();
  if (!out) return nullptr;
  CopyBoundaryTo(out);
  out->SetKind(kKindBoundary);
  return out;
}

// Does not check that the radii match: only a_ is passed on, so a caller wanting the same shape
// must compare them first, as ScaledCopyXY does.
CCircle* CEllipse::ToCircle() const {
  CCircle* c = new (std::nothrow) CCircle();
  if (!c) return nullptr;
  CopyBoundaryTo(c);
  c->SetKind(kKindCircle);
  c->SetParameters(edges_, 0, a_, {cx_, cy_}, 0.0, 0.0);
  return c;
}

CObj* CEllipse::Clone() const {
  CEllipse* copy = new (std::nothrow) CEllipse();
  if (!copy) return nullptr;
  CopyBoundaryTo(copy);
  copy->SetParameters(edges_, a_, b_, {cx_, cy_}, rotation_);
  return copy;
}

void CEllipse::Serialize(CArchive& ar) {
  CBoundary::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(edges_);
    ar.WriteI32(a_);
    ar.WriteI32(b_);
    ar.WriteI32(cx_);
    ar.WriteI32(cy_);
    ar.WriteBytes(&rotation_, sizeof rotation_);
    return;
  }
  // The reads must keep the order of the writes above, after the boundary's own data. A rotation
  // that cannot be read becomes 0.
  edges_ = ar.ReadI32();
  a_ = ar.ReadI32();
  b_ = ar.ReadI32();
  cx_ = ar.ReadI32();
  cy_ = ar.ReadI32();
  if (!ar.ReadBytes(&rotation_, sizeof rotation_)) rotation_ = 0;
}

int CEllipse::IsSelectable(const CDbSettings* settings) const { return RoundShapeOpens(*this, settings, kKindFlagEB); }

int CEllipse::TouchedByObject(const CObj* selecting, const CDbSettings* settings) const {
  return RoundShapeTouched(*this, selecting, settings, kKindFlagEB);
}

int CEllipse::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
                       int) const {
  return RoundShapePickTest(*this, view, area, settings, mode, distance, kKindFlagEB);
}

void CEllipse::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int, const CTransform* transform) const {
  DrawRoundShape(*this, {cx_, cy_}, dc, view, dx, dy, transform);
}

void CEllipse::Move(int32_t dx, int32_t dy) {
  CBoundary::Move(dx, dy);
  // The centre has to follow the vertices, or the next Rebuild would put the outline back at the
  // old place.
  cx_ += dx;
  cy_ += dy;
}

// Scales about the ellipse's own centre, so cx_ and cy_ stay. The radii take the factor's absolute
// value: 1000 scaled by -0.5 becomes 500.
void CEllipse::Scale(double f) {
  Point* v = GetVertices();
  for (int i = 0; i < GetVertexCount(); ++i) v[i] = {ScaleCoord(v[i].x, cx_, f), ScaleCoord(v[i].y, cy_, f)};
  a_ = RoundToInt32(std::fabs(f) * a_);
  b_ = RoundToInt32(std::fabs(f) * b_);
  RecalcBox();
}

void CEllipse::Inflate(double amount) {
  // The amount is in micrometres and the radii are in database units: 0.25 adds 250 to each
  // radius, and a negative amount shrinks them.
  const double d = amount * 1000;
  Rebuild(cx_, cy_, RoundToInt32(a_ + d), RoundToInt32(b_ + d), rotation_, edges_);
  RecalcBox();
}

CObj* CEllipse::ScaledCopy(double f, bool has_x, int32_t x, bool has_y, int32_t y) const {
  CEllipse* copy = static_cast<CEllipse*>(Clone());
  if (!copy) return nullptr;
  // Without a given x the centre stays on that axis. Otherwise its distance from x is scaled:
  // centre 1000, x 200 and factor 2 give 200 + 1600 = 1800.
  const int32_t cx = has_x ? RoundToInt32(x + static_cast<double>(RoundToInt(f * (double(cx_) - x)))) : cx_;
  const int32_t cy = has_y ? RoundToInt32(y + static_cast<double>(RoundToInt(f * (double(cy_) - y)))) : cy_;
  // An ellipse is symmetric under a half turn, so a mirroring factor only moves the centre.
  copy->Rebuild(cx, cy, RoundToInt32(std::fabs(f) * a_), RoundToInt32(std::fabs(f) * b_), rotation_, edges_);
  copy->RecalcBox();
  return copy;
}

CObj* CEllipse::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  if (std::fabs(fx - fy) < 1e-7) return ScaledCopy(fx, has_x, x, has_y, y);
  if (!has_x) x = cx_;
  if (!has_y) y = cy_;
  // Unequal factors skew axes that are not parallel to x and y, so new radii at the same rotation
  // cannot describe the result; the polygon is scaled as a plain boundary instead.
  if (std::fabs(std::fmod(rotation_, 90)) >= 1e-7) {
    std::unique_ptr<CBoundary> temp(ToBoundary());
    return temp ? temp->ScaledCopyXY(fx, fy, true, x, true, y) : nullptr;
  }
  std::unique_ptr<CEllipse> copy(static_cast<CEllipse*>(Clone()));
  if (!copy) return nullptr;
  const int32_t cx = RoundToInt32(x + static_cast<double>(RoundToInt((double(cx_) - x) * fx)));
  const int32_t cy = RoundToInt32(y + static_cast<double>(RoundToInt((double(cy_) - y) * fy)));
  // A quarter turn lays the ellipse's own x axis along the cell's y axis.
  const bool quarter = std::fabs(std::fmod(rotation_, 180)) >= 1e-7;
  // At rotation 90, radii 100 and 50 with fx 2 and fy 3 become 300 and 100. A rotation of 270 also
  // counts as a quarter turn, as its remainder by 180 is 90.
  const int32_t a = RoundToInt32(std::fabs(quarter ? fy : fx) * a_);
  const int32_t b = RoundToInt32(std::fabs(quarter ? fx : fy) * b_);
  copy->Rebuild(cx, cy, a, b, rotation_, edges_);
  copy->RecalcBox();
  // Equal radii make the result a circle, so callers must not assume a CEllipse. If the circle
  // cannot be allocated, the ellipse is returned.
  if (copy->a_ == copy->b_) {
    if (CCircle* circle = copy->ToCircle()) return circle;
  }
  return copy.release();
}

void CEllipse::AxisEndRects(Rect out[4]) const {
  const int64_t a = a_, b = b_, cx = cx_, cy = cy_;
  const auto rect = [](int64_t l, int64_t bo, int64_t r, int64_t t) {
    const auto c = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return NormalizedRect({c(l), c(bo), c(r), c(t)});
  };
  // Each rectangle is centred on an axis end and reaches a fifth of each radius: with radii 1000
  // and 500 about the origin, the right one spans 800 to 1200 by -100 to 100. The 64-bit sums are
  // clamped to the coordinate range before they are turned.
  const Rect own[4] = {rect(cx + a - a / 5, cy - b / 5, cx + a + a / 5, cy + b / 5),
                       rect(cx - a / 5, cy + b - b / 5, cx + a / 5, cy + b + b / 5),
                       rect(cx - a - a / 5, cy - b / 5, cx - a + a / 5, cy + b / 5),
                       rect(cx - a / 5, cy - b - b / 5, cx + a / 5, cy - b + b / 5)};
  const CTransform turn = RotationAbout(cx_, cy_, rotation_);
  for (int i = 0; i < 4; ++i) out[i] = turn.MapRect(own[i]);
}

int CEllipse::PickHandle(const CDbView* view, const Rect& area, int* index) const {
  if (!view || IsSlim(view)) return 0;
  const CDbSettings* settings = RoundShapeSettings(view);
  if (!settings) return 0;
  if (!RectTouchesObject(area, this)) return 1;
  const Point c = RectCentre(area);
  Rect wide = area;
  wide.left -= a_ / 10;
  wide.right += a_ / 10;
  wide.bottom -= b_ / 10;
  wide.top += b_ / 10;
  // The reach is the distance from the area's centre to a widened corner: for a point-sized area
  // and radii 1000 and 500 it is that of (100, 50), about 112.
  const int32_t limit = PointDistanceRounded(c.x, c.y, wide.right, wide.bottom);
  const Point* v = GetVertices();
  int best = 0;
  int32_t best_d = limit;
  // Edge k runs from vertex k - 1 to k, which leaves 0 free to mean that no edge is in reach. The
  // strict comparison keeps the first of equally near edges.
  for (int k = 1; k < GetVertexCount(); ++k) {
    const int32_t d = PointToSegmentDistanceP(v[k - 1], v[k], c);
    if (d < best_d) {
      best = k;
      best_d = d;
    }
  }
  if (best == 0) return settings->IsKindSelectable(kKindFlagEB) ? 2 : 1;
  if (index) *index = best;
  Rect ends[4];
  AxisEndRects(ends);
  for (const Rect& r : ends) {
    if (InRect(r, v[best - 1])) {
      return EdgeDirectionClass(SegmentAngleDegrees(v[best - 1].x, v[best - 1].y, v[best].x, v[best].y) +
                                view->DisplayAngle());
    }
  }
  // An edge was hit, but it starts outside all four axis-end rectangles.
  return 10;
}

int CEllipse::FindDragHandle(const CDbView* view, const Point& point) const {
  if (!view || IsSlim(view)) return -1;
  // The same reach as PickHandle has for a point-sized area, so both find the same edge there.
  const int32_t limit = PointDistanceRounded(point.x, point.y, point.x + a_ / 10, point.y - b_ / 10);
  const Point* v = GetVertices();
  int best = 0;
  int32_t best_d = limit;
  for (int k = 1; k < GetVertexCount(); ++k) {
    const int32_t d = PointToSegmentDistanceP(v[k - 1], v[k], point);
    if (d < best_d) {
      best = k;
      best_d = d;
    }
  }
  if (best == 0) return -1;
  Rect ends[4];
  AxisEndRects(ends);
  for (int i = 0; i < 4; ++i) {
    // Where rectangles overlap, the lowest index wins.
    if (InRect(ends[i], v[best - 1])) return i;
  }
  return 4;
}

int CEllipse::DragHandle(int, int code, const Point& from, const Point& to) {
  const Point centre{cx_, cy_};
  // The straight distance from the centre, not its projection on the axis: dragging to an offset
  // of (3000, 4000) gives a radius of 5000.
  const int32_t d = PointDistanceRounded(cx_, cy_, to.x, to.y);
  int32_t a = a_, b = b_;
  double rotation = rotation_;
  switch (code) {
    case 0:
    case 2: a = d; break;
    case 1:
    case 3: b = d; break;
    // Adding only the change in direction keeps the outline from jumping when it is grabbed: from
    // 10 to 55 degrees turns a rotation of 30 into 75.
    case 4: rotation += DirectionDegrees(centre, to) - DirectionDegrees(centre, from); break;
    default: break;
  }
  Rebuild(cx_, cy_, a, b, rotation, edges_);
  return 0;
}
