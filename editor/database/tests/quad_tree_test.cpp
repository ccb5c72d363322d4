#include "editor/database/quad_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/database/box.h"

namespace {

struct Boxes {
  std::vector<std::unique_ptr<CBox>> all;
  CBox* Add(const Rect& r) {
    all.push_back(std::make_unique<CBox>(r));
    all.back()->SetId(int32_t(all.size()) - 1);
    return all.back().get();
  }
};

std::vector<CObj*> Walk(const CQuadTree& t) {
  std::vector<CObj*> out;
  t.ForEach([&](CObj* o) { out.push_back(o); });
  return out;
}

int QueryCount(const CQuadTree& t, const Rect& r) {
  CObjArray list;
  t.Query(r, &list, 0xFF);
  return list.GetSize();
}

TEST(QuadTree, ManyObjectsSharingOneBoxStayBounded) {
  struct Case {
    Rect box;
    int n;
  } cases[] = {{{-1000, -1000, 1000, 1000}, 201},  // across both midlines: stays in the root
               {{5, 5, 5, 5}, 10000},               // one point: goes deep, then grows
               {{10, 10, 5000000, 5000000}, 1000}};
  for (const Case& c : cases) {
    CQuadTree tree(kQuadTreeRootBox);
    Boxes b;
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(tree.Insert(b.Add(c.box)), 1);
    EXPECT_EQ(int(Walk(tree).size()), c.n);
    EXPECT_EQ(QueryCount(tree, c.box), c.n);
    EXPECT_LE(tree.GetNodeCount(), 4 * CQuadTree::kMaxDepth + 1);
  }
}

TEST(QuadTree, MidlineObjectIsHandedOutOnce) {
  CQuadTree tree(kQuadTreeRootBox);
  Boxes b;
  for (int i = 0; i < 300; ++i) tree.Insert(b.Add({i * 10 + 1, i * 10 + 1, i * 10 + 5, i * 10 + 5}));
  CBox* mid = b.Add({-5, -5, 5, 5});
  tree.Insert(mid);
  ASSERT_TRUE(tree.IsSplit());
  EXPECT_EQ(QueryCount(tree, {-10, -10, 10, 10}), 2);  // the mid box and the first small one
  int seen = 0;
  for (CObj* o : Walk(tree)) seen += o == mid;
  EXPECT_EQ(seen, 1);
}

TEST(QuadTree, RemovalLeavesAHoleThatTheNextInsertFills) {
  CQuadTree tree(kQuadTreeRootBox);
  Boxes b;
  CBox* a = b.Add({0, 0, 1, 1});
  CBox* c = b.Add({2, 2, 3, 3});
  CBox* d = b.Add({4, 4, 5, 5});
  for (CBox* x : {a, c, d}) tree.Insert(x);
  tree.Remove(a);
  CBox* e = b.Add({6, 6, 7, 7});
  tree.Insert(e);
  EXPECT_EQ(Walk(tree), (std::vector<CObj*>{e, c, d}));
}

TEST(QuadTree, StaleEntryAfterAMoveNeedsTheOldBox) {
  CQuadTree tree(kQuadTreeRootBox);
  Boxes b;
  for (int i = 0; i < 250; ++i) tree.Insert(b.Add({i * 1000 + 1, 1, i * 1000 + 2, 2}));
  CBox* moved = b.all[3].get();
  const Rect old = moved->GetBox();
  moved->Move(-100000000, -100000000);
  tree.Remove(moved);
  EXPECT_EQ(Walk(tree).size(), 250u);
  tree.RemoveWithBox(moved, old);
  EXPECT_EQ(Walk(tree).size(), 249u);
}

TEST(QuadTree, ObjectsOutsideThePlaneAreRefused) {
  CQuadTree tree(kQuadTreeRootBox);
  CBox far({2000000000, 0, 2000000001, 1});
  EXPECT_EQ(tree.Insert(&far), 0);
  CBox straddling({1073741000, 0, 2000000000, 1});
  EXPECT_EQ(tree.Insert(&straddling), 1);
  EXPECT_EQ(QueryCount(tree, {1999999999, 0, 2000000000, 1}), 1);
}

TEST(QuadTree, EdgeSearchFindsTheSideOrTheNextExtreme) {
  CQuadTree tree(kQuadTreeRootBox);
  Boxes b;
  for (int i = 0; i < 500; ++i) tree.Insert(b.Add({i * 7, -i, i * 7 + 3, 10 + i}));
  int32_t extreme = INT32_MAX;
  EXPECT_EQ(tree.HasLeftAt(0, &extreme), 1);
  extreme = INT32_MAX;
  EXPECT_EQ(tree.HasLeftAt(-5, &extreme), 0);
  EXPECT_EQ(extreme, 0);
  extreme = INT32_MIN;
  EXPECT_EQ(tree.HasTopAt(10000, &extreme), 0);
  EXPECT_EQ(extreme, 509);
  extreme = INT32_MIN;
  EXPECT_EQ(tree.HasRightAt(499 * 7 + 3, &extreme), 1);
}

TEST(QuadTree, MarksHandEachIdOutOncePerPass) {
  CQuadTree a(kQuadTreeRootBox), c(kQuadTreeRootBox);
  CBox shared({0, 0, 5, 5});
  shared.SetId(3);
  a.Insert(&shared);
  c.Insert(&shared);
  CIdMarks marks;
  CObjArray list;
  a.Query({0, 0, 9, 9}, &list, 0xFF, &marks);
  c.Query({0, 0, 9, 9}, &list, 0xFF, &marks);
  EXPECT_EQ(list.GetSize(), 1);
  marks.NewPass();
  c.Query({0, 0, 9, 9}, &list, 0xFF, &marks);
  EXPECT_EQ(list.GetSize(), 2);
}

}  // namespace
