#pragma once
// The area a path covers, as one closed polygon: the edge loop of the suite's geometry with the
// converter's options, merged by the polygon builder, then cleaned. Two-point paths are computed
// directly (the same polygon, without the sweep). So are longer ones whose loop, once each inner corner's
// overlap is cut off where the builder would cut it, is a simple polygon well clear of those pieces; any
// doubt (pieces closer than a millionth of a unit, a cut the two crossing edges would round apart, a
// straight step the cleaning decides by tolerance) leaves the loop to the builder, so the outline is
// the builder's either way.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/geo_types.h"

namespace converter {

struct PathShape {
  const Point* centre = nullptr;
  int32_t count = 0;
  int32_t width = 0;    // a negative width counts as its absolute value
  int end_type = 0;     // 0, 1, 2 or 4
  int32_t begin_extension = 0, end_extension = 0;
  int arc_steps = 100;  // the run's circle segments
};

// Fills `outline` with the closed outline (last point = first), counter-clockwise from its lowest-left
// point. Width 0 traces the centre line there and back. False (nothing logged) for an end type other
// than 0, 1, 2, 4 with a non-zero width, fewer than two centre points, an exact reversal, or a merge
// that gives no polygon or more than one.
bool PathToBoundary(const PathShape& path, std::vector<Point>* outline);
// The same through the edge loop and the polygon builder for every path (the reference of the direct
// two-point computation).
bool PathToBoundaryBySweep(const PathShape& path, std::vector<Point>* outline);

// PathToBoundary with its edge loop, scratch lists and polygon builder kept from one path to the next, so
// that a reader outlining millions of paths allocates only while the largest path grows. Same results
// as the free functions. One thread at a time.
class CPathOutliner {
 public:
  CPathOutliner();
  ~CPathOutliner();
  CPathOutliner(const CPathOutliner&) = delete;
  CPathOutliner& operator=(const CPathOutliner&) = delete;

  bool Build(const PathShape& path, std::vector<Point>* outline);
  bool BuildBySweep(const PathShape& path, std::vector<Point>* outline);
  // Outlines Build traced without the sweep so far (tests and benches watch the share).
  int64_t TracedCount() const { return traced_; }

 private:
  struct Work;
  struct Trace;
  bool TwoPoint(const PathShape& path, std::vector<Point>* outline);
  bool BuildLoop(const PathShape& path);
  bool SweepLoop(std::vector<Point>* outline);
  std::unique_ptr<Work> work_;
  std::unique_ptr<Trace> trace_;
  int64_t traced_ = 0;
};

// Appends `p` to `list` and drops what became redundant at the tail: a repeat of the point before, or a
// middle point collinear with its neighbours (all three x equal, or neither step vertical and their atan
// slopes within 5e-9 rad; a turn back counts). Returns the new size.
size_t PushPolygonPoint(std::vector<Point>* list, Point p);
// Drops repeated and collinear points, the closing point's neighbours included; a closed polygon stays
// closed.
void CleanOutlinePolygon(std::vector<Point>* polygon);
// Rotates a closed polygon to start at its lowest-left point, counter-clockwise.
void NormalizePolygon(std::vector<Point>* polygon);

}  // namespace converter
