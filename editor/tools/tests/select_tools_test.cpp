// The select tool and the move, add-vertex, edge-move, vertex-move and delete-vertex tools in a real main
// frame offscreen: each gesture, the command line it ran and echoed, over a fresh copy of the demo
// project. Fixtures are made by typed creation lines; the commands the tools run may not have handlers
// yet, so the tests read the lines the interpreter was given.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/ui/dialog.h"

namespace {

using Case = GestureCase;
class SelectToolsTest : public GestureFixture {};

TEST_F(SelectToolsTest, ClicksAndBandsSelect) {
  // The double click opens the Attribute dialog; the user cancels it.
  platform::ui::CDialog::ScopedModalHook cancel([](platform::ui::CDialog& d) { d.PressButton(platform::IDCANCEL); });
  RunCases({
      {"click", {"Rectangle poly 0,0 10,5"}, {"click 5,2"}, {"Select 5.000,2.000"}},
      // On its outline: nothing of the demo's lies nearer there.
      {"Shift-click on the selected rectangle", {"select"}, {"click 5,0 shift"}, {"Deselect 5.000,0.000"}},
      {"Shift-click beside it", {"select"}, {"click 20,20 shift"}, {"SelectAdd 20.000,20.000"}},
      {"band", {}, {"press -1,-1", "move 3,3", "move 11,6", "release 11,6"}, {"SelectWindow -1.000,-1.000 11.000,6.000"}},
      // Nine pixels right stay a click at the midpoint; ten to the left too (the band reaches one pixel
      // past the pointer on the right only).
      {"band of 9 pixels", {}, {"press 1,1", "move 1.45,1", "release 1.45,1"}, {"Select 1.225,1.000"}},
      {"band of 10 pixels left", {}, {"press 2,1", "move 1.5,1", "release 1.5,1"}, {"Select 1.750,1.000"}},
      {"band of 10 pixels right", {}, {"press 1,1", "move 1.5,1", "release 1.5,1"}, {"SelectWindow 1.000,1.000 1.500,1.000"}},
      {"Shift band", {}, {"press -1,-1", "move 11,6", "release 11,6 shift"}, {"SelectAddWindow -1.000,-1.000 11.000,6.000"}},
      {"Shift and Alt band", {}, {"press -1,-1", "move 11,6", "key down 18", "release 11,6 shift", "key up 18"},
       {"DeselectWindow -1.000,-1.000 11.000,6.000"}},
      {"Alt alone", {}, {"press -1,-1", "move 11,6", "key down 18", "release 11,6", "key up 18"},
       {"SelectWindow -1.000,-1.000 11.000,6.000"}},
      {"double click", {}, {"click 5,2", "dblclick 5,2", "release 5,2"}, {"Select 5.000,2.000", "Attribute"}},
  });
}

// Under a level turned by 30 degrees a band is no rectangle of the edit cell: its four corners are
// mapped one by one; Shift with Alt keeps the two-point window.
TEST_F(SelectToolsTest, UnderATurnedLevelABandBecomesFourMappedCorners) {
  CCell* via = CurrentProject()->FindCell("via", kFindPlain);
  ASSERT_NE(via, nullptr);
  CTransform turn;
  turn.Set(30, 1, 0, 1000, 2000);
  H().View().SetEditCell(via);
  H().View().SetPlacement(turn, turn.Inverse());
  H().Paint();
  const CTransform& back = H().View().InverseEditTransform();
  const Point p = H().View().ScreenToWorld(300, 200), q = H().View().ScreenToWorld(420, 290);
  const auto text = [&](const Point& v) { return CMouseTool::PointText3(back.Map(v)); };
  H().ClearRecords();
  H().Press(300, 200);
  H().Move(360, 250);
  H().Move(420, 290);
  H().Release(420, 290);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"SelectPolygon " + text(p) + " " + text({p.x, q.y}) + " " + text(q) + " " +
                                                  text({q.x, p.y})});
  H().ClearRecords();
  H().Press(300, 200);
  H().Move(420, 290);
  H().KeyDown(18);
  H().Release(420, 290, 4);
  H().KeyUp(18);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"DeselectWindow " + text(p) + " " + text(q)});
}

TEST_F(SelectToolsTest, DragsEndInTheirLines) {
  RunCases({
      {"hold, then move", {"Rectangle poly 0,0 10,5", "select"}, {"press 5,2", "tick 1", "move 6,2", "move 7,2", "release 7,2"},
       {"Select 5.000,2.000", "Move 2,0"}},
      {"hold on empty space draws a band", {"select"}, {"press -5,-4", "tick 1", "move -4,-3", "move 1,1", "release 1,1"},
       {"SelectWindow -5.000,-4.000 1.000,1.000"}},
      {"Ctrl-drag copies", {"select"}, {"move 5,2", "key down 17", "press 5,2", "move 7,2", "release 7,2", "key up 17"},
       {"CopyTo 2,0"}},
      {"vertex", {"select"}, {"move 10,0", "tick 0", "press 10,0", "move 11,0", "move 12,0", "release 12,0"},
       {"EditVertex 0.000,0.000 12.000,0.000 10.000,5.000 0.000,5.000 0.000,0.000"}},
      {"top edge", {"select"}, {"move 5,5", "tick 0", "press 5,5", "move 5,6", "move 5,7", "release 5,7"},
       {"EditVertex 0.000,0.000 10.000,0.000 10.000,7.000 0.000,7.000 0.000,0.000"}},
      {"reshape released where it began", {"select"}, {"move 10,0", "tick 0", "press 10,0", "move 11,0", "move 10,0", "release 10,0"},
       {}},
      {"move released where it began", {"select"}, {"move 5,2", "tick 0", "press 5,2", "move 6,2", "move 5,2", "release 5,2"}, {}},
      {"circle outline", {"Circle poly 0,0 5", "select"}, {"move 5,0", "tick 0", "press 5,0", "move 6,0", "move 7,0", "release 7,0"},
       {"CShapeChange 0.000,0.000 0.000 7.000 0.000000 0.000000"}},
  });
}

TEST_F(SelectToolsTest, HoverArmsByWhatLiesUnderThePointer) {
  RunLine("Rectangle poly 0,0 10,5");
  RunLine("select");
  const struct {
    const char* at;
    int mode;
    int cursor;
  } rows[] = {
      {"10,0", 29, 222}, {"5,5", 30, 387}, {"10,2", 30, 390}, {"5,2", 12, 204}, {"-8,-4", 10, 315},
  };
  for (const auto& r : rows) {
    Do(std::string("move ") + r.at);
    Do("tick 0");
    EXPECT_EQ(H().ToolMode(), r.mode) << r.at;
    EXPECT_EQ(H().CursorId(), r.cursor) << r.at;
    // A move returns an armed tool to idle.
    Do("move -9,-4.5");
    EXPECT_EQ(H().ToolMode(), 10) << r.at;
  }
  // The left Shift turns a vertex drag into an edge pair; the right one does nothing.
  Do("move 10,0");
  Do("tick 0");
  Do("key down rshift");
  EXPECT_EQ(H().ToolMode(), 29);
  Do("key up rshift");
  Do("key down 16");
  EXPECT_EQ(H().ToolMode(), 31);
  Do("key up 16");
  EXPECT_EQ(H().ToolMode(), 29);
}

TEST_F(SelectToolsTest, CancelledGesturesLeaveTheCellAndTheWindowAsTheyWere) {
  RunLine("Rectangle poly 0,0 10,5");
  RunLine("select");
  const std::string before = H().Dump();
  const std::vector<std::vector<std::string>> gestures = {
      {"move 5,2", "tick 0", "press 5,2", "move 7,2"},
      {"move 5,2", "key down 17", "press 5,2", "move 7,2"},
      {"move 10,0", "tick 0", "press 10,0", "move 12,1"},
      {"move 5,5", "tick 0", "key down 16", "press 5,5", "move 5,7"},
  };
  for (const auto& g : gestures) {
    H().ClearRecords();
    for (const std::string& s : g) Do(s);
    H().KeyDown(27);
    H().KeyUp(27);
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 10) << g[0];
    EXPECT_TRUE(WindowIsClean()) << g[0];
    H().Release(0, 0);
    H().KeyUp(16);
    H().KeyUp(17);
    EXPECT_EQ(ToolLines(), std::vector<std::string>{}) << g[0];
    EXPECT_EQ(H().Dump(), before) << g[0];
  }
  // A tool installed mid-drag takes the drag's feedback with the old tool.
  Do("move 10,0");
  Do("tick 0");
  Do("press 10,0");
  Do("move 12,1");
  Do("tool 13");
  H().Release(0, 0);
  EXPECT_EQ(H().ToolMode(), 13);
  EXPECT_EQ(H().Dump(), before);
  EXPECT_TRUE(WindowIsClean());
}

TEST_F(SelectToolsTest, EditingToolsEndInTheirLines) {
  RunCases({
      {"Move", {"Rectangle poly 0,0 10,5", "select"}, {"tool 13", "click 1,1", "move 2,1", "move 3,1", "click 3,1"}, {"Move 2,0"}},
      {"Move dragged", {"select"}, {"tool 13", "press 1,1", "move 2,2", "release 2,2"}, {"Move 1,1"}},
      {"Move at the anchor", {"select"}, {"tool 13", "click 1,1", "move 2,1", "move 1,1", "click 1,1"}, {}},
      {"AddVertex", {"select"}, {"tool 14", "press 5,5", "release 5,5", "move 4,7", "press 4,7", "release 4,7", "rclick 4,7"},
       {"AddVertex 10.000,5.000 0.000,5.000 4.000,7.000"}},
      {"AddVertex right click at once", {"select"}, {"tool 14", "press 5,5", "release 5,5", "rclick 5,5"}, {}},
      {"EdgeMove", {"select"}, {"tool 38", "click 5,0", "rclick 5,0", "press 5,0", "move 5,1", "move 5,2", "release 5,2"},
       {"EdgeMove 10,0 0,0 0,2"}},
      {"VertexMove", {"select"}, {"tool 39", "click 10,0", "rclick 10,0", "press 10,0", "move 10.5,0", "release 10.5,0"},
       {"VertexMove 10,0 0.5,0"}},
      {"VertexMove of zero length", {"select"}, {"tool 39", "click 10,0", "rclick 10,0", "press 10,0", "release 10,0"}, {}},
      {"DeleteVertex", {"select"}, {"tool 15", "click 10.1,5.1"}, {"DeleteVertex 10.000,5.000"}},
      {"DeleteVertex dragged away", {"select"}, {"tool 15", "press 10,5", "move 11,5", "release 11,5"}, {}},
  });
}

// The words without points install their tools, as typed by the user. AddVertex and DeleteVertex
// report no success even so, so that a macro line of them ends the macro.
TEST_F(SelectToolsTest, TheWordsTypedAloneInstallTheirTools) {
  RunLine("Rectangle poly 0,0 10,5");
  RunLine("select");
  const struct {
    const char* word;
    int mode;
    int result;
  } rows[] = {{"Move", 13, 1}, {"AddVertex", 14, 0}, {"DeleteVertex", 15, 0}, {"EdgeMove", 38, 1}, {"VertexMove", 39, 1}};
  for (const auto& r : rows) {
    EXPECT_EQ(H().Run(r.word, {}, false), r.result) << r.word;
    EXPECT_EQ(H().ToolMode(), r.mode) << r.word;
    H().Run("Cancel", {}, false);
    EXPECT_EQ(H().ToolMode(), 10) << r.word;
  }
}

TEST_F(SelectToolsTest, ViewQueriesOnTheSelection) {
  RunLine("Rectangle poly 0,0 10,5");
  RunLine("select");
  CCellView& v = H().View();
  EXPECT_EQ(v.CountSelectedOfKinds(kKindBox), 1);
  EXPECT_EQ(v.CountSelectedOfKinds(kKindCircle | kKindEllipse), 0);
  ASSERT_NE(v.FirstSelectedOfKinds(103), nullptr);
  EXPECT_FALSE(v.DrawSelectedInstanceContents(Cell()));
  // The document sees the tool modes.
  EXPECT_EQ(v.GetToolMode(), 10);
  Do("move 10,0");
  Do("tick 0");
  EXPECT_EQ(v.GetToolMode(), 29);
  v.ResetSelectTool();
  EXPECT_EQ(v.GetToolMode(), 10);
  EXPECT_EQ(H().CursorId(), 315);
  EXPECT_TRUE(v.IsTimerRunning(0));
}

// A question answered while a drag runs leaves the drag going and Esc ends it cleanly; the window closed
// mid-drag loses nothing (the copies the drags work on go with the tool) and the button coming up over
// the closed window reaches nothing.
TEST_F(SelectToolsTest, AQuestionAnsweredOrTheViewClosedMidDragLosesNothing) {
  const struct {
    const char* name;
    std::vector<std::string> steps;
    int mode;  // the tool's mode while the drag runs
  } rows[] = {
      {"move drag", {"move 5,2", "tick 0", "press 5,2", "move 6,2", "move 7,2"}, 12},
      {"copy drag", {"move 5,2", "key down 17", "press 5,2", "move 6,2", "move 7,2"}, 27},
      {"vertex drag", {"move 10,0", "tick 0", "press 10,0", "move 11,0", "move 12,1"}, 29},
      {"edge drag", {"move 5,5", "tick 0", "press 5,5", "move 5,6", "move 5,7"}, 30},
      {"Move tool", {"tool 13", "click 1,1", "move 2,1", "move 3,1"}, 13},
      {"AddVertex preview", {"tool 14", "press 5,5", "release 5,5", "move 4,7"}, 14},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RunLine("Rectangle poly 0,0 10,5");
    RunLine("select");
    const std::string before = H().Dump();
    for (const std::string& s : r.steps) Do(s);
    // The cell is modified: closing asks, and Cancel keeps the window and the drag.
    H().Prompts().AnswerMessageBox(platform::IDCANCEL);  // "Save Changes to Cell?"
    EXPECT_EQ(H().Frame().RunWord("CloseCell"), 0);
    ASSERT_TRUE(H().IsOpen());
    EXPECT_EQ(H().ToolMode(), r.mode);
    H().KeyDown(27);
    H().KeyUp(27);
    H().Release(0, 0);
    H().KeyUp(17);
    H().Paint();
    EXPECT_TRUE(WindowIsClean());
    EXPECT_EQ(H().Dump(), before);
    H().Run("Cancel", {}, false);
    // Again, and this time the window closes.
    for (const std::string& s : r.steps) Do(s);
    H().Prompts().AnswerMessageBox(platform::IDNO);
    EXPECT_EQ(H().Frame().RunWord("CloseCell"), 1);
    H().Paint();
    EXPECT_FALSE(H().IsOpen());
    H().Release(300, 260);
    H().KeyUp(17);
    H().Paint();
    TearDown();
    SetUp();
  }
}

// The rulers of a reshape: with "SMovingVertexEdgeRuler" on, the window shows pixels of the ruler pen
// about the dragged vertex or edge while the back buffer has none of them; off, a drag shows none; Esc
// takes them away with the drag.
TEST_F(SelectToolsTest, ReshapeRulersShowInTheWindowOnlyWhileTheDragRunsAndOnlyWhenAsked) {
  RunLine("Rectangle poly 0,0 10,5");
  RunLine("select");
  const auto* tool = dynamic_cast<const CMouseTool*>(H().View().Tool());
  ASSERT_NE(tool, nullptr);
  const platform::Pen* pen = tool->GetSystemPen(kSysRuler);
  ASSERT_NE(pen, nullptr);
  const QRgb ruler = qRgb(platform::RedOf(pen->color), platform::GreenOf(pen->color), platform::BlueOf(pen->color));
  // Pixels of the ruler colour in the window that the back buffer does not have, and their bounds.
  const auto ruler_pixels = [&](QRect* bounds) {
    const QImage w = H().WindowImage(), b = H().BackBuffer();
    int n = 0;
    QRect r;
    for (int y = 0; y < w.height(); ++y)
      for (int x = 0; x < w.width(); ++x)
        if (w.pixel(x, y) != b.pixel(x, y) && (w.pixel(x, y) & 0xffffff) == (ruler & 0xffffff)) {
          ++n;
          r |= QRect(x, y, 1, 1);
        }
    if (bounds) *bounds = r;
    return n;
  };
  const struct {
    const char* name;
    std::vector<std::string> drag;
    const char* near;  // a point the rulers lie about
  } rows[] = {
      {"vertex", {"move 10,0", "tick 0", "press 10,0", "move 11,0", "move 12,1"}, "12,1"},
      {"top edge", {"move 5,5", "tick 0", "press 5,5", "move 5,6", "move 5,7"}, "5,7"},
  };
  const std::string before = H().Dump();
  for (int on : {1, 0}) {
    H().Frame().EditorSettings().SetMovingVertexEdgeRuler(on);
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (on ? ", rulers on" : ", rulers off"));
      for (const std::string& step : r.drag) Do(step);
      QRect bounds;
      const int n = ruler_pixels(&bounds);
      if (on) {
        EXPECT_GT(n, 20);
        // Within the rectangle's neighbourhood: 10 x 5 um is 200 x 100 pixels here.
        const platform::PixPoint at = Pixel(r.near);
        EXPECT_TRUE(bounds.adjusted(-80, -80, 80, 80).contains(at.x, at.y)) << bounds.x() << "," << bounds.y();
        EXPECT_LT(bounds.width(), 400);
        EXPECT_LT(bounds.height(), 300);
      } else {
        EXPECT_EQ(n, 0);
      }
      H().KeyDown(27);
      H().KeyUp(27);
      H().Release(0, 0);
      H().Paint();
      EXPECT_EQ(ruler_pixels(nullptr), 0);
      EXPECT_TRUE(WindowIsClean());
      EXPECT_EQ(H().Dump(), before);
    }
  }
}

}  // namespace

#ifdef COMMAND_CONSOLE

namespace {

// Each gesture on one copy of the demo project and the lines it echoed typed through command_console on
// another, whose view is set to the window's (".view") so that typed picks use the same squares: the
// cells dump alike, selection included, after every row, and the journals hold the same lines. A row
// whose word has no handler yet is left out, naming it.
TEST_F(SelectToolsTest, AClickThatClearsTheReferencePointIsJournaled) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  RunLine("Rectangle poly 0,0 10,5");
  RunLine("ReferencePoint 1,1");
  ASSERT_EQ(H().View().GetReferencePoint().x, 1000);
  Do("click 5,2");
  EXPECT_EQ(H().View().GetReferencePoint().x, kNoReferencePoint);
  // Only the click that cleared a point writes the line.
  Do("click 5,2");
  std::vector<std::string> lines = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  const auto at = std::find(lines.begin(), lines.end(), "referencepoint 1,1");
  ASSERT_NE(at, lines.end());
  lines.erase(lines.begin(), at + 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "clearreferencepoint");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "clearreferencepoint"), 1);
}

TEST_F(SelectToolsTest, GesturesAndTypedLinesGiveTheSameCellAndJournal) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  // The double click's Attribute dialog is cancelled, as in the tables above.
  platform::ui::CDialog::ScopedModalHook cancel([](platform::ui::CDialog& d) { d.PressButton(platform::IDCANCEL); });
  struct Row {
    const char* name;
    const char* make;  // the fixture's creation line
    bool selected;     // the made object selected before the gesture
    std::vector<std::string> steps;
    std::vector<std::string> lines;
  };
  const char* rect = "Rectangle poly 0,0 10,5";
  const std::vector<Row> rows = {
      {"click", rect, false, {"click 5,2"}, {"Select 5.000,2.000"}},
      // 8 pixels beside the outline: outside the window's pick square of 5 pixels.
      {"click just beside it", rect, false, {"click 10.4,2"}, {"Select 10.400,2.000"}},
      {"Shift-click on it", rect, true, {"click 5,0 shift"}, {"Deselect 5.000,0.000"}},
      {"Shift-click beside it", rect, true, {"click 20,20 shift"}, {"SelectAdd 20.000,20.000"}},
      {"band", rect, false, {"press -1,-1", "move 3,3", "move 11,6", "release 11,6"},
       {"SelectWindow -1.000,-1.000 11.000,6.000"}},
      {"band of 9 pixels", rect, false, {"press 1,1", "move 1.45,1", "release 1.45,1"}, {"Select 1.225,1.000"}},
      {"Shift and Alt band", rect, true, {"press -1,-1", "move 11,6", "key down 18", "release 11,6 shift", "key up 18"},
       {"DeselectWindow -1.000,-1.000 11.000,6.000"}},
      {"hold, then drag", rect, true, {"press 5,2", "tick 1", "move 6,2", "move 7,2", "release 7,2"},
       {"Select 5.000,2.000", "Move 2,0"}},
      {"Ctrl-drag", rect, true, {"move 5,2", "key down 17", "press 5,2", "move 7,2", "release 7,2", "key up 17"},
       {"CopyTo 2,0"}},
      {"vertex drag", rect, true, {"move 10,0", "tick 0", "press 10,0", "move 11,0", "move 12,0", "release 12,0"},
       {"EditVertex 0.000,0.000 12.000,0.000 10.000,5.000 0.000,5.000 0.000,0.000"}},
      {"top edge drag", rect, true, {"move 5,5", "tick 0", "press 5,5", "move 5,6", "move 5,7", "release 5,7"},
       {"EditVertex 0.000,0.000 10.000,0.000 10.000,7.000 0.000,7.000 0.000,0.000"}},
      {"circle outline", "Circle poly 0,0 5", true,
       {"move 5,0", "tick 0", "press 5,0", "move 6,0", "move 7,0", "release 7,0"},
       {"CShapeChange 0.000,0.000 0.000 7.000 0.000000 0.000000"}},
      {"AddVertex", rect, true,
       {"tool 14", "press 5,5", "release 5,5", "move 4,7", "press 4,7", "release 4,7", "rclick 4,7"},
       {"AddVertex 10.000,5.000 0.000,5.000 4.000,7.000"}},
      {"EdgeMove", rect, true, {"tool 38", "click 5,0", "rclick 5,0", "press 5,0", "move 5,1", "move 5,2", "release 5,2"},
       {"EdgeMove 10,0 0,0 0,2"}},
      {"VertexMove", rect, true, {"tool 39", "click 10,0", "rclick 10,0", "press 10,0", "move 10.5,0", "release 10.5,0"},
       {"VertexMove 10,0 0.5,0"}},
      {"DeleteVertex", rect, true, {"tool 15", "click 10.1,5.1"}, {"DeleteVertex 10.000,5.000"}},
      {"Move", rect, true, {"tool 13", "click 1,1", "move 2,1", "move 3,1", "click 3,1"}, {"Move 2,0"}},
  };
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  const Rect area = H().View().VisibleWorldRect();
  char view_line[160];
  std::snprintf(view_line, sizeof view_line, ".view %s %s %dx%d\n", CMouseTool::PointText3({area.left, area.bottom}).c_str(),
                CMouseTool::PointText3({area.right, area.top}).c_str(), H().View().ClientWidth(), H().View().ClientHeight());
  std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\n" + std::string(view_line);
  std::vector<std::string> dumps;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RunLine(r.make);
    script += std::string(r.make) + "\n";
    if (r.selected) {
      RunLine("select");
      script += ".select " + std::to_string(Cell()->GetObjectSlots() - 1) + "\n";
    }
    H().ClearRecords();
    for (const std::string& step : r.steps) Do(step);
    EXPECT_EQ(ToolLines(), r.lines);
    bool available = true;
    for (const std::string& e : H().Echoes()) available = available && e.find("is not available") == std::string::npos;
    H().KeyDown(27);
    H().KeyUp(27);
    H().Run("Cancel", {}, false);
    if (!available) {
      std::printf("[ skipped ] %s: '%s' waits for its handler\n", r.name, r.lines.back().c_str());
    } else {
      for (const std::string& l : r.lines) script += l + "\n";
      script += ".dump row" + std::to_string(dumps.size()) + ".dump\n";
      dumps.push_back(DumpCell(*Cell()));
    }
    // Both sides clear the cell the same way: the next row starts from an empty one.
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
    script += "SelectAll\nDelete\n";
  }
  EXPECT_GE(dumps.size(), rows.size() - 2);
  const std::vector<std::string> gesture_journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ExpectConsoleReplaysAlike(console_dir, script, dumps, gesture_journal);
}

// A band inside a level turned by 30 degrees (edit in place in an instance placed so) and its echoed
// SelectPolygon typed at the same level in command_console select alike and journal alike.
TEST_F(SelectToolsTest, ABandUnderATurnedLevelAndItsTypedLineSelectAlike) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  const char* place = "Instance via 5,5 30 5 NO 1 1";
  RunLine(place);
  const int instance = Cell()->GetObjectSlots() - 1;
  RunLine("select");
  // The changed top is saved before its instance is entered (both sides answer Yes).
  H().Prompts().AnswerMessageBox(platform::IDYES);
  ASSERT_EQ(H().Run("EditPlaceDown", {}, false), 1);
  H().Paint();
  ASSERT_EQ(Cell()->GetName(), "via");
  H().ClearRecords();
  // Corners along 15 degrees in the cell: on the screen the band is about square and holds the circle
  // wholly (the window selects what lies wholly inside, as SIncludeAll says by default).
  for (const char* step : {"press -0.4,0.2", "move 0.5,0.45", "move 1.4,0.7", "release 1.4,0.7"}) Do(step);
  const std::vector<std::string> lines = ToolLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("SelectPolygon ", 0), 0u) << lines[0];
  const std::string dump = DumpCell(*Cell());
  EXPECT_NE(dump.find(" sel "), std::string::npos) << dump;  // the band caught something
  ASSERT_EQ(H().Run("EditPlaceTop", {}, false), 1);
  const std::vector<std::string> gesture_journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));

  // The window's SIncludeAll default (ON) given to the console, which starts with it OFF.
  const std::string script = ".set SDisableJournaling 0\n.set SIncludeAll 1\n.project demo.prj\n.open top\n" + std::string(place) + "\n.select " +
                             std::to_string(instance) + "\n.answer yes\nEditPlaceDown\n" + lines[0] + "\n.dump turned.dump\nEditPlaceTop\n.crash\n";
  ASSERT_TRUE(platform::WriteWholeFile(console_dir + "/turned.script", script));
  platform::StartOptions options;
  options.working_folder = console_dir;
  options.output_file = console_dir + "/console.out";
  EXPECT_EQ(platform::RunProcess(COMMAND_CONSOLE, {"turned.script"}, options), 0) << ReadFileBytes(options.output_file);
  EXPECT_EQ(dump, ReadFileBytes(console_dir + "/turned.dump"));
  EXPECT_EQ(gesture_journal, JournalCommands(ReadFileBytes(console_dir + "/top._00/Journaling.pro")));
}

}  // namespace
#endif
