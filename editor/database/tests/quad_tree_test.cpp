#include "editor/database/quad_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/label.h"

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

// The tree written as its shape and read back over the same objects, every one of them belonging.
std::unique_ptr<CQuadTree> ReadBackFromShape(const CQuadTree& tree, const Boxes& b) {
  std::vector<int32_t> words;
  tree.AppendShape(&words);
  std::vector<CObj*> objects;
  for (auto& o : b.all) objects.push_back(o.get());
  std::vector<uint8_t> placed(objects.size(), 0);
  size_t at = 0;
  return CQuadTree::FromShape(kQuadTreeRootBox, words, &at, objects, &placed, [](const CObj*) { return true; });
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

// A split tree with holes: its shape read back gives the same walk, and damaged shapes are refused.
TEST(QuadTree, ShapeReadBackWalksTheSameAndDamageIsRefused) {
  Boxes b;
  CQuadTree t(kQuadTreeRootBox);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(t.Insert(b.Add({i * 10, i * 7, i * 10 + 5, i * 7 + 5})), 1);
  ASSERT_EQ(t.Insert(b.Add({-50, -50, 50, 50})), 1);  // across the root's midlines
  for (int i = 0; i < 700; i += 3) t.Remove(b.all[size_t(i)].get());
  for (int i = 0; i < 700; i += 6) ASSERT_EQ(t.Insert(b.all[size_t(i)].get()), 1);  // holes refilled out of id order
  std::vector<CObj*> objects;
  for (auto& o : b.all) objects.push_back(o.get());
  auto any = [](const CObj*) { return true; };
  std::vector<int32_t> words;
  t.AppendShape(&words);
  ASSERT_TRUE(t.IsSplit());

  std::vector<uint8_t> placed(objects.size(), 0);
  size_t at = 0;
  std::unique_ptr<CQuadTree> back = CQuadTree::FromShape(kQuadTreeRootBox, words, &at, objects, &placed, any);
  ASSERT_TRUE(back);
  EXPECT_EQ(at, words.size());
  EXPECT_EQ(Walk(*back), Walk(t));
  EXPECT_EQ(back->GetNodeCount(), t.GetNodeCount());
  // Still a working tree: a removal finds its object and the next insert fills that hole.
  CObj* some = Walk(t)[5];
  back->Remove(some);
  const std::vector<CObj*> without = Walk(*back);
  EXPECT_EQ(without.size() + 1, Walk(t).size());
  EXPECT_EQ(std::count(without.begin(), without.end(), some), 0);
  ASSERT_EQ(back->Insert(some), 1);
  EXPECT_EQ(Walk(*back), Walk(t));

  size_t first_id = 1;  // the root's first slot
  const size_t split_flag = size_t(words[0]) + 1;
  struct Damage {
    const char* what;
    std::vector<int32_t> words;
    bool (*belongs)(const CObj*);
  };
  std::vector<Damage> damage;
  auto with = [&](size_t i, int32_t v) {
    std::vector<int32_t> w = words;
    w[i] = v;
    return w;
  };
  damage.push_back({"id twice", with(first_id + 1, words[first_id]), any});
  damage.push_back({"unknown id", with(first_id, 100000), any});
  damage.push_back({"negative id", with(first_id, -7), any});
  damage.push_back({"bad split flag", with(split_flag, 2), any});
  damage.push_back({"cut short", std::vector<int32_t>(words.begin(), words.end() - 1), any});
  damage.push_back({"slot count beyond the words", with(0, int32_t(words.size())), any});
  damage.push_back({"object of another tree", words, [](const CObj* o) { return o->GetId() != 1; }});
  // A root object moved into a child whose region does not hold it.
  {
    std::vector<int32_t> w = words;
    const int32_t root_object = w[first_id];
    w.erase(w.begin() + long(first_id));
    w[0] -= 1;
    const size_t child0 = size_t(w[0]) + 2;  // slot count of the first child
    w.insert(w.begin() + long(child0) + 1, root_object);
    w[child0] += 1;
    damage.push_back({"object outside its node", w, any});
  }
  // Deeper than the depth limit: a chain of split nodes.
  {
    std::vector<int32_t> w;
    for (int d = 0; d <= CQuadTree::kMaxDepth; ++d) w.insert(w.end(), {0, 1});
    for (int k = 0; k < 4 * (CQuadTree::kMaxDepth + 2); ++k) w.insert(w.end(), {0, 0});
    damage.push_back({"too deep", w, any});
  }
  for (const Damage& d : damage) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> marks(objects.size(), 0);
    size_t pos = 0;
    EXPECT_FALSE(CQuadTree::FromShape(kQuadTreeRootBox, d.words, &pos, objects, &marks, d.belongs));
  }
}

// A row and a column on the root's midlines keep hundreds of objects in the root, which a window then
// answers through indexes of their lefts and bottoms; a comb far off (spine segments sharing edges, a
// tall tooth on each) fills small nodes with a mix of both. Whatever the index, the objects handed out
// and their order are those of a plain test of every box of the nodes met, also between removals and
// inserts, with tall objects, objects stacked on one box and windows over most of the plane among them.
TEST(QuadTree, CrowdedNodesAnswerWindowsAsAScanWouldInSlotOrder) {
  Boxes b;
  CQuadTree tree(kQuadTreeRootBox);
  std::mt19937 rng(7);
  std::vector<CBox*> in;
  const auto insert = [&](CBox* o) {
    ASSERT_EQ(tree.Insert(o), 1);
    in.push_back(o);
  };
  for (int i = 0; i < 400; ++i) {
    insert(b.Add({-5, i * 30, 5, i * 30 + 20}));         // on the y axis
    insert(b.Add({i * 30 - 2000, -3, i * 30 - 1980, 3}));  // on the x axis
  }
  for (int i = 0; i < 20; ++i) insert(b.Add({-1, -9000 + i, 1, 9000}));  // tall, across both midlines
  for (int i = 0; i < 150; ++i) insert(b.Add({-4, 600, 4, 610}));         // stacked
  constexpr int32_t kComb = 300000;
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t i = 0; i < 150; ++i) {
      const int32_t x = kComb + i * 100, y = kComb + row * 200;
      insert(b.Add({x, y, x + 100, y + 20}));
      insert(b.Add({x + 40, y + 20, x + 60, y + 200}));
    }
  const auto expect_scan = [&](const Rect& w, const char* what) {
    std::vector<CObj*> expected, got, near;
    tree.ForEachInNodes(w, [&](CObj* o) {
      if (!RectsApart(o->GetBox(), w)) expected.push_back(o);
    });
    tree.ForEachInRect(w, [&](CObj* o) { got.push_back(o); });
    tree.ForEachNearRect(w, [&](CObj* o) { near.push_back(o); });
    ASSERT_EQ(got, expected) << what << " window " << w.left << "," << w.bottom << " " << w.right << "," << w.top;
    ASSERT_EQ(near, expected) << what;
  };
  for (int round = 0; round < 60; ++round) {
    // Several windows in a row (the index is built), then a change (it is dropped).
    for (int q = 0; q < 5; ++q) {
      const int32_t x = int32_t(rng() % 16000) - 8000, y = int32_t(rng() % 16000) - 8000;
      const int32_t w = round % 7 == 0 ? 40000 : 1 + int32_t(rng() % 200), h = 1 + int32_t(rng() % 200);
      expect_scan({x - w / 2, y, x + w / 2, y + h}, "random");
      const int32_t cx = kComb + int32_t(rng() % 15000), cy = kComb + int32_t(rng() % 800);
      expect_scan({cx, cy, cx + w % 300, cy + h}, "comb");
    }
    expect_scan({-10, 595, 10, 615}, "stack");
    const size_t k = rng() % in.size();
    tree.Remove(in[k]);
    in.erase(in.begin() + long(k));
    const int32_t y = int32_t(rng() % 12000);
    if (round % 2) insert(b.Add({-3, y, 3, y + 25}));
    const int32_t cx = kComb + int32_t(rng() % 15000), cy = kComb + int32_t(rng() % 800);
    if (round % 3 == 0) insert(b.Add({cx, cy, cx + 20, cy + 180}));
  }
  // Most of the comb leaves one by one (a delete of a selection), and every third box comes back as
  // an equal one, into the slot just emptied.
  for (int k = 0; k < 900; ++k) {
    size_t at = rng() % in.size();
    while (in[at]->GetBox().left < kComb) at = (at + 1) % in.size();
    const Rect box = in[at]->GetBox();
    tree.Remove(in[at]);
    in.erase(in.begin() + long(at));
    if (k % 3 == 0) insert(b.Add(box));
    if (k % 7 == 0) expect_scan({box.left - 150, box.bottom - 20, box.right + 150, box.top + 20}, "thinned comb");
  }
}

// Windows over leaves below the crowded size, through inserts that split them, shifts, removals and a
// read-back: every object met, in walk order, and an emptied slot never, not even by a window over the
// whole plane.
TEST(QuadTree, SmallNodesAnswerWindowsAsAScanWouldThroughEveryChange) {
  Boxes b;
  CQuadTree tree(kQuadTreeRootBox);
  std::mt19937 rng(23);
  std::vector<CBox*> in;
  const auto random_box = [&] {
    const int32_t x = int32_t(rng() % 40000) - 20000, y = int32_t(rng() % 40000) - 20000;
    return Rect{x, y, x + int32_t(rng() % 900), y + int32_t(rng() % 900)};
  };
  const auto expect_scan = [&](const CQuadTree& t, const Rect& w, const char* what) {
    std::vector<CObj*> expected, got, near;
    t.ForEachInNodes(w, [&](CObj* o) {
      if (!RectsApart(o->GetBox(), w)) expected.push_back(o);
    });
    t.ForEachInRect(w, [&](CObj* o) { got.push_back(o); });
    t.ForEachNearRect(w, [&](CObj* o) { near.push_back(o); });
    ASSERT_EQ(got, expected) << what << " window " << w.left << "," << w.bottom << " " << w.right << "," << w.top;
    ASSERT_EQ(near, expected) << what;
  };
  const auto windows = [&](const CQuadTree& t, const char* what) {
    for (int q = 0; q < 20; ++q) {
      const Rect r = random_box();
      expect_scan(t, {r.left, r.bottom, r.left + (r.right - r.left) * 4, r.top}, what);
    }
    expect_scan(t, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, what);
    // Windows that touch an object's side, its corner or its box alone, and ones a unit beside it:
    // the objects a window meets by a closed edge lie in the cells the window's edge lies in.
    for (size_t k = 0; k < in.size(); k += 17) {
      const Rect o = in[k]->GetBox();
      for (const Rect& w : {Rect{o.left - 700, o.bottom, o.left, o.top}, Rect{o.right, o.bottom, o.right + 700, o.top},
                            Rect{o.left, o.top, o.right, o.top + 700}, Rect{o.left, o.bottom - 700, o.right, o.bottom},
                            Rect{o.left, o.bottom, o.left, o.bottom}, Rect{o.right, o.top, o.right, o.top}, o,
                            Rect{o.left - 700, o.bottom, o.left - 1, o.top}, Rect{o.right + 1, o.top + 1, o.right + 9, o.top + 9}})
        expect_scan(t, w, what);
    }
  };
  for (int round = 0; round < 40; ++round) {
    // Enough inserts to split leaves now and then; a few objects on the root's midlines stay there.
    for (int i = 0; i < 60; ++i) {
      CBox* o = b.Add(i % 25 ? random_box() : Rect{-3, int32_t(rng() % 9000), 3, 9100});
      ASSERT_EQ(tree.Insert(o), 1);
      in.push_back(o);
    }
    for (int i = 0; i < 30; ++i) {
      const size_t k = rng() % in.size();
      if (i % 3) {
        tree.Remove(in[k]);
        in.erase(in.begin() + long(k));
      } else {
        ASSERT_EQ(tree.Shift(in[k], int32_t(rng() % 3001) - 1500, int32_t(rng() % 3001) - 1500), 1);
      }
    }
    windows(tree, "changed");
  }
  std::unique_ptr<CQuadTree> back = ReadBackFromShape(tree, b);
  ASSERT_TRUE(back);
  windows(*back, "read back");
  // Emptied down to a handful: every slot but a few answers nothing.
  while (in.size() > 5) {
    tree.Remove(in.back());
    in.pop_back();
  }
  windows(tree, "emptied");
  std::vector<CObj*> all;
  tree.ForEachInRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, [&](CObj* o) { all.push_back(o); });
  EXPECT_EQ(all.size(), 5u);
}

// A pick window hands out the boxes that meet it and every label of the nodes whose regions it meets
// (an origin marker reaches beyond the label's box), in walk order: deep leaves, a split root and
// windows across the midlines, along them, beside the grid and beyond the plane's edge.
TEST(QuadTree, NearWindowsHandOutTheLabelsOfEveryNodeMet) {
  Boxes b;
  std::vector<std::unique_ptr<CText>> labels;
  CQuadTree tree(kQuadTreeRootBox);
  for (int32_t i = 0; i < 3000; ++i) {
    const int32_t x = (i % 60) * 700 - 20000, y = (i / 60) * 700 - 15000;
    ASSERT_EQ(tree.Insert(b.Add({x, y, x + 300, y + 300})), 1);
    if (i % 9 == 0) {
      labels.push_back(std::make_unique<CText>());
      labels.back()->SetKind(kKindText);
      labels.back()->SetBox({x + 350, y + 350, x + 360, y + 360});
      ASSERT_EQ(tree.Insert(labels.back().get()), 1);
    }
  }
  const Rect windows[] = {{-100, -100, 100, 100},   {-20000, -15000, -19000, -14000}, {5000, 3000, 5001, 3001},
                          {-30000, -30000, 30000, 30000}, {40000, 40000, 50000, 50000}, {1073741000, 0, 1073741823, 10},
                          {0, -15000, 50, 15000}, {-50, -15000, 0, 15000}, {-15000, -50, 15000, 0},
                          {-15000, 0, 15000, 50}};
  for (const Rect& w : windows) {
    std::vector<CObj*> expected, near;
    tree.ForEachInNodes(w, [&](CObj* o) {
      if (o->GetKind() == kKindText || !RectsApart(o->GetBox(), w)) expected.push_back(o);
    });
    tree.ForEachNearRect(w, [&](CObj* o) { near.push_back(o); });
    EXPECT_EQ(near, expected) << w.left << "," << w.bottom << " " << w.right << "," << w.top;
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

// Removal empties the object's own slot whatever the order the objects leave in (in placing order, in
// reverse, every other one, at random), and each insert fills the first empty slot: the walk equals a
// plain list of slots kept the same way. One leaf of 150 objects, and a node of 400 on one midline
// (which keeps an index of its slots).
TEST(QuadTree, RemovalsInAnyOrderEmptyTheirOwnSlots) {
  enum Order { kForward, kBackward, kEveryOther, kRandom };
  struct Case {
    int n;
    bool on_midline;
    Order order;
  } cases[] = {{150, false, kForward}, {150, false, kBackward}, {150, false, kEveryOther}, {150, false, kRandom},
               {400, true, kForward},  {400, true, kBackward},  {400, true, kRandom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n * 10 + int(c.order));
    CQuadTree tree(kQuadTreeRootBox);
    Boxes b;
    std::vector<CObj*> model;
    for (int i = 0; i < c.n; ++i) {
      const Rect r = c.on_midline ? Rect{-5, i * 10, 5, i * 10 + 5} : Rect{i * 10, 0, i * 10 + 5, 5};
      model.push_back(b.Add(r));
      ASSERT_EQ(tree.Insert(model.back()), 1);
    }
    std::vector<int> leave;
    for (int i = 0; i < c.n; ++i)
      if (c.order != kEveryOther || i % 2 == 0) leave.push_back(i);
    if (c.order == kBackward) std::reverse(leave.begin(), leave.end());
    if (c.order == kRandom) std::shuffle(leave.begin(), leave.end(), std::mt19937(7));
    std::mt19937 rng(11);
    for (int i : leave) {
      tree.Remove(b.all[size_t(i)].get());
      model[size_t(i)] = nullptr;
      // Now and then a newcomer takes the first hole, as in a replace of one object by another.
      if (rng() % 3 == 0) {
        const Rect r = c.on_midline ? Rect{-5, 7, 5, 9} : Rect{3, 1, 4, 2};
        CObj* o = b.Add(r);
        ASSERT_EQ(tree.Insert(o), 1);
        *std::find(model.begin(), model.end(), nullptr) = o;
      }
    }
    std::vector<CObj*> expected;
    for (CObj* o : model)
      if (o) expected.push_back(o);
    EXPECT_EQ(Walk(tree), expected);
  }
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

// Removing objects along an edge one by one (an undo of the last row drawn) narrows what the search
// remembers of each region; every answer must still be the true extreme, also after an insert beyond
// a narrowed region and in a tree read back from its shape.
TEST(QuadTree, EdgeSearchStaysExactAsTheEdgeIsTakenAway) {
  Boxes b;
  auto tree = std::make_unique<CQuadTree>(kQuadTreeRootBox);
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 60; ++col) tree->Insert(b.Add({col * 3000, row * 3000, col * 3000 + 2000, row * 3000 + 2000}));
  std::vector<CObj*> live;
  for (auto& o : b.all) live.push_back(o.get());
  auto true_top = [&] {
    int32_t t = INT32_MIN;
    for (CObj* o : live) t = std::max(t, o->GetBox().top);
    return t;
  };
  auto true_left = [&] {
    int32_t l = INT32_MAX;
    for (CObj* o : live) l = std::min(l, o->GetBox().left);
    return l;
  };
  int32_t top = true_top(), left = true_left();
  for (int step = 0; step < 1500; ++step) {
    if (step == 700) {  // read the tree back from its shape half way
      tree = ReadBackFromShape(*tree, b);
      ASSERT_TRUE(tree);
    }
    if (step % 250 == 249) {  // a new object above (and left of) everything left
      CObj* o = b.Add({-7000 - step, top + 5, -6000, top + 9});
      tree->Insert(o);
      live.push_back(o);
      top = std::max(top, o->GetBox().top);  // as the cell box grows on an insert
      left = std::min(left, o->GetBox().left);
      continue;
    } else {
      CObj* o = live.back();
      live.pop_back();
      tree->Remove(o);
    }
    int32_t extreme = INT32_MIN;
    if (!tree->HasTopAt(top, &extreme)) top = extreme;
    ASSERT_EQ(top, true_top()) << "step " << step;
    extreme = INT32_MAX;
    if (!tree->HasLeftAt(left, &extreme)) left = extreme;
    ASSERT_EQ(left, true_left()) << "step " << step;
  }
}

// Inserts grow the remembered bounds only up to the first node that holds the box already, so every
// node must keep holding what lies below it through narrowing searches, removals and a read-back shape:
// random boxes come and go, and the four searches are checked against the live objects after each step.
TEST(QuadTree, EdgeSearchesStayExactUnderMixedInsertsRemovalsAndNarrowing) {
  Boxes b;
  auto tree = std::make_unique<CQuadTree>(kQuadTreeRootBox);
  std::mt19937 rng(7);
  std::vector<CObj*> live;
  const auto add = [&] {
    const int32_t x = int32_t(rng() % 400000) - 200000, y = int32_t(rng() % 400000) - 200000;
    CObj* o = b.Add({x, y, x + 1 + int32_t(rng() % 3000), y + 1 + int32_t(rng() % 3000)});
    ASSERT_EQ(tree->Insert(o), 1);
    live.push_back(o);
  };
  for (int i = 0; i < 3000; ++i) add();
  struct Side {
    int (CQuadTree::*search)(int32_t, int32_t*) const;
    int32_t Rect::*side;
    bool minimum;
  };
  const Side sides[] = {{&CQuadTree::HasLeftAt, &Rect::left, true},
                        {&CQuadTree::HasBottomAt, &Rect::bottom, true},
                        {&CQuadTree::HasRightAt, &Rect::right, false},
                        {&CQuadTree::HasTopAt, &Rect::top, false}};
  for (int step = 0; step < 600; ++step) {
    if (step == 300) {
      tree = ReadBackFromShape(*tree, b);
      ASSERT_TRUE(tree);
    }
    // Take out the objects nearest one side (an edge the next search narrows to), then add a few anywhere.
    const Side& s = sides[step % 4];
    auto extreme_it = std::min_element(live.begin(), live.end(), [&](CObj* p, CObj* q) {
      return s.minimum ? p->GetBox().*s.side < q->GetBox().*s.side : p->GetBox().*s.side > q->GetBox().*s.side;
    });
    tree->Remove(*extreme_it);
    live.erase(extreme_it);
    for (int k = 0; k < 3; ++k) add();
    for (const Side& t : sides) {
      int32_t truth = t.minimum ? INT32_MAX : INT32_MIN;
      for (CObj* o : live) truth = t.minimum ? std::min(truth, o->GetBox().*t.side) : std::max(truth, o->GetBox().*t.side);
      // Searching for a value beyond every side yields the true extreme and narrows the bounds to it.
      int32_t extreme = t.minimum ? INT32_MAX : INT32_MIN;
      EXPECT_EQ(((*tree).*t.search)(t.minimum ? INT32_MIN : INT32_MAX, &extreme), 0);
      ASSERT_EQ(extreme, truth) << "step " << step;
      extreme = t.minimum ? INT32_MAX : INT32_MIN;
      ASSERT_EQ(((*tree).*t.search)(truth, &extreme), 1) << "step " << step;
    }
  }
}

// Each object lives in the deepest node that holds it whole, and of the children that would, in the
// first: the rule a stored tree shape is read back by. Boxes on and across the middle lines of the root
// and of deeper nodes, degenerate ones included, checked from the shape's words with the nodes' regions
// worked out here: inserted in order and shuffled (a descent then resumes from the path other objects
// laid, beside boxes ending on the lines it crossed), and again after half of them were taken out.
TEST(QuadTree, ObjectsOnMiddleLinesGoToTheFirstChildThatHoldsThem) {
  for (const bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled);
    CQuadTree tree(kQuadTreeRootBox);
    Boxes b;
    const int32_t lines[] = {0, -1, 1, 536870911, 536870912, -536870912, 268435455, 4, 5, 6};
    for (int32_t x : lines)
      for (int32_t y : lines) {
        b.Add({x, y, x, y});          // a point on the lines
        b.Add({x, y - 3, x, y + 3});  // a vertical segment
        b.Add({x - 3, y, x + 3, y});  // a horizontal one
        b.Add({x - 2, y - 2, x, y});  // touching from below left
        b.Add({x, y, x + 2, y + 2});  // from above right
      }
    for (int i = 0; i < 3000; ++i) b.Add({(i % 50) * 3, (i / 50) * 3, (i % 50) * 3 + 1, (i / 50) * 3 + 2});
    std::vector<CBox*> order;
    for (auto& o : b.all) order.push_back(o.get());
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (CBox* o : order) ASSERT_EQ(tree.Insert(o), 1);
    std::vector<bool> kept(b.all.size(), true);
    auto holds = [](const Rect& node, const Rect& r) {
      return r.left >= node.left && r.right <= node.right && r.bottom >= node.bottom && r.top <= node.top;
    };
    auto halves = [](const Rect& r, Rect out[4]) {
      const int32_t mx = int32_t((int64_t(r.left) + r.right) / 2), my = int32_t((int64_t(r.bottom) + r.top) / 2);
      out[0] = {mx, my, r.right, r.top};
      out[1] = {r.left, my, mx, r.top};
      out[2] = {r.left, r.bottom, mx, my};
      out[3] = {mx, r.bottom, r.right, my};
    };
    for (int round = 0; round < 2; ++round) {
      std::vector<int32_t> words;
      tree.AppendShape(&words);
      size_t at = 0, seen = 0;
      // `earlier`: the regions of the parent's children before this one.
      std::function<void(const Rect&, std::vector<Rect>)> check = [&](const Rect& node, std::vector<Rect> earlier) {
        ASSERT_LT(at, words.size());
        const int32_t slots = words[at++];
        std::vector<int32_t> ids(words.begin() + long(at), words.begin() + long(at) + slots);
        at += size_t(slots);
        const bool split = words[at++] == 1;
        Rect kids[4];
        halves(node, kids);
        for (int32_t id : ids) {
          if (id < 0) continue;
          ++seen;
          EXPECT_TRUE(kept[size_t(id)]) << id;
          const Rect& r = b.all[size_t(id)]->GetBox();
          EXPECT_TRUE(holds(node, r)) << id;
          for (const Rect& e : earlier) EXPECT_FALSE(holds(e, r)) << id;
          if (split) {
            for (const Rect& k : kids) EXPECT_FALSE(holds(k, r)) << id;
          }
        }
        if (!split) return;
        for (int i = 0; i < 4; ++i) check(kids[i], std::vector<Rect>(kids, kids + i));
      };
      check(kQuadTreeRootBox, {});
      EXPECT_EQ(seen, size_t(std::count(kept.begin(), kept.end(), true)));
      for (size_t i = 0; i < b.all.size(); ++i) {
        if (kept[i]) {
          EXPECT_GE(QueryCount(tree, b.all[i]->GetBox()), 1);
        }
      }
      for (size_t i = 0; i < order.size(); i += 2) {
        tree.Remove(order[i]);
        kept[size_t(order[i]->GetId())] = false;
      }
    }
  }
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

// Shift ends as Remove, the move and Insert do: the same slots, splits and bounds, over short moves that
// stay in their node, long ones across the plane, moves onto and along the midlines, flat boxes, a pile
// at the depth limit and a move off the plane (refused, the object filed back where it was).
TEST(QuadTree, ShiftRefilesAsRemoveMoveAndInsert) {
  Boxes a, b;  // the same boxes twice: one tree shifts, the other is refiled the long way
  CQuadTree shifted(kQuadTreeRootBox), refiled(kQuadTreeRootBox);
  std::mt19937 rng(7);
  auto add = [&](const Rect& r) {
    ASSERT_EQ(shifted.Insert(a.Add(r)), 1);
    ASSERT_EQ(refiled.Insert(b.Add(r)), 1);
  };
  for (int i = 0; i < 1500; ++i) {
    const int32_t x = int32_t(rng() % 200000) - 100000, y = int32_t(rng() % 200000) - 100000;
    add({x, y, x + 1 + int32_t(rng() % 3000), y + int32_t(rng() % 2) * (1 + int32_t(rng() % 3000))});
  }
  for (int i = 0; i < 300; ++i) add({5, 5, 9, 9});  // piled up at the depth limit
  const int32_t far = 900000000;
  struct Move {
    const char* what;
    int32_t dx, dy;
    size_t stride;  // every object, every second, every third
  } moves[] = {{"short", 1, 1, 1}, {"short back", -1, -1, 2}, {"across the plane", far, -far / 2, 3},
               {"back again", -far, far / 2, 3}, {"along x", 4000, 0, 2}, {"along y", 0, -70000, 1}};
  auto check = [&](const char* what) {
    std::vector<int32_t> ws, wr;
    shifted.AppendShape(&ws);
    refiled.AppendShape(&wr);
    ASSERT_EQ(ws, wr) << what;
    for (int32_t v : {-100000, 0, 5, 100000}) {
      int32_t es = 0, er = 0;
      EXPECT_EQ(shifted.HasLeftAt(v, &es), refiled.HasLeftAt(v, &er)) << what;
      EXPECT_EQ(es, er) << what;
      EXPECT_EQ(shifted.HasTopAt(v, &es), refiled.HasTopAt(v, &er)) << what;
      EXPECT_EQ(es, er) << what;
    }
  };
  for (const Move& m : moves) {
    for (size_t i = 0; i < a.all.size(); i += m.stride) {
      ASSERT_EQ(shifted.Shift(a.all[i].get(), m.dx, m.dy), 1) << m.what;
      refiled.Remove(b.all[i].get());
      b.all[i]->Move(m.dx, m.dy);
      ASSERT_EQ(refiled.Insert(b.all[i].get()), 1) << m.what;
    }
    check(m.what);
  }
  // Onto the root's midlines (a flat or thin box there may belong to either side) and off again.
  for (size_t i = 0; i < 40; ++i) {
    const Rect r = a.all[i]->GetBox();
    for (const auto& [dx, dy] : {std::pair<int32_t, int32_t>{-r.left, 0}, {0, -r.bottom}, {-r.right, -r.top}, {r.right, r.top}}) {
      ASSERT_EQ(shifted.Shift(a.all[i].get(), dx, dy), 1);
      refiled.Remove(b.all[i].get());
      b.all[i]->Move(dx, dy);
      ASSERT_EQ(refiled.Insert(b.all[i].get()), 1);
    }
  }
  check("midlines");
  // Off the plane: refused, and the object is found where it was.
  CObj* o = a.all[3].get();
  const Rect before = o->GetBox();
  EXPECT_EQ(shifted.Shift(o, 1500000000, 0), 0);
  EXPECT_EQ(o->GetBox(), before);
  refiled.Remove(b.all[3].get());
  ASSERT_EQ(refiled.Insert(b.all[3].get()), 1);
  check("refused");
  EXPECT_EQ(QueryCount(shifted, before), QueryCount(refiled, before));
}
