#include "editor/frame/view/segment_crossings.h"

#include <algorithm>
#include <utility>

#include "geometry/planar.h"

SnapSegment MakeSnapSegment(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if (bx < ax || (bx == ax && by < ay)) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  return {ax, ay, bx, by, ax, std::min(ay, by), bx, std::max(ay, by)};
}

namespace {

// The point a pair offers, segment a being the earlier of the two in the list.
bool PairPoint(const SnapSegment& a, const SnapSegment& b, Point* p) {
  if (IntersectSegments(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, p, 1)) return true;
  const auto shared = [&](int32_t px, int32_t py) { return (px == b.x1 && py == b.y1) || (px == b.x2 && py == b.y2); };
  if (shared(a.x1, a.y1)) {
    *p = {a.x1, a.y1};
    return true;
  }
  if (shared(a.x2, a.y2)) {
    *p = {a.x2, a.y2};
    return true;
  }
  return false;
}

}  // namespace

NearestCrossing FindNearestCrossing(const std::vector<SnapSegment>& segs, int32_t x, int32_t y,
                                    std::vector<uint64_t>* order) {
  NearestCrossing best;
  const uint32_t n = uint32_t(segs.size());
  // Sorted by left side, then list position, as one key: the left side with its sign bit flipped so
  // that unsigned order is signed order.
  order->resize(n);
  for (uint32_t i = 0; i < n; ++i) (*order)[i] = uint64_t(uint32_t(segs[i].left) ^ 0x80000000u) << 32 | i;
  std::sort(order->begin(), order->end());
  for (uint64_t& key : *order) key = uint32_t(key);
  // The pair that gave the best point, to settle equal distances by list order whatever the sweep's.
  uint32_t best_i = 0, best_j = 0;
  const uint64_t* ord = order->data();
  for (uint32_t k = 0; k < n; ++k) {
    const SnapSegment& s = segs[ord[k]];
    // Every later box in the sweep starts at or right of this one's left side: it touches this one in x
    // while it starts at or left of the right side.
    for (uint32_t m = k + 1; m < n && segs[ord[m]].left <= s.right; ++m) {
      const SnapSegment& t = segs[ord[m]];
      if (t.bottom > s.top || t.top < s.bottom) continue;
      ++best.pairs;
      const uint32_t i = uint32_t(std::min(ord[k], ord[m])), j = uint32_t(std::max(ord[k], ord[m]));
      Point p;
      if (!PairPoint(segs[i], segs[j], &p)) continue;
      int32_t ox = 0, oy = 0;
      const int32_t d = SegmentLength(x, y, p.x, p.y, 0, &ox, &oy);
      if (d < best.distance || (d == best.distance && (i < best_i || (i == best_i && j < best_j)))) {
        best.distance = d;
        best.point = p;
        best_i = i;
        best_j = j;
      }
    }
  }
  return best;
}
