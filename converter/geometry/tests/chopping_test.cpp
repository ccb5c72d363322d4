#include "converter/geometry/chopping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "converter/geometry/scan_boolean.h"

namespace converter {
namespace {

std::vector<Point> Rect(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}}; }

// A comb of `teeth` teeth: a spine along the bottom, teeth pointing up.
std::vector<Point> Comb(int teeth) {
  std::vector<Point> p{{0, 0}};
  for (int i = 0; i < teeth; ++i) {
    const int x = i * 20;
    p.push_back({x, 100});
    p.push_back({x + 10, 100});
    p.push_back({x + 10, 10});
    p.push_back({x + 20, 10});
  }
  p.back() = {teeth * 20, 0};
  p.push_back({0, 0});
  return p;
}

long double AreaOf(const std::vector<std::vector<Point>>& polygons) {
  long double a = 0;
  for (const auto& p : polygons) a += TwiceSignedArea(p);
  return a;
}

// Twice the area of the union of the pieces: equal to the sum of theirs only when none overlap.
long double UnionArea(const std::vector<std::vector<Point>>& pieces) {
  BoolEdgeList edges;
  EdgesFromPolygons(edges, pieces);
  std::vector<std::vector<Point>> merged;
  EXPECT_TRUE(BuildPolygonsFromEdges(edges, &merged));
  return AreaOf(merged);
}

// Weight of the polygon's edges ending in each slab between consecutive cuts: fewer than the limit less
// one, unless every one of them ends at the cut itself (the cut forced to make progress).
void ExpectSlabsWithinLimit(const std::vector<Point>& polygon, const std::vector<double>& cuts, int limit) {
  std::vector<std::pair<double, int>> edges;  // right end, weight
  for (size_t i = 0; i + 1 < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[i + 1];
    if (a.x == b.x) continue;
    edges.push_back({double(std::max(a.x, b.x)), a.y == b.y ? 2 : 1});
  }
  double previous = -1e300;
  for (double cut : cuts) {
    int count = 0;
    bool all_at_cut = true;
    for (const auto& e : edges) {
      if (e.first <= previous || e.first > cut) continue;
      count += e.second;
      all_at_cut = all_at_cut && e.first == cut;
    }
    if (!all_at_cut) {
      EXPECT_LT(count + 1, limit) << "slab up to " << cut;
    }
    previous = cut;
  }
}

TEST(Chopping, RectangleComesBackWhole) {
  for (int limit : {4, 5, 200}) {
    auto pieces = ChopPolygons(Rect(0, 0, 100, 50), limit);
    ASSERT_EQ(pieces.size(), 1u) << limit;
    EXPECT_EQ(pieces[0], Rect(0, 0, 100, 50));
  }
}

TEST(Chopping, CombInSlabsRightmostFirst) {
  const std::vector<Point> comb = Comb(250);  // 1002 points
  auto pieces = ChopPolygons(comb, 200);
  ASSERT_GT(pieces.size(), 1u);
  EXPECT_EQ(AreaOf(pieces), -TwiceSignedArea(comb));  // the comb runs clockwise, the pieces do not
  EXPECT_EQ(UnionArea(pieces), AreaOf(pieces));
  const auto& cuts = LastChopCuts();
  ExpectSlabsWithinLimit(comb, cuts, 200);
  // The first piece lies right of the last cut but one.
  int minx = INT32_MAX;
  for (const Point& q : pieces.front()) minx = std::min(minx, q.x);
  ASSERT_GE(cuts.size(), 2u);
  EXPECT_EQ(minx, int(cuts[cuts.size() - 2]));
}

TEST(Chopping, FirstPositionOverTheLimitStillAdvances) {
  // Ten edges end at x = 10 at once; with limit 4 the slab is cut there anyway.
  std::vector<Point> p{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}, {10, 20}, {10, 30}, {0, 30}, {0, 40},
                       {20, 40}, {20, 0}, {0, 0}};
  std::reverse(p.begin(), p.end());
  auto pieces = ChopPolygons(p, 4);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(AreaOf(pieces), TwiceSignedArea(p) < 0 ? -TwiceSignedArea(p) : TwiceSignedArea(p));
  EXPECT_EQ(LastChopCuts().front(), 10.0);
}

TEST(Chopping, RotationsByFortyFive) {
  EXPECT_EQ(RotatePointPlus45({1, 0}), (Point{1, 1}));
  EXPECT_EQ(RotatePointMinus45({1, 1}), (Point{1, 0}));
  EXPECT_EQ(RotatePointPlus45({1000, 0}), (Point{707, 707}));
  // Odd coordinates do not come back.
  EXPECT_EQ(RotatePointMinus45(RotatePointPlus45({5, 0})), (Point{6, 0}));
}

// Random regions of boxes, some turned by 45 degrees, merged and chopped at random limits.
std::vector<std::vector<Point>> RandomRegion(std::mt19937& rng, bool diagonal) {
  std::uniform_int_distribution<int> c(0, 200), s(2, 60);
  std::vector<std::vector<Point>> boxes;
  for (int i = 0; i < 12; ++i) {
    int x = c(rng) * 2, y = c(rng) * 2;
    auto r = Rect(x, y, x + 2 * s(rng), y + 2 * s(rng));
    if (diagonal && i % 2) {
      // A diamond whose sides, and so their crossings, lie on even lines x + y and x - y.
      const int h = 2 * s(rng);
      r = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}, {x, y - h}};
    }
    boxes.push_back(r);
  }
  BoolEdgeList edges;
  EdgesFromPolygons(edges, boxes);
  std::vector<std::vector<Point>> region;
  if (!BuildPolygonsFromEdges(edges, &region)) region.clear();
  return region;
}

TEST(Chopping, PiecesTileThePolygonWithinTheLimit) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> limits(4, 40);
  int chopped = 0;
  for (int round = 0; round < 150; ++round) {
    for (const auto& polygon : RandomRegion(rng, round % 2 == 1)) {
      const int limit = limits(rng);
      auto pieces = ChopPolygons(polygon, limit);
      ASSERT_FALSE(pieces.empty());
      long double area = TwiceSignedArea(polygon);
      if (area < 0) area = -area;
      ASSERT_EQ(AreaOf(pieces), area) << "round " << round;
      ASSERT_EQ(UnionArea(pieces), area) << "round " << round;
      ExpectSlabsWithinLimit(polygon, LastChopCuts(), limit);
      ++chopped;
    }
  }
  EXPECT_GT(chopped, 150);
}

// Twice the area of the union of the polygon and the pieces.
long double UnionWithArea(const std::vector<Point>& polygon, std::vector<std::vector<Point>> pieces) {
  pieces.push_back(polygon);
  return UnionArea(pieces);
}

// Polygons whose slanted edges cross the cut lines away from integer points: a circle, a star and a
// random walk round a centre, each of many vertices.
std::vector<std::vector<Point>> SlantedPolygons() {
  std::vector<std::vector<Point>> out;
  std::vector<Point> circle;
  for (int i = 0; i < 720; ++i) {
    const double a = i * 3.14159265358979323846 / 360;
    circle.push_back({RoundToInt32(10007 * std::cos(a + 0.3)), RoundToInt32(10007 * std::sin(a + 0.3))});
  }
  out.push_back(circle);
  std::vector<Point> star;
  for (int i = 0; i < 600; ++i) {
    const double a = i * 3.14159265358979323846 / 300, r = i % 2 ? 3001 : 9973;
    star.push_back({RoundToInt32(r * std::cos(a)), RoundToInt32(r * std::sin(a))});
  }
  out.push_back(star);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> radius(2000, 9000);
  for (int k = 0; k < 6; ++k) {
    std::vector<Point> walk;
    const int n = 300 + 150 * k;
    for (int i = 0; i < n; ++i) {
      const double a = i * 2 * 3.14159265358979323846 / n, r = radius(rng);
      walk.push_back({RoundToInt32(r * std::cos(a)), RoundToInt32(r * std::sin(a))});
    }
    out.push_back(walk);
  }
  return out;
}

// A chopped polygon is its pieces exactly: they cover the same area, overlap nowhere and stay inside
// it, also where the cuts cross slanted edges between integer points.
TEST(Chopping, PiecesOfSlantedPolygonsAreThePolygonExactly) {
  int case_number = 0;
  for (const auto& polygon : SlantedPolygons()) {
    for (int limit : {20, 50, 100, 200}) {
      auto pieces = ChopPolygons(polygon, limit);
      ASSERT_FALSE(pieces.empty());
      long double area = TwiceSignedArea(polygon);
      if (area < 0) area = -area;
      EXPECT_EQ(AreaOf(pieces), area) << "case " << case_number << " limit " << limit;
      EXPECT_EQ(UnionArea(pieces), area) << "case " << case_number << " limit " << limit;
      EXPECT_EQ(UnionWithArea(polygon, pieces), area) << "case " << case_number << " limit " << limit;
    }
    ++case_number;
  }
}

// The one-pass cuts are the literal search's cuts.
TEST(Chopping, OnePassCutsMatchTheLiteralSearch) {
  std::mt19937 rng(9);
  for (int round = 0; round < 80; ++round) {
    for (const auto& polygon : RandomRegion(rng, round % 2 == 1)) {
      const int limit = 4 + round % 30;
      BoolEdgeList list;
      EdgesFromPolygon(list, polygon.data(), polygon.size());
      std::vector<BoolEdge> remaining;
      for (int i = 0; i < list.GetSize(); ++i) remaining.push_back(list.GetAt(i)->Clone());
      std::sort(remaining.begin(), remaining.end(), [](const BoolEdge& a, const BoolEdge& b) {
        return a.x1 != b.x1 ? a.x1 < b.x1 : a.y1 < b.y1;
      });
      std::vector<double> literal;
      double scan = remaining.front().x1;
      while (!remaining.empty()) {
        std::vector<BoolEdge> slab;
        double cut = SelectChopSlab(&remaining, &slab, limit, &scan);
        if (slab.empty()) break;
        literal.push_back(cut);
      }
      ChopPolygons(polygon, limit);
      std::vector<double> fast = LastChopCuts();
      // The literal search marks a last slab that holds everything with the end sentinel.
      if (!literal.empty() && literal.back() == kNoScanPosition && !fast.empty()) {
        literal.back() = fast.back();
      }
      ASSERT_EQ(fast, literal) << "round " << round << " limit " << limit;
    }
  }
}

}  // namespace
}  // namespace converter

namespace converter {
namespace {

// Outlines that wind round some of their area the other way, over the limit: a figure eight of two
// mirrored combs meeting at a vertex, and a bow-tie with zigzag sides crossing at an integer point.
// Each is given with its lobes as simple polygons; the pieces cover both lobes, once.
struct CrossingCase {
  const char* name;
  std::vector<Point> outline;
  std::vector<std::vector<Point>> lobes;
};

std::vector<CrossingCase> CrossingCases() {
  std::vector<CrossingCase> out;
  // The comb, started at its right end (200, 0), and its mirror image about x = 200.
  std::vector<Point> comb = Comb(10);
  comb.pop_back();
  std::rotate(comb.begin(), comb.end() - 1, comb.end());
  std::vector<Point> mirrored;
  for (const Point& p : comb) mirrored.push_back({400 - p.x, p.y});
  CrossingCase eight{"figure eight", comb, {comb, mirrored}};
  eight.outline.insert(eight.outline.end(), mirrored.begin(), mirrored.end());
  eight.outline.push_back(eight.outline.front());
  out.push_back(eight);
  // Bow-tie (0,0), (10000,10000), zigzag down to (10000,0), (0,10000), zigzag down to the start.
  std::vector<Point> right{{5000, 5000}}, left{{5000, 5000}};
  for (int i = 0; i <= 100; ++i) right.push_back({10000 + (i % 2) * 100, 10000 - i * 100});
  for (int i = 0; i <= 100; ++i) left.push_back({-(i % 2) * 100, 10000 - i * 100});
  CrossingCase bow{"bow-tie", {}, {right, left}};
  bow.outline.push_back({0, 0});
  bow.outline.insert(bow.outline.end(), right.begin() + 1, right.end());
  bow.outline.insert(bow.outline.end(), left.begin() + 1, left.end());
  bow.outline.push_back({0, 0});
  out.push_back(bow);
  return out;
}

long double AbsoluteAreaOf(const std::vector<std::vector<Point>>& polygons) {
  long double a = 0;
  for (const auto& p : polygons) a += std::fabs(TwiceSignedArea(p));
  return a;
}

TEST(Chopping, OutlinesCrossingThemselvesKeepEveryLobe) {
  for (const CrossingCase& c : CrossingCases()) {
    const long double lobes = AbsoluteAreaOf(c.lobes);
    for (int limit : {20, 50}) {
      ASSERT_GT(int(c.outline.size()), limit) << c.name;
      auto pieces = ChopPolygons(c.outline, limit);
      ASSERT_FALSE(pieces.empty()) << c.name;
      EXPECT_EQ(AbsoluteAreaOf(pieces), lobes) << c.name << " limit " << limit;
      EXPECT_EQ(UnionArea(pieces), lobes) << c.name << " limit " << limit << ": pieces overlap";
      auto with_lobes = pieces;
      for (const auto& l : c.lobes) with_lobes.push_back(l);
      EXPECT_EQ(UnionArea(with_lobes), lobes) << c.name << " limit " << limit << ": a piece leaves the lobes";
    }
  }
}

// A figure eight whose one lobe is wound the other way holds a hole, which the split joins to the lobe's
// bottom, on the plane's lowest rows as well as higher up: both lobes come back. Where the builder cannot
// join a hole (this outline, running back along its own sides where others cross them between grid
// points, leaves one unjoined), the split fails, and no pieces come back (the writer keeps the boundary
// whole) rather than the pieces of some lobes alone.
TEST(Chopping, AFailedSplitGivesNoPiecesRatherThanALobeShort) {
  const auto figure = [](int y0) {
    const std::vector<Point> lobes{{0, 0},    {100, 0},  {100, 100}, {100, 200}, {200, 200}, {200, 100},
                                   {100, 100}, {0, 100}, {0, 50},    {30, 50},   {30, 70},   {70, 70},
                                   {70, 30},  {30, 30},  {30, 50},   {0, 50},    {0, 0}};
    std::vector<Point> p;
    for (const Point& q : lobes) p.push_back({q.x, y0 + q.y});
    return p;
  };
  for (int y0 : {-2147483647 - 1, -2147483646, -2147483640, 0}) {
    const auto pieces = ChopPolygons(figure(y0), 8);
    // Twice the square lobe less its hole, and the lobe wound the other way.
    EXPECT_EQ(AbsoluteAreaOf(pieces), 2 * (100 * 100 - 40 * 40 + 100 * 100)) << y0;
    for (const auto& p : pieces) EXPECT_LE(p.size(), 9u) << y0;
  }
  const std::vector<Point> tangle{{7, 7},  {3, 7},  {0, -6}, {-7, 3}, {0, -6}, {-2, -1}, {-7, 0},
                                  {7, 0},  {-7, 0}, {-1, -5}, {0, 2},  {1, 1},  {0, 2},   {2, -2}};
  EXPECT_TRUE(ChopPolygons(tangle, 8).empty());
}

// Winding number of the closed outline round (x, y).
int WindingAt(const std::vector<Point>& p, double x, double y) {
  int w = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    if (a.x == b.x || (a.x <= x) == (b.x <= x)) continue;
    if (a.y + (x - a.x) * double(b.y - a.y) / (b.x - a.x) > y) w += b.x > a.x ? 1 : -1;
  }
  return w;
}

double DistanceToSide(const std::vector<Point>& p, double x, double y) {
  double d = 1e300;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    if (a == b) continue;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    d = std::min(d, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
  }
  return d;
}

// An outline crossing itself many times, twice running back along its own sides where others cross
// them between grid points: the split builds, and the pieces cover, once, every point the outline winds
// round (and no other) farther from its sides than a crossing's rounding onto the grid moves them.
TEST(Chopping, AnOutlineRunningBackAlongItselfSplitsIntoItsWindings) {
  const std::vector<Point> tangle{{6, 0},  {6, -2},  {0, -2}, {-3, 3}, {-6, 0},  {-6, -2},  {-6, -5}, {4, 7},
                                  {7, 9},  {11, 7},  {0, -9}, {10, -3}, {7, 2},  {19, 1},   {15, -4}, {11, -9},
                                  {3, -3}, {11, -9}, {16, -12}, {23, -3}, {14, 5}, {6, -5}, {6, 0}};
  const auto pieces = ChopPolygons(tangle, 8);
  ASSERT_FALSE(pieces.empty());
  int checked = 0;
  for (double x = -6.9; x < 23; x += 0.25) {
    for (double y = -11.9; y < 9; y += 0.25) {
      if (DistanceToSide(tangle, x, y) <= std::sqrt(0.5)) continue;
      int covering = 0;
      for (const auto& p : pieces) covering += WindingAt(p, x, y) != 0;
      EXPECT_EQ(covering, WindingAt(tangle, x, y) != 0 ? 1 : 0) << x << ", " << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace converter
