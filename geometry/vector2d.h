#pragma once
// A 2-D vector of doubles with its length kept beside it (the path outline's offsets and corners).

class CVector2D {
 public:
  CVector2D() = default;
  CVector2D(double x, double y);  // length computed
  virtual ~CVector2D() = default;

  // (factor x, factor y) with the result's length.
  static CVector2D Scaled(double factor, const CVector2D& v);
  static CVector2D Add(const CVector2D& a, const CVector2D& b);
  static CVector2D Subtract(const CVector2D& a, const CVector2D& b);  // a - b
  // Intersection of the line P1-P2 with the line P3-P4 and its length from the origin. Parallel or
  // degenerate lines have none: false and *out untouched.
  static bool Intersect(const CVector2D& p1, const CVector2D& p2, const CVector2D& p3, const CVector2D& p4,
                        CVector2D* out);

  double x = 0;
  double y = 0;
  double length = 0;
};
