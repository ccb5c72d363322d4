#pragma once
// Planar helpers on integer coordinates: distances, projections, segment intersection, point in polygon,
// angles, the corner geometry of fillets and chamfers, and arc discretisation. Stateless and
// allocation-free except for PointBuffer appends. Point lists are closed (the last point repeats the
// first); helpers that walk edges visit (P0,P1) .. (Pn-2,Pn-1) and add no closing edge of their own.
// Intermediate arithmetic is double unless noted; conversions back to integers round half away from zero.

#include <cstdint>
#include <vector>

#include "geometry/geo_types.h"

constexpr int32_t kNoDistance = 2147483647;

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;

// A growable array of points. Growth beyond the capacity adds the grow step when one is set, else
// count / 8 clamped to 4..1024 (at least what is asked for); new points are zeroed. Size 0 frees.
class PointBuffer {
 public:
  PointBuffer() = default;
  explicit PointBuffer(int grow_step) : grow_step_(grow_step) {}

  int GetSize() const { return static_cast<int>(points_.size()); }
  // Sets the number of points; grow_step > 0 also sets the grow step. Negative sizes count as 0.
  void SetSize(int size, int grow_step = -1);
  // Point n, growing the buffer by the grow step (2048 when none is set) until n fits. n >= 0.
  Point& ElementAt(int n);
  void Append(Point p);
  void Append(int32_t x, int32_t y) { Append(Point{x, y}); }
  void RemoveAll() { SetSize(0); }

  const Point* Data() const { return points_.data(); }
  Point* Data() { return points_.data(); }
  const Point& operator[](int i) const { return points_[static_cast<size_t>(i)]; }
  Point& operator[](int i) { return points_[static_cast<size_t>(i)]; }
  int GetCapacity() const { return static_cast<int>(points_.capacity()); }

 private:
  void Reserve(int needed, int step);
  std::vector<Point> points_;
  int grow_step_ = -1;
};

// --- distances (database units) ---
int32_t PointDistanceRounded(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Distance from P to the segment A-B (to the nearer end beyond the ends); kNoDistance when A equals B.
int32_t PointToSegmentDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py);
int32_t PointToSegmentDistanceP(const Point& a, const Point& b, const Point& p);
// Rounded length of P1-P2; (dx, dy) = P1 - P2 with reverse, else P2 - P1.
int32_t SegmentLength(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int reverse, int32_t* dx, int32_t* dy);
// Rounded distance from P to the nearest point N of A-B; (dx, dy) = P - N with reverse, else N - P.
int32_t NearestPointOnSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                              int reverse, int32_t* dx, int32_t* dy);
// true and the nearest point of A-B; false for a zero-length segment or a null output.
bool SegmentFootPoint(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py, Point* out);
// Distance of P from the infinite line through A and B (axis-parallel lines: the coordinate difference).
double PointToLineOffset(const Point& p, const Point& a, const Point& b);
// 0 with (0, 0) when the segments cross, else the least end-point distance and its offset vector
// (from C-D to A-B with reverse, else from A-B to C-D).
int32_t SegmentToSegmentDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                                 int32_t dx, int32_t dy, int reverse, int32_t* ox, int32_t* oy);

// --- intersections and inclusion ---
// Intersection of the lines A-B and C-D, computed in um, returned rounded in database units. Parallel or
// degenerate lines (collinear included) give false; with on_both, false unless the point lies on both
// segments (end points count).
bool IntersectSegments(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                       int32_t dy, Point* out, int on_both);
// Crossings of the polyline with the rectangle's sides (left, top, right, bottom), appended to the
// emptied buffer; a corner crossing is collected once per side. false when none, count < 2 or no buffer.
bool CollectLineCrossings(const Rect& r, const Point* pts, int count, PointBuffer* out);
bool PointInRect(const Rect& r, int32_t x, int32_t y);
// Winding-weight test: boundary points of a counter-clockwise list count as inside. false for null.
bool PointInPolygon(const Point* pts, int n, int32_t x, int32_t y);
bool PointInPolygonP(const Point* pts, int n, const Point& p);
// The per-edge weight PointInPolygon sums (+-1 at an end point column, +-2 across).
int EdgeCrossingWeight(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
bool AllPointsInPolygon(const Point* pts, int count, const Point* poly, int n);
bool PolygonInsidePolygon(const Point* outer, int outer_n, const Point* inner, int inner_n);
// Shared area or crossing boundaries. Edge pairs whose boxes are apart are skipped.
bool PolygonsOverlap(const Point* a, int na, const Point* b, int nb);

// --- angles and lines ---
double AngleBetweenVectors(double ux, double uy, double vx, double vy);  // [0, 2 pi)
double VectorAngle(double ax, double ay, double cx, double cy, double bx, double by);
double CrossProduct(double ax, double ay, double bx, double by);
double DotProduct(double ax, double ay, double bx, double by);
// ax*by - ay*bx > 0, multiplied in int64 (no overflow for int32 inputs).
bool IsLeftTurn(int32_t ax, int32_t ay, int32_t bx, int32_t by);
inline bool TurnsLeft(int32_t ax, int32_t ay, int32_t bx, int32_t by) { return IsLeftTurn(ax, ay, bx, by); }
double SegmentAngleDegrees(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // [0, 180), 90 vertical
// Angle of a near-unit vector in [0, 2 pi); false when c^2 + s^2 is outside [0.95, 1.05].
bool UnitVectorAngle(double c, double s, double* angle);
// y = slope*x + intercept through P and Q; a vertical line gives slope 1 and intercept -P.x (callers
// test for vertical lines themselves). false when P equals Q.
bool LineCoefficients(double* slope, double* intercept, const Point& p, const Point& q);

// --- corner and arc geometry ---
// Arc of `radius` tangent to both legs of the corner C (P1-C-P2). false for radius < 1e-7, an almost
// straight corner (cos < -0.99) or a radius that does not fit the legs; in the last case, while *warn is
// non-zero, the level-1 message ">Too Big Radius.\r\nAvailabe maximum length is %.4lf um\r\n" is logged
// once and *warn cleared. Angles in radians.
bool FilletArc(int32_t x1, int32_t y1, int32_t cx, int32_t cy, int32_t x2, int32_t y2, double radius,
               int* warn, double* centre_x, double* centre_y, double* start_angle, double* end_angle);
// Appends the two points at `distance` from C along each leg; false when it exceeds a leg or is < 1e-7.
bool ChamferCorner(int32_t x1, int32_t y1, int32_t cx, int32_t cy, int32_t x2, int32_t y2, double distance,
                   PointBuffer* out);
// Appends count + 1 points from start to end angle, end moved by 2 pi to run the asked way.
void AppendArcPoints(PointBuffer* out, double cx, double cy, double radius, double start, double end,
                     int counter_clockwise, int count);
// Rounded area centroid of a closed list. false when n < 2 or the enclosed area is 0.
bool PolygonCentroid(int n, const Point* pts, int32_t* x, int32_t* y);
