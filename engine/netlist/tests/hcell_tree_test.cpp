// The HCELL tree: children are the nearest HCELLs below a tree cell, an HCELL keeps the node where it was
// found first, the depth limit counts every level, and shared sub-trees are walked once.

#include "engine/netlist/hcell_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layers/record_pools.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class HcellTreeTest : public testing::RunTest {
 protected:
  CellRecord* Cell(const std::string& name, bool hcell) {
    CellRecord* c = NewCellRecord(name.c_str(), name.c_str(), 1, 0);
    EXPECT_NE(c, nullptr);
    if (c) cells_.push_back(c);
    c->hcell = hcell;
    return c;
  }
  // The cells are no run's list: their shapes' names go back here, as a run's end frees its cells.
  void TearDown() override {
    for (CellRecord* c : cells_) FreeCellRecord(c);
    RunTest::TearDown();
  }
  // `parent` places `child` (appended at the head, as the reader does with file order reversed).
  void Place(CellRecord* parent, CellRecord* child, int times = 1) {
    for (int i = 0; i < times; ++i) {
      ShapeRecord* s = NewInstanceShape(child->name, 1.0, 0, 0.0, 10 * i, 0);
      ASSERT_NE(s, nullptr);
      s->placed.child = child;
      ASSERT_TRUE(AddShapeToCell(parent, s, 0));
    }
  }
  static std::string Shape(const HcellTreeNode* n) {
    std::string s = n->cell->name;
    if (!n->child) return s;
    s += "(";
    for (const HcellTreeNode* c = n->child; c; c = c->sibling) s += Shape(c) + (c->sibling ? "," : "");
    return s + ")";
  }
  std::vector<CellRecord*> cells_;
};

TEST_F(HcellTreeTest, ChildrenAreTheNearestHcellsAndAnHcellIsOneNode) {
  CellRecord* top = Cell("TOP", false);
  CellRecord* plain = Cell("PLAIN", false);
  CellRecord* h1 = Cell("H1", true);
  CellRecord* h2 = Cell("H2", true);
  CellRecord* h3 = Cell("H3", true);
  Place(h2, h1);
  Place(h2, h3);
  Place(plain, h1, 2);
  Place(top, h2);
  Place(top, plain);  // head of the list: walked first
  Run().top_cell = top;
  HcellTreeNode* root = nullptr;
  ASSERT_TRUE(BuildHcellTree(&root));
  // H1 found first through PLAIN stays a child of TOP; H3 is H2's.
  EXPECT_EQ(Shape(root), "TOP(H2(H3),H1)");
}

TEST_F(HcellTreeTest, TheDepthLimitCountsEveryLevelAndRefusesCycles) {
  for (const int levels : {99, 100}) {
    SCOPED_TRACE(levels);
    Run().failed = false;
    std::vector<CellRecord*> chain = {Cell("TOP", false)};
    for (int i = 1; i <= levels; ++i) {
      chain.push_back(Cell("C" + std::to_string(levels) + "_" + std::to_string(i), i % 10 == 0));
      Place(chain[i - 1], chain[i]);
    }
    Run().top_cell = chain[0];
    HcellTreeNode* root = nullptr;
    EXPECT_EQ(BuildHcellTree(&root), levels == 99);
    EXPECT_EQ(Run().failed, levels == 100);
  }
  EXPECT_NE(Echoed().find("ERROR> THE DEPTH OF HIERARCHY HAS SOME PROBLEM.\n"), std::string::npos);
  CellRecord* a = Cell("A", true);
  CellRecord* b = Cell("B", false);
  Place(a, b);
  Place(b, a);
  Run().top_cell = a;
  HcellTreeNode* root = nullptr;
  EXPECT_FALSE(BuildHcellTree(&root));
}

TEST_F(HcellTreeTest, SharedSubtreesAreWalkedOnce) {
  // Forty levels, each placing the next twice: 2^40 placement paths, forty cells.
  std::vector<CellRecord*> chain = {Cell("TOP", false)};
  for (int i = 1; i <= 40; ++i) {
    chain.push_back(Cell("L" + std::to_string(i), i == 40));
    Place(chain[i - 1], chain[i], 2);
  }
  Run().top_cell = chain[0];
  HcellTreeNode* root = nullptr;
  ASSERT_TRUE(BuildHcellTree(&root));
  EXPECT_EQ(Shape(root), "TOP(L40)");
}

}  // namespace
}  // namespace engine
