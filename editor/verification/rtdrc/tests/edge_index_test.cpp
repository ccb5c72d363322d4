#include "editor/verification/rtdrc/edge_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

void Add(BoolEdgeList& list, double x1, double y1, double x2, double y2) {
  list.AddResultEdge(x1, y1, x2, y2, 0, nullptr);
}

// What a query hands over, by edge position, with how often.
std::map<int, int> Found(const CRtDrcEdgeIndex& index, const RtDrcBox& q) {
  std::map<int, int> found;
  index.Query(q, [&](const BoolEdge& e) { ++found[e.mark]; });
  return found;
}

TEST(RtDrcEdgeIndex, HandsOverEveryMeetingEdgeOnceLikeABruteForceScan) {
  std::mt19937 rng(62);
  std::uniform_real_distribution<double> pos(0, 300000), len(0, 40000);
  for (int round = 0; round < 4; ++round) {
    BoolEdgeList edges;
    for (int i = 0; i < 3000; ++i) {
      const double x = std::round(pos(rng)), y = std::round(pos(rng)), l = std::round(len(rng));
      switch (i % 4) {
        case 0: Add(edges, x, y, x + l + 1, y); break;              // horizontal
        case 1: Add(edges, x, y, x, y + l + 1); break;              // vertical
        case 2: Add(edges, x, y, x + l + 1, y + std::round(len(rng)) - 20000); break;
        default: Add(edges, x, y, x + 1 + (i % 7), y + (i % 5)); break;  // tiny, many per leaf
      }
    }
    CRtDrcEdgeIndex index;
    ASSERT_TRUE(index.Build(edges));
    for (int k = 0; k < 300; ++k) {
      const double x = std::round(pos(rng)), y = std::round(pos(rng));
      // Every fourth query starts exactly on a leaf line of the first levels.
      const double x1 = k % 4 == 0 ? 150000 : x, y1 = k % 4 == 1 ? 75000 : y;
      const RtDrcBox q{x1, y1, x1 + std::round(len(rng)), y1 + std::round(len(rng))};
      std::map<int, int> expected;
      for (int i = 0; i < edges.GetSize(); ++i)
        if (MakeRtDrcEdgeBox(edges.GetData()[i]).box.Meets(q)) expected[edges.GetData()[i].mark] = 1;
      ASSERT_EQ(Found(index, q), expected) << "round " << round << " query " << k;
    }
  }
}

TEST(RtDrcEdgeIndex, BuildSortsNumbersAndBoxesTheOperand) {
  BoolEdgeList empty;
  CRtDrcEdgeIndex none;
  EXPECT_FALSE(none.Build(empty));
  EXPECT_EQ(none.Root(), nullptr);

  BoolEdgeList one;
  Add(one, 100, 50, 300, 50);
  CRtDrcEdgeIndex index;
  ASSERT_TRUE(index.Build(one));
  const RtDrcBox& b = index.Bounds();
  EXPECT_EQ(b.x1, 100);
  EXPECT_EQ(b.y1, 49);
  EXPECT_EQ(b.x2, 300);
  EXPECT_EQ(b.y2, 51);
  // The root is split from the start; the one record lies in the leaves its box meets.
  const RtDrcQuadNode* root = index.Root();
  ASSERT_FALSE(root->IsLeaf());
  EXPECT_EQ(root->StoredRecords(), 4u);
  EXPECT_EQ(Found(index, {0, 0, 1000, 1000}), (std::map<int, int>{{0, 1}}));
}

TEST(RtDrcEdgeIndex, LeafSplitsOnlyWhenFullAndLarge) {
  // 51 short edges in a 10000 x 10000 area: the root's leaves never split.
  BoolEdgeList small;
  for (int i = 0; i < 51; ++i) Add(small, 0, i * 200, 20, i * 200);
  Add(small, 10000, 0, 10000, 10000);  // makes the operand 10000 units wide
  CRtDrcEdgeIndex a;
  ASSERT_TRUE(a.Build(small));
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(a.Root()->Child(c)->IsLeaf());

  // The same count over a large area splits the full leaf.
  BoolEdgeList large;
  for (int i = 0; i < 60; ++i) Add(large, i * 300, i * 300, i * 300 + 10, i * 300);
  Add(large, 100000, 0, 100000, 100000);
  CRtDrcEdgeIndex b;
  ASSERT_TRUE(b.Build(large));
  EXPECT_FALSE(b.Root()->Child(0)->IsLeaf());
}

TEST(RtDrcEdgeIndex, EdgesOnTheCentreLines) {
  BoolEdgeList edges;
  Add(edges, 0, 0, 1000, 0);        // bottom corner of the operand
  Add(edges, 0, 1000, 1000, 1000);  // top
  Add(edges, 100, 500, 200, 500);   // horizontal on the centre line: box 499..501
  Add(edges, 700, 500, 700, 800);   // vertical starting on the centre line, running up
  Add(edges, 0, -1, 1000, 1001);    // spans the whole operand
  CRtDrcEdgeIndex index;
  ASSERT_TRUE(index.Build(edges));
  const RtDrcQuadNode* root = index.Root();
  auto holds = [&](int child, double x1, double y1) {
    const RtDrcQuadNode* leaf = root->Child(child);
    for (int l = 0; l < 4; ++l)
      for (const RtDrcEdgeBox* r : leaf->List(l))
        if (r->edge->x1 == x1 && r->edge->y1 == y1) return true;
    return false;
  };
  // Sorted: (0,-1) (0,0) (0,1000) (100,500) (700,500).
  EXPECT_TRUE(holds(0, 100, 500));
  EXPECT_TRUE(holds(3, 100, 500));
  EXPECT_FALSE(holds(1, 700, 500));
  EXPECT_TRUE(holds(2, 700, 500));
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(holds(c, 0, -1)) << c;
  const std::map<int, int> all = Found(index, index.Bounds());
  EXPECT_EQ(all.size(), 5u);
  for (const auto& [mark, times] : all) EXPECT_EQ(times, 1) << mark;
}

}  // namespace
