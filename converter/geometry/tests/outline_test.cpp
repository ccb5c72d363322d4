#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "converter/geometry/path_outline.h"
#include "converter/geometry/scan_boolean.h"
#include "geometry/path_edge_loop.h"
#include "geometry/polygon_builder.h"

namespace converter {
namespace {

std::string Text(const std::vector<Point>& p) {
  std::string s;
  for (const Point& q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
  return s;
}

bool Build(std::vector<Point> centre, int32_t width, int type, std::vector<Point>* out, int32_t e1 = 0,
           int32_t e2 = 0, int steps = 100) {
  PathShape s{centre.data(), int32_t(centre.size()), width, type, e1, e2, steps};
  return PathToBoundary(s, out);
}

bool Has(const std::vector<Point>& p, Point q) { return std::find(p.begin(), p.end(), q) != p.end(); }

TEST(PathOutline, FlushExtendedAndExplicitEnds) {
  struct Case {
    int type;
    int32_t e1, e2;
    const char* outline;
  } cases[] = {
      {0, 0, 0, "(0,-50)(1000,-50)(1000,50)(0,50)(0,-50)"},
      {2, 0, 0, "(-50,-50)(1050,-50)(1050,50)(-50,50)(-50,-50)"},
      {4, 20, 30, "(-20,-50)(1030,-50)(1030,50)(-20,50)(-20,-50)"},
      {4, -20, 0, "(20,-50)(1000,-50)(1000,50)(20,50)(20,-50)"},
  };
  for (const Case& c : cases) {
    std::vector<Point> out;
    ASSERT_TRUE(Build({{0, 0}, {1000, 0}}, 100, c.type, &out, c.e1, c.e2)) << c.type;
    EXPECT_EQ(Text(out), c.outline) << c.type;
    std::vector<Point> negative;
    ASSERT_TRUE(Build({{0, 0}, {1000, 0}}, -100, c.type, &negative, c.e1, c.e2));
    EXPECT_EQ(negative, out);
  }
}

TEST(PathOutline, RoundEndsStepEveryCircleSegment) {
  for (int steps : {8, 100}) {
    std::vector<Point> out;
    ASSERT_TRUE(Build({{0, 0}, {1000, 0}}, 100, 1, &out, 0, 0, steps));
    for (const Point& q : out) {
      const double cx = std::clamp<double>(q.x, 0, 1000);
      EXPECT_NEAR(std::hypot(q.x - cx, q.y), 50, 0.75);
    }
    if (steps != 8) continue;  // at 100 segments rounding makes the first arc points collinear with the sides
    for (Point q : {Point{0, 50}, Point{0, -50}, Point{1000, 50}, Point{1000, -50}, Point{1050, 0}, Point{-50, 0},
                    Point{1035, 35}})
      EXPECT_TRUE(Has(out, q)) << Text(out);
    // Each cap holds the points strictly between its two side points, 360/G degrees apart.
    EXPECT_EQ(out.size(), size_t(2 * (steps / 2 - 1) + 4 + 1)) << Text(out);
  }
}

TEST(PathOutline, WidthZeroTracesTheCentreLine) {
  std::vector<Point> out;
  ASSERT_TRUE(Build({{0, 0}, {10, 0}, {10, 10}}, 0, 3, &out));
  EXPECT_EQ(Text(out), "(0,0)(10,0)(10,10)(10,0)(0,0)");
}

TEST(PathOutline, DiagonalOffsetsUseTheRoundedFactor) {
  std::vector<Point> out;
  ASSERT_TRUE(Build({{0, 0}, {100000, 100000}}, 10000, 0, &out));
  // 0.708 h, not 0.7071 h (which would give 3536).
  EXPECT_TRUE(Has(out, Point{3540, -3540})) << Text(out);
  EXPECT_TRUE(Has(out, Point{-3540, 3540})) << Text(out);
}

TEST(PathOutline, CornersMitredUpTo90AndCutBeyond) {
  std::vector<Point> out;
  ASSERT_TRUE(Build({{0, 0}, {1000, 0}, {1000, 1000}}, 100, 0, &out));
  EXPECT_EQ(Text(out), "(0,-50)(1050,-50)(1050,1000)(950,1000)(950,50)(0,50)(0,-50)");
  // Round: the outer corner is a quarter arc about the vertex.
  ASSERT_TRUE(Build({{0, 0}, {1000, 0}, {1000, 1000}}, 100, 1, &out, 0, 0, 8));
  EXPECT_TRUE(Has(out, Point{1035, -35})) << Text(out);
  EXPECT_TRUE(Has(out, Point{950, 50})) << Text(out);
  // A 135-degree deflection: the outer side runs h cos 45 beyond the vertex.
  ASSERT_TRUE(Build({{0, 0}, {1000, 0}, {0, 1000}}, 100, 0, &out));
  EXPECT_TRUE(Has(out, Point{1035, -50})) << Text(out);
}

TEST(PathOutline, RefusedPaths) {
  struct Case {
    std::vector<Point> centre;
    int32_t width;
    int type;
    bool ok;
  } cases[] = {
      {{{0, 0}, {1000, 0}, {0, 0}}, 100, 0, false},  // turns exactly back
      {{{0, 0}, {1000, 0}}, 100, 3, false},
      {{{0, 0}, {1000, 0}}, 100, 5, false},
      {{{0, 0}, {1000, 0}}, 0, 3, true},
      {{{0, 0}}, 100, 0, false},
      {{{5, 5}, {5, 5}}, 100, 0, false},  // no length, no area
  };
  for (const Case& c : cases) {
    std::vector<Point> out;
    EXPECT_EQ(Build(c.centre, c.width, c.type, &out), c.ok) << Text(c.centre) << " type " << c.type;
  }
}

TEST(PathOutline, CollinearCentrePointsAddNothing) {
  std::vector<Point> out;
  ASSERT_TRUE(Build({{0, 0}, {400, 0}, {1000, 0}}, 100, 0, &out));
  EXPECT_EQ(Text(out), "(0,-50)(1000,-50)(1000,50)(0,50)(0,-50)");
  std::vector<Point> p{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {0, 0}, {5, 0}};
  CleanOutlinePolygon(&p);
  EXPECT_EQ(Text(p), "(10,0)(10,10)(0,10)(0,0)(10,0)");
}

// The editor and the converter build one loop; these are where their options differ.
TEST(PathEdgeLoop, EditorAndConverterOptions) {
  auto loop = [](std::vector<Point> c, const PathLoopOptions& o, std::vector<PathEdge>* edges) {
    PathLoopInput in;
    in.centre = c.data();
    in.count = c.size();
    in.half_width = 50;
    edges->clear();
    return BuildPathEdgeLoop(in, o, edges);
  };
  std::vector<PathEdge> ed, cv;
  // Oblique segment: 701/700 wider in the editor.
  ASSERT_TRUE(loop({{0, 0}, {3000, 4000}}, PathLoopOptions::Editor(), &ed));
  ASSERT_TRUE(loop({{0, 0}, {3000, 4000}}, PathLoopOptions::Converter(), &cv));
  EXPECT_NEAR(ed[0].x1, -40 * 701.0 / 700, 1e-9);
  EXPECT_NEAR(cv[0].x1, -40, 1e-9);
  // Exact reversal: nothing added in the editor, a failure in the converter.
  EXPECT_TRUE(loop({{0, 0}, {100, 0}, {0, 0}}, PathLoopOptions::Editor(), &ed));
  EXPECT_FALSE(loop({{0, 0}, {100, 0}, {0, 0}}, PathLoopOptions::Converter(), &cv));
  // Repeated points: passed over in the editor, a segment to -y in the converter.
  ASSERT_TRUE(loop({{0, 0}, {100, 0}, {100, 0}, {200, 0}}, PathLoopOptions::Editor(), &ed));
  ASSERT_TRUE(loop({{0, 0}, {100, 0}, {100, 0}, {200, 0}}, PathLoopOptions::Converter(), &cv));
  EXPECT_LT(ed.size(), cv.size());
}

// The direct two-point outline is the sweep's polygon.
TEST(PathOutline, TwoPointPathsMatchTheSweep) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-50000, 50000), width(1, 4000), ext(-500, 2000), pick(0, 3);
  const int types[] = {0, 1, 2, 4};
  for (int i = 0; i < 3000; ++i) {
    Point a{coord(rng), coord(rng)}, b = a;
    switch (i % 4) {
      case 0: b.x += coord(rng); break;                    // 0 degrees
      case 1: {
        int d = coord(rng);
        b.x += d;
        b.y += d;
        break;  // 45
      }
      case 2: b.x += 8660; b.y += 5000; break;             // 30
      default: b = {coord(rng), coord(rng)}; break;
    }
    if (a == b) continue;
    std::vector<Point> c{a, b};
    PathShape s{c.data(), 2, width(rng), types[pick(rng)], ext(rng), ext(rng), 8 + 4 * (i % 25)};
    std::vector<Point> direct, swept;
    bool d = PathToBoundary(s, &direct);
    bool w = PathToBoundaryBySweep(s, &swept);
    ASSERT_EQ(d, w) << Text(c) << " width " << s.width << " type " << s.end_type;
    if (d) {
      ASSERT_EQ(Text(direct), Text(swept)) << Text(c) << " width " << s.width << " type " << s.end_type;
    }
  }
}

// Paths of many points take the traced outline where it is safe and the sweep elsewhere; either way the
// polygon is the sweep's, over random paths with every end type, sharp and shallow turns, short and
// long segments, Manhattan and 45-degree runs, U-turns whose sides touch, and narrow and wide widths.
TEST(PathOutline, ManyPointPathsMatchTheSweep) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> coord(-1000000, 1000000), step(-3000, 3000), small(-40, 40), count(3, 12),
      pick(0, 3), style(0, 5);
  const int types[] = {0, 1, 2, 4};
  CPathOutliner outliner;
  int64_t built = 0;
  for (int i = 0; i < 30000; ++i) {
    std::vector<Point> c{{coord(rng), coord(rng)}};
    const int n = count(rng), form = style(rng);
    for (int k = 1; k < n; ++k) {
      Point d{step(rng), step(rng)};
      if (form == 1) (k % 2 ? d.y : d.x) = 0;  // Manhattan
      if (form == 2) d.y = (k % 2 ? d.x : -d.x);  // 45 degrees
      if (form == 3) d = {small(rng), small(rng)};  // short against the width
      if (form == 4 && k % 2 == 0) d = {0, 2 * std::abs(d.y) / 3 + 1};  // U-turns of a meander
      if (form == 4 && k % 2 == 1) d = {(k % 4 == 1 ? 1 : -1) * (1 + std::abs(d.x)), 0};
      c.push_back({c.back().x + d.x, c.back().y + d.y});
    }
    const int32_t width = 1 + int32_t(rng() % (i % 3 == 0 ? 60 : i % 3 == 1 ? 900 : 3000));
    PathShape s{c.data(), int32_t(c.size()), width, types[pick(rng)], small(rng) * 10, small(rng) * 10,
                8 + 4 * (i % 25)};
    std::vector<Point> traced, swept;
    const bool t = outliner.Build(s, &traced);
    const bool w = outliner.BuildBySweep(s, &swept);
    ASSERT_EQ(t, w) << Text(c) << " width " << s.width << " type " << s.end_type;
    if (t) {
      ++built;
      ASSERT_EQ(Text(traced), Text(swept)) << Text(c) << " width " << s.width << " type " << s.end_type;
    }
  }
  // The comparison is worth something only if many of them were traced (28% with this seed: the wide
  // paths overlap themselves and go to the sweep).
  EXPECT_GT(outliner.TracedCount(), built / 5) << built;
  // A twenty-point round zigzag, each of its 18 inner corners cut where the sides cross, is traced.
  std::vector<Point> zigzag;
  for (int k = 0; k < 20; ++k) zigzag.push_back({k * 1000, (k % 2) * 1000});
  const int64_t before = outliner.TracedCount();
  std::vector<Point> traced, swept;
  PathShape s{zigzag.data(), 20, 200, 1, 0, 0, 100};
  ASSERT_TRUE(outliner.Build(s, &traced));
  EXPECT_EQ(outliner.TracedCount(), before + 1);
  ASSERT_TRUE(outliner.BuildBySweep(s, &swept));
  EXPECT_EQ(Text(traced), Text(swept));
}

// The traced outline's rounding and straight-step tests take a shorter way near the origin; round
// zigzags on either side of where it ends, and near the corners of the plane, are traced and equal the
// sweep's outline.
TEST(PathOutline, TracedZigzagsFarFromTheOriginMatchTheSweep) {
  const Point origins[] = {{536870000, 0},          {536870912 - 100, -536870912 + 50}, {-536871500, 536870000},
                           {2147400000, 5000},      {-2147480000, -2147480000},        {0, 2147477000}};
  for (const Point& o : origins) {
    std::vector<Point> zigzag;
    for (int k = 0; k < 6; ++k) zigzag.push_back({o.x + k * 500, o.y + (k % 2) * 500});
    CPathOutliner outliner;
    std::vector<Point> traced, swept;
    PathShape s{zigzag.data(), int32_t(zigzag.size()), 100, 1, 0, 0, 64};
    ASSERT_TRUE(outliner.Build(s, &traced)) << Text(zigzag);
    EXPECT_EQ(outliner.TracedCount(), 1) << Text(zigzag);
    ASSERT_TRUE(outliner.BuildBySweep(s, &swept)) << Text(zigzag);
    EXPECT_EQ(Text(traced), Text(swept));
  }
}

// Three-point paths whose loop has fewer than six vertices (a repeated or a straight-on centre point),
// built by an outliner that has just traced another path: the outline is their own, never the one before.
TEST(PathOutline, ShortLoopsAfterATracedPathAreTheirOwn) {
  struct Case {
    std::vector<Point> centre;
    int32_t width;
    int type;
  } cases[] = {
      {{{0, 0}, {0, 0}, {0, -1}}, 2, 4},
      {{{0, 0}, {0, 0}, {0, -3}}, 4, 0},
      {{{0, 0}, {3, 0}, {5, 0}}, 2, 4},
      {{{0, 0}, {0, -1}, {0, -3}}, 4, 4},
      {{{0, 0}, {-3, 0}, {-5, 0}}, 7, 4},
  };
  // Square corners: traced without kites.
  std::vector<Point> hook{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (const Case& c : cases) {
    CPathOutliner outliner;
    std::vector<Point> traced, swept;
    PathShape first{hook.data(), int32_t(hook.size()), 10, 0, 0, 0, 8};
    ASSERT_TRUE(outliner.Build(first, &traced));
    ASSERT_EQ(outliner.TracedCount(), 1);
    PathShape s{c.centre.data(), int32_t(c.centre.size()), c.width, c.type, 0, 0, 8};
    const bool t = outliner.Build(s, &traced);
    ASSERT_EQ(t, outliner.BuildBySweep(s, &swept)) << Text(c.centre);
    if (t) {
      EXPECT_EQ(Text(traced), Text(swept)) << Text(c.centre);
    }
  }
}

// A Manhattan path whose mitre corners came out of the loop at -502.00000000000006: the edge one unit in
// the last place wide broke the sweep's order (a crash) where another edge ends on it, in the
// converter's outline and in the editor's alike.
TEST(PathOutline, LoopEdgesOffTheGridByRoundingKeepTheSweepWhole) {
  std::vector<Point> c{{520, 116757},    {-132, 116757},  {-132, 116442},  {-1772, 116442},
                       {-1772, 118069},  {-4056, 118069}, {-4056, 118753}, {-6048, 118753},
                       {-6048, 116811},  {-4720, 116811}, {-4720, 116712}, {-7337, 116712}};
  PathShape s{c.data(), int32_t(c.size()), 740, 2, 0, 0, 40};
  std::vector<Point> out;
  ASSERT_TRUE(PathToBoundaryBySweep(s, &out));
  EXPECT_EQ(out.front(), out.back());
  // The outline keeps the path's far ends, each extended by half the width.
  EXPECT_TRUE(Has(out, {890, 116387}) || Has(out, {890, 117127})) << Text(out);
  EXPECT_TRUE(Has(out, {-7707, 116342}) || Has(out, {-7707, 117082})) << Text(out);
  for (int type : {0, 2, 4}) {
    PathLoopInput in;
    in.centre = c.data();
    in.count = c.size();
    in.half_width = 370;
    in.end_type = type;
    in.arc_steps = 40;
    std::vector<PathEdge> loop;
    ASSERT_TRUE(BuildPathEdgeLoop(in, PathLoopOptions::Editor(), &loop));
    BoolEdgeList edges;
    for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
    std::vector<BuiltObject> built;
    PolygonBuilder builder;
    builder.Build(edges, built, 0, 0);
    EXPECT_EQ(built.size(), 1u) << "end type " << type;
  }
}

// A reused arc cache and the vertex form of the loop give the loop computed afresh, bit for bit, over
// paths of many directions, joints and step counts (the cache evicts along the way).
TEST(PathEdgeLoop, CachedArcsAndVertexFormMatchTheFreshLoop) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-2000000, 2000000), step(-3000, 3000), count(2, 8), pick(0, 3);
  const int types[] = {0, 1, 2, 4};
  PathArcCache cache;
  for (int i = 0; i < 2000; ++i) {
    std::vector<Point> c{{coord(rng), coord(rng)}};
    const int n = count(rng);
    for (int k = 1; k < n; ++k) {
      Point d{step(rng), step(rng)};
      if (k % 3 == 0) d.y = 0;
      if (k % 4 == 0) d.y = d.x;
      c.push_back({c.back().x + d.x, c.back().y + d.y});
    }
    PathLoopInput in;
    in.centre = c.data();
    in.count = c.size();
    in.half_width = (1 + i % 977) / 2.0;
    in.end_type = types[pick(rng)];
    in.begin_extension = i % 50;
    in.end_extension = -(i % 30);
    in.arc_steps = (i % 7 == 0) ? 100 : 8 + i % 40;
    for (const PathLoopOptions& o : {PathLoopOptions::Converter(), PathLoopOptions::Editor()}) {
      std::vector<PathEdge> fresh, cached;
      const bool ok = BuildPathEdgeLoop(in, o, &fresh);
      ASSERT_EQ(BuildPathEdgeLoop(in, o, &cached, &cache), ok);
      ASSERT_EQ(fresh.size(), cached.size()) << Text(c);
      for (size_t k = 0; k < fresh.size(); ++k) {
        ASSERT_EQ(fresh[k].x1, cached[k].x1);
        ASSERT_EQ(fresh[k].y1, cached[k].y1);
        ASSERT_EQ(fresh[k].x2, cached[k].x2);
        ASSERT_EQ(fresh[k].y2, cached[k].y2);
      }
      std::vector<Point> expected, vertices;
      for (const PathEdge& e : fresh) {
        const Point q{RoundToInt32(e.x1), RoundToInt32(e.y1)};
        if (expected.empty() || !(expected.back() == q)) expected.push_back(q);
      }
      ASSERT_EQ(BuildPathPointLoop(in, o, &vertices, &cache), ok);
      ASSERT_EQ(Text(vertices), Text(expected));
    }
  }
}

// The cleaning decides most triples without arc tangents; its drops are those of the arc-tangent rule
// (slopes within 5e-9 rad, or all three x equal), including steps a hair off collinear and long ones.
TEST(PathOutline, CleaningMatchesTheArcTangentRule) {
  int inexact = 0;  // drops of triples off the exact line
  const auto reference = [&inexact](std::vector<Point> p) {
    const auto collinear = [&inexact](const Point& a, const Point& b, const Point& z) {
      if (a.x == b.x && b.x == z.x) return true;
      if (a.x == b.x || b.x == z.x) return false;
      const double s1 = std::atan((double(b.y) - a.y) / (double(b.x) - a.x));
      const double s2 = std::atan((double(z.y) - b.y) / (double(z.x) - b.x));
      const bool drop = std::fabs(s1 - s2) < 5e-9;
      if (drop && (int64_t(b.x) - a.x) * (int64_t(z.y) - b.y) != (int64_t(b.y) - a.y) * (int64_t(z.x) - b.x))
        ++inexact;
      return drop;
    };
    std::vector<Point> w;
    for (const Point& q : p) {
      w.push_back(q);
      while (w.size() >= 2) {
        const size_t n = w.size();
        if (w[n - 1] == w[n - 2]) {
          w.pop_back();
          break;
        }
        if (n >= 3 && collinear(w[n - 3], w[n - 2], w[n - 1])) {
          w[n - 2] = w[n - 1];
          w.pop_back();
          continue;
        }
        break;
      }
    }
    return w;
  };
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> start(-100000000, 100000000), small(-3, 3), len(1, 1000000);
  int dropped = 0;
  for (int i = 0; i < 20000; ++i) {
    // Points along a line through a with direction d, nudged by a few units or not at all; steps of up
    // to 4e8 put a unit's nudge near the 5e-9 tolerance.
    const Point a{start(rng), start(rng)};
    const int64_t m = i % 3 == 0 ? 400 : 1;
    const Point d{len(rng) * (i % 2 ? 1 : -1), len(rng) % 1000};
    std::vector<Point> p;
    for (int k = 0; k < 5; ++k)
      p.push_back({int32_t(a.x + k * m * d.x + (k % 2 ? small(rng) : 0)),
                   int32_t(a.y + k * m * d.y + (k % 3 ? 0 : small(rng)))});
    std::vector<Point> got;
    for (const Point& q : p) PushPolygonPoint(&got, q);
    ASSERT_EQ(Text(got), Text(reference(p))) << i;
    dropped += int(p.size() - got.size());
  }
  EXPECT_GT(dropped, 5000);
  EXPECT_GT(inexact, 100);
}

std::vector<Point> Square(int x, int y, int s, bool ccw = true) {
  std::vector<Point> p{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
  if (!ccw) std::reverse(p.begin(), p.end());
  return p;
}

TEST(ScanBoolean, MergesJoinsHolesAndIgnoresOrientation) {
  BoolEdgeList edges;
  EdgesFromPolygons(edges, {Square(0, 0, 10), Square(5, 5, 10, false)});
  std::vector<std::vector<Point>> out;
  ASSERT_TRUE(BuildPolygonsFromEdges(edges, &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 9u) << Text(out[0]);  // 8 corners of the union, closed
  EXPECT_EQ(TwiceSignedArea(out[0]), 2 * 175);

  // A square with a square hole: one closed list through a cut, of the ring's area.
  BoolEdgeList ring;
  EdgesFromPolygon(ring, Square(0, 0, 30).data(), 5);
  std::vector<Point> hole = Square(10, 10, 10, false);
  for (size_t i = 0; i + 1 < hole.size(); ++i) ring.AddEdge(hole[i].x, hole[i].y, hole[i + 1].x, hole[i + 1].y);
  ASSERT_TRUE(BuildPolygonsFromEdges(ring, &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].front(), out[0].back());
  EXPECT_EQ(TwiceSignedArea(out[0]), 2 * (900 - 100));

  // A rectangle comes back as a closed 5-point list; a triangle stays, a sliver of no area goes.
  BoolEdgeList r;
  EdgesFromPolygon(r, Square(0, 0, 7).data(), 5);
  ASSERT_TRUE(BuildPolygonsFromEdges(r, &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Text(out[0]), "(0,0)(7,0)(7,7)(0,7)(0,0)");
}

}  // namespace
}  // namespace converter
