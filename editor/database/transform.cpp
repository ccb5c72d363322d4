/*
 * Maps points, rectangles and polygons through a placement that mirrors y, rotates, scales and
 * then offsets. Angle, magnification, reflection and offset are the master state, and the matrix
 * coefficients are derived from them. Changing the angle, magnification or reflection therefore
 * needs UpdateMatrix before the next mapping, while an offset change may patch its two
 * coefficients alone.
 */
#include "editor/database/transform.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "editor/database/boundary.h"

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
}

// Refused input returns 0 and leaves the previous transform intact. Any reflection other than -1
// is stored as 1.
int CTransform::Set(double angle, double magnification, int32_t reflection, int32_t dx, int32_t dy) {
  if (!std::isfinite(angle) || !std::isfinite(magnification) || magnification == 0) return 0;
  angle_ = angle;
  magnification_ = magnification;
  reflection_ = reflection == -1 ? -1 : 1;
  dx_ = dx;
  dy_ = dy;
  UpdateMatrix();
  return 1;
}

void CTransform::UpdateMatrix() {
  double a = angle_ * kRadiansPerDegree;
  double c = std::cos(a), s = std::sin(a);
  m_[0] = magnification_ * c;
  m_[1] = -reflection_ * magnification_ * s;
  m_[2] = dx_;
  m_[3] = magnification_ * s;
  m_[4] = reflection_ * magnification_ * c;
  m_[5] = dy_;
}

void CTransform::Translate(int32_t ddx, int32_t ddy) {
  // The sum is taken in 64 bits, so it cannot overflow before it is clamped.
  dx_ = SaturateToInt32(int64_t(dx_) + ddx);
  dy_ = SaturateToInt32(int64_t(dy_) + ddy);
  m_[2] = dx_;
  m_[5] = dy_;
}

void CTransform::SetOffset(int32_t dx, int32_t dy) {
  dx_ = dx;
  dy_ = dy;
  m_[2] = dx_;
  m_[5] = dy_;
}

CTransform CTransform::Inverse() const {
  CTransform t;
  double m = magnification_;
  if (m == 0 || !std::isfinite(m)) return t;  // refused by Set; nothing sensible to undo
  double a = angle_ * kRadiansPerDegree;
  double c = std::cos(a), s = std::sin(a);
  // Undoing a mirrored rotation keeps the angle's sign: with reflection -1, an angle of 30 stays
  // 30; unmirrored it becomes -30.
  t.angle_ = -reflection_ * angle_;
  t.magnification_ = 1 / m;
  t.reflection_ = reflection_;
  const double x = dx_, y = dy_;
  // The offset is carried back through the inverse rotation and scale. Angle 90, magnification 2
  // and offset (10, 20) give (-10, 5). Rounding here means a round trip can miss the starting
  // point slightly.
  t.dx_ = RoundToInt32((-x * c - y * s) / m);
  t.dy_ = RoundToInt32(reflection_ * static_cast<double>(RoundToInt32((x * s - y * c) / m)));
  t.UpdateMatrix();
  return t;
}

// The result applies inner first, then outer. An outer mirror reverses the inner rotation: outer
// angle 90 with reflection -1 and inner angle 30 give 60.
CTransform CTransform::Compose(const CTransform& outer, const CTransform& inner) {
  CTransform t;
  t.angle_ = outer.reflection_ * inner.angle_ + outer.angle_;
  t.magnification_ = outer.magnification_ * inner.magnification_;
  t.reflection_ = outer.reflection_ * inner.reflection_;
  const double* m = outer.m_;
  t.dx_ = RoundToInt32(m[0] * inner.dx_ + m[1] * inner.dy_ + m[2]);
  t.dy_ = RoundToInt32(m[3] * inner.dx_ + m[4] * inner.dy_ + m[5]);
  t.UpdateMatrix();
  return t;
}

void CTransform::MapXY(int32_t x, int32_t y, Point* out) const {
  out->x = RoundToInt32(x * m_[0] + y * m_[1] + m_[2]);
  out->y = RoundToInt32(x * m_[3] + y * m_[4] + m_[5]);
}

void CTransform::MapXYTo(int32_t x, int32_t y, int32_t* ox, int32_t* oy) const {
  Point p;
  MapXY(x, y, &p);
  *ox = p.x;
  *oy = p.y;
}

// Fractional input is rounded only after mapping, so 0.4 at magnification 10 lands on 4, not 0.
void CTransform::MapDoubleXY(double x, double y, int32_t* ox, int32_t* oy) const {
  *ox = RoundToInt32(x * m_[0] + y * m_[1] + m_[2]);
  *oy = RoundToInt32(x * m_[3] + y * m_[4] + m_[5]);
}

Rect& CTransform::MapRect(Rect& out, const Rect& r) const {
  if (IsIdentity()) {
    out = NormalizedRect(r);
    return out;
  }
  Rect box = kEmptyBox;
  // Off the right angles all four corners are needed: a 10 by 10 square at 45 degrees sends two
  // opposite corners to (0, 0) and (0, 14), which alone would give no width.
  if (std::fmod(angle_, 90.0) != 0) {
    const Point corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
    for (const Point& c : corners) {
      Point p = Map(c);
      GrowBox(box, p.x, p.y);
    }
  } else {
    Point a = Map(Point{r.left, r.bottom}), b = Map(Point{r.right, r.top});
    GrowBox(box, a.x, a.y);
    GrowBox(box, b.x, b.y);
  }
  // Written last, so out may be the same object as r.
  out = box;
  return out;
}

bool CTransform::MapsIntoInt32(int64_t left, int64_t bottom, int64_t right, int64_t top) const {
  const double xs[2] = {double(left), double(right)}, ys[2] = {double(bottom), double(top)};
  auto fits = [](double v) { return std::llround(v) >= INT32_MIN && std::llround(v) <= INT32_MAX; };
  for (double x : xs)
    for (double y : ys) {
      const double mx = x * m_[0] + y * m_[1] + m_[2], my = x * m_[3] + y * m_[4] + m_[5];
      // The 4e9 bound comes first to keep llround within its range, and its negated form also
      // rejects NaN.
      if (!(std::fabs(mx) < 4e9 && std::fabs(my) < 4e9) || !fits(mx) || !fits(my)) return false;
    }
  return true;
}

// Keeps the rotated shape, where MapRect gives only its bounds. The caller owns the result, which
// is null if allocation fails.
CBoundary* CTransform::MapRectToBoundary(const Rect& r) const {
  CBoundary* polygon = new (std::nothrow) CBoundary();
  if (!polygon) return nullptr;
  Point* v = new (std::nothrow) Point[5];
  if (!v) {
    delete polygon;
    return nullptr;
  }
  const Point outline[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                            {r.left, r.top}};
  Rect box = kEmptyBox;
  for (int i = 0; i < 5; ++i) {
    v[i] = Map(outline[i]);
    GrowBox(box, v[i].x, v[i].y);
  }
  polygon->AdoptVertices(v, 5);
  polygon->SetBox(box);
  return polygon;
}

// Rewrites the vertices in place, so repeated calls accumulate rounding.
void CTransform::MapBoundary(CBoundary* polygon) const {
  if (!polygon) return;
  Rect box = kEmptyBox;
  Point* v = polygon->GetVertices();
  for (int i = 0; i < polygon->GetVertexCount(); ++i) {
    v[i] = Map(v[i]);
    GrowBox(box, v[i].x, v[i].y);
  }
  polygon->SetBox(box);
}

// Compares exactly: an angle of 360 is not identity.
int CTransform::IsIdentity() const {
  return dx_ == 0 && dy_ == 0 && reflection_ == 1 && angle_ == 0.0 && magnification_ == 1.0;
}

int CTransform::IsRightAngle() const { return std::fabs(std::fmod(angle_, 90.0)) < 0.001; }
