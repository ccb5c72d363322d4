#pragma once
// The crossings and shared end points of a list of segments nearest to a point: the search behind the
// point snap's Intersection mode.

#include <cstdint>
#include <vector>

#include "geometry/geo_types.h"

struct SnapSegment {
  int32_t x1, y1, x2, y2;  // left end first; a vertical one lower end first
  int32_t left, bottom, right, top;
};

// A segment stored left end first (a vertical one lower end first), with its box. The ends must differ.
SnapSegment MakeSnapSegment(int32_t ax, int32_t ay, int32_t bx, int32_t by);

struct NearestCrossing {
  static constexpr int32_t kNone = 0x7FFFFFFF;
  int32_t distance = kNone;  // rounded Euclidean distance from the query point; kNone when no pair gave one
  Point point{};
  int64_t pairs = 0;  // pairs whose boxes touch, each tried once
};

// Of every pair (i, j), i < j, of `segs`: its crossing point (rounded, on both segments), or failing that
// the first end of i when it equals an end of j, else the second end of i when it does; the point
// nearest (x, y) wins and equal distances keep the pair met first in the order of increasing i, then j.
// Pairs whose boxes do not touch (bounds inclusive) are skipped: they can give neither, so the answer is
// that of trying every pair, found by a sweep over the boxes' left sides instead. `order` is scratch
// space kept by the caller so that a repeated search allocates nothing.
NearestCrossing FindNearestCrossing(const std::vector<SnapSegment>& segs, int32_t x, int32_t y,
                                    std::vector<uint64_t>* order);
