/*
 * Drives the ruler commands and the ruler tool through the fixture's window and checks the outcome
 * in three places: the view's ruler list, the text of the ruler file and the painted pixels.
 * Points go to the commands and into the file in micrometres, while the list holds database units,
 * 1000 to the micrometre. A command that changes the list changes the file at once, so the tests
 * compare FileText right after it without a save step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/ruler_drawing.h"
#include "editor/tools/ruler_tool.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/ui/raster_painter.h"

namespace {

class Rulers : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    // 10 database units a pixel: whole micrometres land on whole pixels.
    H().Run("Zoom", {"0,0", "8,5"}, false);
    H().Paint();
  }
  CCellView& V() { return H().View(); }
  std::string FileText() {
    std::string text;
    platform::ReadWholeFile(V().Rulers().GetFilePath(), &text);
    return text;
  }
  bool HasFile() { return platform::FileExists(V().Rulers().GetFilePath()); }
  // Plays the mouse in the order a window would send it: a move, a press and a release. For a
  // double click the second press arrives as the double-click event itself, and then needs a
  // release of its own.
  void ClickAt(const Point& p, bool double_click = false) {
    const platform::PixPoint c = V().EditToClient(p);
    H().Move(c.x, c.y);
    H().Press(c.x, c.y);
    H().Release(c.x, c.y);
    if (double_click) {
      H().DoubleClick(c.x, c.y);
      H().Release(c.x, c.y);
    }
  }
  // Pixels of the window image that differ from `before` (by default the back buffer).
  // What the ruler list draws on a white page of the window's size.
  int DrawnPixels() {
    platform::ui::CRasterPainter page(V().ClientWidthPx(), V().ClientHeightPx(), 0xffffff);
    V().Rulers().Draw(page);
    page.End();
    int n = 0;
    // The mask drops the alpha byte, so a pixel counts as drawn when its colour is not white.
    for (int y = 0; y < page.Image().height(); ++y)
      for (int x = 0; x < page.Image().width(); ++x) n += (page.Image().pixel(x, y) & 0xffffff) != 0xffffff;
    return n;
  }
  int RulerPixels(const QImage* before = nullptr) {
    const QImage w = H().WindowImage(), b = before ? *before : H().BackBuffer();
    int differing = 0;
    for (int y = 0; y < w.height(); ++y)
      for (int x = 0; x < w.width(); ++x) differing += w.pixel(x, y) != b.pixel(x, y);
    return differing;
  }
};

TEST(RulerTickStep, RoundsTheInchToOneTwoOrFiveTimesAPowerOfTen) {
  EXPECT_EQ(RulerTickStepFor(960, 1000), 1000);  // 960 doubles once to 1920
  EXPECT_EQ(RulerTickStepFor(8192, 0), 10000);
  EXPECT_EQ(RulerTickStepFor(4096, 0), 5000);
  // 347 is 147 above 200 and 153 below 500, so it goes down to 200; in the same way 4096 is nearer
  // to 5000 than to 2000.
  EXPECT_EQ(RulerTickStepFor(347, 0), 200);
  EXPECT_EQ(RulerTickStepFor(0, 0), 1);
}

TEST_F(Rulers, RulerCommandAddsOneRulerKeptInTheCellFolderAndDrawnOverTheWindow) {
  // One point makes no ruler: the command returns 0, and the count of 1 further down shows that it
  // added nothing.
  EXPECT_EQ(H().Run("Ruler", {"0,0"}, false), 0);
  H().Paint();
  const QImage before = H().WindowImage();
  ASSERT_EQ(H().Run("Ruler", {"0,0", "5,0", "5,5", "10,5"}, false), 1);
  ASSERT_EQ(V().Rulers().GetCount(), 1);
  EXPECT_EQ(V().Rulers().Rulers()[0].points.size(), 4u);
  EXPECT_EQ(FileText(), "Ruler 0,0 5,0 5,5 10,5\n");
  H().Paint();
  EXPECT_GT(RulerPixels(&before), 100);
  EXPECT_GT(DrawnPixels(), 100);
  // Hidden rulers draw nothing.
  ASSERT_EQ(H().Run("ShowRulers", {"OFF"}, false), 1);
  EXPECT_FALSE(V().ShowRulers());
  EXPECT_EQ(DrawnPixels(), 0);
  EXPECT_EQ(H().Run("ShowRulers", {"maybe"}, false), 0);
  EXPECT_EQ(H().Run("ShowRulers", {}, false), 1);
  EXPECT_TRUE(V().ShowRulers());
  // Without dimensions only the lines are left: fewer pixels.
  const int full = DrawnPixels();
  H().Run("ShowDimensionRulers", {"off"}, false);
  EXPECT_LT(DrawnPixels(), full);
  EXPECT_GT(DrawnPixels(), 0);
}

TEST_F(Rulers, RemovalsRenumberAndTheLastOneTakesTheFile) {
  H().Run("Ruler", {"0,0", "1,0"}, false);
  H().Run("Ruler", {"0,1", "2,1"}, false);
  H().Run("Ruler", {"0,2", "3,2"}, false);
  ASSERT_EQ(H().Run("ClearSelectRuler", {"0"}, false), 1);
  EXPECT_EQ(FileText(), "Ruler 0,1 2,1\nRuler 0,2 3,2\n");
  EXPECT_EQ(H().Run("ClearSelectRuler", {}, false), 0);
  EXPECT_EQ(H().Run("ClearSelectRuler", {"7"}, false), 1);  // no such ruler: nothing but the rewrite
  EXPECT_EQ(V().Rulers().GetCount(), 2);
  H().Run("ClearLastRuler", {}, false);
  EXPECT_EQ(FileText(), "Ruler 0,1 2,1\n");
  H().Run("ClearRuler", {}, false);
  EXPECT_EQ(V().Rulers().GetCount(), 0);
  // With the last ruler gone the file is deleted, not left empty, which is why HasFile is asked
  // here and not FileText.
  EXPECT_FALSE(HasFile());
  // Without rulers the display switches change nothing.
  EXPECT_EQ(H().Run("ShowRulers", {"off"}, false), 1);
  EXPECT_TRUE(V().ShowRulers());
}

TEST_F(Rulers, TheFileComesBackAndOnlyItsRulerLinesRun) {
  const std::string path = V().Rulers().GetFilePath();
  ASSERT_FALSE(path.empty());
  const int objects = V().GetEditCell()->CountObjects();
  // The @ makes a coordinate relative to the point before, so 2,2 followed by @1,@0 ends at 3,2.
  // SelectAll and Delete would empty the cell if they ran, which the object count taken above
  // would show. "Ruler 5" has no usable point and adds nothing, leaving two rulers.
  ASSERT_TRUE(platform::WriteWholeFile(path, "Ruler 1,1 2,2 @1,@0\n  \nSelectAll\nDelete\nRuler 0.001,-2.5 1,0\nRuler 5\n"));
  H().ClearRecords();
  V().LoadRulers();
  ASSERT_EQ(V().Rulers().GetCount(), 2);
  EXPECT_EQ(V().Rulers().Rulers()[0].points, (std::vector<Point>{{1000, 1000}, {2000, 2000}, {3000, 2000}}));
  EXPECT_EQ(V().Rulers().Rulers()[1].points, (std::vector<Point>{{1, -2500}, {1000, 0}}));
  EXPECT_EQ(V().GetEditCell()->CountObjects(), objects);
  EXPECT_TRUE(H().Commands().empty());
  // Loading wrote nothing: the odd lines are still there.
  std::string text;
  platform::ReadWholeFile(path, &text);
  EXPECT_NE(text.find("Delete"), std::string::npos);
}

TEST_F(Rulers, RulersStayOnTheLayoutWhenTheOriginMoves) {
  H().Run("Ruler", {"1,1", "2,1"}, false);
  // Moving the origin to 1,1 takes 1000 units off each coordinate: 1000,1000 becomes 0,0 and
  // 2000,1000 becomes 1000,0.
  ASSERT_EQ(H().Run("MoveOrigin", {"1,1"}, false), 1);
  EXPECT_EQ(V().Rulers().Rulers()[0].points, (std::vector<Point>{{0, 0}, {1000, 0}}));
  EXPECT_EQ(FileText(), "Ruler 0,0 1,0\n");
}

TEST_F(Rulers, AngleCommandAddsAThreePointRulerAndShowsAngles) {
  EXPECT_FALSE(V().ShowAngleRulers());
  EXPECT_EQ(H().Run("Angle", {"0,0", "5,0"}, false), 0);
  // The middle point is the vertex. The arms run along the x and the y axis, which gives the 90
  // degrees checked below; the file keeps it as a plain Ruler line.
  ASSERT_EQ(H().Run("Angle", {"5,0", "0,0", "0,5"}, false), 1);
  EXPECT_TRUE(V().ShowAngleRulers());
  EXPECT_TRUE(V().RulerAngleMode());
  EXPECT_EQ(FileText(), "Ruler 5,0 0,0 0,5\n");
  EXPECT_NEAR(RulerVertexAngle({5000, 0}, {0, 0}, {0, 5000}), 90.0, 1e-9);
}

TEST_F(Rulers, ToolClicksIssueTheRulerAndARightReleaseEndsIt) {
  ASSERT_EQ(H().Run("Ruler", {}, false), 1);
  ASSERT_EQ(H().ToolMode(), 9);

  EXPECT_EQ(H().CursorId(), CRulerTool::kCursorRuler);
  H().ClearRecords();
  // Away from the border, where a slow run would auto-pan.
  ClickAt({1000, 1000});
  ClickAt({5000, 1000});
  H().Paint();
  const QImage before = H().WindowImage();
  H().Move(V().EditToClient({5000, 3000}).x, V().EditToClient({5000, 3000}).y);
  H().Paint();
  EXPECT_GT(RulerPixels(&before), 50);  // the rubber ruler moved
  // The double click sets the last point and finishes the ruler in one go: 5,4 appears once in the
  // file, though the mouse was pressed twice there.
  ClickAt({5000, 4000}, true);
  H().Paint();
  ASSERT_EQ(V().Rulers().GetCount(), 1);
  EXPECT_EQ(FileText(), "Ruler 1,1 5,1 5,4\n");
  const std::vector<std::string> echo = H().Echoes();
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(echo.back(), "Command>  Ruler 1,1 5,1 5,4");
  EXPECT_EQ(H().ToolMode(), 9);
  // A right release with no ruler begun ends the tool.
  const platform::PixPoint c = V().EditToClient({1000, 1000});
  H().Press(c.x, c.y, 0, true);
  H().Release(c.x, c.y, 0, true);
  H().Paint();
  EXPECT_EQ(H().ToolMode(), 10);
}

}  // namespace
