// The view tools in a real main frame offscreen: zoom, pan, the temporary zoom and "Cancel", the
// coordinate, move-origin and break-path tools, the read-outs, the constraints and the cross-hair.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/tests/tool_fixture.h"
#include "editor/tools/zoom_tool.h"
#include "geometry/clip_rect.h"

namespace {

// A tool of any mode that counts the drags "Cancel" asks it to end.
class ProbeTool : public CMouseTool {
 public:
  ProbeTool(CCellView* view, int mode, int* cancels, bool idle = true) : CMouseTool(view), cancels_(cancels), idle_(idle) {
    mode_ = mode;
  }
  bool IsIdle() const override { return idle_; }
  void CancelDrag() override { ++*cancels_; }

 private:
  int* cancels_;
  bool idle_;
};

std::string AreaText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.bottom) + " " + std::to_string(r.right) + "," +
         std::to_string(r.top);
}

class ViewTools : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    // 0.05 um (50 units) a pixel: x = -10 um at pixel 0, y = 20 um at row 0.
    H().Run("Zoom", {"-10,-5", "30,20"}, false);
    ASSERT_DOUBLE_EQ(H().View().UnitsPerPixel(), 50.0);
    H().ClearRecords();
  }
  CEditorSettings& Settings() { return H().Frame().EditorSettings(); }
  CCellView& View() { return H().View(); }
  CMouseTool* Tool() { return dynamic_cast<CMouseTool*>(View().Tool()); }
  // The client pixel of an edit-cell point in micrometres.
  platform::PixPoint Px(double x, double y) {
    return View().EditToClient({RoundToInt32(x * 1000), RoundToInt32(y * 1000)});
  }
  void Press(double x, double y, int m = 0) { H().Press(Px(x, y).x, Px(x, y).y, m); }
  void Release(double x, double y, int m = 0) { H().Release(Px(x, y).x, Px(x, y).y, m); }
  void Move(double x, double y, int m = 0) { H().Move(Px(x, y).x, Px(x, y).y, m); }
  void Click(double x, double y) {
    Press(x, y);
    Release(x, y);
  }
  // Output lines since the last ClearRecords, line ends dropped.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines = H().Echoes();
    for (std::string& l : lines)
      while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    return lines;
  }
  std::string LastLine() {
    const std::vector<std::string> lines = Lines();
    return lines.empty() ? std::string() : lines.back();
  }
  // Types an echoed "Command>  Zoom a b" back and returns the area it shows.
  Rect TypeBack(const std::string& echo) {
    const std::string prefix = "Command>  Zoom ";
    EXPECT_EQ(echo.rfind(prefix, 0), 0u) << echo;
    const std::string args = echo.substr(prefix.size());
    const size_t blank = args.find(' ');
    H().Run("Zoom", {args.substr(0, blank), args.substr(blank + 1)}, false);
    return View().ViewArea();
  }
};

TEST_F(ViewTools, EscEchoesCancelAndTheZoomCommandInstallsTheZoomTool) {
  const std::string t = H().RunScript(
      "run Zoom\n"
      "expect tool\n"
      "key down 27\n"
      "key up 27\n"
      "expect echo\n"
      "expect tool\n");
  EXPECT_EQ(t,
            "tool 0 suspended -1 cursor 271\n"
            "echo Command>  Zoom\n"
            "echo Command>  Cancel\n"
            "tool 10 suspended -1 cursor 315\n");
}

// Clicks and small drags zoom about the press point; boxes zoom into themselves (or, with SDragZoom and
// drawn up and to the left, out); right clicks zoom out and right drags pan.
TEST_F(ViewTools, ZoomGestures) {
  struct Case {
    const char* what;
    int drag_zoom;
    // press and release in micrometres, or right button
    double x1, y1, x2, y2;
    bool right;
    const char* message;  // the last output line
    double factor;        // the area's width afterwards over before (0: a box)
    double cx, cy;        // its centre afterwards, um (box zooms: unchecked)
  } cases[] = {
      {"a click zooms in", 1, 0, 5, 0, 5, false, "Zoom>  Zoom in (0,5)", 0.5, 0, 5},
      {"a 5000 x 50 drag is a click", 1, 0, 5, 5, 5.05, false, "Zoom>  Zoom in (0,5)", 0.5, 0, 5},
      {"a tiny drag up-left zooms out", 1, 2, 4, 1.95, 4.05, false, "Zoom>  Zoom out (2,4)", 2, 2, 4},
      {"the same without SDragZoom", 0, 2, 4, 1.95, 4.05, false, "Zoom>  Zoom out (2,4)", 2, 2, 4},
      {"a right click zooms out about the release", 1, 3, 2, 3, 2, true, "Zoom>  Zoom Out (3,2)", 2, 3, 2},
      {"a box", 1, 0, 10, 8, 5, false, "Command>  Zoom 0,10 8,5", 0, 0, 0},
      {"a box up-left without SDragZoom", 0, 8, 5, 0, 10, false, "Command>  Zoom 0,10 8,5", 0, 0, 0},
      {"a box up-left with SDragZoom: press point first", 1, 8, 5, 0, 10, false, "Command>  Zoom 8,5 0,10", 0, 0, 0},
  };
  ASSERT_EQ(H().Run("Zoom"), 1);
  const Rect start = View().ViewArea();
  for (const Case& c : cases) {
    Settings().SetDragZoom(c.drag_zoom);
    H().Run("Zoom", {"-10,-5", "30,20"}, false);
    const Rect before = View().ViewArea();
    ASSERT_EQ(AreaText(before), AreaText(start)) << c.what;
    const int depth = H().HistoryDepth();
    H().ClearRecords();
    const platform::PixPoint a = Px(c.x1, c.y1), b = Px(c.x2, c.y2);
    H().Press(a.x, a.y, 0, c.right);
    H().Move((a.x + b.x) / 2, (a.y + b.y) / 2);
    H().Move(b.x, b.y);
    const bool reversed = c.drag_zoom && c.x2 < c.x1 && c.y2 > c.y1 && !c.right;
    EXPECT_EQ(H().CursorId(), reversed ? kCursorZoomOut : kCursorZoomIn) << c.what;
    H().Release(b.x, b.y, 0, c.right);
    EXPECT_EQ(LastLine(), c.message) << c.what;
    EXPECT_EQ(H().CursorId(), kCursorZoomIn) << c.what;
    EXPECT_EQ(H().HistoryDepth(), depth + 1) << c.what;
    const Rect after = View().ViewArea();
    if (c.factor > 0) {
      EXPECT_NEAR(double(after.right - after.left) / (before.right - before.left), c.factor, 0.01) << c.what;
      EXPECT_NEAR((after.left + after.right) / 2000.0, c.cx, 0.002) << c.what;
      EXPECT_NEAR((after.bottom + after.top) / 2000.0, c.cy, 0.002) << c.what;
    } else {
      EXPECT_LT(reversed ? before.right - before.left : after.right - after.left,
                reversed ? after.right - after.left : before.right - before.left)
          << c.what;
      // Typed back, the echo shows the same area.
      H().Run("ViewPrevious", {}, false);
      EXPECT_EQ(AreaText(TypeBack(c.message)), AreaText(after)) << c.what;
    }
  }
}

TEST_F(ViewTools, RightDragOnlyPansAndTheBandFollowsTheLastMousePosition) {
  ASSERT_EQ(H().Run("Zoom"), 1);
  const Rect before = View().ViewArea();
  const int depth = H().HistoryDepth();
  H().ClearRecords();
  H().Press(400, 250, 0, true);
  for (int x = 402; x <= 420; x += 2) H().Move(x, 250);
  H().Release(420, 250, 0, true);
  EXPECT_EQ(View().ViewArea().left, before.left - 20 * 50);
  EXPECT_EQ(View().ViewArea().top, before.top);
  EXPECT_EQ(H().HistoryDepth(), depth + 1);
  EXPECT_TRUE(Lines().empty());

  // The band's XOR drawn twice leaves nothing: a paint mid-drag keeps it, the release removes it.
  H().Paint();
  const QImage clean = H().WindowImage();
  H().Press(100, 100);
  H().Move(300, 200);
  EXPECT_FALSE(H().WindowImage() == clean);
  View().Paint({0, 0, 800, 500});
  H().Paint();
  EXPECT_FALSE(H().WindowImage() == clean);
  H().Run("Cancel", {}, false);
  H().Paint();
  EXPECT_TRUE(H().WindowImage() == H().BackBuffer());
}

// Far points fall back to the view's own zoom about its centre.
TEST_F(ViewTools, ZoomBeyondTheLimitFallsBack) {
  ASSERT_EQ(H().Run("Zoom"), 1);
  auto* zoom = dynamic_cast<CZoomTool*>(View().Tool());
  ASSERT_NE(zoom, nullptr);
  const Rect before = View().ViewArea();
  zoom->ZoomAtPoint({1500000000, 0}, 2.0);
  const Rect after = View().ViewArea();
  EXPECT_EQ((int64_t(after.left) + after.right) / 2, (int64_t(before.left) + before.right) / 2);
  EXPECT_NEAR(double(after.right - after.left) / (before.right - before.left), 2.0, 0.01);
}

// Under edit-in-place the echo shows the box in the edit cell's coordinates; typed back it shows the
// same area.
TEST_F(ViewTools, ZoomEchoUnderEditInPlace) {
  CCell* top = View().GetEditCell();
  ASSERT_NE(top, nullptr);
  CObj* via = nullptr;
  for (CObj* o : top->Objects())
    if (o && o->GetKind() == kKindInstance && static_cast<CInstance*>(o)->GetCellName() == "via") via = o;
  ASSERT_NE(via, nullptr);
  // No command enters a level in the window yet ("EditPlaceDown" and "DeselectAll" have no handlers
  // there): the test sets the level's cell and placement as entering it does.
  CCell* via_cell = CurrentProject()->FindCell("via", kFindPlain);
  ASSERT_NE(via_cell, nullptr);
  const CTransform placement = *static_cast<CInstance*>(via)->GetTransform();
  View().SetEditCell(via_cell);
  View().SetPlacement(placement, placement.Inverse());
  ASSERT_EQ(View().GetEditCell(), via_cell);
  H().Run("Zoom", {"-10,-5", "30,20"}, false);  // now in the via's coordinates
  ASSERT_EQ(H().Run("Zoom"), 1);
  Settings().SetDragZoom(1);
  for (bool reversed : {false, true}) {
    H().ClearRecords();
    const Rect before = View().ViewArea();
    // Up and to the left on the screen when reversed; the via is turned by 90 degrees, so the echo's
    // corners are not the screen's.
    const platform::PixPoint pa = reversed ? platform::PixPoint{640, 300} : platform::PixPoint{480, 300};
    const platform::PixPoint pb = reversed ? platform::PixPoint{480, 140} : platform::PixPoint{640, 140};
    const Point ea = View().ScreenToEdit(pa.x, pa.y), eb = View().ScreenToEdit(pb.x, pb.y);
    H().Press(pa.x, pa.y);
    H().Move(pb.x, pb.y);
    EXPECT_EQ(H().CursorId(), reversed ? kCursorZoomOut : kCursorZoomIn);
    H().Release(pb.x, pb.y);
    const Rect after = View().ViewArea();
    const std::string echo = LastLine();
    if (reversed) {
      // The press point first, in the edit cell's coordinates.
      EXPECT_EQ(echo, "Command>  Zoom " + CMouseTool::PointText(ea) + " " + CMouseTool::PointText(eb));
      EXPECT_GT(after.right - after.left, before.right - before.left);
    } else {
      const Rect e = NormalizedRect({ea.x, ea.y, eb.x, eb.y});
      EXPECT_EQ(echo, "Command>  Zoom " + CMouseTool::PointText({e.left, e.top}) + " " +
                          CMouseTool::PointText({e.right, e.bottom}));
    }
    H().Run("ViewPrevious", {}, false);
    ASSERT_EQ(AreaText(View().ViewArea()), AreaText(before));
    EXPECT_EQ(AreaText(TypeBack(echo)), AreaText(after)) << echo;
    H().Run("ViewPrevious", {}, false);
  }
}

TEST_F(ViewTools, PanDrags) {
  ASSERT_EQ(H().Run("Pan"), 1);
  EXPECT_EQ(H().ToolMode(), kModePan);
  EXPECT_EQ(H().CursorId(), kCursorPan);
  const Rect start = View().ViewArea();
  const int depth = H().HistoryDepth();
  // A press and release without movement changes nothing.
  H().Press(300, 200);
  H().Release(300, 200);
  EXPECT_EQ(AreaText(View().ViewArea()), AreaText(start));
  EXPECT_EQ(H().HistoryDepth(), depth);
  // 10 pixels to the right move the window left by 10 x 50 units, in one history entry.
  H().Press(300, 200);
  for (int x = 302; x <= 310; x += 2) H().Move(x, 200);
  H().Release(310, 200);
  EXPECT_EQ(View().ViewArea().left, start.left - 500);
  EXPECT_EQ(View().ViewArea().bottom, start.bottom);
  EXPECT_EQ(H().HistoryDepth(), depth + 1);
  // ViewPrevious undoes the whole drag.
  H().Run("ViewPrevious", {}, false);
  EXPECT_EQ(AreaText(View().ViewArea()), AreaText(start));
  // Pressing the other button while one is held restarts the anchor; still one entry for the drag.
  const int depth2 = H().HistoryDepth();
  H().Press(300, 200);
  H().Move(310, 200);
  H().Press(500, 300, 0, true);
  H().Move(505, 300);
  H().Release(505, 300);
  H().Release(505, 300, 0, true);
  EXPECT_EQ(View().ViewArea().left, start.left - 15 * 50);
  EXPECT_EQ(H().HistoryDepth(), depth2 + 1);
  // A horizontal drag toward the limit stops the window there.
  H().Run("Zoom", {"999950,0", "999990,25"}, false);
  const int32_t width = View().ViewArea().right - View().ViewArea().left;
  H().Press(600, 200);
  for (int x = 580; x >= 0; x -= 20) H().Move(x, 200);
  H().Release(0, 200);
  EXPECT_EQ(View().ViewArea().right, kWorldLimit);
  EXPECT_EQ(View().ViewArea().right - View().ViewArea().left, width);
}

// While a drag shows its feedback, timer 2 pans near the border (3 pixels inside), not 10 pixels inside.
TEST_F(ViewTools, AutoPanNearTheBorder) {
  Settings().SetAutoPan(1);
  Settings().SetAutoPanStep(30);
  ASSERT_EQ(H().Run("Zoom"), 1);
  const Rect start = View().ViewArea();
  const int depth = H().HistoryDepth();
  H().Press(400, 250);
  H().Move(3, 250);
  H().Tick();
  H().Tick();
  EXPECT_EQ(View().ViewArea().left, start.left - 2 * 30 * 50);
  EXPECT_EQ(H().HistoryDepth(), depth + 1);
  const Rect panned = View().ViewArea();
  H().Move(10, 250);
  H().Tick();
  EXPECT_EQ(AreaText(View().ViewArea()), AreaText(panned));
  H().Move(400, 3);
  H().Tick();
  EXPECT_EQ(View().ViewArea().top, panned.top + 30 * 50);
  H().Run("Cancel", {}, false);
}

TEST_F(ViewTools, ShiftControlSuspension) {
  ASSERT_EQ(H().Run("Pan"), 1);
  CViewTool* pan = View().Tool();
  // Refused with the left button down.
  H().Press(300, 200);
  H().KeyDown(16);
  H().KeyDown(17);
  EXPECT_EQ(H().ToolMode(), kModePan);
  EXPECT_EQ(H().SuspendedMode(), -1);
  H().KeyUp(17);
  H().KeyUp(16);
  H().Release(300, 200);
  // Released in either order, the same pan tool comes back.
  for (int first : {16, 17}) {
    H().KeyDown(16);
    H().KeyDown(17);
    EXPECT_EQ(H().ToolMode(), kModeZoom);
    EXPECT_EQ(H().SuspendedMode(), kModePan);
    EXPECT_EQ(H().CursorId(), kCursorZoomIn);
    H().KeyUp(first);
    H().KeyUp(first == 16 ? 17 : 16);
    EXPECT_EQ(View().Tool(), pan) << first;
    EXPECT_EQ(H().SuspendedMode(), -1);
    EXPECT_EQ(H().CursorId(), kCursorPan);
  }
  // Refused over a suspended tool (a one-shot "Zoom" runs) and over a zoom tool.
  ASSERT_EQ(H().Run("Zoom"), 1);
  EXPECT_TRUE(View().IsOneShotTool());
  CViewTool* one_shot = View().Tool();
  H().KeyDown(16);
  H().KeyDown(17);
  EXPECT_EQ(View().Tool(), one_shot);
  H().KeyUp(17);
  H().KeyUp(16);
  EXPECT_EQ(H().Run("Zoom"), 0) << "a tool is set aside already";
  H().Run("Cancel", {}, false);
  EXPECT_EQ(View().Tool(), pan) << "Cancel reinstates at once";
  ASSERT_EQ(H().Run("Zoom"), 1);
  H().Run("Zoom");
  EXPECT_EQ(H().Run("Cancel"), 1);
  H().Run("Cancel", {}, false);
  ASSERT_EQ(H().ToolMode(), kModeSelect);
  ASSERT_EQ(H().Run("Zoom"), 1);  // over the select tool: replaced, nothing set aside
  EXPECT_EQ(H().SuspendedMode(), -1);
  H().KeyDown(16);
  H().KeyDown(17);
  EXPECT_EQ(H().SuspendedMode(), -1) << "over a zoom tool";
  H().KeyUp(16);
  H().KeyUp(17);
}

// "Zoom" over the pan tool ends at the next release of either button with the same pan tool back.
TEST_F(ViewTools, OneShotZoomEndsAtTheNextRelease) {
  for (bool right : {false, true}) {
    ASSERT_EQ(H().Run("Pan"), 1);
    CViewTool* pan = View().Tool();
    ASSERT_EQ(H().Run("Zoom"), 1);
    EXPECT_EQ(H().ToolMode(), kModeZoom);
    EXPECT_EQ(View().SuspendedTool(), pan);
    const double width = View().ViewArea().right - View().ViewArea().left;
    H().Press(400, 250, 0, right);
    H().Release(400, 250, 0, right);
    EXPECT_EQ(View().Tool(), pan) << right;
    EXPECT_EQ(H().SuspendedMode(), -1);
    EXPECT_FALSE(View().IsOneShotTool());
    // Either release is the zoom tool's left release: a left click zooms in; after a right press (a pan
    // drag for the zoom tool) it has no box to zoom to.
    EXPECT_NEAR((View().ViewArea().right - View().ViewArea().left) / width, right ? 1.0 : 0.5, 0.01) << right;
  }
}

TEST_F(ViewTools, CancelModeTable) {
  enum Want { kReplaced, kKept, kDragCancelled };
  struct Case {
    int mode;
    bool idle;
    Want want;
  } cases[] = {
      {0, true, kReplaced},  {1, true, kReplaced},   {2, true, kReplaced},       {9, true, kReplaced},
      {11, true, kReplaced}, {13, true, kReplaced},  {13, false, kDragCancelled}, {14, true, kReplaced},
      {24, true, kReplaced}, {26, true, kReplaced},  {28, true, kReplaced},      {35, true, kReplaced},
      {47, true, kReplaced}, {51, true, kReplaced},  {10, true, kKept},          {31, true, kKept},
      {32, true, kKept},     {48, true, kKept},      {53, true, kKept},          {12, true, kDragCancelled},
      {27, true, kDragCancelled}, {29, true, kDragCancelled}, {30, true, kDragCancelled},
  };
  for (const Case& c : cases) {
    int cancels = 0;
    auto probe = std::make_unique<ProbeTool>(&View(), c.mode, &cancels, c.idle);
    CViewTool* p = probe.get();
    View().SetMouseTool(std::move(probe));
    EXPECT_EQ(H().Run("Cancel"), 1) << c.mode;
    if (c.want == kReplaced) {
      EXPECT_EQ(H().ToolMode(), kModeSelect) << c.mode;
      EXPECT_EQ(cancels, 0) << c.mode;
    } else {
      EXPECT_EQ(View().Tool(), p) << c.mode;
      EXPECT_EQ(cancels, c.want == kDragCancelled ? 1 : 0) << c.mode;
    }
    View().SetMouseTool(nullptr);
  }
}

TEST_F(ViewTools, CoordinateToolFillsTheInputLine) {
  ASSERT_EQ(H().Run("Coordinate"), 1);
  EXPECT_EQ(H().ToolMode(), kModeCoordinate);
  EXPECT_EQ(H().CursorId(), kCursorCoordinate);
  H().ClearRecords();
  H().Type("Rectangle");
  Click(0, 0);
  Click(10, 5);
  EXPECT_EQ(H().InputLine(), "Rectangle 0,0 10,5");
  EXPECT_TRUE(H().Commands().empty());
  // A right release ends the tool.
  H().Press(10, 10, 0, true);
  H().Release(10, 10, 0, true);
  EXPECT_EQ(H().ToolMode(), kModeSelect);
}

TEST_F(ViewTools, MoveOriginClicks) {
  ASSERT_EQ(H().Run("MoveOrigin"), 1);
  EXPECT_EQ(H().ToolMode(), kModeMoveOrigin);
  EXPECT_EQ(H().CursorId(), kCursorMoveOrigin);
  H().ClearRecords();
  Click(0, 0);
  EXPECT_TRUE(H().Commands().empty()) << "a click on the origin issues nothing";
  Click(2.5, -1);
  ASSERT_FALSE(H().Commands().empty());
  EXPECT_EQ(H().Commands().front(), "MoveOrigin 2.5,-1");
  EXPECT_EQ(Lines().front(), "Command>  MoveOrigin 2.5,-1");
  H().Run("Cancel", {}, false);
}

// The first click on an unselected path selects it; the second breaks it there. The break point is
// where the pointer is, the cross-hair on the grid.
TEST_F(ViewTools, BreakPathSelectsThenBreaks) {
  Settings().SetCursor(1);
  // The new path is selected: "BreakPath" installs its tool only over selected paths.
  ASSERT_EQ(H().Run("Path", {"metal2", "-5,2.5", "8,2.5"}, false), 1);
  ASSERT_EQ(H().Run("BreakPath"), 1);
  View().Document()->DeselectAllObjects(0);
  EXPECT_EQ(H().ToolMode(), kModeBreakPath);
  H().ClearRecords();
  Click(1, 2.5);
  EXPECT_EQ(H().Commands(), (std::vector<std::string>{"Select 1.000,2.500"}));
  // The window has no handler for the point form of "Select" yet: the path is selected as it would.
  CCell* cell = View().GetEditCell();
  CObj* path = cell->GetObjectAt(cell->GetObjectSlots() - 1);
  ASSERT_TRUE(path && path->GetKind() == kKindPath);
  ASSERT_EQ(cell->SetObjectSelected(path, 1, nullptr), 1);
  H().ClearRecords();
  Click(1, 2.5);
  ASSERT_FALSE(H().Commands().empty());
  EXPECT_EQ(H().Commands().front(), "BreakPath 1,2.5");
  EXPECT_EQ(Lines().front(), "Command>  BreakPath  1,2.5");
  EXPECT_EQ(View().CaptureCalls(), View().ReleaseCalls());
  // Off the grid (0.1 um) by half a step: the break point stays, the cross-hair snaps.
  H().ClearRecords();
  Move(1.05, 2.5);
  Click(1.05, 2.5);
  ASSERT_FALSE(H().Commands().empty());
  EXPECT_EQ(H().Commands().front(), "BreakPath 1.05,2.5");
  ASSERT_NE(Tool(), nullptr);
  EXPECT_EQ(Tool()->LastCrossHairPoint(), (Point{1100, 2500}));
  // A click on an empty area breaks at once; a right click ends the tool.
  H().ClearRecords();
  Click(-8, 15);
  ASSERT_FALSE(H().Commands().empty());
  EXPECT_EQ(H().Commands().front(), "BreakPath -8,15");
  H().Press(0, 0, 0, true);
  H().Release(0, 0, 0, true);
  EXPECT_EQ(H().ToolMode(), kModeSelect);
}

// The status read-out: from the anchor while tracking, the bare point on the anchor or when idle, and
// the fixed three-decimal form at a release.
TEST_F(ViewTools, ReadOuts) {
  ASSERT_EQ(H().Run("layer", {"poly"}, false), 1);
  ASSERT_EQ(H().Run("Rectangle"), 1);
  Move(2.5, -1);
  EXPECT_EQ(H().StatusPane(2), "2.5, -1");
  Press(0, 0);
  Move(10, 0);
  EXPECT_EQ(H().StatusPane(2), "10, 0  [10, 0]  10");
  Move(3, 4);
  EXPECT_EQ(H().StatusPane(2), "3, 4  [3, 4]  5");
  Move(0, 0);
  EXPECT_EQ(H().StatusPane(2), "0, 0");
  Move(10, 0);
  Release(10, 0);
  EXPECT_EQ(H().StatusPane(2), "10.000, 0.000  [0.000, 0.000]  0.000");
  H().Run("Cancel", {}, false);
}

// Snap mode x Shift x mode group, about the anchor (0, 0).
TEST_F(ViewTools, ConstrainPointTable) {
  struct Case {
    int mode;
    const char* snap;
    bool shift;
    Point in, want;
  } cases[] = {
      {13, "straight", true, {1000, 577}, {577, 577}},   // 30 degrees: the diagonal
      {13, "straight", true, {1000, 176}, {1000, 0}},    // 10 degrees: horizontal
      {13, "straight", true, {-1000, -577}, {-577, -577}},
      {13, "straight", false, {1000, 577}, {1000, 577}},  // no snap mode, no Shift: free
      {13, "vert", true, {1000, 577}, {1000, 577}},       // Shift frees the point
      {13, "vert", false, {1000, 577}, {1000, 0}},        // orthogonal
      {13, "vert", false, {500, 500}, {0, 500}},          // the exact diagonal goes vertical
      {9, "hor", false, {200, 900}, {0, 900}},
      {2, "straight", true, {1000, 577}, {1000, 577}},    // Shift means nothing to other modes
      {2, "vert", true, {1000, 577}, {1000, 0}},
      {2, "1seg", false, {1000, 577}, {577, 577}},
      {2, "2seg", false, {100, 1000}, {0, 1000}},
      {2, "1seg", false, {0, 0}, {0, 0}},                 // on the anchor: unchanged
  };
  for (const Case& c : cases) {
    int cancels = 0;
    ProbeTool tool(&View(), c.mode, &cancels);
    ASSERT_EQ(H().Run("SnapMode", {c.snap}, false), 1);
    if (c.shift) H().KeyDown(16);
    Point p = c.in;
    tool.ConstrainPoint({0, 0}, &p);
    if (c.shift) H().KeyUp(16);
    EXPECT_EQ(p, c.want) << c.mode << " " << c.snap << (c.shift ? " shift " : " ") << c.in.x << "," << c.in.y;
  }
  H().Run("SnapMode", {"straight"}, false);
}

// Cross-hair style 3 spans the client area; erased, the window equals the back buffer, also when the
// erase comes from a rectangle outside the window.
TEST_F(ViewTools, FullCrossHairErasesToTheBackBuffer) {
  Settings().SetCursor(3);
  ASSERT_EQ(H().Run("Coordinate"), 1);
  CMouseTool* tool = Tool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->CrossHairStyle(), 3);
  H().Move(301, 201);
  const QImage shown = H().WindowImage(), picture = H().BackBuffer();
  const platform::PixPoint c = View().EditToClient(tool->LastCrossHairPoint());
  for (const auto& [x, y] : {std::pair{0, c.y}, {799, c.y}, {c.x, 0}, {c.x, 499}})
    EXPECT_NE(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
  tool->EraseCrossHair();
  H().Paint();
  EXPECT_TRUE(H().WindowImage() == H().BackBuffer());

  tool->DrawCrossHair(tool->LastCrossHairPoint());
  H().Paint();
  EXPECT_FALSE(H().WindowImage() == H().BackBuffer());
  tool->InvalidatePoint({500000, 500000, 600000, 600000});
  H().Paint();
  EXPECT_TRUE(H().WindowImage() == H().BackBuffer());
  H().Run("Cancel", {}, false);
}

// The gravity marker shows where a drawing tool's point would snap; with SSnapDistance 0 never.
TEST_F(ViewTools, GravityMarkerOnlyWithADistance) {
  Settings().SetCursor(0);
  Settings().SetSnapEnable(1);
  Settings().GravityCoordMode = 1;
  ASSERT_EQ(H().Run("Gravity", {"Vertex"}, false), 1);
  ASSERT_EQ(H().Run("layer", {"poly"}, false), 1);
  const auto marker_pixels = [&] {
    const QImage a = H().WindowImage(), b = H().BackBuffer();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  for (int distance : {10, 0}) {
    Settings().SetSnapDistance(distance);
    ASSERT_EQ(H().Run("Rectangle"), 1);
    Move(-1.8, -2.8);  // 0.28 um (6 pixels) from the corner (-2, -3) of the demo's box
    if (distance)
      EXPECT_GT(marker_pixels(), 0);
    else
      EXPECT_EQ(marker_pixels(), 0);
    H().Run("Cancel", {}, false);
    H().Paint();
    EXPECT_EQ(marker_pixels(), 0) << "the marker leaves with its tool";
  }
}

}  // namespace
