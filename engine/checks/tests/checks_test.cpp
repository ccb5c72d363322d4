#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/checks/check_faults.h"
#include "engine/checks/check_results.h"
#include "engine/checks/error_writers.h"
#include "engine/checks/length_checks.h"
#include "engine/checks/relation_edges.h"
#include "engine/checks/spacing_checks.h"
#include "engine/checks/tests/check_fixture.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/tests/edge_test_support.h"

namespace engine {
namespace {

using testing::Box;
using testing::Edge;

using Seg = std::tuple<int, int, int, int>;

std::vector<Seg> Segments(const std::vector<EdgeRecord>& edges) {
  std::vector<Seg> s;
  for (const EdgeRecord& e : edges) s.emplace_back(int(e.x1), int(e.y1), int(e.x2), int(e.y2));
  std::sort(s.begin(), s.end());
  return s;
}

// Records what the checks write, the way the error file and report writers receive it.
class RecordingWriter : public CCheckErrorWriter {
 public:
  int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char*) override {
    edges.emplace_back(x1, y1, x2, y2);
    trace.push_back({1, x1, y1, x2, y2});
    return 1;
  }
  int32_t WriteCheckEdgePairError(const int32_t* v, const char*) override {
    trace.push_back({2});
    trace.back().insert(trace.back().end(), v, v + 8);
    return ++corner_pairs, 1;
  }
  int32_t WriteCheckQuadError(const int32_t* v, int a, int b, const char*) override {
    trace.push_back({3, a, b});
    trace.back().insert(trace.back().end(), v, v + 16);
    return ++quads, 1;
  }
  int32_t WritePolygonErrorFromQueue(int32_t n, CEdgeBufDiskQ* from, CEdgeBufDiskQ* to, const char*, int32_t) override {
    ++polygons;
    return CopyPolygonFromQueue(n, from, to) ? 1 : 0;
  }
  void WriteReportRuleHeader(const char* rule, const char*, const char*, const char*, int32_t, double, double,
                             const char*) override {
    headers.push_back(rule);
  }
  void WriteReportRuleTotals() override { ++totals; }
  std::vector<Seg> edges;
  // Every edge, corner pair and quad error with its numbers, in the order written.
  std::vector<std::vector<int32_t>> trace;
  int corner_pairs = 0, quads = 0, polygons = 0, totals = 0;
  std::vector<std::string> headers;
};

class ChecksTest : public testing::CheckTest {
 protected:
  void TearDown() override {
    InstallCheckErrorWriter(nullptr);
    SetUseLimitedExtensions(false);
    CheckTest::TearDown();
  }
  DistanceRule Rule(const char* a, const char* b, int code, double l1, double l2 = 0, uint32_t flags = 0) {
    DistanceRule r;
    r.flags = flags;
    r.a = a;
    r.b = b;
    r.code = code;
    r.limit1 = l1;
    r.limit2 = l2;
    r.out1 = "OUT1";
    r.out2 = "OUT2";
    return r;
  }
  // Runs `check` querying every edge and then leaving out the queries that cannot give a pair, and
  // expects the same errors (and quads, with `same_quads`) and the same bytes in each of `outputs`.
  // Gives the quads the every-edge run reported.
  int ExpectLeftOutQueriesChangeNothing(const std::function<bool()>& check, std::initializer_list<const char*> outputs,
                                        bool same_quads, const std::string& what) {
    RecordingWriter every, quiet;
    std::vector<std::vector<char>> want, got;
    for (RecordingWriter* w : {&every, &quiet}) {
      InstallCheckErrorWriter(w);
      SetQueryEveryEdge(w == &every);
      const bool ok = check();
      SetQueryEveryEdge(false);
      InstallCheckErrorWriter(nullptr);
      EXPECT_TRUE(ok) << what;
      if (!ok) return 0;
      for (const char* output : outputs) (w == &every ? want : got).push_back(Bytes(output));
    }
    if (same_quads) {
      EXPECT_EQ(quiet.quads, every.quads) << what;
    }
    EXPECT_EQ(quiet.edges, every.edges) << what;
    EXPECT_EQ(quiet.corner_pairs, every.corner_pairs) << what;
    EXPECT_TRUE(got == want) << what;
    return every.quads;
  }
  using Points = std::vector<std::pair<int, int>>;
  struct Outline {
    Points points;
    int orientation = 2;
    int32_t tag = 0;
  };
  // The outlines, each closed back to its first point, as the raw edge file `raw`.
  void WriteRawOutlines(const std::string& raw, const std::vector<Outline>& outlines) {
    CEdgeBufDiskQ q(1);
    for (const Outline& p : outlines) {
      std::vector<int32_t> xs, ys;
      for (const auto& [x, y] : p.points) xs.push_back(x), ys.push_back(y);
      xs.push_back(p.points[0].first), ys.push_back(p.points[0].second);
      ASSERT_TRUE(q.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), p.orientation, p.tag, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(raw.c_str(), &q));
  }
  // Writes `outlines` as the raw layer "L_RAW" with their heights moved by `shift`, and merges its
  // boundary into "L" and, sweeping every record, into "FULL": the counts and the bytes must agree.
  // `in` (when given) takes the merge's input count.
  void ExpectBoundaryAsEveryRecordSwept(const std::vector<Outline>& outlines, double shift, const std::string& what,
                                        int32_t* in = nullptr) {
    WriteRawOutlines("L_RAW", outlines);
    if (shift != 0) {
      CEdgeBufDiskQ q(1);
      for (EdgeRecord e : ReadDat("L_RAW")) {
        e.y1 += shift, e.y2 += shift;
        ASSERT_TRUE(q.AddRecord(e));
      }
      ASSERT_TRUE(q.EndWrite(0));
      ASSERT_TRUE(WriteEdgeFile("L_RAW", &q));
    }
    SetBoundarySweepAll(true);
    int32_t in_all = 0, out_all = 0, in_parts = 0, out = 0;
    ASSERT_TRUE(MergeLayerBoundary("L_RAW", "FULL", &in_all, &out_all));
    SetBoundarySweepAll(false);
    ASSERT_TRUE(MergeLayerBoundary("L_RAW", "L", &in_parts, &out));
    if (in) *in = in_parts;
    EXPECT_EQ(in_parts, in_all) << what;
    EXPECT_EQ(out, out_all) << what;
    EXPECT_TRUE(Bytes("L") == Bytes("FULL")) << what;
  }
  // The polygons merged into `layer`'s boundary file, through its raw file.
  void WriteBoundaries(const char* layer, const std::vector<Points>& polygons) {
    const std::string raw = std::string(layer) + "_RAW";
    std::vector<Outline> outlines;
    for (const Points& p : polygons) outlines.push_back(Outline{p});
    WriteRawOutlines(raw, outlines);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GenerateBoundaryEdges(raw.c_str(), layer));
  }
  // A layer file's records byte for byte.
  std::vector<char> Bytes(const char* layer) {
    std::vector<char> out;
    for (const EdgeRecord& e : ReadDbe(layer)) out.insert(out.end(), (const char*)&e, (const char*)&e + sizeof e);
    return out;
  }
  // The relation edges of A and B as (class, segment) per layer.
  std::map<Seg, int> Classes(const char* layer) {
    std::map<Seg, int> m;
    for (const EdgeRecord& e : ReadDbe(layer)) {
      const Seg s{int(e.x1), int(e.y1), int(e.x2), int(e.y2)};
      EXPECT_EQ(m.count(s), 0u) << "written twice";
      m[s] = e.flags;
    }
    return m;
  }
};

TEST_F(ChecksTest, BoundaryEdgesAreNumberedOutlinesOfTheMergedPolygons) {
  WriteBoundary("A", {{0, 0, 100, 100}, {50, 50, 150, 150}, {300, 0, 400, 100}});
  const std::vector<EdgeRecord> e = ReadDbe("A");
  ASSERT_EQ(e.size(), 12u);
  int vertical = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].seq, int32_t(i));
    EXPECT_EQ(e[i].polygon, i < 8 ? 1 : 2);
    vertical += e[i].x1 == e[i].x2 ? 1 : 0;
  }
  EXPECT_EQ(vertical, 6);
  EXPECT_NE(Echoed().find("   '6' TO '12' EDGES"), std::string::npos);
  WriteBoxes("EMPTY_RAW", {});
  ASSERT_TRUE(GenerateBoundaryEdges("EMPTY_RAW", "EMPTY"));
  EXPECT_TRUE(ReadDbe("EMPTY").empty());
  EXPECT_NE(Echoed().find("   '0' TO '0' EDGES"), std::string::npos);
}

// Rectangles apart from the rest of the layer are written without the sweep, numbered and ordered as the
// sweep of every record writes them, byte for byte. Random layers of scattered boxes (many apart, some
// touching or overlapping) and fixed cases: a box inside an L and one across its vertical side,
// a box in a ring's hole and in an L's notch, equal and touching boxes, a box drawn clockwise, tags, a
// triangle (the whole layer swept) and a layer of lone boxes only.
TEST_F(ChecksTest, BoundaryEdgesOfLoneRectanglesEqualTheSweepOfEveryRecord) {
  using Shape = Outline;
  auto box = [](int x1, int y1, int x2, int y2, int32_t tag = 0) {
    return Shape{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, 2, tag};
  };
  std::mt19937 rng(20261219);
  auto scattered = [&](int count) {
    std::vector<Shape> out;
    for (int i = 0; i < count; ++i) {
      const int x = int(rng() % 40) * 15, y = int(rng() % 40) * 15;
      out.push_back(box(x, y, x + 5 * (1 + int(rng() % 4)), y + 5 * (1 + int(rng() % 4))));
    }
    return out;
  };
  Shape clockwise = box(200, 200, 210, 220);
  clockwise.orientation = 1;
  std::vector<std::vector<Shape>> cases = {
      // Inside an L, and across its left side (outside it at its own left end); the same beside a box.
      {Shape{{{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}}}, box(10, 10, 20, 20), box(-5, 60, 5, 70),
       box(200, 0, 300, 100), box(190, 40, 210, 60), box(500, 500, 510, 510)},
      // In a ring's hole (the ring four overlapping boxes) and in an L's notch.
      {box(0, 0, 50, 10), box(0, 40, 50, 50), box(0, 0, 10, 50), box(40, 0, 50, 50), box(20, 20, 30, 30),
       box(100, 0, 110, 50), box(100, 0, 150, 10), box(120, 20, 140, 40)},
      // Equal boxes, boxes touching at a corner and along a side, a clockwise box, tagged boxes.
      {box(0, 0, 10, 10), box(0, 0, 10, 10), box(20, 0, 30, 10), box(30, 10, 40, 20), box(60, 0, 70, 10),
       box(70, 0, 80, 10), clockwise, box(300, 0, 310, 10, 7), box(300, 20, 310, 30, 9)},
      // A triangle among lone boxes; lone boxes only, some sharing an x range or a right end.
      {box(0, 0, 10, 10), Shape{{{50, 0}, {70, 0}, {50, 20}}}, box(100, 0, 110, 10)},
      {box(0, 0, 10, 10), box(0, 20, 10, 30), box(5, 40, 10, 50), box(20, 5, 30, 8)},
  };
  for (int n = 0; n < 60; ++n) cases.push_back(scattered(1 + int(rng() % 120)));
  // Each layer also moved up by half a unit, down across 0, and by amounts that take its heights near
  // the lower end of 32 bits and past the upper one: heights whole or not, of both signs, within 32 bits
  // or not.
  const double shifts[] = {0, 0.5, -50, -2147483000.0, 3e9};
  for (size_t n = 0; n < cases.size(); ++n) {
    for (const double shift : shifts) {
      ExpectBoundaryAsEveryRecordSwept(cases[n], shift, "case " + std::to_string(n) + " shift " + std::to_string(shift));
    }
  }
}

// A layer large enough that its rectangles are told apart, met and counted in parts side by side, and
// its lone ones sorted by radix: 40,000 scattered boxes, some overlapping, and wide L shapes reaching
// across every part with boxes inside them (counted 1 there: swept with the L) and in their notches;
// whole heights and heights moved by half a unit. Byte for byte what the sweep of every record writes.
TEST_F(ChecksTest, BoundaryEdgesOfALargeLayerInPartsEqualTheSweepOfEveryRecord) {
  auto box = [](int x1, int y1, int x2, int y2) { return Outline{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}; };
  std::mt19937 rng(20261221);
  std::vector<Outline> shapes;
  for (int band = 0; band < 4; ++band) {
    const int y = 5000 * band + 1000;
    shapes.push_back(Outline{{{100, y}, {19900, y}, {19900, y + 1000}, {10000, y + 1000}, {10000, y + 3000}, {100, y + 3000}}});
  }
  for (int i = 0; i < 40000; ++i) {
    const int x = int(rng() % 20000), y = int(rng() % 20000);
    shapes.push_back(box(x, y, x + 5 + int(rng() % 20), y + 5 + int(rng() % 20)));
  }
  for (const double shift : {0.0, 0.5}) {
    int32_t in = 0;
    ExpectBoundaryAsEveryRecordSwept(shapes, shift, "shift " + std::to_string(shift), &in);
    EXPECT_GE(in, 1 << 16);
  }
}

// Both layers' boundary steps side by side write, log and number as the two steps one after the other:
// with lone boxes (written without the sweep) or none, an empty or missing input, and an output that
// cannot be made where a folder holds its name. A first step that fails leaves the second's file
// unwritten and its lines unlogged. Asked again, both steps are reused.
TEST_F(ChecksTest, BoundaryEdgesOfBothLayersAreTheTwoStepsInOrder) {
  auto box = [](int x1, int y1, int x2, int y2) { return Outline{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}; };
  const Outline triangle{{{500, 0}, {700, 0}, {500, 200}}};
  WriteRawOutlines("X_RAW", {box(0, 0, 100, 100), box(50, 50, 150, 150), box(300, 0, 400, 100), triangle});
  WriteRawOutlines("Y_RAW", {box(-50, 0, 20, 40), box(1000, 0, 1100, 20), box(0, 300, 10, 310)});
  WriteRawOutlines("T_RAW", {triangle, box(600, 0, 800, 50)});
  WriteBoxes("E_RAW", {});
  if (HasFatalFailure()) return;
  const struct {
    const char* a;
    const char* b;
    int blocked;  // 1: the first output is a folder, 2: the second
  } cases[] = {
      {"X_RAW", "Y_RAW", 0},    {"Y_RAW", "X_RAW", 0},    {"X_RAW", "T_RAW", 0}, {"T_RAW", "X_RAW", 0},
      {"X_RAW", "E_RAW", 0},    {"E_RAW", "Y_RAW", 0},    {"NO_RAW", "Y_RAW", 0}, {"X_RAW", "NO_RAW", 0},
      {"X_RAW", "Y_RAW", 1},    {"X_RAW", "Y_RAW", 2},    {"X_RAW", "T_RAW", 2}, {"T_RAW", "Y_RAW", 1},
  };
  struct Outcome {
    bool ok, failed;
    int32_t counter;
    std::string log;
    bool has_a, has_b;
    std::vector<char> a, b;
    int64_t queue_bytes;
  };
  int n = 0;
  for (const auto& c : cases) {
    Outcome got[2];
    for (const bool beside : {false, true}) {
      const std::string tag = (beside ? "P" : "S") + std::to_string(n);
      const std::string oa = tag + "A", ob = tag + "B";
      if (c.blocked) {
        ASSERT_TRUE(platform::CreateFolders(WorkDbeFilePath((c.blocked == 1 ? oa : ob).c_str())));
      }
      Run().failed = false;
      Run().polygon_counter = 77;
      const size_t logged = Echoed().size();
      const int64_t bytes = Run().queue_bytes;
      Outcome& o = got[beside];
      o.ok = beside ? GenerateBoundaryEdgesOfBoth(c.a, oa.c_str(), c.b, ob.c_str())
                    : GenerateBoundaryEdges(c.a, oa.c_str()) && GenerateBoundaryEdges(c.b, ob.c_str());
      o.failed = Run().failed;
      o.counter = Run().polygon_counter;
      o.queue_bytes = Run().queue_bytes - bytes;
      o.log = Echoed().substr(logged);
      for (const auto& [name, general] : {std::pair{oa, std::string("<A>")}, std::pair{ob, std::string("<B>")}}) {
        for (size_t at; (at = o.log.find(name)) != std::string::npos;) o.log.replace(at, name.size(), general);
      }
      o.has_a = platform::FileExists(WorkDbeFilePath(oa.c_str()));
      o.has_b = platform::FileExists(WorkDbeFilePath(ob.c_str()));
      if (o.has_a) o.a = Bytes(oa.c_str());
      if (o.has_b) o.b = Bytes(ob.c_str());
    }
    const std::string what = std::string(c.a) + " " + c.b + " " + std::to_string(c.blocked);
    EXPECT_EQ(got[1].ok, got[0].ok) << what;
    EXPECT_EQ(got[1].failed, got[0].failed) << what;
    EXPECT_EQ(got[1].counter, got[0].counter) << what;
    EXPECT_EQ(got[1].log, got[0].log) << what;
    EXPECT_EQ(got[1].has_a, got[0].has_a) << what;
    EXPECT_EQ(got[1].has_b, got[0].has_b) << what;
    EXPECT_TRUE(got[1].a == got[0].a) << what;
    EXPECT_TRUE(got[1].b == got[0].b) << what;
    EXPECT_EQ(got[1].queue_bytes, 0) << what;
    ++n;
  }
  // Nothing is left beside the files of the steps that failed.
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(CurrentWorkDir(), "*.numbered", &entries));
  EXPECT_TRUE(entries.empty()) << entries[0].name;
  EXPECT_FALSE(platform::FileExists(WorkDbeFilePath("P6B"))) << "the second step after a failed first";
  // Asked again, both reused, with the same lines and files.
  Run().failed = false;
  std::string lines[2];
  std::vector<char> files[2][2];
  for (int round = 0; round < 2; ++round) {
    const int64_t reused = PreparedStepsReused();
    const size_t logged = Echoed().size();
    ASSERT_TRUE(GenerateBoundaryEdgesOfBoth("X_RAW", "QA", "Y_RAW", "QB"));
    EXPECT_EQ(PreparedStepsReused() - reused, round == 0 ? 0 : 2);
    lines[round] = Echoed().substr(logged);
    files[round][0] = Bytes("QA");
    files[round][1] = Bytes("QB");
  }
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_TRUE(files[1][0] == files[0][0] && files[1][1] == files[0][1]);
}

TEST_F(ChecksTest, RelationClassesAndModes) {
  // Abutting: the shared edge class 4 in both outputs, every other edge 1.
  WriteBoundary("A", {{0, 0, 100, 100}});
  WriteBoundary("B", {{100, 0, 200, 100}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  std::map<Seg, int> a = Classes("RA"), b = Classes("RB");
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(a[Seg(100, 0, 100, 100)], 4);
  EXPECT_EQ(a[Seg(0, 0, 100, 0)], 1);
  EXPECT_EQ(a[Seg(0, 0, 0, 100)], 1);
  EXPECT_EQ(b[Seg(100, 0, 100, 100)], 4);
  EXPECT_EQ(b[Seg(200, 0, 200, 100)], 1);

  // Identical: every edge 8.
  WriteBoundary("B", {{0, 0, 100, 100}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  for (auto [seg, cls] : Classes("RA")) EXPECT_EQ(cls, 8);
  for (auto [seg, cls] : Classes("RB")) EXPECT_EQ(cls, 8);

  // Half inside: horizontal edges split at B's boundary; A's vertical edge inside B is class 2.
  WriteBoundary("B", {{50, -50, 300, 150}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  a = Classes("RA");
  EXPECT_EQ(a.size(), 6u);
  EXPECT_EQ(a[Seg(0, 0, 50, 0)], 1);
  EXPECT_EQ(a[Seg(50, 0, 100, 0)], 2);
  EXPECT_EQ(a[Seg(0, 100, 50, 100)], 1);
  EXPECT_EQ(a[Seg(50, 100, 100, 100)], 2);
  EXPECT_EQ(a[Seg(100, 0, 100, 100)], 2);
  EXPECT_EQ(a[Seg(0, 0, 0, 100)], 1);
  b = Classes("RB");
  EXPECT_EQ(b[Seg(50, -50, 50, 0)], 1);
  EXPECT_EQ(b[Seg(50, 0, 50, 100)], 2);

  // Coincidence-only classification leaves the other edges 0 on the side it is chosen for.
  WriteBoundary("B", {{100, 0, 200, 100}});
  struct ModeCase {
    int mode;
    int a_free, b_free;  // class of an edge that touches nothing
  } modes[] = {{1, 1, 1}, {2, 1, 0}, {3, 0, 1}, {4, 0, 0}};
  for (const ModeCase& m : modes) {
    ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", m.mode));
    a = Classes("RA");
    b = Classes("RB");
    EXPECT_EQ(a[Seg(0, 0, 0, 100)], m.a_free) << m.mode;
    EXPECT_EQ(b[Seg(200, 0, 200, 100)], m.b_free) << m.mode;
    EXPECT_EQ(a[Seg(100, 0, 100, 100)], 4) << m.mode;
  }
}

TEST_F(ChecksTest, WidthFindsNarrowPartsAndTheRingOfAHole) {
  // A 100 wide bar, and a ring 100 wide around a hole.
  WriteBoundary("A", {{0, 0, 100, 1000}});
  ASSERT_TRUE(CheckWidth(Rule("A", nullptr, 3, 0.2)));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{0, 0, 0, 1000}, {100, 0, 100, 1000}}));
  // Exactly the width: not less than, but less or equal.
  ASSERT_TRUE(CheckWidth(Rule("A", nullptr, 3, 0.1)));
  EXPECT_TRUE(ReadDbe("OUT1").empty());
  ASSERT_TRUE(CheckWidth(Rule("A", nullptr, 4, 0.1)));
  EXPECT_EQ(ReadDbe("OUT1").size(), 2u);

  WriteBoundary("R", {{0, 0, 1000, 100}, {0, 900, 1000, 1000}, {0, 0, 100, 1000}, {900, 0, 1000, 1000}});
  ASSERT_TRUE(CheckWidth(Rule("R", nullptr, 3, 0.15)));
  // Every outer and inner edge is flagged along its whole ring part.
  double flagged = 0;
  for (const EdgeRecord& e : ReadDbe("OUT1")) flagged += std::abs(e.x2 - e.x1) + std::abs(e.y2 - e.y1);
  EXPECT_EQ(flagged, 4 * 1000 + 4 * 800);
}

// The checks leave out the queries of polygons that cannot give a pair (far from every other polygon
// for EXT, far from the other layer's polygons for the two-layer checks, however near their own layer's,
// rectangles wider than the distance for WIDTH): the errors, in their
// order, the corner pairs and the output files equal those of querying every edge. Random layers of
// boxes from narrower to wider than the distance, near and far from each other, with triangles (acute
// corners) and L shapes; every range code's distances, EXT[H], WIDTH with and without limited
// extensions, and EXT, ENC and INT of two such layers.
TEST_F(ChecksTest, QueriesLeftOutOfTheChecksChangeNoError) {
  std::mt19937 rng(20261220);
  for (int n = 0; n < 16; ++n) {
    std::vector<Points> polygons;
    for (int i = 1 + int(rng() % 60); i > 0; --i) {
      const int x = int(rng() % 30) * 400, y = int(rng() % 30) * 400, w = 100 + int(rng() % 7) * 50,
                h = 100 + int(rng() % 7) * 50;
      switch (rng() % 6) {
        case 0: polygons.push_back({{x, y}, {x + w, y}, {x, y + 3 * h}}); break;
        case 1: polygons.push_back({{x, y}, {x + 2 * w, y}, {x + 2 * w, y + h}, {x + w, y + h}, {x + w, y + 2 * h}, {x, y + 2 * h}}); break;
        default: polygons.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); break;
      }
    }
    WriteBoundaries("L", polygons);
    struct Case {
      bool width;
      int code;
      double l1, l2;
      uint32_t flags;
      bool limited;
    };
    for (const Case& c : {Case{true, 3, 0.3, 0, 0, true}, Case{true, 4, 0.25, 0, 0, false}, Case{true, 9, 0.15, 0.3, 0, true},
                          Case{false, 3, 0.3, 0, 0, false}, Case{false, 9, 0.1, 0.3, 0, false},
                          Case{false, 3, 0.3, 0, 0x100, true}}) {
      DistanceRule r = Rule("L", nullptr, c.code, c.l1, c.l2, c.flags);
      r.options = c.flags ? "H" : "";
      r.message = "RULE";
      SetUseLimitedExtensions(c.limited);
      ExpectLeftOutQueriesChangeNothing([&] { return c.width ? CheckWidth(r) : CheckExternal(r); }, {"OUT1"}, false,
                                        "layer " + std::to_string(n) + " code " + std::to_string(c.code));
    }
    if (n % 2) continue;
    // A second layer of boxes beside, over and inside the first one's polygons.
    std::vector<Points> boxes;
    for (int i = 1 + int(rng() % 40); i > 0; --i) {
      const int x = int(rng() % 60) * 200, y = int(rng() % 60) * 200, w = 50 + int(rng() % 9) * 50;
      boxes.push_back({{x, y}, {x + w, y}, {x + w, y + w}, {x, y + w}});
    }
    WriteBoundaries("M", boxes);
    ASSERT_TRUE(GenerateRelationEdges("L", "M", "RL", "RM", 1));
    for (int check = 0; check < 3; ++check) {
      DistanceRule r = Rule("RL", "RM", 3, check == 1 ? 0.1 : 0.3);
      r.message = "RULE";
      ExpectLeftOutQueriesChangeNothing(
          [&] { return check == 0 ? CheckSpacing(r) : check == 1 ? CheckEnclosure(r) : CheckIntersect(r); },
          {"OUT1", "OUT2"}, false, "layers " + std::to_string(n) + " check " + std::to_string(check));
    }
  }
}

// `count` polygons, one to a cell of a `grid` by `grid` grid of 400-unit cells in random order: sides of
// `least` plus 0 to `sizes` - 1 steps of 50; one in `kinds` a triangle, one an L shape, the rest
// rectangles.
std::vector<std::vector<std::pair<int, int>>> PolygonsInGridCells(uint32_t seed, int grid, int count, int least, int sizes,
                                                                 int kinds) {
  std::mt19937 rng(seed);
  std::vector<int> cells(size_t(grid) * size_t(grid));
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = int(i);
  std::shuffle(cells.begin(), cells.end(), rng);
  std::vector<std::vector<std::pair<int, int>>> polygons;
  for (int i = 0; i < count; ++i) {
    const int x = cells[size_t(i)] % grid * 400, y = cells[size_t(i)] / grid * 400;
    const int w = least + int(rng() % uint32_t(sizes)) * 50, h = least + int(rng() % uint32_t(sizes)) * 50;
    switch (rng() % uint32_t(kinds)) {
      case 0: polygons.push_back({{x, y}, {x + w, y}, {x, y + h}}); break;
      case 1: polygons.push_back({{x, y}, {x + w, y}, {x + w, y + h / 2}, {x + w / 2, y + h / 2}, {x + w / 2, y + h}, {x, y + h}}); break;
      default: polygons.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); break;
    }
  }
  return polygons;
}

// A layer large enough that its polygons' boxes are read in parts side by side: rectangles, triangles
// and L shapes, one to a cell of a grid, some cells empty; the one-layer checks that leave quiet
// polygons out find the errors and write the files of querying every edge.
TEST_F(ChecksTest, QueriesLeftOutOfALargeLayerChangeNoError) {
  const std::vector<Points> polygons = PolygonsInGridCells(20261218, 160, 17000, 100, 6, 8);
  WriteBoundaries("L", polygons);
  // The layer also with every other number left out, and with a polygon of the last part moved to the
  // front (its number then out of order: the boxes are read one run after another).
  const std::vector<EdgeRecord> records = ReadDbe("L");
  auto write = [this](const char* layer, const std::vector<EdgeRecord>& r) {
    std::FILE* f = std::fopen(WorkDbeFilePath(layer).c_str(), "wb");
    ASSERT_TRUE(f);
    const int32_t n = int32_t(r.size());
    ASSERT_EQ(std::fwrite(&n, 4, 1, f), 1u);
    ASSERT_EQ(std::fwrite(r.data(), sizeof(EdgeRecord), r.size(), f), r.size());
    ASSERT_EQ(std::fclose(f), 0);
  };
  std::vector<EdgeRecord> gaps = records, moved;
  for (EdgeRecord& e : gaps) e.polygon *= 2;
  write("GAPS", gaps);
  const int32_t last = records.back().polygon;
  for (const EdgeRecord& e : records)
    if (e.polygon == last) moved.push_back(e);
  for (const EdgeRecord& e : records)
    if (e.polygon != last) moved.push_back(e);
  for (size_t i = 0; i < moved.size(); ++i) moved[i].seq = int32_t(i);
  write("MOVED", moved);
  for (const char* layer : {"L", "GAPS", "MOVED"}) {
    for (const bool width : {true, false}) {
      DistanceRule r = Rule(layer, nullptr, 3, 0.3, 0, 0);
      r.message = "RULE";
      SetUseLimitedExtensions(width);
      ExpectLeftOutQueriesChangeNothing([&] { return width ? CheckWidth(r) : CheckExternal(r); }, {"OUT1"}, false,
                                        std::string(layer) + (width ? " WIDTH" : " EXT"));
    }
  }
}

// A layer large enough that its references are measured in runs side by side, each run's pairs and
// corners found on a thread of its own and written in the references' order: polygons narrower than
// the distance in places, with acute corners, near each other, spread over the whole file. WIDTH (with
// and without limited extensions, and as regions), EXT and EXT[H] write every error in the order and the
// files of measuring every reference in one run.
TEST_F(ChecksTest, ReferencesMeasuredInRunsSideBySideWriteTheErrorsOfOneRun) {
  const std::vector<Points> polygons = PolygonsInGridCells(20261219, 150, 20000, 150, 5, 4);
  WriteBoundaries("L", polygons);
  ASSERT_GE(ReadDbe("L").size(), size_t(1) << 16);
  struct Case {
    bool width;
    uint32_t flags;
    bool limited;
    const char* what;
  };
  for (const Case& c : {Case{true, 0, true, "WIDTH"}, Case{true, 0, false, "WIDTH unlimited"},
                        Case{true, 0x10000, false, "WIDTH R"}, Case{false, 0, false, "EXT"},
                        Case{false, 0x100, true, "EXT[H]"}}) {
    DistanceRule r = Rule("L", nullptr, 3, 0.3, 0, c.flags);
    r.options = c.flags & 0x100 ? "H" : c.flags ? "R" : "";
    r.message = "RULE";
    SetUseLimitedExtensions(c.limited);
    RecordingWriter one, runs;
    std::vector<char> want, got;
    for (RecordingWriter* w : {&one, &runs}) {
      InstallCheckErrorWriter(w);
      SetQueryEveryEdge(w == &one);
      const bool ok = c.width ? CheckWidth(r) : CheckExternal(r);
      SetQueryEveryEdge(false);
      InstallCheckErrorWriter(nullptr);
      ASSERT_TRUE(ok) << c.what;
      (w == &one ? want : got) = Bytes("OUT1");
    }
    // Regions go to the file alone.
    if (!(c.flags & 0x10000)) {
      EXPECT_GT(one.trace.size(), size_t(c.width ? 1000 : 100)) << c.what;
    }
    EXPECT_GT(want.size(), size_t(1000) * sizeof(EdgeRecord)) << c.what;
    EXPECT_TRUE(runs.trace == one.trace) << c.what << ": " << runs.trace.size() << " errors, " << one.trace.size()
                                         << " in one run";
    EXPECT_TRUE(got == want) << c.what;
  }
}

// A two-layer check tells a reference polygon's box from its records as they are read, holding a bounded
// number of them: staircases of more records than that (one near the other layer at its far end, one
// far from it) are measured edge by edge, a small polygon after each as before; the errors and the
// output files equal those of querying every edge.
TEST_F(ChecksTest, LongReferencePolygonsOfTwoLayerChecksChangeNoError) {
  auto staircase = [](int x, int y, int steps) {
    Points p{{x, y}};
    for (int i = 0; i < steps; ++i) p.push_back({x + 100 * (i + 1), y + 100 * i}), p.push_back({x + 100 * (i + 1), y + 100 * (i + 1)});
    p.push_back({x, y + 100 * steps});
    return p;
  };
  const int steps = 700;  // 1,402 sides
  WriteBoundaries("L", {staircase(0, 0, steps), {{0, -2000}, {300, -2000}, {300, -1700}, {0, -1700}},
                        staircase(0, 200000, steps), {{0, 198000}, {300, 198000}, {300, 198300}, {0, 198300}}});
  // Beside the first staircase's last step and its first (whose sides come last in the relation file),
  // over the first small box and inside the second one.
  const int far_end = 100 * steps;
  WriteBoundaries("M", {{{far_end + 150, far_end - 300}, {far_end + 450, far_end - 300}, {far_end + 450, far_end}, {far_end + 150, far_end}},
                        {{200, -1900}, {500, -1900}, {500, -1600}, {200, -1600}},
                        {{60, 198060}, {240, 198060}, {240, 198240}, {60, 198240}},
                        {{250, 0}, {400, 0}, {400, 60}, {250, 60}}});
  // Both ways round, so that the staircases are the references of every check.
  ASSERT_TRUE(GenerateRelationEdges("L", "M", "RL", "RM", 1));
  ASSERT_TRUE(GenerateRelationEdges("M", "L", "SM", "SL", 1));
  int pairs[3] = {0, 0, 0};
  const char* const orders[2][2] = {{"RL", "RM"}, {"SM", "SL"}};
  for (const auto& layers : orders) {
    for (int check = 0; check < 3; ++check) {
      DistanceRule r = Rule(layers[0], layers[1], 3, check == 1 ? 0.1 : 0.3);
      r.message = "RULE";
      pairs[check] += ExpectLeftOutQueriesChangeNothing(
          [&] { return check == 0 ? CheckSpacing(r) : check == 1 ? CheckEnclosure(r) : CheckIntersect(r); },
          {"OUT1", "OUT2"}, true, std::string(layers[0]) + " check " + std::to_string(check));
    }
  }
  EXPECT_TRUE(pairs[0] > 0 && pairs[1] > 0 && pairs[2] > 0);
}

// A damaged record in either relation file fails each two-layer check as the queue's reading refuses
// it: with the failure mark and the read message, and no error of the records before it in the file
// (the reading refuses the whole chunk that holds it, so the check measures none of them).
TEST_F(ChecksTest, TwoLayerChecksRefuseADamagedRelationRecordAsTheirReadingDoes) {
  // A and B 150 apart, B also across A's right side: each check finds errors on sound files.
  WriteBoundary("A", {{0, 0, 100, 1000}, {250, 0, 350, 1000}});
  WriteBoundary("B", {{500, 0, 600, 1000}, {300, 400, 420, 600}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  const std::string good_a = ReadFileBytes(WorkDbeFilePath("RA")), good_b = ReadFileBytes(WorkDbeFilePath("RB"));
  auto check = [&](int which) {
    DistanceRule r = Rule("RA", "RB", 3, which == 1 ? 0.1 : 0.3);
    r.message = "RULE";
    return which == 0 ? CheckSpacing(r) : which == 1 ? CheckEnclosure(r) : CheckIntersect(r);
  };
  for (int which = 0; which < 3; ++which) {
    Run().failed = false;
    RecordingWriter sound;
    InstallCheckErrorWriter(&sound);
    EXPECT_TRUE(check(which)) << which;
    InstallCheckErrorWriter(nullptr);
    EXPECT_GT(sound.edges.size() + size_t(sound.corner_pairs + sound.quads), 0u) << which;
    for (const char* damaged : {"RA", "RB"}) {
      std::string bytes = damaged[1] == 'A' ? good_a : good_b;
      const size_t last = (bytes.size() - 4) / sizeof(EdgeRecord) - 1;
      bytes[4 + last * sizeof(EdgeRecord) + offsetof(EdgeRecord, dir)] = 3;
      WriteTempFile(WorkDbeFilePath(damaged).substr(TempDir().size() + 1), bytes);
      Run().failed = false;
      const size_t logged = Echoed().size();
      RecordingWriter writer;
      InstallCheckErrorWriter(&writer);
      EXPECT_FALSE(check(which)) << which << damaged;
      InstallCheckErrorWriter(nullptr);
      EXPECT_TRUE(Run().failed) << which << damaged;
      EXPECT_NE(Echoed().find("ERROR> CANNOT READ EDGES FROM DISK...", logged), std::string::npos) << which << damaged;
      EXPECT_EQ(writer.edges.size() + size_t(writer.corner_pairs + writer.quads), 0u) << which << damaged;
      WriteTempFile(WorkDbeFilePath(damaged).substr(TempDir().size() + 1), damaged[1] == 'A' ? good_a : good_b);
    }
  }
}

TEST_F(ChecksTest, ExternalSpacingBetweenPolygonsAndCorners) {
  WriteBoundary("A", {{0, 0, 100, 100}, {250, 0, 350, 100}, {0, 500, 100, 600}, {100, 600, 200, 700}});
  ASSERT_TRUE(CheckExternal(Rule("A", nullptr, 3, 0.2)));
  // The facing sides of the first two boxes; the corner-touching pair is one polygon and no pair.
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{100, 0, 100, 100}, {250, 0, 250, 100}}));
  EXPECT_NE(Echoed().find("  * EXTERNAL CHECK - 'A'"), std::string::npos);
  EXPECT_NE(Echoed().find("    SPACING : LESS THAN '0.200'"), std::string::npos);
  // Range 9 queries with the upper limit and keeps pairs between the limits only.
  ASSERT_TRUE(CheckExternal(Rule("A", nullptr, 9, 0.1, 0.2)));
  EXPECT_EQ(ReadDbe("OUT1").size(), 2u);
  ASSERT_TRUE(CheckExternal(Rule("A", nullptr, 9, 0.16, 0.2)));
  EXPECT_TRUE(ReadDbe("OUT1").empty());
  // SELGT keeps the polygons without error parts (as the output layer's edge file).
  ASSERT_TRUE(CheckExternal(Rule("A", nullptr, 10, 0.2)));
  EXPECT_EQ(ReadDat("OUT1").size(), 4u);  // the two corner boxes' outline, horizontal edges
  ASSERT_TRUE(CheckExternal(Rule("A", nullptr, 12, 0.2)));
  EXPECT_EQ(ReadDat("OUT1").size(), 4u);
  // R: the region between the pieces, merged.
  ASSERT_TRUE(CheckExternal(Rule("A", nullptr, 3, 0.2, 0, 0x10000)));
  EXPECT_EQ(Segments(ReadDat("OUT1")), (std::vector<Seg>{{100, 0, 250, 0}, {100, 100, 250, 100}}));
}

// The relation sweep walks only the stretches around the edges that start, end or are cut at a stop; the
// walk over every active edge is the reference. Boxes on a coarse grid abut, overlap and share edges.
TEST_F(ChecksTest, RelationEdgesOfTheTouchedStretchesEqualTheFullWalk) {
  std::mt19937 rng(20261216);
  auto boxes = [&] {
    std::vector<Box> out;
    for (int i = 0, n = 1 + int(rng() % 6); i < n; ++i) {
      const int x = int(rng() % 10) * 10, y = int(rng() % 10) * 10;
      out.push_back({x, y, x + 10 * (1 + int(rng() % 4)), y + 10 * (1 + int(rng() % 4))});
    }
    return out;
  };
  auto same = [](const std::vector<EdgeRecord>& x, const std::vector<EdgeRecord>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(EdgeRecord)) == 0;
  };
  for (int n = 0; n < 60; ++n) {
    WriteBoundary("A", boxes());
    WriteBoundary("B", boxes());
    for (int mode = 1; mode <= 4; ++mode) {
      SetSweepFullWalk(true);
      ASSERT_TRUE(GenerateRelationEdges("A", "B", "FA", "FB", mode));
      SetSweepFullWalk(false);
      ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", mode));
      EXPECT_TRUE(same(ReadDbe("RA"), ReadDbe("FA"))) << "case " << n << " mode " << mode;
      EXPECT_TRUE(same(ReadDbe("RB"), ReadDbe("FB"))) << "case " << n << " mode " << mode;
    }
  }
}

// Polygons whose boxes meet no other polygon's box are written whole without the sweep; the sweep of
// every polygon is the reference, byte for byte, in every mode. Scattered boxes on a grid leave some
// apart, some with boxes only touching, some overlapping the other layer; fixed cases add a ring around a
// hole, boxes joined at a corner, a triangle, boxes touching only the other layer's box and boxes near
// others of their own layer only, touching ones among them in files not from a merge, where also a
// polygon has an end inside one of its own edges and another an edge twice (both swept).
TEST_F(ChecksTest, RelationEdgesOfPolygonsApartEqualTheSweepOfEveryPolygon) {
  auto box = [](int x1, int y1, int x2, int y2) { return Points{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; };
  // A staircase of k steps from (x, y): k + 1 sides in each direction.
  auto stairs = [](int x, int y, int k) {
    Points p{{x, y}};
    for (int i = k; i >= 1; --i) p.push_back({x + 10 * i, y + 10 * (k - i)}), p.push_back({x + 10 * i, y + 10 * (k - i + 1)});
    p.push_back({x, y + 10 * k});
    return p;
  };
  std::mt19937 rng(20261218);
  auto scattered = [&](int count) {
    std::vector<Points> out;
    for (int i = 0; i < count; ++i) {
      const int x = int(rng() % 30) * 20, y = int(rng() % 30) * 20;
      out.push_back(box(x, y, x + 10 * (1 + int(rng() % 3)), y + 10 * (1 + int(rng() % 3))));
    }
    return out;
  };
  auto same = [](const std::vector<EdgeRecord>& x, const std::vector<EdgeRecord>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(EdgeRecord)) == 0;
  };
  std::vector<std::pair<std::vector<Points>, std::vector<Points>>> cases = {
      // A ring of four boxes around a hole, apart; B's box far away.
      {{box(0, 0, 40, 10), box(0, 30, 40, 40), box(0, 10, 10, 30), box(30, 10, 40, 30)}, {box(100, 100, 120, 120)}},
      // Boxes joined at a corner (one polygon) and a triangle, both apart; B boxes near but not touching.
      {{box(0, 0, 10, 10), box(10, 10, 20, 20), {{50, 0}, {70, 0}, {50, 20}}}, {box(25, 0, 45, 5), box(0, 25, 5, 30)}},
      // Boxes touching B's boxes only along a side or at a corner; B inside a hole of A.
      {{box(0, 0, 10, 10), box(30, 30, 40, 40), box(60, 0, 100, 40)}, {box(10, 0, 20, 10), box(20, 20, 30, 30)}},
      {{box(0, 0, 30, 30)}, {box(10, 10, 20, 20), box(50, 50, 60, 60)}},
      // Nothing on one side.
      {{box(0, 0, 10, 10)}, {}},
      // A box in an L's notch (boxes meeting, edges apart), with B far, then with B meeting the L's box
      // only; a box on the L's inner corner.
      {{box(0, 0, 30, 10), box(0, 10, 10, 30), box(15, 15, 25, 25)}, {box(100, 100, 110, 110)}},
      {{box(0, 0, 30, 10), box(0, 10, 10, 30), box(15, 15, 25, 25)}, {box(28, 28, 40, 40)}},
      {{box(0, 0, 30, 10), box(0, 10, 10, 30), box(10, 10, 20, 20), box(40, 40, 50, 50)}, {box(60, 0, 70, 10)}},
      // Staircases apart, of few sides and of many in each direction, on both layers.
      {{stairs(0, 0, 3), stairs(100, 0, 20)}, {stairs(0, 400, 20), stairs(400, 400, 2)}},
  };
  for (int n = 0; n < 40; ++n) cases.push_back({scattered(1 + int(rng() % 40)), scattered(1 + int(rng() % 40))});
  // Last, boundary files not from a merge: two polygons of A touching along a side, B far.
  cases.push_back({});
  for (size_t n = 0; n < cases.size(); ++n) {
    if (n + 1 < cases.size()) {
      WriteBoundaries("A", cases[n].first);
      WriteBoundaries("B", cases[n].second);
    } else {
      auto boxes = [](const char* layer, const std::vector<Box>& list, const std::vector<std::vector<EdgeRecord>>& more) {
        CEdgeBufDiskQ q(1);
        q.SetSortMode(kSortByPolygon);
        int32_t number = 0;
        for (const Box& b : list) {
          ++number;
          for (const EdgeRecord& e : {Edge(b.x1, b.y1, b.x2, b.y1, 1, number), Edge(b.x2, b.y1, b.x2, b.y2, 1, number),
                                      Edge(b.x1, b.y2, b.x2, b.y2, 2, number), Edge(b.x1, b.y1, b.x1, b.y2, 2, number)})
            ASSERT_TRUE(q.AddRecord(e));
        }
        for (std::vector<EdgeRecord> polygon : more) {
          ++number;
          for (EdgeRecord& e : polygon) {
            e.polygon = number;
            ASSERT_TRUE(q.AddRecord(e));
          }
        }
        ASSERT_TRUE(q.EndWrite(1));
        ASSERT_TRUE(WriteEdgeFileDbe(layer, &q));
      };
      // Two rings as one polygon each: a box standing on the middle of another's top (its bottom ends
      // inside that top), and two boxes sharing a whole side (the side twice, once each way).
      auto sides = [](int x1, int y1, int x2, int y2) {
        return std::vector<EdgeRecord>{Edge(x1, y1, x2, y1, 1, 0), Edge(x2, y1, x2, y2, 1, 0), Edge(x1, y2, x2, y2, 2, 0),
                                       Edge(x1, y1, x1, y2, 2, 0)};
      };
      auto rings = [&sides](std::initializer_list<std::array<int, 4>> list) {
        std::vector<EdgeRecord> out;
        for (const auto& b : list) {
          const std::vector<EdgeRecord> ring = sides(b[0], b[1], b[2], b[3]);
          out.insert(out.end(), ring.begin(), ring.end());
        }
        return out;
      };
      boxes("A", {{0, 0, 10, 10}, {10, 2, 20, 8}, {40, 0, 50, 10}},
            {rings({{60, 0, 80, 10}, {65, 10, 75, 20}}), rings({{100, 0, 110, 10}, {100, 10, 110, 20}})});
      boxes("B", {{100, 100, 110, 110}}, {});
    }
    for (int mode = 1; mode <= 4; ++mode) {
      SetRelationSweepAll(true);
      ASSERT_TRUE(GenerateRelationEdges("A", "B", "FA", "FB", mode));
      SetRelationSweepAll(false);
      ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", mode));
      EXPECT_TRUE(same(ReadDbe("RA"), ReadDbe("FA"))) << "case " << n << " mode " << mode;
      EXPECT_TRUE(same(ReadDbe("RB"), ReadDbe("FB"))) << "case " << n << " mode " << mode;
    }
  }
}

// The sweep queues loaded through sorted keys hold what splitting the file and letting each queue sort
// gives, record for record: edges sharing their start point (ordered by slope, then direction), equal
// edges of different polygons (kept in file order), every direction and slant; few and many keys, on
// whole numbers (near 0, negative, at either end of 32 bits) and on halves.
TEST_F(ChecksTest, SweepQueuesLoadedInOrderEqualTheQueuesOwnSort) {
  std::mt19937 rng(20261217);
  auto records = [](CEdgeBufDiskQ* q) {
    std::vector<EdgeRecord> out;
    EdgeRecord e;
    while (q->ReadNext(&e)) out.push_back(e);
    return out;
  };
  auto same = [](const std::vector<EdgeRecord>& x, const std::vector<EdgeRecord>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(EdgeRecord)) == 0;
  };
  for (int n = 0; n < 40; ++n) {
    CEdgeBufDiskQ file(5);
    file.SetSortMode(kSortByPolygon);
    const int count = n == 0 ? 0 : 1 + int(rng() % (n % 2 ? 300 : 1500));
    const double offsets[][2] = {{0, 0}, {-1000, -70}, {0.5, 0}, {0, -0.5}, {-2147483648.0, 2147483600.0}, {2147483600.0, -2147483648.0}};
    const double ox = offsets[n % 6][0], oy = offsets[n % 6][1];
    for (int i = 0; i < count; ++i) {
      // Ends on a 5-unit grid of 4 x 4 points: many shared starts, coincident and reversed edges.
      const double x1 = ox + double(rng() % 4) * 5, y1 = oy + double(rng() % 4) * 5;
      double x2 = ox + double(rng() % 4) * 5, y2 = oy + double(rng() % 4) * 5;
      if (x1 == x2 && y1 == y2) x2 += 5;
      const bool left_first = x1 < x2 || (x1 == x2 && y1 < y2);
      EdgeRecord e = left_first ? Edge(x1, y1, x2, y2, 1 + int(rng() % 2), 1 + int(rng() % 7))
                                : Edge(x2, y2, x1, y1, 1 + int(rng() % 2), 1 + int(rng() % 7));
      e.tag = i;
      ASSERT_TRUE(file.AddRecord(e));
    }
    ASSERT_TRUE(file.EndWrite(1));
    ASSERT_TRUE(WriteEdgeFileDbe("L", &file));
    CEdgeBufDiskQ in(1), want_own(1), want_turned(3), own(1), turned(3);
    ReadEdgeFileDbe("L", &in);
    ASSERT_TRUE(SplitEdgesForRotatedSweep(&in, &want_own, &want_turned));
    ASSERT_TRUE(want_own.EndWrite(0) && want_turned.EndWrite(0));
    ASSERT_TRUE(LoadRotatedSweepQueues("L", &own, &turned));
    EXPECT_TRUE(same(records(&own), records(&want_own))) << "case " << n;
    EXPECT_TRUE(same(records(&turned), records(&want_turned))) << "case " << n;
  }
  // A missing file fails as reading it does.
  CEdgeBufDiskQ own(1), turned(3);
  EXPECT_FALSE(LoadRotatedSweepQueues("NONE", &own, &turned));
  EXPECT_TRUE(CurrentRun().failed);
}

// A relation edge file lists its pieces by polygon and numbered; within a polygon the own-frame sweep's
// pieces (in sweep order) come before the turned sweep's vertical ones. Polygon numbers far apart order
// the pieces as close ones do.
TEST_F(ChecksTest, RelationEdgesAreGroupedByPolygonInWritingOrder) {
  WriteBoundary("A", {{0, 0, 100, 100}, {200, 0, 300, 100}, {50, 150, 250, 250}, {400, 0, 500, 300}});
  WriteBoundary("B", {{50, 50, 450, 200}, {120, 260, 180, 400}});
  // The same layers with polygon numbers 1, 2, 3 made 7, 5,000,000 and 2,000,000,000.
  auto renumbered = [this](const char* from, const char* to) {
    const int32_t numbers[] = {0, 7, 5000000, 2000000000, 2000000001};
    CEdgeBufDiskQ q(5);
    q.SetSortMode(kSortByPolygon);
    for (EdgeRecord e : ReadDbe(from)) {
      e.polygon = numbers[e.polygon];
      ASSERT_TRUE(q.AddRecord(e));
    }
    ASSERT_TRUE(q.EndWrite(1));
    ASSERT_TRUE(WriteEdgeFileDbe(to, &q));
  };
  renumbered("A", "SA");
  renumbered("B", "SB");
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  ASSERT_TRUE(GenerateRelationEdges("SA", "SB", "QA", "QB", 1));
  for (const auto& [dense, sparse] : {std::pair{"RA", "QA"}, std::pair{"RB", "QB"}}) {
    const std::vector<EdgeRecord> d = ReadDbe(dense), s = ReadDbe(sparse);
    ASSERT_EQ(d.size(), s.size());
    ASSERT_FALSE(d.empty());
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].seq, int32_t(i));
      EXPECT_EQ(s[i].seq, int32_t(i));
      EXPECT_EQ(Seg(int(d[i].x1), int(d[i].y1), int(d[i].x2), int(d[i].y2)),
                Seg(int(s[i].x1), int(s[i].y1), int(s[i].x2), int(s[i].y2))) << dense << " " << i;
      EXPECT_EQ(d[i].flags, s[i].flags);
      if (i == 0) continue;
      EXPECT_LE(d[i - 1].polygon, d[i].polygon) << dense << " " << i;
      if (d[i - 1].polygon != d[i].polygon) continue;
      // Within a polygon: no non-vertical piece after a vertical one; the non-vertical ones as the sweep
      // finished them, by their right ends.
      const bool prev_vertical = d[i - 1].x1 == d[i - 1].x2, vertical = d[i].x1 == d[i].x2;
      EXPECT_FALSE(prev_vertical && !vertical) << dense << " " << i;
      if (!prev_vertical && !vertical) {
        EXPECT_LE(d[i - 1].x2, d[i].x2) << dense << " " << i;
      }
    }
  }
  // Pieces spilled to disk (six records a queue) are gathered from their files into the same files.
  testing::SetQueueCapacity(Run(), 6);
  Run().queue_ceiling = -1;
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "PA", "PB", 1));
  for (const auto& [held, spilled] : {std::pair{"RA", "PA"}, std::pair{"RB", "PB"}}) {
    const std::vector<EdgeRecord> h = ReadDbe(held), s = ReadDbe(spilled);
    ASSERT_EQ(h.size(), s.size());
    EXPECT_EQ(std::memcmp(h.data(), s.data(), h.size() * sizeof(EdgeRecord)), 0) << held;
  }
}

// The two frames are swept side by side, the turned one in a run of its own: the step logs its two lines
// once and in order, leaves the run's queue memory as it found it (the worker's queues freed here count
// against this run), and gives the same files with every queue spilling as with none.
TEST_F(ChecksTest, RelationStepSweepsBothFramesAsOne) {
  // A's left side cut into some 3,000 vertical pieces by B's boxes across it: the turned sweep's
  // queues grow well past the ones it reads.
  std::vector<Box> across;
  for (int i = 0; i < 1500; ++i) across.push_back({-10, 10 * i, 10, 10 * i + 5});
  across.push_back({120, 260, 180, 400});
  WriteBoundary("A", {{0, 0, 100, 16000}, {200, 0, 300, 100}, {400, 0, 500, 300}});
  WriteBoundary("B", across);
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  for (const uint64_t capacity : {uint64_t(1) << 20, uint64_t(6), uint64_t(1)}) {
    testing::SetQueueCapacity(Run(), capacity);
    Run().queue_ceiling = -1;
    const int64_t bytes = Run().queue_bytes;
    const size_t logged = Echoed().size();
    ASSERT_TRUE(GenerateRelationEdges("A", "B", "PA", "PB", 1)) << capacity;
    EXPECT_EQ(Run().queue_bytes, bytes) << capacity;
    EXPECT_EQ(Echoed().substr(logged),
              ">> GENERATE 'PA' AND 'PB' EDGES FROM 'A' AND 'B' ...\n") << capacity;
    EXPECT_FALSE(Run().failed);
    for (const auto& [held, spilled] : {std::pair{"RA", "PA"}, std::pair{"RB", "PB"}}) {
      const std::vector<EdgeRecord> h = ReadDbe(held), s = ReadDbe(spilled);
      ASSERT_EQ(h.size(), s.size()) << capacity;
      EXPECT_EQ(std::memcmp(h.data(), s.data(), h.size() * sizeof(EdgeRecord)), 0) << held << " " << capacity;
    }
  }
}

// The two relation files are written side by side, the second renamed into place only once the first
// is: where the first cannot be made (a folder holds its name), the second's earlier file stays as it
// was and nothing is left beside it; the lines are those of the first failure alone.
TEST_F(ChecksTest, RelationFilesStopAtTheFirstThatCannotBeMade) {
  WriteBoundary("A", {{0, 0, 100, 1000}, {250, 0, 350, 1000}, {5000, 0, 5100, 100}});
  WriteBoundary("B", {{50, 500, 600, 1600}, {-3000, 0, -2900, 100}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RG", "RF", 1));
  const std::vector<char> before = Bytes("RF");
  ASSERT_TRUE(platform::CreateFolders(WorkDbeFilePath("RE")));
  const size_t logged = Echoed().size();
  EXPECT_FALSE(GenerateRelationEdges("B", "A", "RE", "RF", 1));
  EXPECT_TRUE(Run().failed);
  EXPECT_EQ(Echoed().substr(logged), ">> GENERATE 'RE' AND 'RF' EDGES FROM 'B' AND 'A' ...\n"
                                     "ERROR> CANNOT MAKE '" + WorkDbeFilePath("RE") + "' FILE TO WRITE DATA...\n"
                                     "ERROR> CANNOT GENERATE 'RE' AND 'RF' EDGES...\n");
  EXPECT_TRUE(Bytes("RF") == before);
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(CurrentWorkDir(), "*.numbered", &entries));
  EXPECT_TRUE(entries.empty()) << entries[0].name;
}

// A damaged record in B's boundary file fails the relation step with the read message once, as one in
// both files does (B is not read after A failed), then the step's own failure line.
TEST_F(ChecksTest, RelationStepLoadsTheSecondLayerOnlyAfterTheFirst) {
  auto damage = [this](const char* layer) {
    std::fstream f(WorkDbeFilePath(layer), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    f.put(3);
  };
  for (const bool both : {false, true}) {
    Run().failed = false;
    WriteBoundary("A", {{0, 0, 100, 100}, {1000, 0, 1100, 100}});
    WriteBoundary("B", {{50, 0, 150, 100}, {5000, 0, 5100, 100}});
    damage("B");
    if (both) damage("A");
    const size_t logged = Echoed().size();
    EXPECT_FALSE(GenerateRelationEdges("A", "B", "RA", "RB", 1)) << both;
    EXPECT_TRUE(Run().failed);
    EXPECT_EQ(Echoed().substr(logged), ">> GENERATE 'RA' AND 'RB' EDGES FROM 'A' AND 'B' ...\n"
                                       "ERROR> CANNOT READ EDGES FROM DISK...\n"
                                       "ERROR> CANNOT GENERATE 'RA' AND 'RB' EDGES...\n") << both;
  }
}

TEST_F(ChecksTest, TwoLayerChecksOnTheirRelationEdges) {
  // ENCLOSE: A inside B with 50 on the left; INTERSECT: A crossing B by 80; spacing: C 120 from B.
  WriteBoundary("A", {{50, 50, 200, 200}});
  WriteBoundary("B", {{0, 0, 400, 400}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  ASSERT_TRUE(CheckEnclosure(Rule("RA", "RB", 3, 0.1)));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{50, 50, 50, 200}, {50, 50, 200, 50}}));
  // B's pieces facing A reach past A's ends by the window's extension.
  EXPECT_EQ(Segments(ReadDbe("OUT2")), (std::vector<Seg>{{0, 0, 0, 300}, {0, 0, 300, 0}}));
  const std::vector<EdgeRecord> out2 = ReadDbe("OUT2");
  EXPECT_EQ(out2[0].flags, 0);

  WriteBoundary("C", {{380, 100, 500, 300}});
  ASSERT_TRUE(GenerateRelationEdges("C", "B", "RC", "RB", 1));
  ASSERT_TRUE(CheckIntersect(Rule("RC", "RB", 3, 0.1)));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{380, 100, 380, 300}}));
  EXPECT_EQ(Segments(ReadDbe("OUT2")), (std::vector<Seg>{{400, 100, 400, 300}}));

  WriteBoundary("D", {{520, 0, 600, 400}});
  ASSERT_TRUE(GenerateRelationEdges("D", "B", "RD", "RB", 1));
  ASSERT_TRUE(CheckSpacing(Rule("RD", "RB", 3, 0.15)));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{520, 0, 520, 400}}));
  EXPECT_EQ(Segments(ReadDbe("OUT2")), (std::vector<Seg>{{400, 0, 400, 400}}));
  // T: abutting edges are errors even when the range would not flag them.
  WriteBoundary("E", {{400, 0, 500, 400}});
  ASSERT_TRUE(GenerateRelationEdges("E", "B", "RE", "RB", 1));
  ASSERT_TRUE(CheckSpacing(Rule("RE", "RB", 3, 0.01, 0, 0x80000)));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{400, 0, 400, 400}}));
}

TEST_F(ChecksTest, PrePassesOfTheTwoLayerChecks) {
  // A coincides with B's left edge running the same way (class 8) and lies inside B elsewhere (class 2).
  WriteBoundary("A", {{0, 100, 100, 300}});
  WriteBoundary("B", {{0, 0, 400, 400}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  // ENCLOSE T: B's edges on a same-direction edge of A are errors (the part of B's left edge on A's).
  ASSERT_TRUE(CheckEnclosure(Rule("RA", "RB", 3, 0.01, 0, 0x80000)));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{0, 100, 0, 300}}));
  // ENCLOSE O: B's edges inside A; none here.
  ASSERT_TRUE(CheckEnclosure(Rule("RA", "RB", 3, 0.01, 0, 0x2000)));
  EXPECT_TRUE(ReadDbe("OUT1").empty());
  // Spacing E: a polygon of A with no edge outside B or abutting it is one polygon error.
  RecordingWriter w;
  InstallCheckErrorWriter(&w);
  DistanceRule r = Rule("RA", "RB", 3, 0.01, 0, 0x20);
  r.message = "SP";
  ASSERT_TRUE(CheckSpacing(r));
  EXPECT_EQ(w.polygons, 1);
  EXPECT_EQ(ReadDbe("OUT1").size(), 4u);
  // Spacing O: of the polygons that are not clear, the edges inside the other layer or on a same-direction
  // edge, for both layers (B's right edge runs inside C).
  WriteBoundary("C", {{300, 100, 500, 300}});
  ASSERT_TRUE(GenerateRelationEdges("C", "B", "RC", "RB", 1));
  r = Rule("RC", "RB", 3, 0.01, 0, 0x2000);
  r.message = "SP";
  w.edges.clear();
  ASSERT_TRUE(CheckSpacing(r));
  std::sort(w.edges.begin(), w.edges.end());
  EXPECT_EQ(w.edges, (std::vector<Seg>{{300, 100, 300, 300}, {300, 100, 400, 100}, {300, 300, 400, 300}, {400, 100, 400, 300}}));
}

TEST_F(ChecksTest, MarkerOutputsAreMergedStrips) {
  WriteBoundary("A", {{0, 0, 100, 1000}});
  DistanceRule r = Rule("A", nullptr, 3, 0.2, 0, 0x20000);
  r.error_width = 10;
  ASSERT_TRUE(CheckWidth(r));
  // Both long edges become 10 wide strips outside the bar: their horizontal sides.
  EXPECT_EQ(Segments(ReadDat("OUT1")),
            (std::vector<Seg>{{-10, 0, 0, 0}, {-10, 1000, 0, 1000}, {100, 0, 110, 0}, {100, 1000, 110, 1000}}));
}

TEST_F(ChecksTest, EnclosureOfAShapeOutsideTheEnclosingLayer) {
  WriteBoundary("A", {{1000, 1000, 1100, 1100}});
  WriteBoundary("B", {{0, 0, 400, 400}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  ASSERT_TRUE(CheckEnclosure(Rule("RA", "RB", 3, 0.1)));
  EXPECT_TRUE(ReadDbe("OUT1").empty());
  RecordingWriter w;
  InstallCheckErrorWriter(&w);
  DistanceRule r = Rule("RA", "RB", 3, 0.1, 0, 0x20);
  r.message = "ENC";
  ASSERT_TRUE(CheckEnclosure(r));
  EXPECT_EQ(w.polygons, 1);
  EXPECT_EQ(ReadDbe("OUT1").size(), 4u);
  EXPECT_EQ(w.headers, std::vector<std::string>{"SPACE"});
  EXPECT_EQ(w.totals, 1);
  EXPECT_EQ(LastCheckErrorCount(), 1);
}

TEST_F(ChecksTest, MessagesWithTheResultFilesClosedStoreTheOutputsAndCountTheErrors) {
  WriteBoundary("A", {{0, 0, 100, 1000}});
  DistanceRule r = Rule("A", nullptr, 3, 0.2);
  r.message = "NARROW";
  EXPECT_TRUE(CheckWidth(r));  // the run's own writers write nothing while their files are closed
  EXPECT_EQ(ReadDbe("OUT1").size(), 2u);
  EXPECT_EQ(LastCheckErrorCount(), 1);
  EXPECT_EQ(Run().display_count, 1);
  EXPECT_FALSE(Run().failed);
}

TEST_F(ChecksTest, MessagesGoToTheWriterWithTheirCounts) {
  RecordingWriter w;
  InstallCheckErrorWriter(&w);
  WriteBoundary("A", {{0, 0, 100, 1000}});
  DistanceRule r = Rule("A", nullptr, 3, 0.2);
  r.message = "NARROW";
  ASSERT_TRUE(CheckWidth(r));
  EXPECT_EQ(w.quads, 1);
  EXPECT_NE(Echoed().find(">> NUMBER OF ERROR(S) : 1"), std::string::npos);
  // An empty layer: header, totals and 0.
  WriteBoundary("EMPTY", {});
  r.a = "EMPTY";
  ASSERT_TRUE(CheckWidth(r));
  EXPECT_EQ(w.headers.size(), 2u);
  EXPECT_EQ(w.totals, 2);
  EXPECT_NE(Echoed().find(">> NUMBER OF ERROR(S) : 0"), std::string::npos);
  EXPECT_TRUE(ReadDbe("OUT1").empty());
}

TEST_F(ChecksTest, UnknownRangeCodesFailWithAMessage) {
  WriteBoundary("A", {{0, 0, 100, 1000}});
  EXPECT_FALSE(CheckExternal(Rule("A", nullptr, 7, 0.2)));
  EXPECT_NE(Echoed().find("ERROR> UNKNOWN RANGE CODE 7 FOR 'A' ..."), std::string::npos);
  EXPECT_FALSE(CheckLength("A", 12, 0.2, 0, "OUT1", nullptr));
  EXPECT_TRUE(Run().failed);
}

TEST_F(ChecksTest, LengthSelectionTable) {
  struct Case {
    int kind;
    double l2, limit;
    bool selected;
  } cases[] = {
      {4, 1000000.0, 1.0, true},   {3, 1000000.0, 1.0, false}, {5, 250000.05, 0.5, true},
      {5, 250000.2, 0.5, false},   {6, 250000.05, 0.5, false}, {7, 1000000.0, 1.0, false},
      {8, 999999.95, 1.0, true},   {3, 999999.95, 1.0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LengthSelected(c.kind, c.l2, SquaredLimit(c.limit), 0), c.selected) << c.kind << " " << c.l2;
  }
  EXPECT_TRUE(LengthSelected(9, 4.0e4, 1.0e4, 9.0e4));
  EXPECT_FALSE(LengthSelected(9, 9.0e4, 1.0e4, 9.0e4));
  EXPECT_EQ(SquaredLimit(0.3), 90000.0);
}

TEST_F(ChecksTest, LengthAndWidthByLength) {
  WriteBoundary("A", {{0, 0, 100, 1000}, {500, 0, 1500, 1000}});
  ASSERT_TRUE(CheckLength("A", 4, 0.1, 0, "OUT1", nullptr));
  EXPECT_EQ(Segments(ReadDbe("OUT1")), (std::vector<Seg>{{0, 0, 100, 0}, {0, 1000, 100, 1000}}));
  EXPECT_NE(Echoed().find("   '8' TO '2' EDGES"), std::string::npos);
  // SELLT keeps whole polygons with an edge shorter than the limit (non-vertical edges).
  ASSERT_TRUE(CheckWidthByLength(0x400, "L", "A", 12, 0.2, 0, "OUT1", nullptr));
  EXPECT_EQ(Segments(ReadDat("OUT1")), (std::vector<Seg>{{0, 0, 100, 0}, {0, 1000, 100, 1000}}));
  ASSERT_TRUE(CheckWidthByLength(0x400, "L", "A", 10, 0.2, 0, "OUT1", nullptr));
  EXPECT_EQ(Segments(ReadDat("OUT1")), (std::vector<Seg>{{500, 0, 1500, 0}, {500, 1000, 1500, 1000}}));
  ASSERT_TRUE(CheckWidthByLength(0x400, "L", "A", 3, 0.2, 0, "OUT1", nullptr));
  EXPECT_EQ(ReadDbe("OUT1").size(), 2u);
}

// A boundary or relation step asked again for its files hands out those it wrote only while its inputs
// and outputs read as they did: a change of the same length to an input or an output, a removed output
// and another mode each make it write again, the bytes of a step that reuses nothing (the reference
// sweep, into files of other names).
TEST_F(ChecksTest, PreparedEdgeFilesAreReusedOnlyWhileEveryFileReadsTheSame) {
  auto file = [](const char* layer) { return ReadFileBytes(WorkDbeFilePath(layer)); };
  auto relation = [&](int mode, bool expect_reuse, const std::string& what) {
    const int64_t reused = PreparedStepsReused();
    ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", mode)) << what;
    EXPECT_EQ(PreparedStepsReused() - reused, expect_reuse ? 1 : 0) << what;
    SetRelationSweepAll(true);
    ASSERT_TRUE(GenerateRelationEdges("A", "B", "XA", "XB", mode)) << what;
    SetRelationSweepAll(false);
    EXPECT_FALSE(file("RA").empty()) << what;
    EXPECT_EQ(file("RA"), file("XA")) << what;
    EXPECT_EQ(file("RB"), file("XB")) << what;
  };
  // A box across B's side, one inside B and one apart from it.
  WriteBoundary("A", {{0, 0, 100, 100}, {300, 20, 320, 40}, {2000, 0, 2100, 100}});
  WriteBoundary("B", {{50, -50, 400, 150}});
  relation(1, false, "first");
  relation(1, true, "again");
  // The same lengths: a box moved by one unit, a byte of an output changed in its place.
  WriteBoundary("A", {{0, 0, 100, 100}, {301, 20, 320, 40}, {2000, 0, 2100, 100}});
  relation(1, false, "input moved");
  relation(1, true, "moved, again");
  {
    std::fstream f(WorkDbeFilePath("RB"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    f.put('\x55');
  }
  relation(1, false, "output changed");
  ASSERT_TRUE(platform::RemoveFile(WorkDbeFilePath("RA")));
  relation(1, false, "output removed");
  relation(2, false, "other mode");
  relation(2, true, "other mode, again");

  // The boundary step: the count line and the polygon counter as the merge left them.
  WriteBoxes("C_RAW", {{0, 0, 100, 100}, {50, 50, 150, 150}, {300, 0, 400, 100}});
  ASSERT_TRUE(GenerateBoundaryEdges("C_RAW", "C"));
  const std::string merged = file("C");
  const int32_t counter = Run().polygon_counter;
  Run().polygon_counter = 0;
  const int64_t reused = PreparedStepsReused();
  const size_t logged = Echoed().size();
  ASSERT_TRUE(GenerateBoundaryEdges("C_RAW", "C"));
  EXPECT_EQ(PreparedStepsReused() - reused, 1);
  EXPECT_EQ(file("C"), merged);
  EXPECT_EQ(Run().polygon_counter, counter);
  EXPECT_NE(Echoed().find("   '6' TO '12' EDGES", logged), std::string::npos);
  WriteBoxes("C_RAW", {{0, 0, 100, 100}, {50, 50, 150, 150}, {300, 0, 401, 100}});
  ASSERT_TRUE(GenerateBoundaryEdges("C_RAW", "C"));
  EXPECT_EQ(PreparedStepsReused() - reused, 1);
  EXPECT_NE(file("C"), merged);
  const std::vector<EdgeRecord> moved = ReadDbe("C");
  EXPECT_TRUE(std::any_of(moved.begin(), moved.end(), [](const EdgeRecord& e) { return e.x1 == 401 || e.x2 == 401; }));

  // A few steps are kept, those made or asked for last: C, asked for again among many others, stays.
  const int64_t before = PreparedStepsReused();
  for (int i = 0; i < 40; ++i) {
    const std::string raw = "M" + std::to_string(i) + "_RAW", layer = "M" + std::to_string(i);
    WriteBoxes(raw.c_str(), {{0, 0, 10 + i, 10}});
    ASSERT_TRUE(GenerateBoundaryEdges(raw.c_str(), layer.c_str()));
    if (i % 4 == 3) {
      ASSERT_TRUE(GenerateBoundaryEdges("C_RAW", "C"));
    }
  }
  EXPECT_EQ(PreparedStepsReused() - before, 10);
  ASSERT_TRUE(GenerateBoundaryEdges("M0_RAW", "M0"));
  EXPECT_EQ(PreparedStepsReused() - before, 10) << "the first of forty steps is dropped";
}

TEST_F(ChecksTest, AMissingLayerFileReadsAsEmptyWithTheFailureMark) {
  EXPECT_FALSE(CheckWidth(Rule("NOPE", nullptr, 3, 0.2)));
  EXPECT_TRUE(ReadDbe("OUT1").empty());
  EXPECT_TRUE(Run().failed);
}

// Memory that is not there and a piece file that cannot be written each end the check with a logged
// message and the failure mark, which ends the run with status 2, instead of a clean rule.
TEST_F(ChecksTest, FailedAllocationsAndPieceFilesFailTheCheck) {
  const struct {
    CheckAllocation what;
    const char* a;
    const char* b;
  } cases[] = {
      {CheckAllocation::kQuadTreeItems, "A", nullptr},
      {CheckAllocation::kIntervalTable, "A", nullptr},
      {CheckAllocation::kIntervalTable, "RA", "RB"},
      {CheckAllocation::kCandidateList, "A", nullptr},
  };
  // A 150 from B: each check below has candidates and errors when nothing fails.
  WriteBoundary("A", {{0, 0, 100, 1000}, {250, 0, 350, 1000}});
  WriteBoundary("B", {{500, 0, 600, 1000}});
  ASSERT_TRUE(GenerateRelationEdges("A", "B", "RA", "RB", 1));
  for (const auto& c : cases) {
    ASSERT_TRUE(c.b ? CheckSpacing(Rule(c.a, c.b, 3, 0.2)) : CheckExternal(Rule(c.a, nullptr, 3, 0.2)));
    EXPECT_FALSE(ReadDbe("OUT1").empty()) << c.a;
  }
  for (const auto& c : cases) {
    Run().failed = false;
    const size_t logged = Echoed().size();
    FailNextCheckAllocation(c.what);
    EXPECT_FALSE(c.b ? CheckSpacing(Rule(c.a, c.b, 3, 0.2)) : CheckExternal(Rule(c.a, nullptr, 3, 0.2)))
        << int(c.what);
    EXPECT_TRUE(Run().failed) << int(c.what);
    EXPECT_NE(Echoed().find("ERROR> NOT ENOUGH MEMORY...", logged), std::string::npos) << int(c.what);
    EXPECT_FALSE(CheckAllocationFails(c.what)) << "the fault was not reached";
  }
  // The relation edges' piece file cannot be created where a folder holds its name.
  Run().failed = false;
  ASSERT_TRUE(platform::CreateFolders(WorkDbeFilePath("RC")));
  EXPECT_FALSE(GenerateRelationEdges("A", "B", "RD", "RC", 1));
  EXPECT_NE(Echoed().find("ERROR> CANNOT GENERATE 'RD' AND 'RC' EDGES..."), std::string::npos);
  EXPECT_TRUE(Run().failed);
  // A boundary record of a direction neither 1 nor 2 fails the relation step, the other polygons of
  // its layer apart from everything or not.
  for (const int b : {5000, 1050}) {
    Run().failed = false;
    WriteBoundary("A", {{0, 0, 100, 100}, {1000, 0, 1100, 100}});
    WriteBoundary("B", {{b, 0, b + 100, 100}});
    {
      std::fstream f(WorkDbeFilePath("A"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4);
      f.put(3);
    }
    EXPECT_FALSE(GenerateRelationEdges("A", "B", "RA", "RB", 1)) << b;
    EXPECT_TRUE(Run().failed) << b;
  }
}

}  // namespace
}  // namespace engine
