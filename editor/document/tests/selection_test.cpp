/*
 * Checks how the document turns world rectangles and selected objects into repaint areas, and
 * which objects its selection and layer queries return. The DocTest cases drive the document, then
 * read the rectangles collected in the recording view, where y runs downward while world y runs
 * upward. That list grows across calls, so a case either looks at its last entry or clears it
 * before counting.
 */
#include <gtest/gtest.h>

#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

TEST(RectHelpers, IntersectionKeepsTouchingEdgesAndDropsMisses) {
  // Sharing only the edge x = 10 still gives a zero-width rectangle at that edge, while a gap of
  // one unit gives all zeros.
  EXPECT_EQ(RectIntersection({0, 0, 10, 10}, {10, 0, 20, 10}), (Rect{10, 0, 10, 10}));
  EXPECT_EQ(RectIntersection({0, 0, 10, 10}, {11, 0, 20, 10}), (Rect{0, 0, 0, 0}));
  Rect copy{1, 1, 1, 1};
  EXPECT_EQ(*RectCopy(&copy, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  Rect untouched{7, 7, 7, 7};
  EXPECT_FALSE(CCellDoc::SelectionBoundingBox(CObjArray(), &untouched));
  EXPECT_EQ(untouched, (Rect{7, 7, 7, 7}));
}

// The recording view: 1 pixel per 100 units, the world origin at the client's lower-left corner (1000
// pixels high).
TEST_F(DocTest, SelectionRectIsClippedAndWidened) {
  EXPECT_FALSE(doc_->InvalidateSelectionRect({200000, 0, 300000, 100}));
  EXPECT_TRUE(View().invalidated.empty());
  ASSERT_TRUE(doc_->InvalidateSelectionRect({1000, 1000, 2000, 2000}));
  // World y 2000 becomes pixel 1000 - 20 = 980, the upper edge. The margin is 5 pixels on the left
  // and top and 6 on the right and bottom.
  EXPECT_EQ(View().invalidated.back(), (Rect{10 - 5, 1000 - 20 - 5, 20 + 6, 1000 - 10 + 6}));
  ASSERT_TRUE(doc_->InvalidateSelectionRect({-5000, 99000, 1000, 200000}));  // clipped to the window
  EXPECT_EQ(View().invalidated.back(), (Rect{-5, -5, 16, 16}));
}

TEST_F(DocTest, ArcCentresWidenTheRepaintButFullCirclesDoNot) {
  const Point ring[] = {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}};
  CCircle arc, full;
  for (CCircle* c : {&arc, &full}) {
    c->SetKind(kKindCircle);
    c->SetVertices(ring, 5);
    c->RecalcBox();
  }
  // Both circles share one closed ring, so only the last two arguments, 0 and 90 against 0 and 0,
  // tell the arc from the full circle.
  arc.SetParameters(50, 1000, 2800, Point{0, 0}, 0, 90);
  full.SetParameters(50, 1000, 2800, Point{0, 0}, 0, 0);
  Rect r{1000, 1000, 2000, 2000};
  EXPECT_EQ(doc_->InvalidateCircleCentre(&full, &r, 1), 0);
  EXPECT_EQ(r, (Rect{1000, 1000, 2000, 2000}));
  EXPECT_EQ(doc_->InvalidateCircleCentre(&arc, &r, 1), 1);
  // Three pixels at 100 units each reach 300 units around the centre; the right and top sides stay
  // at 2000 because 300 lies within them.
  EXPECT_EQ(r, (Rect{-300, -300, 2000, 2000}));  // the 3-pixel marker around (0, 0)
  CObjArray list;
  list.Add(&arc);
  Rect outside{500000, 500000, 600000, 600000};
  EXPECT_EQ(doc_->InvalidateCircleCentres(list, &outside, 1), 0);
}

TEST_F(DocTest, InstanceOriginsOutsideTheExtentAreRepaintedApart) {
  CInstance instance;
  instance.SetKind(kKindInstance);
  auto* t = new CTransform();
  t->Set(0, 1, 1, 50000, 50000);
  t->UpdateMatrix();
  instance.SetTransform(t);
  CObjArray instances;
  instances.Add(&instance);
  EXPECT_TRUE(doc_->InvalidateObjects({0, 0, 60000, 60000}, instances));
  EXPECT_TRUE(View().invalidated.empty());  // the origin lies inside
  EXPECT_TRUE(doc_->InvalidateObjects({0, 0, 1000, 1000}, instances));
  ASSERT_EQ(View().invalidated.size(), 1u);
  // World 50000 is pixel 500 on both axes, since 1000 - 500 is 500 again; the marker reaches 3
  // pixels and the margin adds 4.
  EXPECT_EQ(View().invalidated[0], (Rect{500 - 3 - 4, 500 - 3 - 4, 500 + 3 + 4, 500 + 3 + 4}));
  EXPECT_FALSE(doc_->InvalidateObjects({0, 0, 1000, 1000}, CObjArray()));
}

TEST_F(DocTest, DeselectAllRecordsEvenAnEmptyLoss) {
  const int steps = top_->GetUndoChain()->GetStepCount();
  ASSERT_EQ(doc_->DeselectAllObjects(1), 1);
  EXPECT_EQ(top_->GetUndoChain()->GetStepCount(), steps + 1);
  EXPECT_TRUE(View().invalidated.empty());
  ASSERT_TRUE(doc_->Rectangle(1, {1000, 1000}, {2000, 2000}));
  // Drops what drawing the rectangle recorded, so the count below covers the deselection alone.
  View().invalidated.clear();
  ASSERT_EQ(doc_->DeselectAllObjects(0), 1);
  ASSERT_EQ(View().invalidated.size(), 1u);
  // The box covers pixels 10 to 20 across and 980 to 990 down, widened by 5 and 6.
  EXPECT_EQ(View().invalidated[0], (Rect{5, 975, 26, 996}));
  EXPECT_EQ(top_->Selection().GetSize(), 0);
  EXPECT_EQ(top_->GetObjectAt(0)->GetSelected(), 0);
}

TEST_F(DocTest, SelectedInRectAndLayerQuery) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_TRUE(doc_->Rectangle(2, {1000, 0}, {1100, 100}));
  CObjArray hits;
  doc_->CollectSelectedInRect({100, 0, 2000, 100}, &hits, kKindBox);
  ASSERT_EQ(hits.GetSize(), 1);  // only the newest is selected
  EXPECT_EQ(hits.GetAt(0)->GetId(), 1);
  CObjArray all;
  // The area overlaps the first box from x = 50 to 100 and holds the second completely, yet only
  // the unselected first one comes back.
  doc_->QueryLayersInRect({50, 0, 2000, 100}, &all, kKindBox);
  ASSERT_EQ(all.GetSize(), 1);  // the trees leave the selected one out
  EXPECT_EQ(all.GetAt(0)->GetId(), 0);
}

}  // namespace
