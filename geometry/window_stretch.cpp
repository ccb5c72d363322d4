/*
 * Splits a chain of points into those that move with a stretch window and those that stay, then
 * applies a displacement. The walk runs once and records the moving points' indices and original
 * positions; displacing reads that record without changing it, so it can be repeated with new
 * offsets.
 */
#include "geometry/window_stretch.h"

#include "geometry/planar.h"

namespace {

// The distinct crossings of the segment a-b with the window's sides, in the order left, top, right,
// bottom; at most two for a segment that is not on a side.
int SegmentCrossings(const Rect& w, const Point& a, const Point& b, Point out[4]) {
  const Point pts[2] = {a, b};
  PointBuffer found(4);
  if (!CollectLineCrossings(w, pts, 2, &found)) return 0;
  int n = 0;
  for (int i = 0; i < found.GetSize(); ++i) {
    bool seen = false;
    // A segment through a window corner meets two sides at one point, which must count once or the
    // walk would insert a needless pair.
    for (int k = 0; k < n; ++k) seen = seen || out[k] == found[i];
    if (!seen && n < 4) out[n++] = found[i];
  }
  return n;
}

// Appends to the borrowed walk, keeping moving and old_positions in step, with indices ascending.
class Walker {
 public:
  explicit Walker(StretchWalk* out) : out_(out) {}
  void Fixed(const Point& p) { out_->points.push_back(p); }
  void Moving(const Point& p) {
    // The moving point before it stands at the same place and moves alike.
    if (!out_->moving.empty() && out_->moving.back() == int(out_->points.size()) - 1 && out_->points.back() == p)
      return;
    out_->moving.push_back(int(out_->points.size()));
    out_->old_positions.push_back(p);
    out_->points.push_back(p);
  }

 private:
  StretchWalk* out_;
};

}  // namespace

void WalkStretchPoints(const Rect& window, const Point* pts, int n, bool insert_crossings, StretchWalk* out) {
  out->points.clear();
  out->moving.clear();
  out->old_positions.clear();
  out->affected = false;
  if (!pts || n <= 0) return;
  out->points.reserve(size_t(n) + 8);
  Walker w(out);
  bool prev_inside = false;
  for (int i = 0; i < n; ++i) {
    const Point& p = pts[i];
    const bool inside = PointInRect(window, p.x, p.y);
    Point c[4];
    const int crossings = i > 0 && insert_crossings ? SegmentCrossings(window, pts[i - 1], p, c) : 0;
    if (inside) {
      out->affected = true;
      if (i > 0 && !prev_inside && crossings > 0) {
        // The fixed copy ends the part left behind and the moving copy starts the stretched part.
        // Once displaced, the edge between them keeps the outline joined.
        w.Fixed(c[0]);
        w.Moving(c[0]);
      }
      w.Moving(p);
    } else {
      if (i > 0 && prev_inside && crossings > 0) {
        w.Moving(c[0]);
        w.Fixed(c[0]);
      } else if (i > 0 && !prev_inside && crossings >= 2) {
        out->affected = true;
        const Point& from = pts[i - 1];
        const int32_t d0 = PointDistanceRounded(from.x, from.y, c[0].x, c[0].y);
        const int32_t d1 = PointDistanceRounded(from.x, from.y, c[1].x, c[1].y);
        // On equal distance the second-found comes first.
        const Point& a = d0 < d1 ? c[0] : c[1];
        const Point& b = d0 < d1 ? c[1] : c[0];
        w.Fixed(a);
        w.Moving(a);
        w.Moving(b);
        w.Fixed(b);
      }
      w.Fixed(p);
    }
    prev_inside = inside;
  }
}

void DisplaceStretchPoints(const StretchWalk& walk, int32_t dx, int32_t dy, std::vector<Point>* points) {
  *points = walk.points;
  // Fixed points keep their copied values; only the recorded indices are overwritten.
  for (size_t j = 0; j < walk.moving.size(); ++j) {
    const Point& o = walk.old_positions[j];
    (*points)[size_t(walk.moving[j])] = Point{o.x + dx, o.y + dy};
  }
}
