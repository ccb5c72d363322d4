/*
 * Builds each result through the constructor, so its length always matches its x and y.
 */
#include "geometry/vector2d.h"

#include <cmath>

CVector2D::CVector2D(double x_, double y_) : x(x_), y(y_), length(std::sqrt(x_ * x_ + y_ * y_)) {}

CVector2D CVector2D::Scaled(double factor, const CVector2D& v) { return CVector2D(factor * v.x, factor * v.y); }

CVector2D CVector2D::Add(const CVector2D& a, const CVector2D& b) { return CVector2D(a.x + b.x, a.y + b.y); }

CVector2D CVector2D::Subtract(const CVector2D& a, const CVector2D& b) { return CVector2D(a.x - b.x, a.y - b.y); }

bool CVector2D::Intersect(const CVector2D& p1, const CVector2D& p2, const CVector2D& p3, const CVector2D& p4,
                          CVector2D* out) {
  // Each line is taken as A x + B y = C and the pair solved by determinants. For (0,0)-(2,2) and
  // (0,2)-(2,0), d is -8 and the result (1,1).
  double d = (p2.y - p1.y) * (p3.x - p4.x) - (p1.x - p2.x) * (p4.y - p3.y);
  if (d == 0 || !std::isfinite(d)) return false;
  double l1 = p1.x * p2.y - p2.x * p1.y;
  double l2 = p3.x * p4.y - p4.x * p3.y;
  CVector2D r(((p3.x - p4.x) * l1 - (p1.x - p2.x) * l2) / d, (l2 * (p2.y - p1.y) - l1 * (p4.y - p3.y)) / d);
  if (!std::isfinite(r.x) || !std::isfinite(r.y)) return false;
  // Written last, so out may be one of the inputs.
  if (out) *out = r;
  return true;
}
