/*
 * Feeds the edge lists of two layers to LayerEdgeClassifier and checks how the edges come back:
 * cut at the other layer's boundary, with a class code and a name. In these cases 1 marks a piece
 * outside the other layer, 2 one inside it, 4 a side shared in opposite directions and 8 one
 * shared in the same direction. The names of both layers are joined, own name first, for the codes
 * other than 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/layer_edge_classifier.h"
#include "platform/base/text.h"

namespace {

using Strings = std::vector<std::string>;

void AddBox(BoolEdgeList& list, int l, int b, int r, int t, const char* name) {
  // Closed counter-clockwise outline with its vertical sides, as a layer's edge list holds it.
  list.AddResultEdge(l, b, r, b, 0, name);
  list.AddResultEdge(r, b, r, t, 0, name);
  list.AddResultEdge(r, t, l, t, 0, name);
  list.AddResultEdge(l, t, l, b, 0, name);
}

// The text leaves out the direction, and sorting makes the comparison independent of the output
// order.
Strings Texts(const BoolEdgeList& list) {
  Strings out;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    out.push_back(platform::StrFormat("%g,%g-%g,%g c%d %s", e.x1, e.y1, e.x2, e.y2, e.classCode,
                                      e.Name() ? e.Name() : "-"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Side by side, A runs up x = 10 and B runs down it, hence 4.
TEST(LayerEdgeClassifierTest, Table) {
  struct Case {
    const char* what;
    int a[4];
    int b[4];
    Strings first, second;
  } cases[] = {
      {"inside", {10, 10, 20, 20}, {0, 0, 30, 30},
       {"10,10-10,20 c2 A&B", "10,10-20,10 c2 A&B", "10,20-20,20 c2 A&B", "20,10-20,20 c2 A&B"},
       {"0,0-0,30 c1 B", "0,0-30,0 c1 B", "0,30-30,30 c1 B", "30,0-30,30 c1 B"}},
      {"side by side", {0, 0, 10, 10}, {10, 0, 20, 10},
       {"0,0-0,10 c1 A", "0,0-10,0 c1 A", "0,10-10,10 c1 A", "10,0-10,10 c4 A&B"},
       {"10,0-10,10 c4 B&A", "10,0-20,0 c1 B", "10,10-20,10 c1 B", "20,0-20,10 c1 B"}},
      {"identical", {0, 0, 10, 10}, {0, 0, 10, 10},
       {"0,0-0,10 c8 A&B", "0,0-10,0 c8 A&B", "0,10-10,10 c8 A&B", "10,0-10,10 c8 A&B"},
       {"0,0-0,10 c8 B&A", "0,0-10,0 c8 B&A", "0,10-10,10 c8 B&A", "10,0-10,10 c8 B&A"}},
  };
  for (const Case& c : cases) {
    BoolEdgeList a, b, outA, outB;
    AddBox(a, c.a[0], c.a[1], c.a[2], c.a[3], "A");
    AddBox(b, c.b[0], c.b[1], c.b[2], c.b[3], "B");
    LayerEdgeClassifier classifier;
    classifier.ClassifyEdges(a, b, outA, outB, 1);
    EXPECT_EQ(Texts(outA), c.first) << c.what;
    EXPECT_EQ(Texts(outB), c.second) << c.what;
    EXPECT_EQ(a.GetSize(), 4);
  }
}

TEST(LayerEdgeClassifierTest, CrossingEdgeIsCutAtTheBoundary) {
  BoolEdgeList a, b, outA, outB;
  a.AddResultEdge(0, 0, 20, 10, 0, "A");  // runs into B at x = 10
  a.AddResultEdge(20, 10, 0, 20, 0, "A");
  AddBox(b, 10, -5, 40, 40, "B");
  LayerEdgeClassifier classifier;
  classifier.ClassifyEdges(a, b, outA, outB, 1);
  // At x = 10 the lower edge is at y = 5, where it is cut.
  Strings codes = Texts(outA);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "0,0-10,5 c1 A"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "10,5-20,10 c2 A&B"), codes.end());
}

// The edge at x = 5 lies inside B yet gives no piece, and B's own upright sides are missing too.
TEST(LayerEdgeClassifierTest, OnlyVerticalInputLeavesVerticalsUnclassified) {
  BoolEdgeList a, b, outA, outB;
  a.AddResultEdge(5, 0, 5, 10, 0, "A");
  AddBox(b, 0, 0, 10, 10, "B");
  LayerEdgeClassifier classifier;
  classifier.ClassifyEdges(a, b, outA, outB, 1);
  EXPECT_EQ(outA.GetSize(), 0);
  EXPECT_EQ(Texts(outB), (Strings{"0,0-10,0 c1 B", "0,10-10,10 c1 B"}));
}

}  // namespace
