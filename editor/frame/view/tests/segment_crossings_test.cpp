/*
 * Checks FindNearestCrossing against lists with answers worked out by hand and against EveryPair,
 * a plain double loop that serves as the reference on random lists. Both results pass through
 * Text, so a mismatch prints point and distance together. The number of pairs with overlapping
 * boxes is compared too, which catches a search that reaches the right point after skipping or
 * repeating a pair.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/frame/view/segment_crossings.h"
#include "geometry/planar.h"

namespace {

std::string Text(const NearestCrossing& c) {
  if (c.distance == NearestCrossing::kNone) return "none";
  return std::to_string(c.point.x) + "," + std::to_string(c.point.y) + " at " + std::to_string(c.distance);
}

// Every pair in list order, as the snap is defined: the crossing, else the first then the second end of
// the earlier segment shared with the later one; the first of equal distances kept.
NearestCrossing EveryPair(const std::vector<SnapSegment>& segs, int32_t x, int32_t y) {
  NearestCrossing best;
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const SnapSegment& a = segs[i];
      const SnapSegment& b = segs[j];
      // Inclusive comparisons count boxes that only touch, such as right 10 against left 10. The
      // count comes before the crossing test, so a collinear overlap that gives no point still
      // adds one.
      if (a.right >= b.left && b.right >= a.left && a.top >= b.bottom && b.top >= a.bottom) ++best.pairs;
      Point p;
      // Shared ends matter only when no crossing is reported. The earlier segment's first end is
      // tried first: for one segment listed in both directions, seen from (9, 0), the answer is
      // (0, 0) at 9, not the nearer (10, 0).
      if (!IntersectSegments(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, &p, 1)) {
        if ((a.x1 == b.x1 && a.y1 == b.y1) || (a.x1 == b.x2 && a.y1 == b.y2))
          p = {a.x1, a.y1};
        else if ((a.x2 == b.x1 && a.y2 == b.y1) || (a.x2 == b.x2 && a.y2 == b.y2))
          p = {a.x2, a.y2};
        else
          continue;
      }
      int32_t ox = 0, oy = 0;
      // Distances are whole numbers: from (12, 3) to (10, 0) the root of 13, about 3.6, becomes 4.
      // Rounding therefore creates ties between points that are not exactly equally far.
      const int32_t d = SegmentLength(x, y, p.x, p.y, 0, &ox, &oy);
      if (d < best.distance) {
        best.distance = d;
        best.point = p;
      }
    }
  return best;
}

// Each Rect merely carries two ends, left and bottom then right and top, so {0, 10, 10, 0} is a
// falling segment.
std::vector<SnapSegment> Segments(std::initializer_list<Rect> ends) {
  std::vector<SnapSegment> segs;
  for (const Rect& e : ends) segs.push_back(MakeSnapSegment(e.left, e.bottom, e.right, e.top));
  return segs;
}

TEST(SegmentCrossings, Cases) {
  struct Case {
    const char* what;
    std::vector<SnapSegment> segs;
    Point at;
    const char* want;
    int64_t pairs;
  } cases[] = {
      {"a crossing", Segments({{0, 0, 10, 10}, {0, 10, 10, 0}}), {0, 5}, "5,5 at 5", 1},
      {"a crossing rounded to whole units", Segments({{0, 0, 3, 1}, {0, 1, 3, 0}}), {0, 0}, "2,1 at 2", 1},
      {"an L: the shared end", Segments({{0, 0, 10, 0}, {10, 0, 10, 10}}), {12, 3}, "10,0 at 4", 1},
      {"the same segment twice: its first end", Segments({{0, 0, 10, 0}, {10, 0, 0, 0}}), {9, 0}, "0,0 at 9", 1},
      {"collinear overlap without a shared end", Segments({{0, 0, 10, 0}, {5, 0, 15, 0}}), {7, 0}, "none", 1},
      {"parallel, boxes apart", Segments({{0, 0, 10, 0}, {0, 1, 10, 1}}), {0, 0}, "none", 0},
      {"boxes touching at a corner only", Segments({{0, 0, 10, 10}, {10, 10, 20, 0}}), {10, 12}, "10,10 at 2", 1},
      {"crossing lines, segments short of it", Segments({{0, 0, 4, 4}, {10, 0, 6, 4}}), {5, 5}, "none", 0},
      // Two crossings equally far: the pair first in the list wins, though the sweep meets the other
      // first (further left).
      {"a tie keeps the first pair in the list",
       Segments({{10, -5, 10, 5}, {5, 0, 15, 0}, {-10, -5, -10, 5}, {-15, 0, -5, 0}}),
       {0, 0},
       "10,0 at 10",
       2},
      {"a tie between pairs of one segment",
       Segments({{0, 5, 20, 5}, {15, 0, 15, 10}, {5, 0, 5, 10}}),
       {10, 5},
       "15,5 at 5",
       2},
      {"nothing", {}, {0, 0}, "none", 0},
  };
  std::vector<uint64_t> order;
  for (const Case& c : cases) {
    const NearestCrossing got = FindNearestCrossing(c.segs, c.at.x, c.at.y, &order);
    EXPECT_EQ(Text(got), c.want) << c.what;
    EXPECT_EQ(got.pairs, c.pairs) << c.what;
    // The reference must meet the hand-made answers too, since the random test below takes its
    // result as the expected one.
    EXPECT_EQ(Text(EveryPair(c.segs, c.at.x, c.at.y)), c.want) << c.what << " (every pair)";
  }
}

// Random lists against trying every pair: on a small grid most pairs cross or share ends and many
// distances tie; with wide coordinates the crossings are rounded.
TEST(SegmentCrossings, SameAnswerAsEveryPair) {
  struct Field {
    int32_t span, scale, jitter;
    int most;
  } fields[] = {{8, 1, 0, 40}, {16, 1, 0, 80}, {16, 1000, 499, 60}, {4, 100000, 0, 30}};
  std::mt19937 rng(7);
  std::vector<uint64_t> order;
  int with_answer = 0;
  for (const Field& f : fields) {
    std::uniform_int_distribution<int32_t> grid(0, f.span), jitter(-f.jitter, f.jitter), count(0, f.most);
    // With scale 1000 a jitter of up to 499 keeps neighbouring grid values apart: 0 gives at most
    // 499, 1 at least 501.
    const auto coord = [&] { return grid(rng) * f.scale + jitter(rng); };
    for (int round = 0; round < 150; ++round) {
      std::vector<SnapSegment> segs;
      const int n = count(rng);
      while (int(segs.size()) < n) {
        const int32_t ax = coord(), ay = coord(), bx = coord(), by = coord();
        if (ax == bx && ay == by) continue;
        segs.push_back(MakeSnapSegment(ax, ay, bx, by));
        if (rng() % 8 == 0) segs.push_back(segs.back());  // duplicates share both ends
      }
      for (int q = 0; q < 10; ++q) {
        const int32_t x = coord() - f.scale, y = coord() + f.scale / 2;
        const NearestCrossing want = EveryPair(segs, x, y);
        const NearestCrossing got = FindNearestCrossing(segs, x, y, &order);
        ASSERT_EQ(Text(got), Text(want)) << "field " << f.span << "x" << f.scale << " round " << round;
        ASSERT_EQ(got.pairs, want.pairs);
        with_answer += want.distance != NearestCrossing::kNone;
      }
    }
  }
  // Four fields of 150 rounds with 10 queries make 6000 answers; more than 4000 must hold a point,
  // so agreement on empty results cannot carry the test.
  EXPECT_GT(with_answer, 4000);  // the fixtures really cross
}

}  // namespace
