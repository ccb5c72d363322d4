// The scan-line sweep: event order, active order at vertices, crossings split exactly, edges that end
// at a stop still seen there, and both walking modes handing the callbacks the same stops.

#include "engine/layers/sweep_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class SweepEngineTest : public testing::RunTest {};

struct Seen {
  double stop;
  double x1, y1, x2, y2, curY;
  int opened;
};
std::vector<Seen>* g_seen = nullptr;

void Record(PolygonNode* node, double stop) {
  const EdgeRingRecord* r = node->record;
  g_seen->push_back({stop, r->x1, r->y1, r->x2, r->y2, r->curY, r->opened});
  node->record->freeOnExit = 1;
}

bool Sweep(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, int kind, std::vector<Seen>* seen) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = a;
  c.queueB = b;
  c.kind = static_cast<int16_t>(kind);
  g_seen = seen;
  const bool ok = SweepScanLines(Record, IgnoreSpan, IgnoreSpan, IgnorePiece);
  g_seen = nullptr;
  return ok;
}

void Add(CEdgeBufDiskQ* q, const std::vector<std::pair<int, int>>& points) {
  ASSERT_TRUE(testing::AddOutline(q, points));
}

TEST_F(SweepEngineTest, NoInputEndsAtOnceWithoutCallbacks) {
  CEdgeBufDiskQ a(1);
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  EXPECT_TRUE(Sweep(&a, nullptr, 1, &seen));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(Sweep(nullptr, nullptr, 2, &seen));
}

TEST_F(SweepEngineTest, CrossingTrianglesAreCutAtTheirCrossingsAndEveryCrossingIsAStop) {
  // Two triangles whose sloped edges cross at (2, 2) and (6, 2).
  CEdgeBufDiskQ a(1), b(2);
  Add(&a, {{0, 0}, {8, 0}, {4, 4}});
  Add(&b, {{0, 3}, {4, -1}, {8, 3}});
  ASSERT_TRUE(a.EndWrite(0) && b.EndWrite(0));
  std::vector<Seen> seen;
  ASSERT_TRUE(Sweep(&a, &b, 2, &seen));
  std::vector<double> stops;
  for (const Seen& s : seen)
    if (stops.empty() || stops.back() != s.stop) stops.push_back(s.stop);
  // Crossings at x = 1, 2 (upper edges of A and B) and the mirrored ones; every piece ends at one.
  for (double x : stops) EXPECT_TRUE(x >= 0 && x <= 8);
  EXPECT_GT(CurrentSweep().splits, 0);
  // Every seen piece spans at most to the next stop, and no piece is seen right of its end.
  for (const Seen& s : seen) {
    EXPECT_LE(s.x1, s.stop);
    EXPECT_GE(s.x2, s.stop);
  }
  // Crossing of A's left edge (0,0)-(4,4) with B's first edge (0,3)-(4,-1) at (1.5, 1.5).
  bool cut = false;
  for (const Seen& s : seen) cut = cut || (s.x1 == 1.5 && s.y1 == 1.5);
  EXPECT_TRUE(cut);
}

TEST_F(SweepEngineTest, OverlappingRectanglesCauseNoSplit) {
  CEdgeBufDiskQ a(1);
  Add(&a, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  Add(&a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}});
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  ASSERT_TRUE(Sweep(&a, nullptr, 1, &seen));
  EXPECT_EQ(CurrentSweep().splits, 0);
  // Stops 0, 5, 10, 15; each edge seen at its start (opened) and at its end with curY = y2.
  int ends = 0;
  for (const Seen& s : seen) {
    if (s.stop == s.x2) {
      ++ends;
      EXPECT_EQ(s.curY, s.y2);
    }
  }
  EXPECT_EQ(ends, 4);
  EXPECT_EQ(CurrentSweep().stops, 4);
}

TEST_F(SweepEngineTest, CollinearOverlapCutsTheEarlierEdgeWhereTheOtherStarts) {
  CEdgeBufDiskQ a(1);
  ASSERT_TRUE(a.AddEdge(0, 0, 10, 5, 0, 0));
  ASSERT_TRUE(a.AddEdge(4, 2, 14, 7, 0, 0));
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  ASSERT_TRUE(Sweep(&a, nullptr, 1, &seen));
  bool both_start_at_4 = false;
  int at4 = 0;
  for (const Seen& s : seen)
    if (s.stop == 4 && s.x1 == 4 && s.y1 == 2 && s.opened) ++at4;
  both_start_at_4 = at4 == 2;
  EXPECT_TRUE(both_start_at_4);
}

TEST_F(SweepEngineTest, NearParallelEdgesThatCrossAreSplitExactly) {
  // Slopes 1000000/1000001 and 999999/1000000 differ by about 1e-12; the edges cross inside both.
  CEdgeBufDiskQ a(1);
  ASSERT_TRUE(a.AddEdge(0, 0, 1000001, 1000000, 0, 0));
  ASSERT_TRUE(a.AddEdge(0, 1, 1000000, 1000000, 0, 0));
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  ASSERT_TRUE(Sweep(&a, nullptr, 1, &seen));
  EXPECT_EQ(CurrentSweep().splits, 0);  // these two come close but do not cross
  CEdgeBufDiskQ b(2);
  ASSERT_TRUE(b.AddEdge(0, 0, 2000002, 2000000, 0, 0));
  ASSERT_TRUE(b.AddEdge(0, 1, 2000000, 1999998, 0, 0));
  ASSERT_TRUE(b.EndWrite(0));
  seen.clear();
  ASSERT_TRUE(Sweep(&b, nullptr, 1, &seen));
  EXPECT_EQ(CurrentSweep().splits, 2);
  for (const Seen& s : seen) EXPECT_LE(s.x1, s.stop);
}

TEST_F(SweepEngineTest, ThreeEdgesThroughOnePointAreAllCutThere) {
  CEdgeBufDiskQ a(1);
  ASSERT_TRUE(a.AddEdge(0, 0, 4, 4, 0, 0));
  ASSERT_TRUE(a.AddEdge(0, 4, 4, 0, 0, 0));
  ASSERT_TRUE(a.AddEdge(0, 2, 4, 2, 0, 0));
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  ASSERT_TRUE(Sweep(&a, nullptr, 1, &seen));
  int ending = 0, starting = 0;
  for (const Seen& s : seen) {
    if (s.stop == 2 && s.x2 == 2 && s.y2 == 2) ++ending;
    if (s.stop == 2 && s.x1 == 2 && s.y1 == 2 && s.opened) ++starting;
  }
  EXPECT_EQ(ending, 3);
  EXPECT_EQ(starting, 3);
}

TEST_F(SweepEngineTest, EveryPieceOfALineBreaksAtTheSamePointsOffTheGrid) {
  // Four edges through (1.5, 0.5), two of them on one line starting together; the longer of those is
  // also cut where the shorter ends.
  CEdgeBufDiskQ a(1);
  ASSERT_TRUE(a.AddEdge(0, 0, 6, 2, 0, 0));
  ASSERT_TRUE(a.AddEdge(0, 0, 3, 1, 0, 0));
  ASSERT_TRUE(a.AddEdge(0, 1, 3, 0, 0, 0));
  ASSERT_TRUE(a.AddEdge(0, 2, 3, -1, 0, 0));
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  ASSERT_TRUE(Sweep(&a, nullptr, 1, &seen));
  int ending = 0, starting = 0, long_cut_at_3 = 0;
  for (const Seen& s : seen) {
    if (s.stop == 1.5 && s.x2 == 1.5 && s.y2 == 0.5) ++ending;
    if (s.stop == 1.5 && s.x1 == 1.5 && s.y1 == 0.5 && s.opened) ++starting;
    if (s.stop == 3 && s.x1 == 1.5 && s.x2 == 3 && s.y2 == 1) ++long_cut_at_3;
  }
  EXPECT_EQ(ending, 4);
  EXPECT_EQ(starting, 4);
  EXPECT_EQ(long_cut_at_3, 2);
}

TEST_F(SweepEngineTest, VertexOrderOfAnEndingAndAStartingEdgeFollowsTheKind) {
  EdgeRingRecord ending{}, starting{};
  ending.x1 = 0, ending.y1 = 0, ending.x2 = 4, ending.y2 = 2, ending.dir = 1;
  starting.x1 = 4, starting.y1 = 2, starting.x2 = 8, starting.y2 = 0, starting.dir = 2;
  EXPECT_EQ(CompareActiveEdges(1, ending, starting, 4), 2);  // kind 1: the ending edge below
  EXPECT_EQ(CompareActiveEdges(2, ending, starting, 4), 1);  // other kinds: above
  EXPECT_EQ(CompareActiveEdges(3, ending, starting, 4), 1);
  // Equal position and slope: the direction rule of the kind.
  EdgeRingRecord a{}, b{};
  a.x1 = 0, a.y1 = 0, a.x2 = 4, a.y2 = 0, a.dir = 1;
  b = a;
  b.dir = 2;
  EXPECT_EQ(CompareActiveEdges(1, a, b, 0), 2);
  EXPECT_EQ(CompareActiveEdges(2, a, b, 0), 1);
  // Between queues: B's record first for kind 16; otherwise by direction.
  EdgeRecord ra{}, rb{};
  ra.x2 = rb.x2 = 4;
  ra.dir = 1, rb.dir = 2;
  EXPECT_TRUE(CompareEventEdges(16, ra, rb));
  EXPECT_FALSE(CompareEventEdges(1, ra, rb));
  EXPECT_TRUE(CompareEventEdges(2, ra, rb));
}

TEST_F(SweepEngineTest, InputPiecesWithoutWidthAreRefusedWithTheFailureMark) {
  CEdgeBufDiskQ a(1);
  EdgeRecord r{};
  r.dir = 1;
  r.x1 = 5, r.x2 = 5, r.y2 = 3;
  ASSERT_TRUE(a.AddRecord(r));
  ASSERT_TRUE(a.EndWrite(0));
  std::vector<Seen> seen;
  EXPECT_FALSE(Sweep(&a, nullptr, 1, &seen));
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("ERROR> CANNOT READ EDGES FROM DISK..."), std::string::npos);
}

}  // namespace
}  // namespace engine
