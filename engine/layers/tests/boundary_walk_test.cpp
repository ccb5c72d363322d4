// The boundary-walk family and its neighbours on small layer files: SIZE (exact rectilinear sizing,
// shrink collapses, holes, the acute-angle rules), OCTBIAS, GROW/SHRINK, CORNER, the ANGLE markers,
// PLENGTH and RELOCATE, each against golden edge dumps, areas and polygon counts.

#include "engine/layers/boundary_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/layers/corner_markers.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_measure.h"
#include "engine/layers/octbias_grow.h"
#include "engine/layers/plength_relocate.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

using Points = std::vector<std::pair<int, int>>;

Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// The lines of a layer dump whose edge starts left of `bound`: the part of a layer beside a far
// shape that only sends it through the sweep.
std::string RecordsLeftOf(const std::string& dump, double bound) {
  std::istringstream in(dump);
  std::string line, out;
  while (std::getline(in, line)) {
    int dir;
    double x1;
    if (std::sscanf(line.c_str(), "%d %lf", &dir, &x1) == 2 && x1 < bound) out += line + "\n";
  }
  return out;
}

class BoundaryWalkTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
    Run().verify_dir = TempDir();
  }

  // Outlines given counter-clockwise; `tag` on every edge.
  void Layer(const char* name, const std::vector<Points>& outlines, int32_t tag = 0) {
    CEdgeBufDiskQ q(1);
    for (const Points& p : outlines) {
      std::vector<int32_t> xs, ys;
      for (auto [x, y] : p) xs.push_back(x), ys.push_back(y);
      xs.push_back(xs.front());
      ys.push_back(ys.front());
      ASSERT_TRUE(q.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), 2, tag, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  }

  // "dir x1 y1 x2 y2" a record, in file order.
  std::string Dump(const char* name) {
    CEdgeBufDiskQ q(9);
    std::string out;
    if (ReadEdgeFile(name, &q) == 0) return out;
    EdgeRecord r;
    char line[160];
    while (q.ReadNext(&r)) {
      std::snprintf(line, sizeof line, "%d %.12g %.12g %.12g %.12g\n", r.dir, r.x1, r.y1, r.x2, r.y2);
      out += line;
    }
    return out;
  }

  LayerMeasure Measure(const char* name) {
    LayerMeasure m;
    EXPECT_TRUE(MeasureLayerEdgeFile(WorkDatFilePath(name), &m));
    return m;
  }

  bool Has(const std::string& text) const { return Echoed().find(text) != std::string::npos; }
};

TEST_F(BoundaryWalkTest, AngleTablesAreExactOnTheEighthTurns) {
  const double q = 0.7853981633974483;
  EXPECT_EQ(EdgeDirectionAngle(0, 5), 2 * q);
  EXPECT_EQ(EdgeDirectionAngle(-3, 0), 4 * q);
  EXPECT_EQ(EdgeDirectionAngle(0, -1), -2 * q);
  EXPECT_EQ(Cosecant(q), 1.4142135623730951);
  EXPECT_EQ(Cosecant(0), 1e6);
  EXPECT_EQ(Cosecant(-2 * q), -1);
  double dx, dy;
  PolarComponents(6 * q, 7, &dx, &dy);
  EXPECT_EQ(dx, -7);
  EXPECT_EQ(dy, 0);
  PolarComponents(-q, 2, &dx, &dy);
  EXPECT_EQ(dx, -2 * 0.7071067811865476);
  EXPECT_EQ(dy, 2 * 0.7071067811865476);
  EXPECT_EQ(RoundToEightDecimals(1.000000004), 1.0);
  EXPECT_EQ(RoundToEightDecimals(-2.123456785), -2.12345679);
  // Every right-angled and 45-degree corner in every direction lands on whole units.
  const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (auto& a : dirs) {
    for (auto& b : dirs) {
      if (a[0] == -b[0] && a[1] == -b[1]) continue;
      const WalkPoint p{-1000.0 * a[0], -1000.0 * a[1]}, c{0, 0}, n{1000.0 * b[0], 1000.0 * b[1]};
      const double turn = std::fabs(std::atan2(a[0] * b[1] - a[1] * b[0], a[0] * b[0] + a[1] * b[1]));
      if (turn > 1.6) continue;  // the acute corners are mitered by other rules
      SizeLayer("NONE", "NONE2", 0);  // sets the amount to 0
      const WalkPoint v = OffsetVertex(p, c, n);
      EXPECT_EQ(v.x, 0);
      EXPECT_EQ(v.y, 0);
    }
  }
}

TEST_F(BoundaryWalkTest, SizeTable) {
  struct Case {
    const char* name;
    std::vector<Points> layer;
    double amount;
    double area;       // square database units
    int64_t polygons;
    const char* dump;  // golden records, or null
  };
  const Case cases[] = {
      {"grow", {Box(0, 0, 10000, 10000)}, 1, 144e6, 1, "1 -1000 -1000 11000 -1000\n2 -1000 11000 11000 11000\n"},
      {"shrink", {Box(0, 0, 10000, 10000)}, -1, 64e6, 1, "1 1000 1000 9000 1000\n2 1000 9000 9000 9000\n"},
      {"bar vanishes", {Box(0, 0, 10000, 2000)}, -1.5, 0, 0, ""},
      {"bar of twice the amount vanishes", {Box(0, 0, 10000, 2000)}, -1, 0, 0, ""},
      {"bar a little wider stays", {Box(0, 0, 10000, 2002)}, -1, 8000 * 2, 1,
       "1 1000 1000 9000 1000\n2 1000 1002 9000 1002\n"},
      // A rectangle beside a polygon that is not one, touching it at a corner.
      {"box and L shrink apart", {Box(0, 0, 2000, 2000), Box(2000, 2000, 6000, 3000), Box(2000, 2000, 3000, 6000)},
       -0.25, 2.25e6 + 3.25e6, 2, nullptr},
      {"box and L grow together", {Box(0, 0, 2000, 2000), Box(2000, 2000, 6000, 3000), Box(2000, 2000, 3000, 6000)},
       0.5, 9e6 + 16e6 - 1e6, 1, nullptr},
      {"zero merges", {Box(0, 0, 5000, 5000), Box(5000, 0, 9000, 5000), Box(2000, 2000, 7000, 8000)}, 0,
       25e6 + 20e6 + 15e6, 1, nullptr},
      {"apart squares join", {Box(0, 0, 10000, 10000), Box(11000, 0, 21000, 10000)}, 1, 23e6 * 12, 1, nullptr},
      {"dumbbell keeps two squares",
       {Box(0, 0, 10000, 10000), Box(10000, 4000, 20000, 6000), Box(20000, 0, 30000, 10000)}, -2.5, 2 * 25e6, 2,
       nullptr},
      {"narrow bump", {Box(0, 0, 10000, 10000), Box(4000, 10000, 5000, 13000)}, -2, 36e6, 1, nullptr},
      {"blob on a thin neck",
       {Box(0, 0, 10000, 10000), Box(4500, 10000, 5500, 13000), Box(4000, 13000, 6000, 15000)}, -1.5, 49e6, 1,
       nullptr},
      {"hole grows", {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000),
                      Box(8000, 0, 10000, 10000)}, -0.5, 81e6 - 49e6, 1, nullptr},
      {"hole lost", {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000),
                     Box(8000, 0, 10000, 10000)}, 3.5, 17e6 * 17, 1, nullptr},
      // Grown rectilinear polygons go through their rectangles: a hole that stays, legs that split the
      // cross-section, and a step where two pieces of one height meet.
      {"frame grows around its hole", {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000),
                                       Box(8000, 0, 10000, 10000)}, 0.5, 121e6 - 25e6, 1, nullptr},
      {"comb grows", {Box(0, 0, 10000, 1000), Box(0, 1000, 1000, 5000), Box(4000, 1000, 5000, 5000),
                      Box(9000, 1000, 10000, 5000)}, 0.5, 22e6 + 3 * 8e6, 1, nullptr},
      {"step grows", {Box(0, 0, 3000, 1000), Box(1000, 1000, 4000, 2000)}, 0.5, 13e6, 1,
       "1 -500 -500 3500 -500\n2 -500 1500 500 1500\n2 500 2500 4500 2500\n1 3500 500 4500 500\n"},
      // A shrunk step: three column rectangles whose sides join end to end into single pieces.
      {"step shrinks", {Box(0, 0, 3000, 1000), Box(1000, 1000, 4000, 2000)}, -0.25, 3.25e6, 1,
       "1 250 250 2750 250\n2 250 750 1250 750\n2 1250 1750 3750 1750\n1 2750 1250 3750 1250\n"},
      {"corner touch grows together", {Box(0, 0, 2000, 2000), Box(2000, 2000, 4000, 4000)}, 0.5,
       2 * 9e6 - 1e6, 1, nullptr},
      {"corner touch shrinks apart", {Box(0, 0, 2000, 2000), Box(2000, 2000, 4000, 4000)}, -0.25, 2 * 2.25e6, 2,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer("SRC", c.layer);
    ASSERT_TRUE(SizeLayer("SRC", "OUT", c.amount));
    const LayerMeasure m = Measure("OUT");
    EXPECT_EQ(m.area, c.area);
    EXPECT_EQ(m.polygons, c.polygons);
    if (c.dump) {
      EXPECT_EQ(Dump("OUT"), c.dump);
    }
  }
  EXPECT_TRUE(Has(">> RESIZE 'OUT' FROM 'SRC' BY -1.5 ...\n   '2' TO '0' EDGES\n"));
}

// A rectilinear layer's polygons that are certain without the merge sweep are sized without it; one
// slanted edge anywhere sends the whole layer through the sweep. Far off, a triangle does that without
// touching the rest, and the two results must agree record for record: on raw boxes of a coarse grid
// (overlaps, shared sides, corner touches, holes) and on their merged layer, growing and shrinking.
TEST_F(BoundaryWalkTest, SizeWithoutTheSweepEqualsTheSweep) {
  constexpr int kFar = 10000000;
  const auto below_far = [](const std::string& dump) { return RecordsLeftOf(dump, kFar / 2); };
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::uniform_int_distribution<int> at(0, round < 6 ? 40 : 120), side(1, 8);
    std::vector<Points> boxes;
    for (int k = 0; k < 150; ++k) {
      const int x = at(random) * 500, y = at(random) * 500;
      boxes.push_back(Box(x, y, x + side(random) * 500, y + side(random) * 500));
    }
    Layer("RAW", boxes);
    boxes.push_back({{kFar, 0}, {kFar + 10000, 0}, {kFar, 10000}});
    Layer("RAWT", boxes);
    ASSERT_TRUE(MergeLayer("RAW", "MRG"));
    ASSERT_TRUE(MergeLayer("RAWT", "MRGT"));
    for (const auto& [fast, swept] : {std::pair{"RAW", "RAWT"}, std::pair{"MRG", "MRGT"}}) {
      for (double amount : {0.25, 0.5, 1.5, -0.25, -0.5, -1.25}) {
        SCOPED_TRACE(std::string(fast) + " " + std::to_string(amount));
        ASSERT_TRUE(SizeLayer(fast, "FAST", amount));
        ASSERT_TRUE(SizeLayer(swept, "SWEPT", amount));
        EXPECT_EQ(Dump("FAST"), below_far(Dump("SWEPT")));
      }
    }
  }
}

// A grown polygon alone is written without the last sweep, as the sweep leaves it: one record a maximal
// stretch. Against the sweep (the far triangle sends the copy through it), records compared whole: growths
// that close a hole, touch themselves at a point or nearly do, legs whose stretches meet end to end, then
// random clusters of grid boxes, each alone, whose growths touch themselves in every way.
TEST_F(BoundaryWalkTest, AGrownPolygonAloneIsWrittenAsTheSweepWritesIt) {
  constexpr int kFar = 50000000;
  const auto records = [&](const char* name) {
    CEdgeBufDiskQ q(9);
    std::string out;
    if (ReadEdgeFile(name, &q) == 0) return out;
    EdgeRecord r;
    char line[200];
    while (q.ReadNext(&r)) {
      if (r.x1 >= kFar / 2) continue;
      std::snprintf(line, sizeof line, "%d %.12g %.12g %.12g %.12g %d %d %d %d %d\n", r.dir, r.x1, r.y1, r.x2, r.y2,
                    r.tag, r.polygon, r.aux, r.seq, r.flags);
      out += line;
    }
    return out;
  };
  const auto compare = [&](std::vector<Points> alone, std::initializer_list<double> amounts) {
    Layer("ALONE", alone);
    ASSERT_TRUE(MergeLayer("ALONE", "MALONE"));
    alone.push_back({{kFar, 0}, {kFar + 10000, 0}, {kFar, 10000}});
    Layer("ALONET", alone);
    ASSERT_TRUE(MergeLayer("ALONET", "MALONET"));
    for (double amount : amounts) {
      SCOPED_TRACE(amount);
      ASSERT_TRUE(SizeLayer("MALONE", "FAST", amount));
      ASSERT_TRUE(SizeLayer("MALONET", "SWEPT", amount));
      const std::string fast = records("FAST"), swept = records("SWEPT");
      EXPECT_NE(fast, "");
      // The first line that differs, not two dumps of thousands of lines.
      size_t at = 0;
      while (at < fast.size() && at < swept.size() && fast[at] == swept[at]) ++at;
      at = fast.rfind('\n', at) + 1;
      ASSERT_EQ(fast.substr(at, fast.find('\n', at) - at), swept.substr(at, swept.find('\n', at) - at));
      ASSERT_EQ(fast.size(), swept.size());
    }
  };
  const std::vector<std::vector<Points>> shapes = {
      {Box(0, 0, 3000, 1000), Box(0, 1000, 1000, 3000)},  // an L
      // A C whose mouth (400 wide) closes at 0.25 and leaves a hole.
      {Box(0, 0, 5000, 1000), Box(0, 4000, 5000, 5000), Box(0, 1000, 1000, 4000), Box(4000, 1000, 5000, 2300),
       Box(4000, 2700, 5000, 4000)},
      // Two arms whose grown ends meet at a corner (at 0.25), overlap (more) or stay apart (less).
      {Box(0, 0, 1000, 1000), Box(0, -3000, 500, 0), Box(0, -3000, 5000, -2500), Box(4500, -3000, 5000, 2000),
       Box(2500, 1500, 5000, 2000), Box(1500, 1500, 2500, 2500)},
      // A comb whose teeth's grown sides meet end to end on one line.
      {Box(0, 0, 7000, 1000), Box(0, 1000, 1000, 3000), Box(1500, 1000, 2500, 3000), Box(3000, 1000, 4000, 2000),
       Box(6000, 1000, 7000, 4000)},
      // A staircase, and a frame with its hole.
      {Box(0, 0, 1000, 1000), Box(1000, 0, 2000, 2000), Box(2000, 0, 3000, 3000), Box(3000, 0, 4000, 4000)},
      {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000), Box(8000, 0, 10000, 10000)},
  };
  std::vector<Points> alone;
  for (size_t k = 0; k < shapes.size(); ++k)
    for (Points p : shapes[k]) {
      for (auto& [x, y] : p) x += int(k) * 40000;
      alone.push_back(p);
    }
  {
    SCOPED_TRACE("shapes");
    compare(alone, {0.1, 0.2, 0.25, 0.3, 0.5, 1.0});
  }
  std::mt19937 random(5);
  std::uniform_int_distribution<int> at(0, 12), side(1, 4), count(3, 14);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    alone.clear();
    for (int k = 0; k < 200; ++k)
      for (int i = count(random); i > 0; --i) {
        const int x = at(random) * 500 + k * 40000, y = at(random) * 500;
        alone.push_back(Box(x, y, x + side(random) * 500, y + side(random) * 500));
      }
    compare(alone, {0.25, 0.5, 0.75});
  }
}

// A layer made mostly of lone rectangles has those that stand apart sized without finding their
// outlines; the rest is found and sized as before. Against the sweep (the far triangle sends the copy
// through it), record for record: rectangles in a frame's hole and in an L's notch (inside another
// outline's box, touching nothing), pairs whose growths just touch or just miss, a corner touch, raw
// boxes on one left line, and raw boxes on one left and right line (outlines that are not closed, so
// the layer is found whole), among a spread of lone squares; then sparse random boxes, raw and merged.
TEST_F(BoundaryWalkTest, ApartRectanglesAreSizedAsTheSweepSizesThem) {
  constexpr int kFar = 50000000;
  const auto near = [](const std::string& dump) { return RecordsLeftOf(dump, kFar / 2); };
  const auto compare = [&](std::vector<Points> boxes, std::initializer_list<double> amounts) {
    Layer("RAW", boxes);
    ASSERT_TRUE(MergeLayer("RAW", "MRG"));
    boxes.push_back({{kFar, 0}, {kFar + 10000, 0}, {kFar, 10000}});
    Layer("RAWT", boxes);
    ASSERT_TRUE(MergeLayer("RAWT", "MRGT"));
    for (const auto& [fast, swept] : {std::pair{"RAW", "RAWT"}, std::pair{"MRG", "MRGT"}}) {
      for (double amount : amounts) {
        SCOPED_TRACE(std::string(fast) + " " + std::to_string(amount));
        ASSERT_TRUE(SizeLayer(fast, "FAST", amount));
        ASSERT_TRUE(SizeLayer(swept, "SWEPT", amount));
        const std::string got = Dump("FAST");
        EXPECT_NE(got, "");
        EXPECT_EQ(got, near(Dump("SWEPT")));
      }
    }
  };
  const std::vector<std::vector<Points>> neighbours = {
      {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000), Box(8000, 0, 10000, 10000),
       Box(4000, 4000, 6000, 6000)},
      {Box(0, 0, 6000, 1000), Box(0, 1000, 1000, 6000), Box(3000, 3000, 5000, 5000)},
      {Box(0, 0, 1000, 1000), Box(1500, 0, 2500, 1000), Box(3001, 0, 4000, 1000)},
      {Box(0, 0, 1000, 1000), Box(1000, 1000, 2000, 2000)},
      {Box(0, 0, 1000, 1000), Box(0, 500, 2000, 1500)},
      {Box(0, 0, 1000, 1000), Box(0, 500, 1000, 1500), Box(0, 200, 1000, 1200)},
  };
  for (size_t k = 0; k < neighbours.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<Points> boxes = neighbours[k];
    for (int i = 0; i < 40; ++i) boxes.push_back(Box(20000 + i * 5000, 0, 22000 + i * 5000, 2000 + i * 10));
    compare(boxes, {0.25, 0.5, 1.5, -0.25, -0.5});
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(0, 400), side(1, 8);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<Points> boxes;
    for (int k = 0; k < 300; ++k) {
      const int x = at(random) * 250, y = at(random) * 250;
      boxes.push_back(Box(x, y, x + side(random) * 250, y + side(random) * 250));
    }
    compare(boxes, {0.1, 0.25, 1, -0.1, -0.25});
  }
}

TEST_F(BoundaryWalkTest, SlantedCornersAreMiteredAndAcuteOnesWarned) {
  // 45-degree geometry stays on whole units: a diamond grown by 1 keeps its corners' miter exact.
  Layer("DIAMOND", {{{0, -5000}, {5000, 0}, {0, 5000}, {-5000, 0}}});
  ASSERT_TRUE(SizeLayer("DIAMOND", "D1", 1));
  EXPECT_EQ(Dump("D1"), "1 -6414.21356237 0 0 -6414.21356237\n2 -6414.21356237 0 0 6414.21356237\n"
                        "1 0 -6414.21356237 6414.21356237 0\n2 0 6414.21356237 6414.21356237 0\n");
  EXPECT_FALSE(Has("Acute angle"));
  // A 60-degree apex is mitered (t = 2) with the warning in user units.
  Layer("TRI", {{{0, 0}, {10000, 0}, {5000, 8660}}});
  ASSERT_TRUE(SizeLayer("TRI", "T1", 0.5));
  EXPECT_TRUE(Has("WARNING> Acute angle is detected (5,8.66) at resizing."));
  EXPECT_EQ(Measure("T1").polygons, 1);
  // A 20-degree apex moves by the amount beside its incoming edge only.
  Layer("NEEDLE", {{{0, 0}, {20000, 3527}, {0, 7054}}});
  ASSERT_TRUE(SizeLayer("NEEDLE", "N1", 0.1));
  EXPECT_TRUE(Has("WARNING> Acute angle is detected (20,3.527) at resizing."));
  EXPECT_EQ(Measure("N1").polygons, 1);
  // A slanted polygon shrunk away leaves nothing; a large one survives.
  ASSERT_TRUE(SizeLayer("DIAMOND", "D2", -4));
  EXPECT_EQ(Measure("D2").polygons, 0);
  ASSERT_TRUE(SizeLayer("DIAMOND", "D3", -1));
  EXPECT_NEAR(Measure("D3").area, 2 * std::pow(5000 - 1000 * std::sqrt(2.0), 2), 2);
}

TEST_F(BoundaryWalkTest, SizeOfMissingLayerFails) {
  EXPECT_FALSE(SizeLayer("ABSENT", "OUT", 1));
  EXPECT_TRUE(Run().failed);
}

TEST_F(BoundaryWalkTest, OctbiasTable) {
  const Points l_shape = {{0, 0}, {10000, 0}, {10000, 4000}, {4000, 4000}, {4000, 10000}, {0, 10000}};
  struct Case {
    const char* name;
    std::vector<Points> layer;
    double bias;
    double area;
    int64_t polygons;
  };
  const Case cases[] = {
      {"chamfered square", {Box(0, 0, 10000, 10000)}, 1, 100e6 - 4 * 0.5e6, 1},
      {"edges too short", {Box(0, 0, 10000, 10000)}, 6, 100e6, 1},
      {"no concave corner", {Box(0, 0, 10000, 10000)}, -1, 100e6, 1},
      {"concave corner filled", {l_shape}, -1, 64e6 + 0.5e6, 1},
      {"45-degree corners kept", {{{0, 0}, {10000, 0}, {0, 10000}}}, 1, 50e6 - 0.5e6, 1},
      {"near squares stay apart", {Box(0, 0, 10000, 10000), Box(10100, 0, 20000, 10000)}, 1,
       100e6 + 99e6 - 8 * 0.5e6, 2},
      // A filled concave corner swallows the square standing in it.
      {"filled corner covers a square", {l_shape, Box(4100, 4100, 4300, 4300)}, -1, 64e6 + 0.5e6, 1},
      // Squares touching at a corner merge into one ring that passes the shared point twice: there its
      // chains turn as at two concave corners, which a positive bias keeps and a negative one fills.
      {"corner touch keeps the shared corners", {Box(0, 0, 10000, 10000), Box(10000, 10000, 20000, 20000)}, 1,
       200e6 - 6 * 0.5e6, 1},
      {"corner touch fills the shared corners", {Box(0, 0, 10000, 10000), Box(10000, 10000, 20000, 20000)}, -1,
       200e6 + 2 * 0.5e6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer("SRC", c.layer);
    ASSERT_TRUE(OctbiasLayer("SRC", "OUT", c.bias));
    const LayerMeasure m = Measure("OUT");
    EXPECT_EQ(m.area, c.area);
    EXPECT_EQ(m.polygons, c.polygons);
  }
  EXPECT_TRUE(Has(">> OCTBIAS 'OUT' FROM 'SRC' BY -1 ..."));
}

TEST_F(BoundaryWalkTest, GrowShrinkTable) {
  struct Case {
    const char* name;
    std::vector<Points> layer;
    double right, top, left, bottom;
    double area;
    const char* dump;
  };
  const Case cases[] = {
      {"right face", {Box(0, 0, 10000, 10000)}, 1, 0, 0, 0, 110e6,
       "1 0 0 11000 0\n2 0 10000 11000 10000\n"},
      {"all faces", {Box(0, 0, 10000, 10000)}, 1, 2, 3, 4, 14e6 * 16, "1 -3000 -4000 11000 -4000\n2 -3000 12000 11000 12000\n"},
      {"bar turned inside out", {Box(0, 0, 10000, 2000)}, 0, -1.5, 0, -1.5, 0, ""},
      {"half the width each side", {Box(0, 0, 2000, 10000)}, -1, 0, -1, 0, 0, ""},
      // Rectilinear layers grown by amounts of one sign go through their merged rectangles.
      {"overlapping boxes grow as one", {Box(0, 0, 5000, 5000), Box(2000, 2000, 7000, 7000)}, 1, 2, 0, 0.5,
       45e6 + 45e6 - 22e6, nullptr},
      {"a hole closed from below", {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000),
                                    Box(8000, 0, 10000, 10000)}, 0, 6, 0, 0, 160e6, nullptr},
      {"comb's gaps stay", {Box(0, 0, 10000, 1000), Box(0, 1000, 1000, 5000), Box(4000, 1000, 5000, 5000),
                            Box(9000, 1000, 10000, 5000)}, 1, 0, 0, 0, 11e6 + 24e6, nullptr},
      {"triangle grown at the top", {{{0, 0}, {10000, 0}, {5000, 5000}}}, 0, 1, 0, 0, 25e6 + 10e6, nullptr},
      {"lower-right slope", {{{0, 0}, {10000, 10000}, {0, 10000}}}, 1, 0, 0, 1, 50e6 + 2 * 14142.135623730951 *
       1000 * 0.7071067811865476 + 1e6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer("SRC", c.layer);
    ASSERT_TRUE(GrowShrinkLayer("SRC", "OUT", c.right, c.top, c.left, c.bottom));
    EXPECT_NEAR(Measure("OUT").area, c.area, 1);
    if (c.dump) {
      EXPECT_EQ(Dump("OUT"), c.dump);
    }
  }
  // All amounts 0 copy the file as it stands, unmerged.
  Layer("RAW", {Box(0, 0, 5000, 5000), Box(2000, 2000, 7000, 7000)});
  ASSERT_TRUE(GrowShrinkLayer("RAW", "COPY", 0, 0, 0, 0));
  EXPECT_EQ(testing::FileBytes(WorkDatFilePath("RAW")), testing::FileBytes(WorkDatFilePath("COPY")));
  EXPECT_TRUE(Has("   '4' TO '4' EDGES"));
}

TEST_F(BoundaryWalkTest, CornerTable) {
  const Points l_shape = {{0, 0}, {10000, 0}, {10000, 4000}, {4000, 4000}, {4000, 10000}, {0, 10000}};
  const Points slant = {{0, 0}, {10000, 0}, {10000, 5000}, {5000, 10000}, {0, 10000}};
  struct Case {
    const char* name;
    Points outline;
    int mode, relations;
    double size;
    int64_t polygons;
    double area;
  };
  const Case cases[] = {
      {"inside", Box(0, 0, 10000, 10000), 1, 1, 1, 4, 4e6},
      {"outside", Box(0, 0, 10000, 10000), 1, 2, 1, 4, 4e6},
      {"no relation", Box(0, 0, 10000, 10000), 1, 0, 1, -1, 8e6},
      {"inside and inner: convex only", l_shape, 1, 1 | 4, 1, 5, 5e6},
      {"inside and outer: concave only", l_shape, 1, 1 | 8, 1, 1, 1e6},
      {"outside and inner: in the notch", l_shape, 1, 2 | 4, 1, 1, 1e6},
      {"both sides: inside wins", Box(0, 0, 10000, 10000), 1, 1 | 2, 1, 4, 4e6},
      {"size 0", Box(0, 0, 10000, 10000), 1, 1, 0, 0, 0},
      {"option A skips 45 degrees", slant, 1, 1, 1, 3, 3e6},
      {"option B marks 45 degrees", slant, 2, 1, 1, 5, 0},
      {"option C marks every corner", slant, 3, 1, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer("SRC", {c.outline});
    ASSERT_TRUE(CornerLayer(c.mode, c.relations, "SRC", "OUT", c.size));
    const LayerMeasure m = Measure("OUT");
    if (c.polygons >= 0) {
      EXPECT_EQ(m.polygons, c.polygons);
    }
    if (c.area > 0) {
      EXPECT_EQ(m.area, c.area);
    }
  }
  // The notch square of OUTSIDE and INNER sits outside the L, in its concave corner.
  Layer("L", {l_shape});
  ASSERT_TRUE(CornerLayer(1, 2 | 4, "L", "NOTCH", 1));
  EXPECT_EQ(Dump("NOTCH"), "1 4000 4000 5000 4000\n2 4000 5000 5000 5000\n");
  EXPECT_TRUE(Has("    REPORTING : 90 DEGREE ANGLE\n    RELATION : OUTSIDE AND INNER\n"));
  EXPECT_EQ(CornerRelationText(15), "INSIDE AND OUTSIDE AND INNER AND OUTER");
  EXPECT_EQ(CornerRelationText(0), "");
}

TEST_F(BoundaryWalkTest, AngleClassesOnRectangleOctagonAndTriangle) {
  const Points rectangle = Box(0, 0, 20000, 10000);
  const Points octagon = {{3000, 0}, {7000, 0}, {10000, 3000}, {10000, 7000}, {7000, 10000}, {3000, 10000},
                          {0, 7000}, {0, 3000}};
  const Points triangle = {{0, 0}, {17320, 0}, {0, 10000}};  // 90, 30 and 60 degrees
  struct Case {
    const Points* outline;
    int counts[7];  // markers of classes 1 to 7
  };
  const Case cases[] = {
      {&rectangle, {4, 4, 0, 4, 0, 0, 4}},
      {&octagon, {8, 0, 8, 8, 0, 0, 8}},
      {&triangle, {3, 1, 2, 1, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    Layer("SRC", {*c.outline});
    for (int k = 1; k <= 7; ++k) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(CheckAngle("SRC", "OUT", k, nullptr));
      EXPECT_EQ(Measure("OUT").polygons, c.counts[k - 1]);
    }
  }
  // Markers of 200 units without RESOLUTION, 2 x RESOLUTION with it.
  Layer("R", {rectangle});
  ASSERT_TRUE(CheckAngle("R", "M", 2, nullptr));
  EXPECT_EQ(Measure("M").area, 4 * 200.0 * 200 / 2);
  CurrentDeck().ResolutionSetting = 5;
  ASSERT_TRUE(CheckAngle("R", "M", 2, nullptr));
  EXPECT_EQ(Measure("M").area, 4 * 10.0 * 10 / 2);
  EXPECT_TRUE(Has(">> CHECK ANGLE OF 'R' [MULTIPLES OF 90] ..."));
  // A vertex whose incoming edge is shorter than the marker starts at the previous vertex.
  CurrentDeck().ResolutionSetting = 0;
  Layer("SHORT", {Box(0, 0, 100, 10000)});
  ASSERT_TRUE(CheckAngle("SHORT", "M", 1, nullptr));
  EXPECT_EQ(Measure("M").area, 4 * 100.0 * 200 / 2);
}

TEST_F(BoundaryWalkTest, PlengthTable) {
  const std::vector<Points> squares = {Box(0, 0, 10000, 10000), Box(20000, 0, 25000, 5000)};
  struct Case {
    int code;
    double low, high;
    int64_t polygons;
  };
  const Case cases[] = {{3, 40, 0, 1}, {4, 40, 0, 2}, {9, 20, 40, 0}, {5, 20, 0, 1}, {6, 20, 0, 1}, {8, 20, 0, 2}};
  Layer("SRC", squares);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(PlengthLayer("SRC", "OUT", c.code, c.low, c.high, nullptr));
    EXPECT_EQ(Measure("OUT").polygons, c.polygons);
  }
  // Overlapping squares count once with their union's perimeter; a hole adds its own.
  Layer("OVER", {Box(0, 0, 10000, 10000), Box(5000, 5000, 15000, 15000)});
  ASSERT_TRUE(PlengthLayer("OVER", "O1", 5, 60, 0, nullptr));
  EXPECT_EQ(Measure("O1").polygons, 1);
  Layer("RING", {Box(0, 0, 10000, 2000), Box(0, 8000, 10000, 10000), Box(0, 0, 2000, 10000), Box(8000, 0, 10000, 10000)});
  ASSERT_TRUE(PlengthLayer("RING", "R1", 5, 64, 0, nullptr));
  EXPECT_EQ(Measure("R1").polygons, 1);
  // A slanted edge counts with its exact double length.
  Layer("TRI", {{{0, 0}, {3000, 0}, {0, 4000}}});
  ASSERT_TRUE(PlengthLayer("TRI", "T1", 5, 12, 0, nullptr));
  EXPECT_EQ(Measure("T1").polygons, 1);
  EXPECT_TRUE(Has(">> GENERATE 'T1' FROM 'TRI' WHOSE LENGTHS HAVE EQUAL TO '12.000' ..."));
}

TEST_F(BoundaryWalkTest, RelocateScalesAndMovesKeepingIds) {
  Layer("SRC", {Box(1000, 1000, 3000, 2000)}, 42);
  ASSERT_TRUE(RelocateLayer("SRC", "OUT", 1, 2, 2));
  EXPECT_EQ(Dump("OUT"), "1 3000 4000 7000 4000\n2 3000 6000 7000 6000\n");
  CEdgeBufDiskQ q(9);
  ASSERT_EQ(ReadEdgeFile("OUT", &q), 2);
  EdgeRecord r;
  ASSERT_TRUE(q.ReadNext(&r));
  EXPECT_EQ(r.tag, 42);
  // Half size: left ends stay left ends.
  ASSERT_TRUE(RelocateLayer("SRC", "HALF", 0, 0, 0.5));
  EXPECT_EQ(Dump("HALF"), "1 500 500 1500 500\n2 500 1000 1500 1000\n");
  EXPECT_TRUE(Has("       MAGNIFICATION : 0.500000"));
  EXPECT_FALSE(RelocateLayer("SRC", "BAD", 0, 0, 0));
}

}  // namespace
}  // namespace engine
