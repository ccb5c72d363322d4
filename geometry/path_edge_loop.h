#pragma once
// The loop of straight edges around a path's centre line: the start piece, forward along the right side,
// the finish piece, back along the left side, with mitred, cut or round corners. The loop runs
// counter-clockwise (y up) and may overlap itself at inner corners; a union pass over it (the polygon
// builder) gives the covered area. The editor and the converter build the same loop with a few
// differences of their own, which the options hold.

#include <cstddef>
#include <utility>
#include <vector>

#include "geometry/geo_types.h"

struct PathEdge {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct PathLoopOptions {
  // Offsets of a segment neither axis-parallel nor at 45 degrees are scaled by this (the editor's paths
  // are 701/700 wider there, so an edited oblique path keeps its width after rounding).
  double oblique_offset_factor = 1.0;
  // A joint where the path turns exactly back: false adds nothing there, true fails the loop.
  bool fail_on_reversal = true;
  // Turns this close to 90 or 270 degrees count as right angles (0: only exact ones).
  double right_angle_tolerance = 0.0;
  // Zero-length segments (repeated centre points) are passed over; else they count as pointing to -y.
  bool skip_zero_segments = false;

  static PathLoopOptions Editor() { return PathLoopOptions{1.0014285714285713, false, 1e-9, true}; }
  static PathLoopOptions Converter() { return PathLoopOptions(); }
};

struct PathLoopInput {
  const Point* centre = nullptr;
  size_t count = 0;
  double half_width = 0;  // |width| / 2
  int end_type = 0;       // 0 flush, 1 round, 2 half-width extension, 4 explicit extensions
  double begin_extension = 0, end_extension = 0;  // end type 4; negative pulls the end inwards
  int arc_steps = 100;    // segments of a full circle for round ends and corners
};

// The cosines and sines of the steps of the last few arcs, so that a run of paths in the same few
// directions (most layout is drawn in a handful) computes them once: the same values as computed afresh.
class PathArcCache {
 public:
  using Steps = std::vector<std::pair<double, double>>;
  // The (cos u, sin u) of every step u strictly between angles s and t (turning up through 2 pi when
  // t < s), steps of 2 pi / arc_steps from s.
  const Steps& Of(double s, double t, int arc_steps);

 private:
  struct Entry {
    double s = 0, t = 0;
    int arc_steps = 0;
    Steps steps;
  };
  std::vector<Entry> entries_;
  size_t next_ = 0;  // the entry replaced next once all are in use
};

// Appends the loop's directed edges to `edges`, each coordinate within 1e-9 of an integer taken as that
// integer (what rounding leaves where the geometry is exact). False when there are fewer than two
// centre points, or (with fail_on_reversal) at an exact reversal; `edges` then holds what was added
// before. A cache, when given, is kept by the caller from one path to the next.
bool BuildPathEdgeLoop(const PathLoopInput& input, const PathLoopOptions& options, std::vector<PathEdge>* edges,
                       PathArcCache* cache = nullptr);
// The same loop as its vertices: the start of every edge rounded half away from zero (saturating), a
// repeat of the point before left out.
bool BuildPathPointLoop(const PathLoopInput& input, const PathLoopOptions& options, std::vector<Point>* points,
                        PathArcCache* cache = nullptr);

// Back vector e (length h against the segment direction) and right-hand offset o of a segment (dx, dy),
// with exact values for axis-parallel segments and 0.708 h components at 45 degrees. A zero-length
// segment counts as pointing to -y. `oblique_factor` scales the general case.
void PathSegmentOffsets(double dx, double dy, double h, double oblique_factor, double* ex, double* ey,
                        double* ox, double* oy);

// The direction of a vector in [0, 2 pi), exact for axis-parallel and diagonal vectors; (0, 0) gives pi.
double PathDirectionAngle(double x, double y);
// Where the line through p1 along d1 meets the line through p2 along d2; false (and p1) when parallel.
bool LineIntersectionOf(double d1x, double d1y, double d2x, double d2y, double p1x, double p1y, double p2x,
                        double p2y, double* x, double* y);
