/*
 * Checks the storage under the scan-line sweep: the heap of edge pieces waiting to start, and the
 * pool that ring records and polygon nodes come from. Pieces are allocated from the pool, pushed
 * under a sweep kind and popped in that kind's order. The kind must be the same for push and pop,
 * since it decides the comparison, and the heap is shared state that a test clears before use.
 */
#include "engine/layers/sweep_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class SweepRecordsTest : public testing::RunTest {};

// Sets only geometry, direction and layer; the ring fields stay as AllocEdgeRingRecord left them.
// Layer 1 is the first input, 2 the second.
EdgeRingRecord* Piece(double x1, double y1, double x2, double y2, int dir, int layer = 1) {
  EdgeRingRecord* r = AllocEdgeRingRecord();
  r->x1 = x1, r->y1 = y1, r->x2 = x2, r->y2 = y2;
  r->dir = static_cast<uint8_t>(dir);
  r->layerBits = static_cast<uint8_t>(layer);
  return r;
}

TEST_F(SweepRecordsTest, HeapOrderFollowsTheKindsDirectionRule) {
  struct Case {
    int kind;
    bool dir1_first;
  } cases[] = {{1, true}, {5, true}, {2, false}, {3, false}, {18, false}, {20, true}};
  for (const Case& c : cases) {
    ClearPendingEdges();
    EdgeRingRecord* d2 = Piece(0, 0, 4, 4, 2);
    // Both pieces have slope 1 from (0, 0), so only the direction can separate them. The direction
    // 2 piece is pushed first, so where direction 1 must lead, push order cannot produce the
    // result.
    EdgeRingRecord* d1 = Piece(0, 0, 8, 8, 1);  // same start, same slope
    ASSERT_TRUE(PushPendingEdge(c.kind, d2));
    ASSERT_TRUE(PushPendingEdge(c.kind, d1));
    EXPECT_EQ(PopPendingEdge(c.kind), c.dir1_first ? d1 : d2) << c.kind;
    EXPECT_EQ(PopPendingEdge(c.kind), c.dir1_first ? d2 : d1) << c.kind;
    EXPECT_EQ(PopPendingEdge(c.kind), nullptr);
  }
  // Kind 16: the second layer's piece first whatever its direction.
  ClearPendingEdges();
  EdgeRingRecord* a = Piece(0, 0, 4, 0, 1, 1);
  EdgeRingRecord* b = Piece(0, 0, 4, 0, 2, 2);
  ASSERT_TRUE(PushPendingEdge(16, a));
  ASSERT_TRUE(PushPendingEdge(16, b));
  EXPECT_EQ(PopPendingEdge(16), b);
}

TEST_F(SweepRecordsTest, HeapPopsInStrictOrderAndEqualPiecesInPushOrder) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> c(0, 4);
  std::vector<EdgeRingRecord*> pushed;
  ClearPendingEdges();
  // Dropping a piece without width is no failure: the push still returns true.
  EXPECT_TRUE(PushPendingEdge(1, Piece(3, 0, 3, 5, 1)));  // x1 = x2: not pushed
  EXPECT_EQ(PendingEdgeTop(), nullptr);
  for (int i = 0; i < 3000; ++i) {
    // Starts lie at x 0 to 4 and ends at 5 to 9, so no piece lacks width. There are only 5 * 5 * 5
    // * 5 * 2 = 1250 different pieces, so 3000 pushes must contain equal ones.
    EdgeRingRecord* r = Piece(c(rng), c(rng), 5 + c(rng), c(rng), 1 + (i & 1));
    pushed.push_back(r);
    ASSERT_TRUE(PushPendingEdge(1, r));
  }
  // Slopes 1e15/(1e15+1) and 1 differ by less than 1e-12 and are still ordered.
  EdgeRingRecord* flat = Piece(-1, 0, 1e15, 1e15, 1);
  EdgeRingRecord* steep = Piece(-1, 0, 0, 1, 1);
  // Both start at x -1, left of every random piece, and so come out first. The steeper one is
  // pushed first, yet the flatter must lead.
  ASSERT_TRUE(PushPendingEdge(1, steep));
  ASSERT_TRUE(PushPendingEdge(1, flat));
  EXPECT_EQ(PopPendingEdge(1), flat);
  EXPECT_EQ(PopPendingEdge(1), steep);
  const EdgeRingRecord* previous = nullptr;
  size_t popped = 0;
  while (EdgeRingRecord* r = PopPendingEdge(1)) {
    if (previous) {
      ASSERT_FALSE(PendingEdgeLess(1, *r, *previous));
      // Where neither piece is less than the other, the serial must show that the earlier one came
      // out first.
      if (!PendingEdgeLess(1, *previous, *r)) {
        ASSERT_LT(previous->serial, r->serial);
      }
    }
    previous = r;
    ++popped;
  }
  EXPECT_EQ(popped, pushed.size());
}

TEST_F(SweepRecordsTest, RingsGoBackToThePool) {
  EdgeRingRecord* a = Piece(0, 0, 1, 0, 1);
  EXPECT_EQ(a->members, 1);
  EXPECT_EQ(a->ringNext, a);
  EXPECT_EQ(a->opened, 1);
  EdgeRingRecord* b = Piece(0, 1, 1, 1, 2);
  // A two-record ring as the union of the ring builders splices it.
  a->ringNext = b, b->ringNext = a;
  // The member count of the first record still says 1, so getting both records back below shows
  // that the release follows the ringNext links.
  FreeEdgeRing(a);
  // The pool hands the freed records out again before it takes new ones.
  EdgeRingRecord* c = AllocEdgeRingRecord();
  EdgeRingRecord* d = AllocEdgeRingRecord();
  EXPECT_TRUE((c == a || c == b) && (d == a || d == b) && c != d);
  PolygonNode* n = AllocPolygonNode();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->record, nullptr);
  FreePolygonNode(n);
}

}  // namespace
}  // namespace engine
