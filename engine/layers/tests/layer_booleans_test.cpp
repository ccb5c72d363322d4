// Layer booleans and area selection on layer files: the fixed cases, the empty-input shortcuts, damaged
// files, and randomised inputs against a per-pixel winding raster and the geometry library's boolean
// engine (areas), with both sweep modes and forced spills writing the same bytes.

#include "engine/layers/layer_booleans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"
#include "geometry/boolean_engine.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

struct Pt {
  int32_t x, y;
};
using Poly = std::vector<Pt>;  // open point list
using Layer = std::vector<Poly>;

// The corners run counter-clockwise, so TwiceSignedArea is positive: Box(0, 0, 10, 10) gives 200.
// Equal sides, l = r or b = t, give 0.
Poly Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// Shoelace sum, positive for counter-clockwise outlines. A product of two 32-bit coordinates can
// reach 2^62, so a sum of several could pass 64 bits; hence the 128-bit total.
__int128 TwiceSignedArea(const Poly& p) {
  __int128 s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    s += static_cast<__int128>(a.x) * b.y - static_cast<__int128>(a.y) * b.x;
  }
  return s;
}

class LayerBooleansTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
    Run().verify_dir = TempDir();
  }

  // Writes the layer as the edgetool does: every outline turned counter-clockwise.
  void WriteLayer(const char* name, const Layer& layer, bool reverse_input = false) {
    // A failed ASSERT in this helper leaves only the helper; the calling test runs on with
    // whatever file is there.
    CEdgeBufDiskQ q(1);
    for (const Poly& poly : layer) {
      std::vector<int32_t> xs, ys;
      for (const Pt& p : poly) xs.push_back(p.x), ys.push_back(p.y);
      // The first point is repeated at the end, so the edge list is closed and reversing it below
      // still gives a closed outline.
      xs.push_back(poly.front().x);
      ys.push_back(poly.front().y);
      if (reverse_input) std::reverse(xs.begin(), xs.end()), std::reverse(ys.begin(), ys.end());
      __int128 twice = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i)
        twice += static_cast<__int128>(xs[i]) * ys[i + 1] - static_cast<__int128>(ys[i]) * xs[i + 1];
      // The code 2 or 1 tells which way the points run, taken from the sign of the area, so both
      // orientations end up stored alike. The 7 is the tag that FixedCases looks for in the
      // output.
      ASSERT_TRUE(q.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), twice > 0 ? 2 : 1, 7, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  }

  std::vector<EdgeRecord> Records(const char* name) {
    CEdgeBufDiskQ q(9);
    std::vector<EdgeRecord> out;
    // A zero here gives the same empty list as a file without records, so the tests check the
    // operation's own result before they look at its records.
    if (ReadEdgeFile(name, &q) == 0) {
      return out;
    }
    EdgeRecord r;
    while (q.ReadNext(&r)) out.push_back(r);
    return out;
  }

  std::string Bytes(const char* name) { return testing::FileBytes(WorkDatFilePath(name)); }

  // The codes 0 to 4 are shared with Expected and OracleTwiceArea. Code 4 merges a alone and
  // ignores b.
  bool Op(int op, const char* a, const char* b, const char* out) {
    switch (op) {
      case 0: return GenerateAndLayer(a, b, out);
      case 1: return GenerateOrLayer(a, b, out);
      case 2: return GenerateNotLayer(a, b, out);
      case 3: return GenerateXorLayer(a, b, out);
      default: return MergeLayer(a, out);
    }
  }
};

// Twice the area a layer file's pieces bound (pieces oriented with the area on their left).
long double TwiceArea(const std::vector<EdgeRecord>& records) {
  long double s = 0;
  for (const EdgeRecord& r : records) {
    // Twice the area between the piece and the x axis, subtracted for a piece running left to
    // right and added otherwise. Box(0, 0, 10, 10) gives -(0 + 0) * 10 for its bottom and +(10 +
    // 10) * 10 for its top, together 200. Vertical sides would add nothing.
    const long double e = (static_cast<long double>(r.y1) + r.y2) * (static_cast<long double>(r.x2) - r.x1);
    s += r.dir == 1 ? -e : e;
  }
  return s;
}

// The winding of a point against a layer file's pieces: +1 over a piece running left to right.
int Winding(const std::vector<EdgeRecord>& records, double px, double py) {
  int w = 0;
  for (const EdgeRecord& r : records) {
    // Strict on both ends: a piece that ends exactly at px is not counted, so callers must sample
    // at an x where no piece ends.
    if (!(r.x1 < px && px < r.x2)) continue;
    const double y = r.y1 + (px - r.x1) * (r.y2 - r.y1) / (r.x2 - r.x1);
    if (y < py) w += r.dir == 1 ? 1 : -1;
  }
  return w;
}

bool InsidePoly(const Poly& p, double px, double py) {
  int w = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    // The half-open test counts a vertex at px for just one of its two edges, and it skips
    // vertical edges, which would divide by zero below.
    if ((a.x < px) != (b.x < px)) {
      const double y = a.y + (px - a.x) * double(b.y - a.y) / double(b.x - a.x);
      if (y < py) w += a.x < b.x ? 1 : -1;
    }
  }
  // Any winding but 0 is inside, so the orientation of the outline does not matter.
  return w != 0;
}

// Polygons of one layer that overlap count as one area, which is what a merged layer holds.
bool InsideLayer(const Layer& layer, double px, double py) {
  for (const Poly& p : layer)
    if (InsidePoly(p, px, py)) return true;
  return false;
}

bool Expected(int op, bool a, bool b) {
  switch (op) {
    case 0: return a && b;
    case 1: return a || b;
    case 2: return a && !b;
    case 3: return a != b;
    default: return a;
  }
}

int PolygonCount(const char* path_layer) {
  // Rings of a one-layer merge of the file.
  CEdgeBufDiskQ q(1);
  if (ReadEdgeFile(path_layer, &q) == 0) return 0;
  // Static because the ring callback below captures nothing and could not reach an ordinary local;
  // it is therefore set to 0 on each call.
  static int count;
  count = 0;
  // The sweep works on shared state, so it is reset before the queue and the kind are set, or
  // settings of the operation just tested could remain.
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &q;
  c.kind = 1;
  auto ring = [](EdgeRingRecord* piece) {
    EdgeRingRecord* root = FindEdgeRingRoot(piece);
    // The callback gets one piece at a time, and the root counts them. The ring is complete, and
    // may be freed, when as many pieces have finished as it has members. A hole joins the ring of
    // its outline, so a box with a hole counts as one polygon.
    if (++root->finished == root->members) {
      ++count;
      FreeEdgeRing(root);
    }
  };
  EXPECT_TRUE(SweepScanLines(MergeOneLayerEdge, IgnoreSpan, IgnoreSpan, ring));
  return count;
}

// Polygons that touch at one corner count as one. The corner case has two touching boxes and a far
// one and expects 2, and the XOR of overlapping boxes leaves two L shapes that meet at (5, 10) and
// (10, 5) and expects 1.
TEST_F(LayerBooleansTest, FixedCases) {
  struct Case {
    const char* name;
    Layer a, b;
    int op;
    long double twice_area;
    int polygons;
  } cases[] = {
      {"abutting boxes merge into one", {Box(0, 0, 10, 10), Box(10, 0, 20, 10)}, {Box(50, 50, 60, 60)}, 1, 2 * 300, 2},
      {"A not B inside A is a hole", {Box(0, 0, 30, 30)}, {Box(10, 10, 20, 20)}, 2, 2 * 800, 1},
      {"AND of boxes touching along an edge is empty", {Box(0, 0, 10, 10)}, {Box(10, 0, 20, 10)}, 0, 0, 0},
      {"A NOT A is empty", {Box(0, 0, 10, 10), Box(3, 3, 30, 5)}, {Box(0, 0, 10, 10), Box(3, 3, 30, 5)}, 2, 0, 0},
      {"boxes touching at a corner", {Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, {Box(50, 50, 60, 60)}, 1, 2 * 300, 2},
      {"slanted triangles", {{{0, 0}, {8, 0}, {4, 4}}}, {{{0, 3}, {4, -1}, {8, 3}}}, 0, 0, 1},
      {"XOR of overlapping boxes", {Box(0, 0, 10, 10)}, {Box(5, 5, 15, 15)}, 3, 2 * 150, 1},
      {"XOR of boxes sharing an edge is their union", {Box(0, 0, 10, 10)}, {Box(0, 10, 10, 20)}, 3, 2 * 200, 1},
      {"XOR of a box and a box inside it is a ring", {Box(0, 0, 30, 30)}, {Box(10, 10, 20, 20)}, 3, 2 * 800, 1},
  };
  for (const Case& c : cases) {
    WriteLayer("A", c.a);
    WriteLayer("B", c.b);
    ASSERT_TRUE(Op(c.op, "A", "B", "C")) << c.name;
    const auto out = Records("C");
    // An area of 0 with polygons expected stands for an area that is not checked, as for the
    // slanted triangles; only with 0 polygons is it a real expectation.
    if (c.twice_area != 0 || c.polygons == 0) {
      EXPECT_EQ(TwiceArea(out), c.twice_area) << c.name;
    }
    EXPECT_EQ(PolygonCount("C"), c.polygons) << c.name;
  }
  // Hole: A's outline plus B's reversed, all with A's tag.
  WriteLayer("A", {Box(0, 0, 30, 30)});
  WriteLayer("B", {Box(10, 10, 20, 20)});
  ASSERT_TRUE(GenerateNotLayer("A", "B", "C"));
  const auto hole = Records("C");
  // Vertical sides have no records, so each box leaves its bottom and its top, 2 + 2 = 4.
  ASSERT_EQ(hole.size(), 4u);
  for (const EdgeRecord& r : hole) EXPECT_EQ(r.tag, 7);
  EXPECT_EQ(hole[2].dir, 2);  // B's bottom edge (10,10)-(20,10) runs right to left now
  EXPECT_EQ(hole[2].y1, 10);
  // Two abutting boxes come out as one rectangle, top and bottom one edge each.
  WriteLayer("A", {Box(0, 0, 10, 10), Box(10, 0, 20, 10)});
  ASSERT_TRUE(MergeLayer("A", "M"));
  const auto merged = Records("M");
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].x2, 20);
  EXPECT_EQ(merged[1].x2, 20);
}

TEST_F(LayerBooleansTest, EmptyInputsTakeTheShortcuts) {
  // The boxes overlap, so a merge would change the records and the comparison of bytes can tell a
  // copy from a merged result.
  WriteLayer("A", {Box(0, 0, 10, 10), Box(5, 5, 15, 15)});
  WriteLayer("E", {});
  ASSERT_TRUE(GenerateOrLayer("A", "E", "C"));
  EXPECT_TRUE(Bytes("C") == Bytes("A"));  // a byte copy: its polygons are not merged
  ASSERT_TRUE(GenerateXorLayer("E", "A", "C"));
  EXPECT_TRUE(Bytes("C") == Bytes("A"));
  ASSERT_TRUE(GenerateNotLayer("A", "E", "C"));
  EXPECT_TRUE(Bytes("C") == Bytes("A"));
  // Cleared so that the message found below comes from this AND; its 4 edges are the bottoms and
  // tops of A's two boxes.
  echoed_.clear();
  ASSERT_TRUE(GenerateAndLayer("A", "E", "C"));
  EXPECT_EQ(Records("C").size(), 0u);
  EXPECT_NE(Echoed().find("   '4' AND '0' TO '0' EDGES"), std::string::npos);
}

TEST_F(LayerBooleansTest, DamagedOrMissingInputsFailWithTheMark) {
  WriteLayer("A", {Box(0, 0, 10, 10)});
  WriteLayer("B", {Box(5, 5, 15, 15)});
  const std::string good = Bytes("B");
  struct Damage {
    const char* name;
    std::string bytes;
  } damages[] = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"count mismatch", std::string("\x05\x00\x00\x00", 4) + good.substr(4)},
      {"direction 3", [&] {
         std::string b = good;
         // The count takes the first 4 bytes, so byte 4 begins the first record, with its
         // direction.
         b[4] = 3;
         return b;
       }()},
      {"NaN", [&] {
         std::string b = good;
         const double nan = std::nan("");
         // Puts the NaN in the double at byte 8 of the first record, behind the 4-byte count.
         std::memcpy(&b[4 + 8], &nan, 8);
         return b;
       }()},
  };
  for (const Damage& d : damages) {
    testing::WriteBytes(WorkDatFilePath("B"), d.bytes);
    // Reset for each damage, so the mark checked below was set by this call.
    Run().failed = false;
    EXPECT_FALSE(GenerateAndLayer("A", "B", "C")) << d.name;
    EXPECT_TRUE(Run().failed) << d.name;
  }
  Run().failed = false;
  EXPECT_FALSE(GenerateOrLayer("A", "MISSING", "C"));
  EXPECT_TRUE(Run().failed);
}

TEST_F(LayerBooleansTest, AreaSelectionIsExact) {
  // A ring of side 3 with a hole of side 1 has area 8 (user units of 1000 database units).
  WriteLayer("A", {Box(0, 0, 3000, 3000), Box(10000, 0, 12000, 2000), Box(20000, 0, 20500, 2000)});
  WriteLayer("H", {Box(1000, 1000, 2000, 2000)});
  ASSERT_TRUE(GenerateNotLayer("A", "H", "R"));
  struct Case {
    // R holds the areas 8, 4 and 1, and the counts fit these meanings: 3 below, 4 at most, 5
    // equal, 6 not equal, 7 above, 8 at least, 9 strictly between the bounds, 1 everything. With 9
    // and the bounds 1 and 8 only the area 4 is left.
    int code;
    double lower, upper;
    int polygons;
  } cases[] = {
      {5, 8, 0, 1}, {5, 4, 0, 1}, {6, 8, 0, 2}, {3, 4, 0, 1}, {4, 4, 0, 2}, {7, 4, 0, 1},
      {8, 4, 0, 2}, {9, 1, 8, 1}, {9, 1, 4, 0}, {9, 0.5, 8.5, 3}, {1, 0, 0, 3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SelectLayerByArea("R", "S", c.code, c.lower, c.upper, nullptr));
    EXPECT_EQ(PolygonCount("S"), c.polygons) << c.code << " " << c.lower << " " << c.upper;
  }
  // With a message every selected polygon is an error (the writers do nothing while no file is open).
  EXPECT_TRUE(SelectLayerByArea("R", "S", 5, 8, 0, "too small"));
  EXPECT_NE(Echoed().find(">> NUMBER OF ERROR(S) : 1\n"), std::string::npos);
  EXPECT_EQ(Run().display_count, 1);
  EXPECT_FALSE(Run().failed);
}

// Random shapes on a 16 x 16 grid: boxes (some without width or height) and triangles, in both
// orientations.
Poly RandomShape(std::mt19937& rng, bool slanted) {
  std::uniform_int_distribution<int> c(0, 16);
  Poly p;
  if (!slanted) {
    int l = c(rng), b = c(rng), r = c(rng), t = c(rng);
    // About one box in eight is made a line on purpose; equal draws add a few more.
    if (rng() % 8 == 0) r = l;
    if (l > r) std::swap(l, r);
    if (b > t) std::swap(b, t);
    p = Box(l, b, r, t);
  } else {
    // Triangles are drawn again until they have an area, so only boxes can be flat.
    do {
      p = {{c(rng), c(rng)}, {c(rng), c(rng)}, {c(rng), c(rng)}};
    } while (TwiceSignedArea(p) == 0);
  }
  if (rng() % 2) std::reverse(p.begin(), p.end());
  return p;
}

long double OracleTwiceArea(int op, const Layer& a, const Layer& b) {
  // Zero-area outlines add nothing; the engine below leaves them out.
  std::vector<std::vector<Point>> store;
  std::vector<BoolOutline> outlines;
  auto add = [&](const Layer& layer) {
    for (const Poly& p : layer) {
      std::vector<Point> pts;
      for (const Pt& q : p) pts.push_back({q.x, q.y});
      pts.push_back(pts.front());
      store.push_back(pts);
    }
  };
  add(a);
  add(b);
  // Sized once, after store is filled: the outlines point at the points in store and the lists
  // point at the outlines, so growing outlines later would leave the lists with dangling pointers.
  outlines.resize(store.size());
  for (size_t i = 0; i < store.size(); ++i) {
    outlines[i].kind = kOutlinePolygon;
    outlines[i].points = store[i].data();
    outlines[i].count = int32_t(store[i].size());
  }
  BoolOutlineList la, lb;
  for (size_t i = 0; i < a.size(); ++i) la.push_back(&outlines[i]);
  // The outlines of b follow those of a, so they start at index a.size().
  for (size_t i = 0; i < b.size(); ++i) lb.push_back(&outlines[a.size() + i]);
  auto area = [](const BoolEdgeList& list) {
    long double s = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
      const BoolEdge& e = list.GetData()[i];
      // The same signed sum as in TwiceArea, so both results can be compared directly.
      const long double t = (static_cast<long double>(e.y1) + e.y2) * (static_cast<long double>(e.x2) - e.x1);
      s += e.direction == 1 ? -t : t;
    }
    return s;
  };
  auto run = [&](int code) {
    BooleanOperator engine;
    BoolEdgeList out;
    if (code == 0) engine.AndLists(la, lb, out);
    if (code == 1) engine.OrLists(la, lb, out);
    if (code == 2) engine.Subtract(la, lb, out);
    return area(out);
  };
  // The XOR area is what the union has beyond the common part. Boxes of 100 each that share 25
  // have a union of 175 and an XOR of 150.
  if (op == 3) return run(1) - run(0);
  return run(op);
}

class RandomisedBooleans : public LayerBooleansTest, public ::testing::WithParamInterface<int> {};

// Parameter 0: boxes only (some without width or height); 1: one triangle on each layer among boxes;
// 2: triangles only, so that three or more slanted edges often meet at one point off the grid.
TEST_P(RandomisedBooleans, AgainstRasterAndGeometryEngine) {
  // A fixed seed for each family of shapes, so a failing case comes back on the next run.
  std::mt19937 rng(20261215 + GetParam());
  const int kCases = 300;
  for (int n = 0; n < kCases; ++n) {
    Layer a, b;
    const int na = 1 + int(rng() % 4), nb = 1 + int(rng() % 4);
    auto slanted = [&](int i) { return GetParam() == 2 || (GetParam() == 1 && i == 0); };
    for (int i = 0; i < na; ++i) a.push_back(RandomShape(rng, slanted(i)));
    for (int i = 0; i < nb; ++i) b.push_back(RandomShape(rng, slanted(i)));
    // Leave out outlines of no area, as the layer writers of the checker do not produce them.
    auto drop = [](Layer& l) {
      l.erase(std::remove_if(l.begin(), l.end(), [](const Poly& p) { return TwiceSignedArea(p) == 0; }), l.end());
    };
    Layer a_nonzero = a, b_nonzero = b;
    drop(a_nonzero);
    drop(b_nonzero);
    // The files get the full layers, flat boxes included, while the pixel and area references use
    // the copies without them; a flat outline in an input must therefore not change the area of
    // the result.
    WriteLayer("A", a);
    WriteLayer("B", b);
    WriteLayer("RA", a, true);
    WriteLayer("RB", b, true);
    long double area[5] = {};
    for (int op = 0; op < 5; ++op) {
      // Spells out both layers, so a failure message holds all that is needed to rebuild the case.
      std::string text = "case " + std::to_string(n) + " op " + std::to_string(op) + " A:";
      for (const Poly& p : a) {
        text += " |";
        for (const Pt& v : p) text += " " + std::to_string(v.x) + "," + std::to_string(v.y);
      }
      text += " B:";
      for (const Poly& p : b) {
        text += " |";
        for (const Pt& v : p) text += " " + std::to_string(v.x) + "," + std::to_string(v.y);
      }
      SCOPED_TRACE(text);
      SetSweepFullWalk(false);
      ASSERT_TRUE(Op(op, "A", "B", "C"));
      const std::string touched = Bytes("C");
      // The setting outlasts the call, so it is turned off again before the reversed inputs are
      // run.
      SetSweepFullWalk(true);
      ASSERT_TRUE(Op(op, "A", "B", "F"));
      SetSweepFullWalk(false);
      EXPECT_TRUE(Bytes("F") == touched) << "full walk";
      ASSERT_TRUE(Op(op, "RA", "RB", "R"));
      EXPECT_TRUE(Bytes("R") == touched) << "orientation";  // either input orientation, the same bytes
      const auto out = Records("C");
      const bool copied = Records("A").empty() || Records("B").empty();
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          // Off the whole-number grid, so no sample has the x of an input vertex, where Winding
          // would skip pieces.
          const double px = x + 0.4871, py = y + 0.3719;
          const bool want = Expected(op, InsideLayer(a_nonzero, px, py), InsideLayer(b_nonzero, px, py));
          // In a merged result each area is bounded once, so the winding is 0 or 1; a 2 would be
          // an overlap left in. An unmerged copy may give more, which is why the comparison with
          // the raster asks for w > 0 only.
          const int w = Winding(out, px, py);
          // An empty operand makes the output a byte copy of the other input, overlaps unmerged.
          if (!copied) {
            ASSERT_TRUE(w == 0 || w == 1) << x << "," << y;
          }
          ASSERT_EQ(w > 0, want) << x << "," << y;
        }
      }
      area[op] = TwiceArea(out);
      // The geometry library's engine is an independent area oracle, slanted edges included.
      if (!copied) {
        // A merge is checked as the union of A with an empty layer.
        const long double oracle = op == 4 ? OracleTwiceArea(1, a_nonzero, {}) : OracleTwiceArea(op, a_nonzero, b_nonzero);
        // Slanted edges cross at points that a double may hold only rounded, so the areas are
        // compared with a tolerance.
        EXPECT_NEAR(static_cast<double>(area[op]), static_cast<double>(oracle), 1e-6);
      }
    }
    // With an empty operand the result may be an unmerged copy that counts overlaps twice, and the
    // identities would not hold. B is merged first for the same reason.
    if (!a_nonzero.empty() && !b_nonzero.empty()) {
      ASSERT_TRUE(MergeLayer("B", "MB"));
      const long double area_b = TwiceArea(Records("MB"));
      EXPECT_NEAR(double(area[1] + area[0]), double(area[4] + area_b), 1e-9);  // A u B + A n B = A + B
      EXPECT_NEAR(double(area[3]), double(area[1] - area[0]), 1e-9);           // XOR = OR - AND
      EXPECT_NEAR(double(area[2]), double(area[4] - area[0]), 1e-9);           // NOT = A - AND
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomisedBooleans, ::testing::Values(0, 1, 2));

TEST_F(LayerBooleansTest, AreaIdentitiesAndSymmetriesOnLargerSets) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> c(0, 2000), side(1, 200);
  auto make = [&](int n) {
    Layer l;
    for (int i = 0; i < n; ++i) {
      const int x = c(rng), y = c(rng);
      l.push_back(Box(x, y, x + side(rng), y + side(rng)));
    }
    return l;
  };
  const Layer a = make(400), b = make(400);
  // A quarter turn swaps the roles of the sides: vertical ones, which have no records, become
  // horizontal ones, so the same areas have to come from other pieces.
  auto rotate = [](const Layer& l) {
    Layer r;
    for (const Poly& p : l) {
      Poly q;
      for (const Pt& v : p) q.push_back({-v.y, v.x});
      r.push_back(q);
    }
    return r;
  };
  // Mirroring turns the outlines clockwise; WriteLayer finds that from the sign of the area.
  auto mirror = [](const Layer& l) {
    Layer r;
    for (const Poly& p : l) {
      Poly q;
      for (const Pt& v : p) q.push_back({-v.x, v.y});
      r.push_back(q);
    }
    return r;
  };
  long double area[5];
  int polygons[5];
  WriteLayer("A", a);
  WriteLayer("B", b);
  for (int op = 0; op < 5; ++op) {
    ASSERT_TRUE(Op(op, "A", "B", "C"));
    area[op] = TwiceArea(Records("C"));
    polygons[op] = PolygonCount("C");
  }
  ASSERT_TRUE(MergeLayer("B", "MB"));
  const long double area_b = TwiceArea(Records("MB"));
  // Exact comparisons work here because boxes on whole numbers cross only at whole numbers.
  EXPECT_EQ(area[1] + area[0], area[4] + area_b);  // A u B + A n B = A + B
  EXPECT_EQ(area[3], area[1] - area[0]);           // XOR = OR - AND
  EXPECT_EQ(area[2], area[4] - area[0]);           // NOT = A - AND
  // The plus turns each lambda into a plain function pointer; as lambdas they have different types
  // and could not stand in one list.
  for (auto transform : {+rotate, +mirror}) {
    WriteLayer("A", transform(a));
    WriteLayer("B", transform(b));
    for (int op = 0; op < 5; ++op) {
      ASSERT_TRUE(Op(op, "A", "B", "C"));
      EXPECT_EQ(TwiceArea(Records("C")), area[op]) << op;
      EXPECT_EQ(PolygonCount("C"), polygons[op]) << op;
    }
  }
}

TEST_F(LayerBooleansTest, ForcedSpillsWriteTheSameBytes) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(0, 500), side(1, 80);
  Layer a, b;
  for (int i = 0; i < 150; ++i) {
    const int x = c(rng), y = c(rng);
    a.push_back(Box(x, y, x + side(rng), y + side(rng)));
    const int u = c(rng), v = c(rng);
    // Right triangles, so slanted edges pass through the small queues too.
    b.push_back({{u, v}, {u + side(rng), v}, {u, v + side(rng)}});
  }
  WriteLayer("A", a);
  WriteLayer("B", b);
  std::string memory[5];
  for (int op = 0; op < 5; ++op) {
    ASSERT_TRUE(Op(op, "A", "B", "C"));
    memory[op] = Bytes("C");
  }
  // Set only after the inputs are written and the reference bytes taken, so the two rounds differ
  // in nothing but the queue capacity.
  testing::SetQueueCapacity(Run(), 64);
  for (int op = 0; op < 5; ++op) {
    ASSERT_TRUE(Op(op, "A", "B", "S")) << op << Echoed();
    EXPECT_TRUE(Bytes("S") == memory[op]) << op;
  }
}

}  // namespace
}  // namespace engine
