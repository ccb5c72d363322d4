/*
 * Exercises two edits that change the points of existing objects: splitting selected paths at a
 * click and shifting a whole cell to a new origin. The fixture sets the path width and the grid,
 * and its helpers add a selected path and read back the centre lines of the selection. Each edit
 * is followed through undo and redo, and the cases that must change nothing are covered too.
 */
#include <gtest/gtest.h>

#include "editor/database/box.h"
#include "editor/database/path.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

using platform::testing::LogCapture;

class PointEdits : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // Paths are 10000 wide, so a click counts as inside up to 5000 from the centre line.
    frame_->layers.Def(1).path_width = 10000;
    View().grid = 1000;
  }
  // A selected path on layer 1 along the points.
  CPath* AddPath(std::vector<Point> pts) {
    // EXPECT_TRUE is used because an ASSERT macro cannot return from a function with a result.
    EXPECT_TRUE(doc_->Path(1, pts.data(), int(pts.size())));
    return dynamic_cast<CPath*>(top_->Selection().GetAt(top_->Selection().GetSize() - 1));
  }
  std::vector<std::vector<Point>> SelectedCentres() const {
    std::vector<std::vector<Point>> out;
    for (int i = 0; i < top_->Selection().GetSize(); ++i)
      if (auto* p = dynamic_cast<const CPath*>(top_->Selection().GetAt(i))) out.push_back(p->GetCentre());
    return out;
  }
};

using Line = std::vector<Point>;

TEST_F(PointEdits, BreakPathSplitsAtTheSnappedFootAndUndoJoinsAgain) {
  AddPath({{0, 0}, {100000, 0}});
  ASSERT_TRUE(doc_->BreakPath(40200, 3000));  // snapped to 40000 by the 1 um grid
  // The click's foot on the line is (40200, 0), which snaps to (40000, 0). Both pieces share that
  // point and are left selected.
  EXPECT_EQ(SelectedCentres(), (std::vector<Line>{{{0, 0}, {40000, 0}}, {{40000, 0}, {100000, 0}}}));
  EXPECT_EQ(doc_->latest_command, "BreakPath");
  EXPECT_TRUE(doc_->IsModified());
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(SelectedCentres(), (std::vector<Line>{{{0, 0}, {100000, 0}}}));
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(SelectedCentres().size(), 2u);
}

TEST_F(PointEdits, BreakPathLeavesPathsWholeOffTheOutlineOrAtAnEnd) {
  AddPath({{0, 0}, {100000, 0}, {100000, 50000}});
  const Line whole{{0, 0}, {100000, 0}, {100000, 50000}};
  {
    LogCapture log;
    // A click that splits nothing still returns true, so callers cannot tell from the result
    // whether a path was broken.
    ASSERT_TRUE(doc_->BreakPath(50000, 20000));  // outside the 10 um wide outline
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "WARNING>  Please click the inside of the path .\r\n");
  }
  EXPECT_EQ(SelectedCentres(), (std::vector<Line>{whole}));
  // Breaking at an end would give a piece of no length, so the path stays whole.
  ASSERT_TRUE(doc_->BreakPath(-3000, 1000));  // projects onto the first point
  EXPECT_EQ(SelectedCentres(), (std::vector<Line>{whole}));
  // The corner vertex is inside: the pieces meet there.
  ASSERT_TRUE(doc_->BreakPath(100000, 0));
  EXPECT_EQ(SelectedCentres(), (std::vector<Line>{{{0, 0}, {100000, 0}}, {{100000, 0}, {100000, 50000}}}));
}

TEST_F(PointEdits, BreakPathKeepsOtherSelectedObjectsSelected) {
  ASSERT_TRUE(doc_->Rectangle(2, {0, 20000}, {1000, 21000}));
  CObj* box = top_->Selection().GetAt(0);
  box->SetSelected(1);
  AddPath({{0, 0}, {100000, 0}});
  // Adding the path cleared the earlier selection, so the box is put back by hand. The break then
  // leaves three objects: the box and two pieces.
  top_->Selection().Add(box);
  ASSERT_TRUE(doc_->BreakPath(50000, 0));
  EXPECT_EQ(top_->Selection().GetSize(), 3);
  EXPECT_EQ(SelectedCentres().size(), 2u);
}

TEST_F(PointEdits, MoveOriginShiftsEveryObjectTheViewFollowsAndUndoNeedsNoNewStep) {
  ASSERT_TRUE(doc_->Rectangle(1, {10000, 10000}, {20000, 15000}));
  AddPath({{0, 0}, {30000, 0}});
  // The given point becomes the new zero, so 10000 is subtracted from each coordinate.
  ASSERT_EQ(doc_->MoveOrigin(10000, 10000, 0), 1);
  EXPECT_EQ(top_->GetObjectAt(0)->GetBox(), (Rect{0, 0, 10000, 5000}));
  EXPECT_EQ(dynamic_cast<CPath*>(top_->GetObjectAt(1))->GetCentre(), (Line{{-10000, -10000}, {20000, -10000}}));
  // The path sets the lower edge: its centre at -10000 less half its width, 5000, is -15000. The
  // rectangle sets the upper edge at 5000.
  EXPECT_EQ(top_->GetBox(), (Rect{-10000, -15000, 20000, 5000}));
  EXPECT_EQ(View().origin_moves, (std::vector<Point>{{10000, 10000}}));
  EXPECT_EQ(doc_->latest_command, "MoveOrigin");
  // The trees follow: the moved rectangle is found at its new place.
  CObjArray found;
  doc_->QueryLayersInRect({1000, 1000, 2000, 2000}, &found, 1);
  EXPECT_EQ(found.GetSize(), 1);

  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(top_->GetObjectAt(0)->GetBox(), (Rect{10000, 10000, 20000, 15000}));
  // Undo sends the view the opposite shift, which keeps the picture in place.
  EXPECT_EQ(View().origin_moves.back(), (Point{-10000, -10000}));
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(top_->GetObjectAt(0)->GetBox(), (Rect{0, 0, 10000, 5000}));
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(doc_->Undo(), 1);  // the path
  EXPECT_EQ(doc_->Undo(), 1);  // the rectangle: nothing else was recorded
  // Three steps were made and all are taken back, so 0 reports that nothing is left to undo.
  EXPECT_EQ(doc_->Undo(), 0);
}

TEST_F(PointEdits, MoveOriginRefusesZeroAnEmptyCellAndALeaveOfTheLayoutArea) {
  EXPECT_EQ(doc_->MoveOrigin(1000, 0, 0), 0);  // no objects
  ASSERT_TRUE(doc_->Rectangle(1, {1000000000, 0}, {1000001000, 1000}));
  EXPECT_EQ(doc_->MoveOrigin(0, 0, 0), 0);
  LogCapture log;
  // Subtracting -100,000,000 moves the left edge to 1,100,000,000. That still fits 32 bits, so the
  // layout area is a tighter limit than the integer range.
  EXPECT_EQ(doc_->MoveOrigin(-100000000, 0, 0), 0);
  EXPECT_TRUE(log.Contains("out of the layout area"));
  EXPECT_EQ(top_->GetObjectAt(0)->GetBox(), (Rect{1000000000, 0, 1000001000, 1000}));
  // Refused moves must not reach the view, or it would scroll away from objects that stayed.
  EXPECT_TRUE(View().origin_moves.empty());
}

}  // namespace
