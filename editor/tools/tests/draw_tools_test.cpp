// The drawing tools in a real main frame offscreen: each gesture, the command it ran and the echo it
// wrote, over a fresh copy of the demo project.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace {

// A gesture step at a point in micrometres.
struct Step {
  enum Kind { kPress, kClick, kRelease, kMove, kRPress, kRRelease, kDblClick, kKey, kLayer } kind;
  double x = 0, y = 0;
  int modifiers = 0;  // 4 Shift, 8 Ctrl; the key code for kKey
  const char* layer = nullptr;
};

Step Press(double x, double y, int m = 0) { return {Step::kPress, x, y, m}; }
Step Release(double x, double y, int m = 0) { return {Step::kRelease, x, y, m}; }
Step Move(double x, double y, int m = 0) { return {Step::kMove, x, y, m}; }
Step Click(double x, double y, int m = 0) { return {Step::kClick, x, y, m}; }
Step RightClick(double x, double y) { return {Step::kRRelease, x, y}; }
Step Key(int code) { return {Step::kKey, 0, 0, code}; }
Step Layer(const char* name) { return {Step::kLayer, 0, 0, 0, name}; }

struct Case {
  const char* name;
  std::vector<std::string> setup;  // command lines run first
  std::vector<Step> gesture;
  const char* command;  // the command the gesture ran; null: none
  const char* echo;     // the last line of the command window after the gesture
};

class DrawToolsTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    harness_ = h_.get();
    // 0.05 um a pixel: every point of the tables lies on a pixel and on the grid.
    harness_->Run("Zoom", {"-10,-5", "30,20"}, false);
    harness_->Paint();
  }

  // A command line, or "layer NAME" to pick the current layer in the layer pane.
  void RunLine(const std::string& line) {
    if (line.rfind("layer ", 0) == 0) {
      CCommandHost* host = CommandHost();
      ASSERT_TRUE(host && host->GetLayerPane() && host->GetLayerPane()->SetCurrentLayer(line.substr(6))) << line;
      return;
    }
    CCommand c;
    c.ParseLine(line);
    harness_->Run(c.GetName(), c.Args(), false);
  }

  void Do(const Step& s) {
    const platform::PixPoint p = harness_->View().EditToClient(
        Point{RoundToInt32(s.x * 1000), RoundToInt32(s.y * 1000)});
    switch (s.kind) {
      case Step::kPress: harness_->Press(p.x, p.y, s.modifiers); break;
      case Step::kClick:
        harness_->Press(p.x, p.y, s.modifiers);
        harness_->Release(p.x, p.y, s.modifiers);
        break;
      case Step::kRelease: harness_->Release(p.x, p.y, s.modifiers); break;
      case Step::kMove: harness_->Move(p.x, p.y, s.modifiers); break;
      case Step::kRPress: harness_->Press(p.x, p.y, s.modifiers, true); break;
      case Step::kRRelease:
        harness_->Press(p.x, p.y, s.modifiers, true);
        harness_->Release(p.x, p.y, s.modifiers, true);
        break;
      case Step::kDblClick: harness_->DoubleClick(p.x, p.y, s.modifiers); break;
      case Step::kKey: harness_->KeyDown(s.modifiers); harness_->KeyUp(s.modifiers); break;
      case Step::kLayer: RunLine(std::string("layer ") + s.layer); break;
    }
  }

  // The tool's own command among those run (the word of the setup's tool and the selection commands
  // left out).
  std::string ToolCommand() const {
    const std::vector<std::string>& all = harness_->Commands();
    for (auto c = all.rbegin(); c != all.rend(); ++c)
      if (c->rfind("Cancel", 0) != 0 && c->rfind("layerchange", 0) != 0 && c->rfind("LayerChange", 0) != 0) return *c;
    return {};
  }
  bool HasEcho(const std::string& line) const {
    for (std::string e : harness_->Echoes()) {
      while (!e.empty() && (e.back() == '\r' || e.back() == '\n')) e.pop_back();
      if (e == line) return true;
    }
    return false;
  }
  std::string LastEcho() const {
    std::vector<std::string> lines = harness_->Echoes();
    if (lines.empty()) return {};
    std::string last = lines.back();
    while (!last.empty() && (last.back() == '\r' || last.back() == '\n')) last.pop_back();
    return last;
  }

  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      for (const std::string& line : c.setup) RunLine(line);
      harness_->ClearRecords();
      for (const Step& s : c.gesture) Do(s);
      EXPECT_EQ(ToolCommand(), c.command ? c.command : "") << c.name;
      if (c.echo) {
        EXPECT_TRUE(HasEcho(c.echo)) << c.name << ": " << LastEcho();
      }
      Do(Key(27));  // Esc: back to the select tool for the next case
    }
  }

  CToolHarness* harness_ = nullptr;
};

TEST_F(DrawToolsTest, Rectangles) {
  const std::vector<Step> drag{Press(1, 5), Move(3, 3), Release(4.5, 2)};
  RunCases({
      {"drag", {"layer poly", "Rectangle"}, drag, "Rectangle poly 1,5 4.5,2", "Command>  Rectangle 1,5 4.5,2"},
      {"the other way", {"Rectangle"}, {Press(4.5, 2), Move(3, 3), Release(1, 5)}, "Rectangle poly 1,5 4.5,2",
       "Command>  Rectangle 1,5 4.5,2"},
      {"Shift at the release", {"Rectangle"}, {Press(0, 0), Move(2, -1), Release(3, -1, 4)}, "Rectangle poly 0,0 1,-1",
       "Command>  Rectangle 0,0 1,-1"},
      {"click, move, click", {"Rectangle"}, {Click(0, 0), Move(2, 1), Click(2, 1)}, "Rectangle poly 0,1 2,0",
       "Command>  Rectangle 0,1 2,0"},
      {"zero width", {"Rectangle"}, {Press(1, 1), Move(1, 3), Release(1, 4)}, nullptr,
       "Warning>  Width/Height of rectangle must be more than zero."},
      {"layer picked mid-gesture", {"Rectangle"}, {Press(1, 5), Move(3, 3), Layer("metal1"), Move(4, 2), Release(4.5, 2)},
       "Rectangle metal1 1,5 4.5,2", "Command>  Rectangle 1,5 4.5,2"},
      {"right click drops the band", {"layer poly", "Rectangle"}, {Press(1, 5), Move(3, 3), RightClick(3, 3)}, nullptr,
       nullptr},
      {"cut-out", {"Rectangle metal1 -5,-3 -1,-1", "CutoutRectangle"}, {Press(0, 0), Move(2, 1), Release(3, 2)},
       "CutOutRectangle 0,2 3,0", "Command>  CutoutRectangle 0,2 3,0"},
  });
}

TEST_F(DrawToolsTest, Polygons) {
  const std::vector<Step> straight{Click(0, 0), Move(5, 0),  Click(10, 0),     Move(10, 3),
                                   Click(10, 5), Move(9, 5), RightClick(9, 5)};
  RunCases({
      {"straight", {"layer metal1", "SnapMode straight", "Polygon"}, straight, "Polygon metal1 0,0 10,0 10,5 0,0",
       "Command>  Polygon metal1 0,0 10,0 10,5 0,0"},
      {"vert", {"SnapMode vert", "Polygon"}, {Click(0, 0), Move(3, 2), Click(3, 2), Move(3, 3), RightClick(3, 3)},
       "Polygon metal1 0,0 0,2 3,2 3,0 0,0", "Command>  Polygon metal1 0,0 0,2 3,2 3,0 0,0"},
      {"Backspace takes a click back",
       {"SnapMode straight", "Polygon"},
       {Click(0, 0), Move(5, 0), Click(10, 0), Move(15, 15), Click(20, 20), Key(8), Click(10, 5), Move(9, 5),
        RightClick(9, 5)},
       "Polygon metal1 0,0 10,0 10,5 0,0", "Command>  Polygon metal1 0,0 10,0 10,5 0,0"},
      {"layer picked mid-gesture",
       {"Polygon"},
       {Click(0, 0), Move(5, 0), Click(10, 0), Move(10, 3), Layer("poly"), Click(10, 5), Move(9, 5), RightClick(9, 5)},
       "Polygon poly 0,0 10,0 10,5 0,0", nullptr},
      {"right click before a move", {"Polygon"}, {Click(0, 0), RightClick(0, 0)}, nullptr, nullptr},
      {"add", {"Rectangle metal1 -5,-3 -1,-1", "AddPoly"}, straight, "AddPoly 0,0 10,0 10,5 0,0",
       "Command>  AddPoly  0,0 10,0 10,5 0,0"},
  });
}

TEST_F(DrawToolsTest, Paths) {
  const std::vector<Step> wire{Click(0, 0), Move(2, 2), Click(5, 5), Move(7, 3), Click(10, 0), Move(11, 0),
                               RightClick(11, 0)};
  RunCases({
      {"form 0", {"layer metal1", "SnapMode straight", "Path"}, wire, "Path metal1 0,0 5,5 10,0",
       "Command>  Path metal1 0,0 5,5 10,0"},
      {"after Path 0.5 1", {"Path 0.5 1"}, wire, "Path 0.5 1 metal1 0,0 5,5 10,0",
       "Command>  Path 0.5 1 metal1 0,0 5,5 10,0"},
      {"vert press, Backspace", {"Path", "SnapMode vert"},
       {Click(0, 0), Move(1, 1), Click(3, 2), Key(8), Click(0, 4), Move(1, 4), RightClick(1, 4)},
       "Path metal1 0,0 0,4", "Command>  Path metal1 0,0 0,4"},
  });
}

TEST_F(DrawToolsTest, EllipsesAndArcs) {
  RunCases({
      {"ellipse", {"layer metal1", "Ellipse"}, {Press(0, 0), Move(2, 1), Release(3, 2)}, "Ellipse metal1 1.5,1 1.5 1",
       "Command>  Ellipse 1.5,1 1.5 1"},
      {"circle about the press", {"Ellipse"}, {Press(0, 0), Move(2, 1, 8), Release(3, 4, 8)}, "Circle metal1 0,0 5",
       "Command>  Circle 0,0 5"},
      {"arc", {"Arc"}, {Click(0, 0), Move(0.5, 0), Click(1, 0), Move(1.5, 0), Click(2, 0), Move(1, 1), Click(0, 2)},
       "Arc metal1 0,0 1 2 0 90", "Command>  Arc metal1 0,0 1 2 0 90"},
      {"donut", {"Arc"}, {Click(0, 0), Move(0.5, 0), Click(1, 0), Move(1.5, 0), Click(2, 0), Move(1, 1), Click(2, 0)},
       "Arc metal1 0,0 1 2 0 0", nullptr},
      {"circle of the second radius", {"Arc"},
       {Click(0, 0), Move(0.5, 0), Click(0, 0), Move(1.5, 0), Click(2, 0), Move(1, 1), Click(2, 0)},
       "Circle metal1 0,0 2", "Command>  Circle 0,0 2"},
      {"right clicks step back", {"Arc"},
       {Click(0, 0), Move(0.5, 0), Click(1, 0), Move(1.5, 0), Click(2, 0), Move(1, 1), RightClick(1, 1),
        RightClick(1, 1), Move(0.7, 0), Click(1, 0), Move(1.5, 0), Click(2, 0), Move(1, 1), Click(0, 2)},
       "Arc metal1 0,0 1 2 0 90", nullptr},
      {"ellipse, layer picked mid-gesture", {"Ellipse"}, {Press(0, 0), Move(2, 1), Layer("poly"), Move(2.5, 1.5),
       Release(3, 2)}, "Ellipse poly 1.5,1 1.5 1", "Command>  Ellipse 1.5,1 1.5 1"},
      {"arc, layer picked mid-gesture", {"Arc"},
       {Click(0, 0), Move(0.5, 0), Click(1, 0), Layer("metal1"), Move(1.5, 0), Click(2, 0), Move(1, 1), Click(0, 2)},
       "Arc metal1 0,0 1 2 0 90", "Command>  Arc metal1 0,0 1 2 0 90"},
  });
}

// A technology loaded in the middle of a gesture replaces the layers' display records; the tools keep
// the layer by number and fetch its record again, and follow the layer the load makes current.
TEST_F(DrawToolsTest, TechnologyLoadedMidGesture) {
  RunLine("layer poly");
  for (const char* tool : {"Rectangle", "Path"}) {
    RunLine(tool);
    harness_->ClearRecords();
    for (Step s : {Press(1, 5), Move(3, 3)}) Do(s);
    harness_->Run("LoadTech", {TempPath("demo/demo.tec"), TempPath("demo")}, false);
    harness_->Paint();
    // The load picks the technology's first layer as the current one, which the gesture follows.
    const std::string layer = CommandHost()->GetLayerPane()->GetCurrentLayerName();
    EXPECT_EQ(layer, "metal1");
    if (std::string(tool) == "Rectangle") {
      for (Step s : {Move(4, 2), Release(4.5, 2)}) Do(s);
      EXPECT_EQ(ToolCommand(), "Rectangle " + layer + " 1,5 4.5,2");
    } else {
      for (Step s : {Release(1, 5), Move(3, 3), Click(4.5, 2), Move(5, 2), RightClick(5, 2)}) Do(s);
      EXPECT_EQ(ToolCommand(), "Path " + layer + " 1,5 4.5,2");
    }
    Do(Key(27));
  }
}

// A zoom in the middle of a polygon sets the polygon tool aside; after the zoom box the band comes back
// at the new scale and the clicks go on where they left off.
TEST_F(DrawToolsTest, ZoomMidPolygonKeepsTheGesture) {
  RunLine("layer metal1");
  RunLine("SnapMode straight");
  RunLine("Polygon");
  harness_->ClearRecords();
  for (Step s : {Click(0, 0), Move(5, 0), Click(10, 0), Move(10, 3)}) Do(s);
  const Rect before = harness_->ViewArea();
  harness_->Run("Zoom", {}, false);
  EXPECT_EQ(harness_->SuspendedMode(), 3);
  for (Step s : {Press(-5, -5), Move(5, 5), Release(15, 10)}) Do(s);
  harness_->Paint();
  EXPECT_EQ(harness_->SuspendedMode(), -1);
  EXPECT_EQ(harness_->ToolMode(), 3);
  EXPECT_NE(harness_->ViewArea().right - harness_->ViewArea().left, before.right - before.left);
  Do(Move(10, 4));
  EXPECT_FALSE(harness_->WindowImage() == harness_->BackBuffer()) << "the band is back";
  for (Step s : {Click(10, 5), Move(9, 5), RightClick(9, 5)}) Do(s);
  EXPECT_EQ(ToolCommand(), "Polygon metal1 0,0 10,0 10,5 0,0");
}

// Ctrl presses bend the path; Backspace after the third takes the straight two-vertex run back.
TEST_F(DrawToolsTest, CtrlCurveAndLongPath) {
  RunLine("layer metal1");
  RunLine("SnapMode straight");
  RunLine("Path");
  harness_->ClearRecords();
  harness_->KeyDown(17);
  for (Step s : {Click(0, 0, 8), Move(0.5, 0.5, 8), Click(1, 1, 8), Move(1.5, 0.5, 8), Click(2, 0, 8)}) Do(s);
  harness_->KeyUp(17);
  Do(Move(3, 0));
  Do(RightClick(3, 0));
  CCommand run;
  run.ParseLine(ToolCommand());
  ASSERT_EQ(run.GetName(), "Path");
  const std::vector<std::string>& args = run.Args();
  EXPECT_LE(args.size(), 24u);
  EXPECT_GT(args.size(), 5u);
  EXPECT_EQ(args[1], "0,0");
  EXPECT_NE(std::find(args.begin(), args.end(), "1,1"), args.end());
  EXPECT_EQ(args.back(), "2,0");

  // 400 presses: the echo stops at about 4,000 characters, the command carries them all.
  harness_->Run("Zoom", {"-100,-50", "300,200"}, false);  // 0.5 um a pixel: long point texts
  harness_->ClearRecords();
  for (int i = 0; i < 400; ++i) Do(Click(-99.5 + (i % 100), -49.5 + (i / 100) * 10 + (i % 2)));
  Do(Move(20, 10));
  Do(RightClick(20, 10));
  run.ParseLine(ToolCommand());
  EXPECT_EQ(run.GetArgCount(), 401);
  const std::string echo = LastEcho();
  EXPECT_GT(echo.size(), 4000u);
  EXPECT_LT(echo.size(), 4100u);
  EXPECT_NE(echo.find(" ... " + run.GetArg(400)), std::string::npos);
}

// Esc in the middle of a gesture leaves the window as it was before the gesture.
// A gesture's moves, its gravity snap and the paints of its feedback only read the cell: its change
// count, which says whether the cell's swap image still stands, stays put.
TEST_F(DrawToolsTest, FeedbackAndSnapLeaveTheCellUnchanged) {
  CEditorSettings& settings = harness_->Frame().EditorSettings();
  settings.SetSnapEnable(1);
  settings.SetSnapDistance(10);
  settings.GravityCoordMode = 1;
  RunLine("layer metal1");
  RunLine("Rectangle metal1 -5,-3 -1,-1");  // selected: the cut-out tool stays
  const CCell* cell = harness_->View().GetEditCell();
  ASSERT_NE(cell, nullptr);
  for (const char* tool : {"CutoutRectangle", "Rectangle", "Polygon"}) {
    RunLine(tool);
    const int mode = harness_->ToolMode();
    harness_->Paint();
    const uint64_t changes = cell->GetStoreChanges();
    for (Step s : {Click(0, 0), Move(-1.1, -1.1), Move(2, 1)}) Do(s);
    harness_->View().Redraw(false);
    harness_->Paint();
    EXPECT_EQ(harness_->ToolMode(), mode) << tool;
    EXPECT_EQ(cell->GetStoreChanges(), changes) << tool;
    Do(Key(27));
  }
}

TEST_F(DrawToolsTest, EscLeavesNoFeedback) {
  RunLine("layer metal1");
  for (const char* tool : {"Rectangle", "Polygon", "Path", "Ellipse", "Arc"}) {
    RunLine(tool);
    harness_->Paint();
    const QImage before = harness_->WindowImage();
    for (Step s : {Click(0, 0), Move(3, 2)}) Do(s);
    EXPECT_FALSE(harness_->WindowImage() == before) << tool << ": feedback shown";
    Do(Key(27));
    harness_->Paint();
    EXPECT_EQ(harness_->ToolMode(), 10) << tool;
    // Restoring from the back buffer may also take the window's own marks off; a pixel that is neither
    // the old window's nor the picture's is feedback left behind.
    const QImage after = harness_->WindowImage(), picture = harness_->BackBuffer();
    int left_over = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x)
        left_over += after.pixel(x, y) != before.pixel(x, y) && after.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(left_over, 0) << tool;
  }
}

}  // namespace

#ifdef COMMAND_CONSOLE

// Every gesture that creates an object, on one copy of the demo project, and the line it ran typed
// through command_console on another copy: the cells dump alike after each row and the journals hold
// the same command lines.
TEST_F(DrawToolsTest, GesturesAndTypedLinesGiveTheSameCellAndJournal) {
  harness_->Frame().EditorSettings().SetDisableJournaling(0);
  const std::vector<Step> wire{Click(0, 0), Move(2, 2), Click(5, 5), Move(7, 3), Click(10, 0), Move(11, 0),
                               RightClick(11, 0)};
  const std::vector<Step> straight{Click(0, 0), Move(5, 0),  Click(10, 0),     Move(10, 3),
                                   Click(10, 5), Move(9, 5), RightClick(9, 5)};
  const std::vector<Step> arc{Click(0, 0), Move(0.5, 0), Click(1, 0), Move(1.5, 0), Click(2, 0), Move(1, 1)};
  const std::vector<Case> rows = {
      {"rectangle", {"layer poly", "SnapMode straight", "Rectangle"}, {Press(1, 5), Move(3, 3), Release(4.5, 2)},
       "Rectangle poly 1,5 4.5,2", nullptr},
      {"rectangle, Shift", {"Rectangle"}, {Press(0, 0), Move(2, -1), Release(3, -1, 4)}, "Rectangle poly 0,0 1,-1",
       nullptr},
      {"rectangle, clicks", {"Rectangle"}, {Click(0, 0), Move(2, 1), Click(2, 1)}, "Rectangle poly 0,1 2,0", nullptr},
      {"rectangle, layer mid-gesture", {"Rectangle"},
       {Press(1, 5), Move(3, 3), Layer("metal1"), Move(4, 2), Release(4.5, 2)}, "Rectangle metal1 1,5 4.5,2", nullptr},
      {"polygon", {"Polygon"}, straight, "Polygon metal1 0,0 10,0 10,5 0,0", nullptr},
      {"polygon, vert", {"SnapMode vert", "Polygon"}, {Click(0, 0), Move(3, 2), Click(3, 2), Move(3, 3), RightClick(3, 3)},
       "Polygon metal1 0,0 0,2 3,2 3,0 0,0", nullptr},
      {"path, form 0", {"SnapMode straight", "Path"}, wire, "Path metal1 0,0 5,5 10,0", nullptr},
      {"path, layer mid-gesture", {"Path"},
       {Click(0, 0), Move(2, 2), Click(5, 5), Layer("poly"), Move(7, 3), Click(10, 0), Move(11, 0), RightClick(11, 0)},
       "Path poly 0,0 5,5 10,0", nullptr},
      {"path after Path 0.5 1", {"layer metal1", "Path 0.5 1"}, wire, "Path 0.5 1 metal1 0,0 5,5 10,0", nullptr},
      {"path, Ctrl curve", {"Path"},
       {Click(0, 0, 8), Move(0.5, 0.5, 8), Click(1, 1, 8), Move(1.5, 0.5, 8), Click(2, 0, 8), Move(3, 0),
        RightClick(3, 0)},
       nullptr, nullptr},
      {"ellipse", {"Ellipse"}, {Press(0, 0), Move(2, 1), Release(3, 2)}, "Ellipse metal1 1.5,1 1.5 1", nullptr},
      {"circle", {"Ellipse"}, {Press(0, 0), Move(2, 1, 8), Release(3, 4, 8)}, "Circle metal1 0,0 5", nullptr},
      {"arc", {"Arc"}, [&] { auto s = arc; s.push_back(Click(0, 2)); return s; }(), "Arc metal1 0,0 1 2 0 90", nullptr},
      {"donut", {"Arc"}, [&] { auto s = arc; s.push_back(Click(2, 0)); return s; }(), "Arc metal1 0,0 1 2 0 0", nullptr},
  };
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\n";
  std::vector<std::string> dumps;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Case& c = rows[k];
    for (const std::string& line : c.setup) {
      RunLine(line);
      // The snap mode is an option the journal keeps; the tool words and layer picks are not typed.
      if (line.rfind("SnapMode", 0) == 0) script += line + "\n";
    }
    harness_->ClearRecords();
    for (const Step& s : c.gesture) Do(s);
    const std::string line = ToolCommand();
    if (c.command) {
      EXPECT_EQ(line, c.command) << c.name;
    }
    ASSERT_FALSE(line.empty()) << c.name;
    Do(Key(27));
    dumps.push_back(DumpCell(*harness_->View().Document()->GetEditCell(), false));
    script += line + "\n.dump row" + std::to_string(k) + ".dump plain\n";
  }
  const std::vector<std::string> gesture_journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ASSERT_EQ(dumps.size(), rows.size());
  ExpectConsoleReplaysAlike(console_dir, script, dumps, gesture_journal,
                            [&](size_t k) { return std::string(rows[k].name); });
  EXPECT_GE(gesture_journal.size(), rows.size());
}
#endif
