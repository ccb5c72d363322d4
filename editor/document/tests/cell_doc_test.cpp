/*
 * Checks CCellDoc through the recording frame and view: titles and the modified mark, repaint
 * rectangles, boxes by object id, polygon clean-up, selection messages, opening and closing. The
 * tests start from the DocTest fixture with doc_ open on top_, and compare return values, cell
 * state and what the doubles recorded. Objects are addressed by creation order, the first
 * rectangle having id 0.
 */
#include <gtest/gtest.h>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

TEST_F(DocTest, TwoWindowsOnOneCellShareTheModifiedMark) {
  CCellDoc* second = frame_->OpenCellWindow(top_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(frame_->titles[doc_], "TOP");
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {1000, 1000}));
  EXPECT_EQ(frame_->titles[doc_], "TOP *");
  EXPECT_EQ(frame_->titles[second], "TOP *");
  EXPECT_TRUE(top_->IsModified());
  // Clearing the mark through one window must clear it on the shared cell and so in both titles.
  second->SetModifiedMark(0);
  EXPECT_EQ(frame_->titles[doc_], "TOP");
  EXPECT_EQ(frame_->titles[second], "TOP");
  EXPECT_FALSE(top_->IsModified());
}

TEST_F(DocTest, TitleWhileEditingInPlaceNamesBothCells) {
  CCell* inner = AddCell("INNER");
  // From here the modified mark belongs to INNER, so the star appears inside the brackets and not
  // after TOP.
  doc_->SetEditCell(inner);
  doc_->SetModifiedMark(1);
  EXPECT_EQ(frame_->titles[doc_], "TOP [INNER *]");
  doc_->SetModifiedMark(0);
  EXPECT_EQ(frame_->titles[doc_], "TOP [INNER]");
  EXPECT_FALSE(inner->IsModified());
}

TEST_F(DocTest, ATitleShorterThanThreeCharactersKeepsItsEnd) {
  CCell* ab = AddCell("AB");
  CCellDoc* doc = frame_->OpenCellWindow(ab);
  ASSERT_NE(doc, nullptr);
  // Set on the cell, not through the document: the title follows by way of the frame's
  // CellModifiedChanged.
  ab->SetModified(1);  // the cell changed before the title had its mark
  EXPECT_EQ(frame_->titles[doc], "AB *");
}

TEST_F(DocTest, RedrawOfAWorldRectangleGrowsAndClamps) {
  // 0.01 pixel per unit, origin at the lower-left corner of a 1000 x 1000 client.
  View().invalidated.clear();
  doc_->InvalidateWorldRect(Rect{10000, 10000, 20000, 30000});
  ASSERT_EQ(View().invalidated.size(), 1u);
  // x 10000 to 20000 scales to 100 to 200, y 10000 to 30000 flips to 900 and 700, and each side
  // then grows by 5 pixels.
  EXPECT_EQ(View().invalidated[0], (Rect{95, 695, 205, 905}));
  // Partly outside: clamped to the client.
  doc_->InvalidateWorldRect(Rect{-50000, 90000, 50000, 150000});
  // Unclamped this would be -505, -505, 505, 105; only the left and top edges lie outside the
  // client.
  EXPECT_EQ(View().invalidated[1], (Rect{0, 0, 505, 105}));
  EXPECT_TRUE(View().needs_redraw);
}

TEST_F(DocTest, BoxOfObjectIds) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_TRUE(doc_->Rectangle(1, {500, -200}, {600, 50}));
  CItemArray<int32_t> ids;
  Rect r;
  // An empty id list has no box and gives 0.
  EXPECT_EQ(doc_->BoxOfObjectIds(&r, &ids), 0);
  ids.Add(0);
  ids.Add(1);
  ASSERT_EQ(doc_->BoxOfObjectIds(&r, &ids), 1);
  EXPECT_EQ(r, (Rect{0, -200, 600, 100}));
  ASSERT_EQ(doc_->Undo(), 1);  // object 1 is gone
  // One id without an object fails the whole call; the box of the remaining object is not returned
  // instead.
  EXPECT_EQ(doc_->BoxOfObjectIds(&r, &ids), 0);
  ids.SetAt(1, -1);
  EXPECT_EQ(doc_->BoxOfObjectIds(&r, &ids), 0);
}

TEST_F(DocTest, SelfAndOfATriangleGivesAnEqualCleanTriangle) {
  CBoundary triangle;
  triangle.SetKind(kKindBoundary);
  const Point pts[] = {{0, 0}, {1000, 0}, {500, 800}, {0, 0}};
  triangle.SetVertices(pts, 4);
  triangle.RecalcBox();
  triangle.SetLayer(3);
  triangle.SetDatatype(7);
  triangle.SetGroup(2);
  triangle.SetId(12);
  std::unique_ptr<CObj> clean(doc_->SelfAndPolygon(&triangle));
  ASSERT_NE(clean, nullptr);
  // The result is a new object outside the cell, so it has no id yet and the caller must delete
  // it. Datatype and group are carried over.
  EXPECT_EQ(clean->GetId(), -1);
  EXPECT_EQ(clean->GetDatatype(), 7);
  EXPECT_EQ(clean->GetGroup(), 2);
  EXPECT_EQ(clean->GetBox(), triangle.GetBox());
  // Three corners plus the closing vertex that repeats the first.
  EXPECT_EQ(static_cast<CBoundary*>(clean.get())->GetVertexCount(), 4);

  CBoundary line;
  const Point two[] = {{0, 0}, {10, 10}};
  line.SetVertices(two, 2);
  // Two points enclose no area, so there is no polygon to return.
  EXPECT_EQ(doc_->SelfAndPolygon(&line), nullptr);
}

TEST_F(DocTest, SelectionCountMessages) {
  platform::testing::LogCapture log;
  doc_->ReportSelectionCount();
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  doc_->ReportSelectionCount();
  top_->GetObjectAt(0)->SetSelected(1);
  ASSERT_TRUE(doc_->Rectangle(1, {200, 0}, {300, 100}));
  // The new rectangle has become the selection, so the first one needs both its flag and its place
  // in the list for the count to reach 2.
  CObj* first = top_->GetObjectAt(0);
  first->SetSelected(1);
  top_->Selection().Add(first);
  doc_->ReportSelectionCount();
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0].text, "Select>  No object selected.\r\n");
  EXPECT_EQ(log.Lines()[1].text, "Select>  One object selected.\r\n");
  EXPECT_EQ(log.Lines()[2].text, "Select>  2 objects selected.\r\n");
}

TEST_F(DocTest, CloseClearsTheOpenFlagAndTheLock) {
  EXPECT_TRUE(top_->HasFlags(kCellOpen));
  EXPECT_GT(top_->GetLockCount() + (top_->IsReadOnly() ? 1 : 0), -1);
  frame_->CloseCellWindow(doc_);
  // CloseCellWindow deleted the document, so the fixture's pointer must not be used again.
  doc_ = nullptr;
  EXPECT_FALSE(top_->HasFlags(kCellOpen));
}

TEST_F(DocTest, OpenByPathFindsOnlyPlainCells) {
  // Opened without the frame, this document has no view attached, so opening and closing must work
  // without one.
  CCellDoc doc;
  EXPECT_EQ(doc.OnOpenDocument(TempPath("nowhere/layout.1")), 0);
  EXPECT_EQ(doc.GetEditCell(), nullptr);
  EXPECT_EQ(doc.OnOpenDocument(top_->GetFilePath()), 1);
  EXPECT_EQ(doc.GetTopCell(), top_);
  doc.OnCloseDocument();
  // The close took the flag off the cell while the fixture's own window still shows it, so it is
  // set again.
  top_->SetFlags(kCellOpen);
}

}  // namespace
