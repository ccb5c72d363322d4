#pragma once
// The placement of an instance or label and the mapping the view draws through: rotation (degrees,
// counter-clockwise), magnification, reflection in the x axis (applied before the rotation) and an
// integer offset, with the 2 x 3 matrix they give kept beside them. A plain value, copied whole.
// Mapped coordinates round half away from zero.

#include <cstdint>

#include "geometry/geo_types.h"

class CBoundary;

class CTransform {
 public:
  CTransform() = default;

  void Reset() { *this = CTransform(); }
  // Stores the five values and rebuilds the matrix. A magnification of 0 or a non-finite value is
  // refused: 0 and the placement unchanged. Reflections other than -1 count as 1.
  int Set(double angle, double magnification, int32_t reflection, int32_t dx, int32_t dy);
  void Assign(const CTransform& other) { *this = other; }
  // Rebuilds the matrix from angle, magnification and reflection (and tx, ty from the offset).
  void UpdateMatrix();
  // dx += ddx, dy += ddy, saturated to int32 (far outside the plane, where the trees refuse the object);
  // the rotation part is untouched.
  void Translate(int32_t ddx, int32_t ddy);
  // The offset set to (dx, dy); the rotation part is untouched.
  void SetOffset(int32_t dx, int32_t dy);

  // The placement that undoes this one.
  CTransform Inverse() const;
  // The placement applying `inner` first, then `outer`.
  static CTransform Compose(const CTransform& outer, const CTransform& inner);

  void MapXY(int32_t x, int32_t y, Point* out) const;
  void MapPoint(const Point& p, Point* out) const { MapXY(p.x, p.y, out); }
  Point& Map(Point& out, const Point& p) const { MapXY(p.x, p.y, &out); return out; }
  Point Map(const Point& p) const { Point o; MapXY(p.x, p.y, &o); return o; }
  void MapXYTo(int32_t x, int32_t y, int32_t* ox, int32_t* oy) const;
  void MapDoubleXY(double x, double y, int32_t* ox, int32_t* oy) const;
  // Identity: the rectangle put in order. An angle not an exact multiple of 90: the box of the four
  // mapped corners. Exact multiples: the box of the mapped (left, bottom) and (right, top).
  Rect& MapRect(Rect& out, const Rect& r) const;
  Rect MapRect(const Rect& r) const { Rect o; return MapRect(o, r); }
  // True when the four corners of the rectangle (given in 64 bits, as a span computed from file values
  // may need) map to points that int32 holds without saturating.
  bool MapsIntoInt32(int64_t left, int64_t bottom, int64_t right, int64_t top) const;

  // A new polygon of the mapped outline (left, top), (right, top), (right, bottom), (left, bottom),
  // (left, top) with its box; null when it cannot be allocated.
  CBoundary* MapRectToBoundary(const Rect& r) const;
  // Maps every vertex in place and recomputes the box (the empty box without vertices). Null ignored.
  void MapBoundary(CBoundary* polygon) const;

  // dx = dy = 0, reflection 1, angle exactly 0 and magnification exactly 1.
  int IsIdentity() const;
  // |fmod(angle, 90)| < 0.001.
  int IsRightAngle() const;

  double GetAngle() const { return angle_; }
  double GetMagnification() const { return magnification_; }
  int32_t GetReflection() const { return reflection_; }
  int32_t GetDx() const { return dx_; }
  int32_t GetDy() const { return dy_; }
  // m00, m01, tx, m10, m11, ty.
  const double* Matrix() const { return m_; }

 private:
  double angle_ = 0.0;
  double magnification_ = 1.0;
  int32_t reflection_ = 1;
  int32_t dx_ = 0;
  int32_t dy_ = 0;
  double m_[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};
