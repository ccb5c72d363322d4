#include "engine/layers/rectilinear_rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

// A horizontal piece: y, x1, x2, direction (1 bottom side, 2 top side).
struct P {
  double y, x1, x2;
  int dir;
};

std::vector<P> Box(double l, double b, double r, double t) { return {{b, l, r, 1}, {t, l, r, 2}}; }

std::vector<P> Join(std::initializer_list<std::vector<P>> parts) {
  std::vector<P> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Found {
  size_t certain = 0;
  size_t swept = 0;  // records left to the sweep
};

bool FindRings(const std::vector<P>& pieces, Found* found) {
  CEdgeBufDiskQ q(1);
  for (const P& p : pieces) q.AddEdgeRaw(p.x1, p.y, p.x2, p.y, 0, 0, p.dir);
  if (!q.EndWrite(0)) return false;
  CRectilinearRings rings;
  if (!rings.Load(&q, 1000)) return false;
  rings.Build();
  found->certain = rings.PolygonCount();
  for (size_t k = 0; k < rings.Records(); ++k) found->swept += rings.Swept(k) ? 1 : 0;
  return true;
}

class RectilinearRingsTest : public testing::RunTest {
 protected:
  // Layer files go to the test's own folder.
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
  }
};

TEST_F(RectilinearRingsTest, OnlyCertainPolygonsSkipTheSweep) {
  struct Case {
    const char* name;
    std::vector<P> pieces;
    size_t certain, swept;
  };
  // An L: bottom 0..20 at 0, top 0..10 at 20, step 10..20 at 10.
  const std::vector<P> ell = {{0, 0, 20, 1}, {10, 10, 20, 2}, {20, 0, 10, 2}};
  const Case cases[] = {
      {"one rectangle", Box(0, 0, 10, 5), 1, 0},
      {"rectangles apart", Join({Box(0, 0, 10, 5), Box(20, 0, 30, 5), Box(0, 10, 10, 15)}), 3, 0},
      // Ends that are not whole units are sorted by comparison rather than by key.
      {"off-grid squares, one pair touching",
       Join({Box(0.5, 0, 10, 5), Box(20, 0.25, 30, 5), Box(30, 5, 40.5, 9)}), 1, 4},
      {"an L", ell, 1, 0},
      // Whole-unit ends are sorted by one key of (x, y): at the ends of its range and along a tall column.
      {"rectangles at the ends of the 32-bit range",
       Join({Box(-2147483648.0, -2147483648.0, -2147483000.0, -2147483000.0),
             Box(2147483000.0, 2147483000.0, 2147483647.0, 2147483647.0)}), 2, 0},
      {"one right end line over a tall span",
       Join({Box(0, -2e9, 10, -1.9e9), Box(0, 0, 10, 5), Box(-5, 2e9, 10, 2.1e9), Box(3, 7, 10, 9)}), 4, 0},
      {"a bottom side in two pieces", {{0, 0, 5, 1}, {0, 5, 10, 1}, {4, 0, 10, 2}}, 1, 0},
      // Which ends pair where two corners meet is the sweep's to decide (it rings both squares as one).
      {"squares touching at a corner", Join({Box(0, 0, 10, 10), Box(10, 10, 20, 20)}), 0, 4},
      {"a box in the notch of an L", Join({ell, Box(12, 12, 18, 18)}), 0, 5},
      {"square with a hole", Join({Box(0, 0, 30, 30), {{10, 10, 20, 2}, {20, 10, 20, 1}}}), 0, 4},
      {"square with an island in its hole",
       Join({Box(0, 0, 50, 50), {{10, 10, 40, 2}, {40, 10, 40, 1}}, Box(20, 20, 30, 30)}), 0, 6},
      {"overlapping raw boxes", Join({Box(0, 0, 10, 10), Box(5, 5, 15, 15)}), 0, 4},
      // Two bottom sides paired on one vertical line: a raw layer, not an outline.
      {"raw boxes on one left line", Join({Box(0, 0, 10, 10), Box(0, 5, 10, 15)}), 0, 4},
      {"a clockwise rectangle", {{0, 0, 10, 2}, {5, 0, 10, 1}}, 0, 2},
      {"two opposite pieces on one line", {{0, 0, 10, 1}, {0, 0, 10, 2}}, 0, 2},
      // A closed outline whose edge at x 5 runs from -10 to 5 across the piece at 0 (winding +1 and -1).
      {"an outline crossing itself", {{0, 0, 10, 2}, {-10, 5, 10, 1}, {5, -5, 5, 1}, {-5, -5, 0, 2}}, 0, 4},
      {"an odd piece out", Join({Box(0, 0, 10, 5), {{20, 0, 10, 1}}}), 0, 3},
      // Whole pieces first, then one off the grid: every piece is held as read from there on.
      {"whole squares, then an off-grid one", Join({Box(0, 0, 10, 5), Box(20, 0, 30, 5), Box(40, 0, 50.5, 5)}), 3, 0},
      {"a negative zero", Join({Box(-0.0, 0, 10, 5), Box(20, -0.0, 30, 5)}), 2, 0},
      {"far rectangle beside a touching pair",
       Join({Box(100, 100, 110, 110), Box(0, 0, 10, 10), Box(10, 10, 20, 20)}), 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Found f;
    ASSERT_TRUE(FindRings(c.pieces, &f));
    EXPECT_EQ(f.certain, c.certain);
    EXPECT_EQ(f.swept, c.swept);
  }
}

// A certain polygon's box widened by the amount: whether it meets another outline's, the swept ones
// counted with their whole box.
TEST_F(RectilinearRingsTest, WidenedMeetingsOfTheCertainPolygons) {
  // Gaps of 10 between the first two, 11 between the second and third; the touching pair is swept.
  const std::vector<P> pieces =
      Join({Box(0, 0, 10, 10), Box(20, 0, 30, 10), Box(41, 0, 50, 10), Box(100, 0, 110, 10), Box(110, 10, 120, 20),
            Box(125, 0, 130, 5)});
  CEdgeBufDiskQ q(1);
  for (const P& p : pieces) q.AddEdgeRaw(p.x1, p.y, p.x2, p.y, 0, 0, p.dir);
  ASSERT_TRUE(q.EndWrite(0));
  CRectilinearRings rings;
  ASSERT_TRUE(rings.Load(&q, 1000));
  rings.Build(5);
  ASSERT_EQ(rings.PolygonCount(), 4u);
  std::vector<bool> meets;
  for (size_t k = 0; k < rings.PolygonCount(); ++k) meets.push_back(rings.WidenedMeets(k));
  EXPECT_EQ(meets, (std::vector<bool>{true, true, false, true}));
}

// Plain records (nothing but direction and ends) come back from the finder as they were read; a record
// with anything more makes the layer not plain.
TEST_F(RectilinearRingsTest, PlainRecordsComeBackAsRead) {
  for (const int32_t aux : {0, 7}) {
    CEdgeBufDiskQ q(1);
    q.AddEdgeRaw(0, 0, 10.5, 0, 0, 0, 1);
    q.AddEdgeRaw(0, 5, 10.5, 5, 0, 0, 2);
    EdgeRecord r{};
    r.dir = 1, r.x1 = 20, r.y1 = r.y2 = 0, r.x2 = 30, r.aux = aux;
    q.AddRecord(r);
    ASSERT_TRUE(q.EndWrite(0));
    CRectilinearRings rings;
    ASSERT_TRUE(rings.Load(&q, 100));
    EXPECT_EQ(rings.Plain(), aux == 0);
    ASSERT_TRUE(q.Rewind(1));
    for (size_t k = 0; k < rings.Records(); ++k) {
      EdgeRecord read;
      ASSERT_TRUE(q.ReadNext(&read));
      const EdgeRecord again = rings.Record(k);
      if (aux == 0) {
        EXPECT_EQ(std::memcmp(&read, &again, sizeof read), 0) << k;
      }
    }
  }
}

TEST_F(RectilinearRingsTest, LoadRefusesWhatIsNotARectilinearLayer) {
  CRectilinearRings rings;
  {
    CEdgeBufDiskQ q(1);
    q.AddEdgeRaw(0, 0, 10, 0, 0, 0, 1);
    q.AddEdgeRaw(0, 0, 10, 10, 0, 0, 2);
    ASSERT_TRUE(q.EndWrite(0));
    EXPECT_FALSE(rings.Load(&q, 100));
  }
  {
    CEdgeBufDiskQ q(1);
    for (int k = 0; k < 4; ++k) q.AddEdgeRaw(0, k, 10, k, 0, 0, 1 + k % 2);
    ASSERT_TRUE(q.EndWrite(0));
    EXPECT_FALSE(rings.Load(&q, 3));
  }
  {
    CEdgeBufDiskQ q(1);
    q.AddEdgeRaw(0, 0, 10, 0, 0, 0, 1);
    q.AddEdgeRaw(0, 5, 10, 5, 0, 0, 2);
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(rings.Load(&q, 100));
    rings.Build();
    EXPECT_EQ(rings.PolygonCount(), 1u);
    std::vector<SectionPiece> pieces;
    std::vector<uint8_t> bottom;
    double box[4];
    rings.Polygon(0, &pieces, &bottom, box);
    EXPECT_EQ(pieces.size(), 2u);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 10);
    EXPECT_EQ(box[3], 5);
    rings.SendToSweep(0);
    EXPECT_TRUE(rings.AnySwept());
    EXPECT_TRUE(rings.Swept(0) && rings.Swept(1));
  }
}

// Writes the pieces as the layer file `name`, in the order given (the queue's sort is not asked).
std::string WritePieces(const char* name, const std::vector<P>& pieces) {
  const std::string path = WorkDatFilePath(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const int32_t count = static_cast<int32_t>(pieces.size());
  std::fwrite(&count, 4, 1, f);
  for (const P& p : pieces) {
    EdgeRecord r{};
    r.dir = static_cast<uint8_t>(p.dir);
    r.x1 = p.x1, r.y1 = r.y2 = p.y, r.x2 = p.x2;
    std::fwrite(&r, sizeof r, 1, f);
  }
  std::fclose(f);
  return path;
}

// In the layer order: by left end, then height.
std::vector<P> LayerOrder(std::vector<P> pieces) {
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const P& a, const P& b) { return a.x1 != b.x1 ? a.x1 < b.x1 : a.y < b.y; });
  return pieces;
}

// Two layers of shapes, each in an x range of its own; the pieces of a shape found apart, without and
// with the other polygons: lone rectangles always, an L apart only with polygons, and nothing that meets
// the other layer (a rectangle overlapping a box, an L whose box touches a box at a corner, an L inside a
// box) nor the box of a polygon of its own layer.
TEST_F(RectilinearRingsTest, ApartRectanglesAndPolygons) {
  const auto ell = [](double x) {
    return std::vector<P>{{0, x, x + 20, 1}, {10, x + 10, x + 20, 2}, {20, x, x + 10, 2}};
  };
  struct Shape {
    int layer;
    std::vector<P> pieces;
    bool apart, apart_with_polygons;
  };
  const Shape shapes[] = {
      {0, Box(0, 0, 10, 10), true, true},        {0, ell(100), false, true},
      {0, Box(200, 0, 210, 10), false, false},   {1, Box(205, 5, 220, 20), false, false},
      {0, ell(300), false, false},               {1, Box(320, 20, 330, 30), false, false},
      {1, Box(500, 500, 510, 510), true, true},  {1, ell(600), false, true},
      {0, ell(700), false, false},               {1, Box(690, -10, 730, 30), false, false},
      {0, Box(800, 0, 810, 10), false, false},   {0, Box(810, 10, 820, 20), false, false},
      // A box with a tab on its left side, each of them a bottom side followed by its top side: the
      // box below the tab meets neither's box, only the box of the polygon they make together.
      {1, Join({Box(1010, 0, 1030, 30), Box(1000, 20, 1010, 25)}), false, false},
      {1, Box(1002, 2, 1008, 8), false, false},
  };
  std::vector<P> pieces[2];
  for (const Shape& s : shapes) pieces[s.layer].insert(pieces[s.layer].end(), s.pieces.begin(), s.pieces.end());
  for (const bool polygons : {false, true}) {
    CLayerPieces layers[2];
    for (int i = 0; i < 2; ++i) {
      pieces[i] = LayerOrder(pieces[i]);
      ASSERT_TRUE(layers[i].Map(WritePieces(i ? "B" : "A", pieces[i]), 100));
      ASSERT_TRUE(layers[i].Load());
    }
    CLayerPieces* both[2] = {&layers[0], &layers[1]};
    std::vector<char> apart[2];
    FindApartRectangles(both, 2, nullptr, 0, apart, polygons);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(apart[i].size(), pieces[i].size());
      for (size_t k = 0; k < pieces[i].size(); ++k) {
        // The shape whose x range holds the piece.
        const Shape* of = nullptr;
        for (const Shape& s : shapes)
          for (const P& p : s.pieces)
            if (s.layer == i && p.x1 == pieces[i][k].x1 && p.y == pieces[i][k].y && p.x2 == pieces[i][k].x2) of = &s;
        ASSERT_NE(of, nullptr);
        EXPECT_EQ(bool(apart[i][k]), polygons ? of->apart_with_polygons : of->apart)
            << "layer " << i << " piece at x " << pieces[i][k].x1 << " y " << pieces[i][k].y << " polygons " << polygons;
      }
    }
  }
}

// The source polygons of their own whose boundary cannot lie within the second layer, or that cannot
// hold a polygon of it: each case sits in a cell of its own, the source shape first; `uncovered` and
// `holding_nothing` are whether its pieces are left out under each.
TEST_F(RectilinearRingsTest, UncoveredSourcePolygons) {
  const auto ell = [](double x, double y) {
    return std::vector<P>{{y, x, x + 20, 1}, {y + 10, x + 10, x + 20, 2}, {y + 20, x, x + 10, 2}};
  };
  const auto hole = [](double l, double b, double r, double t) { return std::vector<P>{{b, l, r, 2}, {t, l, r, 1}}; };
  struct Case {
    const char* name;
    std::vector<P> source, second;
    bool uncovered, holding_nothing;
  };
  const Case cases[] = {
      {"held", Box(0, 0, 10, 10), Box(-5, -5, 20, 20), false, true},
      {"equal boxes", Box(0, 0, 10, 10), Box(0, 0, 10, 10), false, false},
      {"touching an edge", Box(0, 0, 10, 10), Box(10, 0, 20, 10), true, true},
      {"over a corner", Box(0, 0, 10, 10), Box(5, 5, 20, 20), true, true},
      {"covered by two abutting boxes", Box(0, 0, 10, 10), Join({Box(-5, -5, 5, 15), Box(5, -5, 15, 15)}), false, true},
      {"covered by two overlapping boxes", Box(0, 0, 10, 10), Join({Box(-5, -5, 7, 15), Box(3, -5, 15, 15)}), false, false},
      {"two boxes at opposite corners", Box(0, 0, 10, 10), Join({Box(-5, -5, 2, 2), Box(8, 8, 15, 15)}), true, true},
      {"an L held", ell(0, 0), Box(-5, -5, 25, 25), false, true},
      {"an L over a box", ell(0, 0), Box(15, 5, 30, 30), true, true},
      {"a holed source", Join({Box(0, 0, 30, 30), hole(10, 10, 20, 20)}), Box(25, -5, 40, 35), false, false},
      {"two sources at a corner", Join({Box(0, 0, 10, 10), Box(10, 10, 20, 20)}), Box(5, -5, 15, 5), false, false},
      {"in the hole of a second polygon", Box(0, 0, 10, 10), Join({Box(-10, -10, 20, 20), hole(-5, -5, 15, 15)}),
       false, false},
      {"holding a second box", Box(0, 0, 20, 20), Box(5, 5, 10, 10), true, false},
      {"an L holding a second box", ell(0, 0), Box(12, 2, 15, 5), true, false},
      {"a second L over it", Box(0, 0, 10, 10), ell(5, 5), true, true},
      {"a second polygon of two boxes over it", Box(0, 0, 10, 10), Join({Box(5, 5, 20, 20), Box(10, 10, 30, 30)}),
       false, false},
      {"alone", Box(0, 0, 10, 10), {}, true, true},
  };
  std::vector<P> pieces[2];
  std::vector<const Case*> of;  // the case of each source piece, by its cell
  const double cell = 100;
  for (size_t c = 0; c < std::size(cases); ++c) {
    const double dx = cell * double(c % 4), dy = cell * double(c / 4);
    for (int i = 0; i < 2; ++i)
      for (P p : i ? cases[c].second : cases[c].source) {
        p.x1 += dx, p.x2 += dx, p.y += dy;
        pieces[i].push_back(p);
      }
  }
  std::vector<char> apart[3][2];
  for (int i = 0; i < 2; ++i) pieces[i] = LayerOrder(pieces[i]);
  const LeaveOut modes[] = {LeaveOut::kNothingMore, LeaveOut::kUncovered, LeaveOut::kHoldingNothing};
  for (int mode = 0; mode < 3; ++mode) {
    CLayerPieces layers[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(layers[i].Map(WritePieces(i ? "B" : "A", pieces[i]), 100));
      ASSERT_TRUE(layers[i].Load());
    }
    CLayerPieces* both[2] = {&layers[0], &layers[1]};
    FindApartRectangles(both, 2, nullptr, 0, apart[mode], true, modes[mode]);
  }
  // The second layer keeps the marks it had; the source gains those of its cases.
  for (int mode = 1; mode < 3; ++mode) {
    EXPECT_EQ(apart[mode][1], apart[0][1]);
    ASSERT_EQ(apart[mode][0].size(), pieces[0].size());
    for (size_t k = 0; k < pieces[0].size(); ++k) {
      const P& p = pieces[0][k];
      const size_t c = size_t(std::floor((p.y + 50) / cell)) * 4 + size_t(std::floor((p.x1 + 50) / cell));
      ASSERT_LT(c, std::size(cases));
      EXPECT_EQ(bool(apart[mode][0][k]), mode == 1 ? cases[c].uncovered : cases[c].holding_nothing)
          << cases[c].name << ": piece at x " << p.x1 << " y " << p.y << " mode " << mode;
      if (apart[0][0][k]) {
        EXPECT_TRUE(apart[mode][0][k]) << cases[c].name;
      }
    }
  }
}

// The outlines' boxes, by their first pieces, where every outline is closed: its ends at each x start
// as much travel as they end. Raw boxes on one left line pair two bottom sides there, which a later
// pairing of their own outline makes up for, but not when they share the right line too.
TEST_F(RectilinearRingsTest, OutlineBoxesOnlyOfClosedOutlines) {
  struct Case {
    const char* name;
    std::vector<P> pieces;
    bool closed;
    std::vector<GrownBox> boxes;
  };
  const std::vector<P> ell = {{0, 0, 20, 1}, {10, 10, 20, 2}, {20, 0, 10, 2}};
  const Case cases[] = {
      {"rectangles and an L", Join({ell, Box(30, 0, 40, 5), Box(5, 30, 10, 40)}), true,
       {{0, 0, 20, 20}, {5, 30, 10, 40}, {30, 0, 40, 5}}},
      {"square with a hole", Join({Box(0, 0, 30, 30), {{10, 10, 20, 2}, {20, 10, 20, 1}}}), true,
       {{0, 0, 30, 30}, {10, 10, 20, 20}}},
      {"raw boxes on one left line", Join({Box(0, 0, 10, 10), Box(0, 5, 20, 15)}), true, {{0, 0, 20, 15}}},
      {"raw boxes on one left and right line", Join({Box(0, 0, 10, 10), Box(0, 5, 10, 15)}), false, {}},
      {"an odd piece out", Join({Box(0, 0, 10, 5), {{20, 0, 10, 1}}}), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdgeBufDiskQ q(1);
    for (const P& p : c.pieces) q.AddEdgeRaw(p.x1, p.y, p.x2, p.y, 0, 0, p.dir);
    ASSERT_TRUE(q.EndWrite(0));
    CRectilinearRings rings;
    ASSERT_TRUE(rings.Load(&q, 1000));
    platform::PlainVector<GrownBox> boxes(1, GrownBox{-1, -1, -1, -1});
    EXPECT_EQ(rings.OutlineBoxes(&boxes), c.closed);
    if (!c.closed) continue;
    ASSERT_EQ(boxes.size(), c.boxes.size() + 1);
    for (size_t k = 0; k < c.boxes.size(); ++k) {
      SCOPED_TRACE(k);
      const GrownBox& b = boxes[k + 1];
      EXPECT_EQ(b.left, c.boxes[k].left);
      EXPECT_EQ(b.bottom, c.boxes[k].bottom);
      EXPECT_EQ(b.right, c.boxes[k].right);
      EXPECT_EQ(b.top, c.boxes[k].top);
    }
  }
}

// A layer large enough to be read in two halves (65536 pieces or more) or in four (131072 or more):
// read whole in the layer order, refused when the order breaks just at a cut between the parts or
// anywhere within one.
TEST_F(RectilinearRingsTest, LoadChecksTheOrderAcrossItsHalves) {
  for (const int boxes : {40000, 80000}) {
    SCOPED_TRACE(boxes);
    std::vector<P> pieces;
    for (int k = 0; k < boxes; ++k) {
      const std::vector<P> b = Box(10.0 * k, 0, 10.0 * k + 5, 5);
      pieces.insert(pieces.end(), b.begin(), b.end());
    }
    const size_t runs = pieces.size() >= (size_t{1} << 17) ? 4 : 2;
    std::vector<size_t> cuts;
    for (size_t run = 1; run < runs; ++run) cuts.push_back(pieces.size() * run / runs);
    {
      CLayerPieces layer;
      ASSERT_TRUE(layer.Map(WritePieces("L", pieces), pieces.size()));
      ASSERT_TRUE(layer.Load());
      ASSERT_EQ(layer.Size(), pieces.size());
      for (const size_t cut : cuts) {
        for (const size_t k : {size_t{0}, cut - 1, cut, pieces.size() - 1}) {
          EXPECT_EQ(layer.At(k).x1, pieces[k].x1) << k;
          EXPECT_EQ(layer.At(k).y, pieces[k].y) << k;
        }
        EXPECT_TRUE(layer.RectangleAt(cut));
      }
    }
    std::vector<size_t> breaks = cuts;
    for (const size_t cut : cuts) breaks.push_back(cut - pieces.size() / runs / 2);
    breaks.push_back(pieces.size() - pieces.size() / runs / 2);
    for (const size_t at : breaks) {
      std::vector<P> broken = pieces;
      std::swap(broken[at - 1], broken[at]);
      CLayerPieces layer;
      ASSERT_TRUE(layer.Map(WritePieces("L", broken), broken.size()));
      EXPECT_FALSE(layer.Load()) << at;
      EXPECT_EQ(layer.Size(), 0u);
    }
  }
}

// The rectangles Load tells as it reads, in its two or four parts and across the cuts between them,
// against the pairs RectangleAt finds in the loaded layer: shapes of 2 to 4 pieces (a box, a square with a
// hole whose outer sides look like a box, an L, a bottom side under a longer top side), with the cuts
// moved through every place of their pieces by a few lone pieces ahead of them.
TEST_F(RectilinearRingsTest, LoadTellsTheRectanglesOfBothHalves) {
  for (const size_t size : {size_t{70000}, size_t{140000}}) {
    SCOPED_TRACE(size);
    std::vector<P> shapes;
    for (int k = 0; shapes.size() < size; ++k) {
      const double x = 100.0 * k;
      const std::vector<P> shape[] = {Box(x, 0, x + 10, 10),
                                      Join({Box(x, 0, x + 40, 40), {{10, x + 10, x + 20, 2}, {20, x + 10, x + 20, 1}}}),
                                      {{0, x, x + 20, 1}, {10, x + 10, x + 20, 2}, {20, x, x + 10, 2}},
                                      {{0, x, x + 10, 1}, {10, x, x + 20, 2}}};
      shapes.insert(shapes.end(), shape[k % 4].begin(), shape[k % 4].end());
    }
    for (int lone = 0; lone < 24; ++lone) {
      SCOPED_TRACE(lone);
      std::vector<P> pieces;
      for (int k = 0; k < lone; ++k)
        pieces.push_back(P{0, -100.0 - 10 * (lone - k), -95.0 - 10 * (lone - k), k % 2 + 1});
      pieces = LayerOrder(Join({pieces, shapes}));
      CLayerPieces layer;
      ASSERT_TRUE(layer.Map(WritePieces("L", pieces), pieces.size()));
      ASSERT_TRUE(layer.Load());
      std::vector<uint32_t> bottoms, others;
      for (size_t k = 0; k < layer.Size(); ++k) {
        if (layer.RectangleAt(k)) {
          bottoms.push_back(uint32_t(k));
          ++k;
        } else {
          others.push_back(uint32_t(k));
        }
      }
      EXPECT_EQ(std::vector<uint32_t>(layer.RectangleBottoms().begin(), layer.RectangleBottoms().end()), bottoms);
      EXPECT_EQ(std::vector<uint32_t>(layer.OtherPieces().begin(), layer.OtherPieces().end()), others);
    }
  }
}

// A layer read as plain whole pieces takes only records whose coordinates are whole 32-bit numbers
// (the least and the greatest included) with nothing set beside them; any other first record refuses it.
TEST_F(RectilinearRingsTest, LoadTakesOnlyWholePlainRecords) {
  struct Case {
    const char* name;
    bool taken;
    void (*change)(EdgeRecord*);
  };
  const Case cases[] = {
      {"as written", true, [](EdgeRecord*) {}},
      {"the least and greatest numbers", true, [](EdgeRecord* r) { r->x1 = -2147483648.0, r->x2 = 2147483647.0; }},
      {"the least height", true, [](EdgeRecord* r) { r->y1 = r->y2 = -2147483648.0; }},
      {"a second height of -0 against 0", true, [](EdgeRecord* r) { r->y2 = -0.0; }},
      {"a first end at -0", false, [](EdgeRecord* r) { r->x1 = -0.0; }},
      {"a second end at -0", false, [](EdgeRecord* r) { r->x1 = -10, r->x2 = -0.0; }},
      {"a height of -0", false, [](EdgeRecord* r) { r->y1 = r->y2 = -0.0; }},
      {"a half", false, [](EdgeRecord* r) { r->x1 = 0.5; }},
      {"a half height", false, [](EdgeRecord* r) { r->y1 = r->y2 = -0.5; }},
      {"below the least", false, [](EdgeRecord* r) { r->x1 = -2147483649.0; }},
      {"above the greatest", false, [](EdgeRecord* r) { r->x2 = 2147483648.0; }},
      {"a height above the greatest", false, [](EdgeRecord* r) { r->y1 = r->y2 = 4294967296.0; }},
      {"a height wrapping to 0", false, [](EdgeRecord* r) { r->y1 = r->y2 = 4294967296.0 * 2; }},
      {"no number", false, [](EdgeRecord* r) { r->x1 = std::numeric_limits<double>::quiet_NaN(); }},
      {"no number for the second height", false, [](EdgeRecord* r) { r->y2 = std::numeric_limits<double>::quiet_NaN(); }},
      {"an endless end", false, [](EdgeRecord* r) { r->x2 = std::numeric_limits<double>::infinity(); }},
      {"a slanted piece", false, [](EdgeRecord* r) { r->y2 = 1; }},
      {"a second height out of range", false, [](EdgeRecord* r) { r->y2 = 4294967296.0; }},
      {"no length", false, [](EdgeRecord* r) { r->x2 = r->x1; }},
      {"ends reversed", false, [](EdgeRecord* r) { std::swap(r->x1, r->x2); }},
      {"a third direction", false, [](EdgeRecord* r) { r->dir = 3; }},
      {"flags", false, [](EdgeRecord* r) { r->flags = 1; }},
      {"a polygon number", false, [](EdgeRecord* r) { r->polygon = 1; }},
      {"a sequence number", false, [](EdgeRecord* r) { r->seq = -1; }},
  };
  for (const Case& c : cases) {
    EdgeRecord records[2] = {};
    records[0].dir = 1, records[0].x1 = 0, records[0].x2 = 10;
    records[1].dir = 2, records[1].x1 = 2000000000, records[1].x2 = 2000000010, records[1].y1 = records[1].y2 = 5;
    c.change(&records[0]);
    const std::string path = WorkDatFilePath("W");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t count = 2;
    std::fwrite(&count, 4, 1, f);
    std::fwrite(records, sizeof records, 1, f);
    std::fclose(f);
    CLayerPieces layer;
    ASSERT_TRUE(layer.Map(path, 2)) << c.name;
    const bool taken = layer.Load();
    EXPECT_EQ(taken, c.taken) << c.name;
    if (!taken) continue;
    EXPECT_EQ(layer.At(0).x1, static_cast<int32_t>(records[0].x1)) << c.name;
    EXPECT_EQ(layer.At(0).x2, static_cast<int32_t>(records[0].x2)) << c.name;
    EXPECT_EQ(layer.At(0).y, static_cast<int32_t>(records[0].y1)) << c.name;
    EXPECT_EQ(layer.At(1).x1, 2000000000) << c.name;
  }
}

}  // namespace
}  // namespace engine
