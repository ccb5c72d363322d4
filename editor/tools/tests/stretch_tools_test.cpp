// The window-stretch and cut-and-move tools (and the orthogonal-stretch and size tools) in a real main
// frame offscreen: each gesture and the line it ran and echoed, the live preview read from the tool's
// records and the window image, and cancelled drags that leave the cell and the window as they were.

#include <gtest/gtest.h>

#include <QImage>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/process.h"
#include "platform/base/scripted_prompts.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/size_prompts.h"
#include "editor/tools/cut_move_tool.h"
#include "editor/tools/orth_stretch_tool.h"
#include "editor/tools/size_tool.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "editor/tools/window_stretch_tool.h"

namespace {

class StretchToolsTest : public GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
    two_blank_echo_ = true;
  }

  template <typename T>
  T* Current() {
    return dynamic_cast<T*>(H().View().Tool());
  }

  // The vertex list of a polygon in micrometres, "(x,y) ...".
  static std::string Vertices(const CObj* o) {
    const auto* b = dynamic_cast<const CBoundary*>(o);
    if (!b) return "none";
    std::string s;
    char buf[64];
    for (int i = 0; i < b->GetVertexCount(); ++i) {
      std::snprintf(buf, sizeof buf, "%s(%g,%g)", s.empty() ? "" : " ", b->GetVertices()[i].x / 1000.0,
                    b->GetVertices()[i].y / 1000.0);
      s += buf;
    }
    return s;
  }

  static std::string BoxText(const CObj& o) {
    char buf[96];
    const Rect& r = o.GetBox();
    std::snprintf(buf, sizeof buf, "%g,%g %g,%g", r.left / 1000.0, r.bottom / 1000.0, r.right / 1000.0, r.top / 1000.0);
    return buf;
  }

  // Pixels around the point where the back buffer differs from an earlier one.
  static int Changes(const QImage& a, const QImage& b, const platform::PixPoint& c, int half = 2) {
    int n = 0;
    for (int y = c.y - half; y <= c.y + half; ++y)
      for (int x = c.x - half; x <= c.x + half; ++x) n += a.valid(x, y) && a.pixel(x, y) != b.pixel(x, y);
    return n;
  }
};

const std::vector<std::string> kWindowRight = {"press 5,-1", "move 10,5", "move 15,11", "release 15,11"};

std::vector<std::string> Steps(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(StretchToolsTest, GesturesEndInTheirLines) {
  const std::vector<std::string> lift = {"press 0,0", "move 0,1", "move 0,2", "release 0,2"};
  RunCases({
      {"WindowStretch", {"Rectangle poly 0,0 10,10", "select"}, Steps(Steps({"tool 26"}, kWindowRight), lift),
       {"WindowStretch 5,-1 15,11 0,0 0,2"}},
      {"WindowVerticesStretch", {"select"}, Steps(Steps({"tool 26 1"}, kWindowRight), lift),
       {"WindowVerticesStretch 5,-1 15,11 0,0 0,2"}},
      {"window across the middle", {"select"},
       Steps({"tool 26", "press 4,-1", "move 6,11", "release 6,11"}, lift), {"WindowStretch 4,-1 6,11 0,0 0,2"}},
      // The 45-degree rule shown while dragging is what the line carries, not the release.
      {"Shift displacement", {"select"},
       Steps(Steps({"tool 26"}, kWindowRight), {"key down 16", "press 0,0 shift", "move 1,1 shift", "move 3,2 shift", "release 3,2 shift", "key up 16"}),
       {"WindowStretch 5,-1 15,11 0,0 2,2"}},
      // A band made square with Shift and released without it keeps the square shown.
      {"Shift band", {"select"}, Steps({"tool 26", "press 5,-1", "move 15,11 shift", "release 15,11"}, lift),
       {"WindowStretch 5,-1 15,9 0,0 0,2"}},
      // Click, move, click works as well as press-drag-release.
      {"clicks", {"select"}, {"tool 26", "click 5,-1", "move 15,11", "click 15,11", "click 0,0", "move 0,2", "click 0,2"},
       {"WindowStretch 5,-1 15,11 0,0 0,2"}},
      {"CutAndMove", {"select"}, Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 1,0", "move 2,0", "release 2,0"}),
       {"CutAndMove 5,-1 15,11 0,0 2,0"}},
      // Moved back to the start: nothing shown changed, so no line.
      {"displacement back at the start", {"select"},
       Steps(Steps({"tool 26"}, kWindowRight), {"press 0,0", "move 0,2", "move 0,0", "release 0,0"}), {}},
      // A window over nothing of the selection: the message, no line, the window discarded.
      {"window apart", {"select"}, {"tool 26", "press 20,15", "move 25,18", "release 25,18", "press 0,0", "move 0,2", "release 0,2"},
       {}},
  });
}

TEST_F(StretchToolsTest, EchoKeepsTwoBlanks) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  H().ClearRecords();
  for (const std::string& s : Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 2,0", "release 2,0"})) Do(s);
  EXPECT_TRUE(HasEcho("Command>  CutAndMove  5,-1 15,11 0,0 2,0"));
}

TEST_F(StretchToolsTest, PreviewsComeFromTheRecords) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const struct {
    const char* tool;
    const char* a;
    const char* b;
    const char* preview;
  } rows[] = {
      {"tool 26", "5,-1", "15,11", "(0,10) (5,10) (5,12) (10,12) (10,2) (5,2) (5,0) (0,0) (0,10)"},
      {"tool 26 1", "5,-1", "15,11", "(0,10) (10,12) (10,2) (0,0) (0,10)"},
      {"tool 26", "4,-1", "6,11", "(0,10) (4,10) (4,12) (6,12) (6,10) (10,10) (10,0) (6,0) (6,2) (4,2) (4,0) (0,0) (0,10)"},
  };
  const std::string before = H().Dump();
  for (const auto& r : rows) {
    const QImage back = H().BackBuffer();
    Do(r.tool);
    Do(std::string("press ") + r.a);
    Do(std::string("move ") + r.b);
    Do(std::string("release ") + r.b);
    Do("press 0,0");
    Do("move 0,1");
    Do("move 0,2");
    H().Paint();
    auto* tool = Current<CWindowStretchTool>();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->Records().size(), 1u);
    EXPECT_EQ(Vertices(tool->Records()[0].copy.get()), r.preview) << r.tool << " " << r.a;
    // The rectangle stays in the cell, left out of the picture: its top edge is gone from the back
    // buffer, and the moved top edge is drawn on the window image.
    EXPECT_EQ(H().Dump(), before);
    EXPECT_GT(Changes(back, H().BackBuffer(), Pixel("2,10")), 0) << r.tool;
    EXPECT_GT(WindowChangesAround(Pixel("10,7")), 0) << r.tool;
    // Esc mid-drag: the window shows the back buffer, which shows the rectangle again.
    H().KeyDown(27);
    H().KeyUp(27);
    H().Release(0, 0);
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 10);
    EXPECT_TRUE(WindowIsClean()) << r.tool;
    EXPECT_EQ(H().Dump(), before);
    EXPECT_EQ(Changes(back, H().BackBuffer(), Pixel("2,10")), 0) << r.tool;
  }
}

TEST_F(StretchToolsTest, CutPreviewsItsPieces) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  for (const std::string& s : Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 1,0", "move 2,0"})) Do(s);
  H().Paint();
  auto* tool = Current<CCutMoveTool>();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->Lists().fixed_pieces.size(), 1u);
  ASSERT_EQ(tool->Lists().moving_pieces.size(), 1u);
  EXPECT_EQ(BoxText(*tool->Lists().fixed_pieces[0]), "0,0 5,10");
  EXPECT_EQ(BoxText(*tool->Lists().moving_pieces[0]), "5,0 10,10");
  EXPECT_EQ(tool->ShownDisplacement(), (Point{2000, 0}));
  // The moving piece is drawn at (7,0)-(12,10): its right side at x = 12, the fixed piece's at 5.
  EXPECT_GT(WindowChangesAround(Pixel("12,5")), 0);
  EXPECT_GT(WindowChangesAround(Pixel("5,5")), 0);
  EXPECT_EQ(H().Dump(), before);
  // A right release mid-drag drops the cut: the window is clean, the tool idle and still current.
  H().Press(Pixel("2,0").x, Pixel("2,0").y, 0, true);
  H().Release(Pixel("2,0").x, Pixel("2,0").y, 0, true);
  H().Release(0, 0);
  H().Paint();
  EXPECT_EQ(H().ToolMode(), 42);
  EXPECT_EQ(tool->GetState(), CWindowDragTool::kIdle);
  EXPECT_TRUE(WindowIsClean());
  EXPECT_EQ(H().Dump(), before);
}

TEST_F(StretchToolsTest, ReplacedOrClosedMidDragLeavesTheCell) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  for (int mode : {26, 42}) {
    Do("tool " + std::to_string(mode));
    for (const std::string& s : Steps(kWindowRight, {"press 0,0", "move 0,2"})) Do(s);
    Do("tool 13");
    H().Release(0, 0);
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 13);
    EXPECT_TRUE(WindowIsClean()) << mode;
    EXPECT_EQ(H().Dump(), before) << mode;
  }
  // The view closed mid-drag: nothing to give back, nothing lost.
  Do("tool 42");
  for (const std::string& s : Steps(kWindowRight, {"press 0,0", "move 0,2"})) Do(s);
  H().Prompts().AnswerMessageBox(platform::IDNO);  // "Save Changes to Cell?"
  EXPECT_EQ(H().Frame().RunWord("CloseCell"), 1);
  H().Paint();
  EXPECT_FALSE(H().IsOpen());
  H().Release(300, 260);
  H().Paint();
}

// A stretch the document refuses (the right side moved onto the left one folds the rectangle to a
// line) changes nothing, journals nothing and keeps the window for another displacement (the refused
// state); the cut's window is always gone.
TEST_F(StretchToolsTest, AFailedStretchLineKeepsTheWindow) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  const std::string journal = ReadFileBytes(TempPath("demo/top._00/Journaling.pro"));
  H().ClearRecords();
  for (const std::string& s : Steps(Steps({"tool 26 1"}, kWindowRight), {"press 0,0", "move -5,0", "move -10,0", "release -10,0"})) Do(s);
  auto* tool = Current<CWindowStretchTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"WindowVerticesStretch 5,-1 15,11 0,0 -10,0"});
  EXPECT_TRUE(HasEcho("ERROR>  Window Vertices Stretch Fail"));
  EXPECT_EQ(tool->GetState(), CWindowDragTool::kRefused);
  EXPECT_EQ(H().CursorId(), 291);
  EXPECT_EQ(H().Dump(), before);
  EXPECT_EQ(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")), journal);
  H().Paint();
  EXPECT_TRUE(WindowIsClean());
  H().ClearRecords();
  for (const char* s : {"press 0,0", "move 0,1", "move 0,3", "release 0,3"}) Do(s);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"WindowVerticesStretch 5,-1 15,11 0,0 0,3"});
  EXPECT_NE(H().Dump(), before);
}

TEST_F(StretchToolsTest, FailuresLeaveTheSelectionAndSayWhy) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  Do("tool 26");
  for (const char* s : {"press 20,15", "move 25,18", "release 25,18", "press 0,0"}) Do(s);
  auto* tool = Current<CWindowStretchTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetState(), CWindowDragTool::kIdle);
  EXPECT_TRUE(tool->AllowsUndoRedo());
  EXPECT_EQ(H().CursorId(), 218);
  EXPECT_TRUE(HasEcho("ERROR>  Window Stretch Rectangle does not overlap with any selected objects' point."));
  H().Release(0, 0);
  // The cut's message, and a shown window keeps the displacement cursor.
  Do("tool 42");
  for (const char* s : {"press 20,15", "move 25,18", "release 25,18"}) Do(s);
  EXPECT_EQ(H().CursorId(), 291);
  Do("press 0,0");
  H().Release(0, 0);
  EXPECT_TRUE(HasEcho("ERROR>  CutAndMove Rectangle does not overlap with any selected objects."));
  EXPECT_EQ(H().Dump(), before);
}

// A label moves whole only when its origin marker (six pixels at the view's scale) lies inside the
// window: at 0.05 um a pixel the marker at 14.9 crosses the window's right side at 15, the one at 14.8
// does not.
TEST_F(StretchToolsTest, LabelsMoveWholeOnlyWhenTheirMarkerLiesInside) {
  RunLine("Label A poly 14.8,5");
  const int inside = Cell()->GetObjectSlots() - 1;
  RunLine("Label B poly 14.9,5");
  const int across = Cell()->GetObjectSlots() - 1;
  H().DeselectAll();
  ASSERT_TRUE(H().Select({inside, across}));
  for (const std::string& s : Steps(Steps({"tool 26"}, kWindowRight), {"press 0,0", "move 0,1", "move 0,2"})) Do(s);
  auto* tool = Current<CWindowStretchTool>();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->Records().size(), 1u);
  EXPECT_EQ(tool->Records()[0].object, Cell()->GetObjectAt(inside));
  EXPECT_TRUE(tool->Records()[0].by_origin);
  EXPECT_EQ(tool->Records()[0].copy->GetBox().bottom - tool->Records()[0].object->GetBox().bottom, 2000);
}

// Under a level edited in place whose placement turns by 90 degrees, the band and the displacement are
// taken in the edit cell's coordinates: the line and the preview are those of the unturned window.
TEST_F(StretchToolsTest, StretchUnderATurnedEditInPlaceLevel) {
  CCell* top = Cell();
  const CInstance* via = nullptr;
  for (const CObj* o : top->Objects())
    if (o && o->GetKind() == kKindInstance && static_cast<const CInstance*>(o)->GetCellName() == "via")
      via = static_cast<const CInstance*>(o);
  ASSERT_NE(via, nullptr);
  const CTransform placement = *via->GetTransform();
  ASSERT_NE(placement.GetAngle(), 0.0);
  CCell* via_cell = CurrentProject()->FindCell("via", kFindPlain);
  ASSERT_NE(via_cell, nullptr);
  H().View().SetEditCell(via_cell);
  H().View().SetPlacement(placement, placement.Inverse());
  ASSERT_EQ(Cell(), via_cell);
  // The view shows the edit cell's -10..30, -5..20 (a quarter turn away on the screen).
  H().Run("Zoom", {"-10,-5", "30,20"}, false);
  H().Paint();
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  H().ClearRecords();
  for (const std::string& s : Steps(Steps({"tool 26"}, kWindowRight), {"press 0,0", "move 0,1", "move 0,2"})) Do(s);
  auto* tool = Current<CWindowStretchTool>();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->Records().size(), 1u);
  EXPECT_EQ(Vertices(tool->Records()[0].copy.get()), "(0,10) (5,10) (5,12) (10,12) (10,2) (5,2) (5,0) (0,0) (0,10)");
  Do("release 0,2");
  // The displacement's points snap to the grid of the screen, which the turned placement shifts in the
  // edit cell; the line carries the window and the displacement shown.
  const std::vector<std::string> lines = ToolLines();
  ASSERT_EQ(lines.size(), 1u);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(lines[0].rfind("WindowStretch 5,-1 15,11 ", 0), 0u) << lines[0];
  ASSERT_EQ(std::sscanf(lines[0].c_str() + 25, "%lf,%lf %lf,%lf", &x0, &y0, &x1, &y1), 4) << lines[0];
  EXPECT_DOUBLE_EQ(x1 - x0, 0.0);
  EXPECT_DOUBLE_EQ(y1 - y0, 2.0);
}

// A right click with a window shown but no drag ends the tool ("Cancel", the select tool): nothing runs
// and the cell is as it was.
TEST_F(StretchToolsTest, RightClickWithoutADragEndsTheTool) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  for (int mode : {26, 42}) {
    Do("tool " + std::to_string(mode));
    for (const std::string& s : kWindowRight) Do(s);
    H().ClearRecords();
    Do("rclick 20,15");
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 10) << mode;
    EXPECT_TRUE(WindowIsClean()) << mode;
    EXPECT_EQ(ToolLines(), std::vector<std::string>{}) << mode;
  }
  EXPECT_EQ(H().Dump(), before);
}

TEST_F(StretchToolsTest, SizeDragsEndInGsize) {
  two_blank_echo_ = false;
  RunCases({
      {"L fixed, right-bottom corner", {"Rectangle poly 0,0 10,4", "select"},
       {"tool 44", "click 0,2", "move 10,0", "press 10,0", "move 11,-0.5", "move 12,-1", "release 12,-1"}, {"gsize L 2 1 micro"}},
      {"C fixed, right edge", {"select"}, {"tool 44", "click 5,2", "move 10,2", "press 10,2", "move 10.5,2", "move 11,2", "release 11,2"},
       {"gsize C 1 0 micro"}},
      // A release at the press position issues nothing.
      {"released where it began", {"select"}, {"tool 44", "click 0,2", "move 10,0", "press 10,0", "move 11,0", "move 10,0", "release 10,0"},
       {}},
      // Left of the fixed left side the last drag position counts.
      {"released beyond the fixed side", {"select"},
       {"tool 44", "click 0,2", "move 10,2", "press 10,2", "move 11,2", "move 12,2", "release -1,2"}, {"gsize L 2 0 micro"}},
  });
}

TEST_F(StretchToolsTest, SizeToolZonesBoxesAndConstraints) {
  RunLine("Rectangle poly 0,0 10,4");
  RunLine("select");
  const std::string before = H().Dump();
  ASSERT_TRUE(H().InstallTool(44));
  auto* tool = Current<CSizeTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->SizeBox(), (Rect{0, 0, 10000, 4000}));
  EXPECT_FALSE(tool->AllowsUndoRedo());
  // qw = 2500, qh = 1000: the L/LT border (y = top - qh) picks L; the zones are tested in order.
  const struct {
    Point p;
    int zone;
  } zones[] = {{{0, 3000}, CSizeTool::kL},     {{0, 3001}, CSizeTool::kLT}, {{10000, 2000}, CSizeTool::kR},
               {{5000, 4000}, CSizeTool::kT},  {{5000, 0}, CSizeTool::kB},   {{5000, 2000}, CSizeTool::kC},
               {{-2500, -1000}, CSizeTool::kLB}, {{12500, 5000}, CSizeTool::kRT}, {{10000, 0}, CSizeTool::kRB},
               {{-2501, 2000}, CSizeTool::kNone}};
  for (const auto& z : zones) EXPECT_EQ(tool->PickFixedPosition(z.p), z.zone) << z.p.x << "," << z.p.y;
  // The Shift rule of a corner drag.
  const Rect box{0, 0, 10000, 4000};
  EXPECT_EQ(CSizeTool::ConstrainDragPoint(box, {13000, -1000}, CSizeTool::kLT), (Point{5000, -1000}));
  EXPECT_EQ(CSizeTool::ConstrainDragPoint(box, {8000, 6000}, CSizeTool::kC), (Point{8000, 5000}));
  // L: reference corner (0,4000) for a point below the middle; ex 12000 > ey 5000.
  EXPECT_EQ(CSizeTool::ConstrainDragPoint(box, {12000, -1000}, CSizeTool::kL), (Point{5000, -1000}));
  // L: ex 3000 <= ey: the height follows half of ex, rounded, about the middle.
  EXPECT_EQ(CSizeTool::ConstrainDragPoint(box, {3000, 9000}, CSizeTool::kL), (Point{3000, 3500}));
  EXPECT_EQ(CSizeTool::ConstrainDragPoint(box, {3001, 9000}, CSizeTool::kL), (Point{3001, 3501}));
  EXPECT_EQ(CSizeTool::ConstrainDragPoint(box, {7, 7}, CSizeTool::kNone), (Point{7, 7}));
  // Amounts: halves in database units, half away from zero.
  int32_t dx = 0, dy = 0;
  CSizeTool::SizeAmounts(CSizeTool::kC, 3, -3, &dx, &dy);
  EXPECT_EQ(dx, 2);
  EXPECT_EQ(dy, -2);
  CSizeTool::SizeAmounts(CSizeTool::kL, 2001, 1001, &dx, &dy);
  EXPECT_EQ(dx, 2001);
  EXPECT_EQ(dy, 501);
  CSizeTool::SizeAmounts(CSizeTool::kRT, -5, 7, &dx, &dy);
  EXPECT_EQ(dx, -5);
  EXPECT_EQ(dy, 7);
  // Nothing changed in the cell; the prompts' and keep settings are never written.
  EXPECT_EQ(H().Dump(), before);
}

TEST_F(StretchToolsTest, SizeToolUpdateBoxPerFixedPosition) {
  RunLine("Rectangle poly 0,0 10,4");
  RunLine("select");
  ASSERT_TRUE(H().InstallTool(44));
  auto* tool = Current<CSizeTool>();
  ASSERT_NE(tool, nullptr);
  // The right-bottom corner (vertex 1) dragged by (+2000, -1000) for each position that leaves it free,
  // and the right edge (edge 2) dragged 1000 out for the others.
  const struct {
    const char* zone_point;
    const char* grip;
    Rect expected;
  } rows[] = {
      {"0,2", "10,0", {0, -1000, 12000, 5000}},     // L: bottom follows, top mirrors
      {"5,4", "10,0", {-2000, -1000, 12000, 4000}},  // T: both sides mirror, the top stays
      {"5,2", "10,0", {-2000, -1000, 12000, 5000}},  // C
      {"0,4", "10,0", {0, -1000, 12000, 4000}},      // LT
      {"0,0", "10,2", {0, 0, 11000, 4000}},          // LB: the right edge alone
      {"5,0", "10,2", {-1000, 0, 11000, 4000}},      // B: the right edge, the left mirrors
  };
  for (const auto& r : rows) {
    Do(std::string("click ") + r.zone_point);
    ASSERT_TRUE(tool->PositionChosen()) << r.zone_point;
    Do(std::string("move ") + r.grip);
    const platform::PixPoint g = Pixel(r.grip);
    ASSERT_NE(tool->ClassifyDragElement(g.x, g.y), 0) << r.zone_point;
    const Point at = std::string(r.grip) == "10,0" ? Point{12000, -1000} : Point{11000, 2000};
    tool->UpdateBox(at.x, at.y);
    EXPECT_EQ(tool->SizeBox(), r.expected) << r.zone_point;
    tool->SetSizeBox(tool->MeasuredBox());
    Do("rclick 20,15");
    EXPECT_FALSE(tool->PositionChosen());
  }
  // The right-bottom corner is not free with R fixed.
  Do("click 10,2");
  EXPECT_EQ(tool->FixedPosition(), CSizeTool::kR);
  const platform::PixPoint g = Pixel("10,0");
  EXPECT_EQ(tool->ClassifyDragElement(g.x, g.y), 0);
}

TEST_F(StretchToolsTest, TrueBoxesOfArcsAndEllipses) {
  CCircle arc;
  arc.SetKind(kKindCircle);
  arc.BuildFromParameters(0, 0, 0, 1, 0, 180, 16);
  EXPECT_EQ(CSizeTool::TrueBox(arc).top, 1000);
  // 20 to 100 degrees: only the top point lies strictly inside the sweep.
  CCircle quarter;
  quarter.SetKind(kKindCircle);
  quarter.BuildFromParameters(0, 0, 0, 1, 20, 100, 16);
  EXPECT_EQ(CSizeTool::TrueBox(quarter).top, 1000);
  EXPECT_LT(CSizeTool::TrueBox(quarter).right, 1000);
  CCircle wrap;
  wrap.SetKind(kKindCircle);
  wrap.BuildFromParameters(0, 0, 0, 1, 100, 20, 16);
  EXPECT_EQ(CSizeTool::TrueBox(wrap), (Rect{-1000, -1000, 1000, 1000}));
  CEllipse turned;
  turned.SetKind(kKindEllipse);
  turned.Polygonise(0, 0, 2, 1, 30, 16);
  // Half width sqrt(4e6 * 0.75 + 1e6 * 0.25) = 1802.8, half height sqrt(4e6 * 0.25 + 1e6 * 0.75) = 1322.9.
  EXPECT_EQ(CSizeTool::TrueBox(turned), (Rect{-1803, -1323, 1803, 1323}));
}

// A full circle whose edge count is no multiple of 4 has no vertex at its top or right: its true box is
// the circle's, not its outline's.
TEST_F(StretchToolsTest, TrueBoxOfACircleOfOddEdgeCount) {
  for (int edges : {30, 7}) {
    CCircle circle;
    circle.SetKind(kKindCircle);
    circle.BuildFromParameters(0, 0, 0, 1, 0, 0, edges);
    EXPECT_EQ(CSizeTool::TrueBox(circle), (Rect{-1000, -1000, 1000, 1000})) << edges;
    EXPECT_LT(circle.GetBox().top, 1000) << edges;
  }
}

TEST_F(StretchToolsTest, SizeToolRefusesLabelsAndEmptySelections) {
  H().DeselectAll();
  H().ClearRecords();
  EXPECT_FALSE(H().InstallTool(44));
  EXPECT_TRUE(HasEcho("ERROR>  One or more object must be selected."));
  EXPECT_EQ(H().ToolMode(), 10);
}

TEST_F(StretchToolsTest, SizeDragHeldObjectsAndCancel) {
  RunLine("Rectangle poly 0,0 10,4");
  RunLine("select");
  const std::string before = H().Dump();
  for (const char* s : {"tool 44", "click 0,2", "move 10,0", "press 10,0", "move 11,-0.5", "move 12,-1"}) Do(s);
  auto* tool = Current<CSizeTool>();
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->HeldObjects(), nullptr);
  EXPECT_EQ(tool->HeldObjects()->size(), 1u);
  EXPECT_EQ(tool->SizeBox(), (Rect{0, -1000, 12000, 5000}));
  EXPECT_EQ(H().Dump(), before);
  // A right release while dragging changes nothing; the drag goes on.
  Do("rclick 12,-1");
  EXPECT_TRUE(tool->IsTracking());
  // Replaced mid-drag: the selection is whole and drawn again.
  Do("tool 13");
  H().Release(0, 0);
  H().Paint();
  EXPECT_EQ(H().Dump(), before);
  EXPECT_TRUE(WindowIsClean());
}

// A size question answered while the size tool is current is kept for the tool's life and written
// nowhere: the profile's "SizeOperation" and "CircleEllipseSize" values and the keep-source setting stay
// as they were, and replacing the tool mid-drag leaves the cell whole.
TEST_F(StretchToolsTest, SizeToolAnswersInMemoryAndWritesNoSetting) {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  ASSERT_TRUE(profile.WriteInt("SizeOperation", "ShowMessage", 1));
  const auto stored = [&] {
    std::string s;
    for (const char* section : {"SizeOperation", "CircleEllipseSize"})
      for (const char* key : {"ShowMessage", "ConvertDataType", "IgnoreInaccuracy"})
        s += std::to_string(profile.GetInt(section, key, -7)) + " ";
    return s;
  };
  const std::string before_profile = stored();
  const int32_t keep = H().Frame().EditorSettings().Keep;
  RunLine("Rectangle poly 0,0 10,4");
  RunLine("select");
  const std::string before = H().Dump();
  int shown = 0;
  CurrentSizePromptDialog() = [&](int) {
    ++shown;
    return 1;
  };
  for (const char* s : {"tool 44", "click 0,2", "move 10,0", "press 10,0", "move 11,-0.5"}) Do(s);
  ASSERT_NE(Current<CSizeTool>(), nullptr);
  EXPECT_EQ(AnswerSizePrompt(kSizePromptConvert), 1);
  EXPECT_EQ(AnswerSizePrompt(kSizePromptConvert), 1);
  EXPECT_EQ(shown, 1);  // answered once for the tool's life
  Do("tool 13");
  H().Release(0, 0);
  H().Paint();
  CurrentSizePromptDialog() = nullptr;
  EXPECT_EQ(H().Dump(), before);
  EXPECT_TRUE(WindowIsClean());
  EXPECT_EQ(stored(), before_profile);
  EXPECT_EQ(H().Frame().EditorSettings().Keep, keep);
}

TEST_F(StretchToolsTest, OrthogonalStretchPicksAndStretches) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  H().ClearRecords();
  Do("tool 41");
  auto* tool = Current<COrthogonalStretchTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Tolerance(), 650);  // 13 pixels of 0.05 um
  Do("click 5,10");
  ASSERT_EQ(tool->Picks().size(), 1u);
  EXPECT_EQ(tool->Picks()[0].first, 0);  // a rectangle's top edge is edge 0
  tool->Stretch(0, 0);                   // a zero displacement does nothing
  EXPECT_EQ(tool->CountSelectedEdges(), 1);
  tool->Stretch(0, 2000);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"OrthogonalObjectStretch 0,10 10,10 0,2"});
  EXPECT_TRUE(HasEcho("Command>  OrthogonalObjectStretch 0,10 10,10 0,2"));
  EXPECT_TRUE(tool->Picks().empty());
}

TEST_F(StretchToolsTest, OrthogonalStretchPickRules) {
  RunLine("Rectangle poly 0,0 10,10");
  const int a = Cell()->GetObjectSlots() - 1;
  RunLine("Rectangle poly 0,10.3 10,20");
  const int b = Cell()->GetObjectSlots() - 1;
  H().DeselectAll();
  ASSERT_TRUE(H().Select({a, b}));
  Do("tool 41");
  auto* tool = Current<COrthogonalStretchTool>();
  ASSERT_NE(tool, nullptr);
  // Both edges lie within the tolerance; the one nearer belongs to the second object: the first wins.
  Do("click 5,10.2");
  EXPECT_EQ(tool->Picks()[0].first, 0);
  EXPECT_EQ(tool->Picks()[1].first, -1);
  // Shift adds a second edge, a Shift-click on the first makes the second the first, a third is warned.
  Do("click 10,5 shift");
  EXPECT_EQ(tool->Picks()[0].second, 1);
  Do("click 5,10 shift");
  EXPECT_EQ(tool->Picks()[0].first, 1);
  EXPECT_EQ(tool->Picks()[0].second, -1);
  Do("click 5,0 shift");
  H().ClearRecords();
  Do("click 0,5 shift");
  EXPECT_TRUE(HasEcho("Warning>  You can select two edges per object."));
  EXPECT_EQ(tool->CountSelectedEdges(), 2);
  // Shift-click on the second removes it; a click without Shift far away clears everything.
  Do("click 5,0 shift");
  EXPECT_EQ(tool->Picks()[0].second, -1);
  Do("click 25,15");
  EXPECT_EQ(tool->CountSelectedEdges(), 0);
}

}  // namespace

#ifdef COMMAND_CONSOLE

// Each gesture on one copy of the demo project and the line it echoed typed through command_console on
// another: the cells dump alike, selection included, after every row, and the journals hold the same
// lines. A row whose word has no handler yet is left out, naming it.
TEST_F(StretchToolsTest, GesturesAndTypedLinesGiveTheSameCellAndJournal) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  two_blank_echo_ = false;
  struct Row {
    const char* name;
    const char* rectangle;
    std::vector<std::string> steps;
    const char* line;
    bool orthogonal_pick = false;  // the steps pick edges; the tool's Stretch(0, 2000) ends the row
    const char* result = nullptr;  // the stretched polygon's vertices, as the preview showed them
  };
  const std::vector<std::string> lift = {"press 0,0", "move 0,1", "move 0,2", "release 0,2"};
  const std::vector<Row> rows = {
      {"stretch", "0,0 10,10", Steps(Steps({"tool 26"}, kWindowRight), lift), "WindowStretch 5,-1 15,11 0,0 0,2", false,
       "(0,0) (5,0) (5,2) (10,2) (10,12) (5,12) (5,10) (0,10) (0,0)"},
      {"vertices", "0,0 10,10", Steps(Steps({"tool 26 1"}, kWindowRight), lift), "WindowVerticesStretch 5,-1 15,11 0,0 0,2",
       false,
       "(0,0) (10,2) (10,12) (0,10) (0,0)"},
      {"across the middle", "0,0 10,10", Steps({"tool 26", "press 4,-1", "move 6,11", "release 6,11"}, lift),
       "WindowStretch 4,-1 6,11 0,0 0,2", false,
       "(0,0) (4,0) (4,2) (6,2) (6,0) (10,0) (10,10) (6,10) (6,12) (4,12) (4,10) (0,10) (0,0)"},
      {"Shift displacement", "0,0 10,10",
       Steps(Steps({"tool 26"}, kWindowRight), {"key down 16", "press 0,0 shift", "move 1,1 shift", "move 3,2 shift", "release 3,2 shift", "key up 16"}),
       "WindowStretch 5,-1 15,11 0,0 2,2"},
      {"cut and move", "0,0 10,10", Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 1,0", "move 2,0", "release 2,0"}),
       "CutAndMove 5,-1 15,11 0,0 2,0"},
      {"size L", "0,0 10,4", {"tool 44", "click 0,2", "move 10,0", "press 10,0", "move 11,-0.5", "move 12,-1", "release 12,-1"},
       "gsize L 2 1 micro"},
      {"size C", "0,0 10,4", {"tool 44", "click 5,2", "move 10,2", "press 10,2", "move 10.5,2", "move 11,2", "release 11,2"},
       "gsize C 1 0 micro"},
      {"orthogonal stretch", "0,0 10,10", {"tool 41", "click 5,10"}, "OrthogonalObjectStretch 0,10 10,10 0,2", true},
  };
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\n";
  std::vector<std::string> dumps;
  int compared = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string make = std::string("Rectangle poly ") + r.rectangle;
    RunLine(make);
    RunLine("select");
    const int id = Cell()->GetObjectSlots() - 1;
    H().ClearRecords();
    for (const std::string& step : r.steps) Do(step);
    if (r.orthogonal_pick) {
      auto* tool = Current<COrthogonalStretchTool>();
      ASSERT_NE(tool, nullptr);
      tool->Stretch(0, 2000);
    }
    EXPECT_EQ(ToolLines(), std::vector<std::string>{r.line});
    bool available = true;
    for (const std::string& e : H().Echoes()) available = available && e.find("is not available") == std::string::npos;
    H().KeyDown(27);
    H().KeyUp(27);
    H().Run("Cancel", {}, false);
    script += make + "\n.select " + std::to_string(id) + "\n";
    if (!available) {
      // Still answering "not available": the GSize handler of the sizing commands is not built yet.
      std::printf("[ skipped ] %s: '%s' waits for its handler\n", r.name, r.line);
    } else {
      script += std::string(r.line) + "\n.dump row" + std::to_string(dumps.size()) + ".dump\n";
      dumps.push_back(DumpCell(*Cell()));
      ++compared;
      // The preview's outline, turned counter-clockwise from its lowest left vertex by the polygon check.
      if (r.result) {
        EXPECT_EQ(Vertices(Cell()->GetObjectAt(id)), r.result);
      }
    }
    // Both sides clear the cell the same way: the next row starts from an empty one.
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
    script += "SelectAll\nDelete\n";
  }
  EXPECT_GE(compared, 6);
  const std::vector<std::string> gesture_journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ExpectConsoleReplaysAlike(console_dir, script, dumps, gesture_journal);
}
#endif
