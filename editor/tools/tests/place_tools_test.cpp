// The placing tools in a real main frame offscreen: instance and label previews that follow the pointer
// and the lines their clicks run and echo, quick turns, the dialog values through the tools' records,
// and gestures whose echoed lines typed through command_console give the same cell and journal.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/commands/journal.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/tools/area_capture_tool.h"
#include "editor/tools/instance_tool.h"
#include "editor/tools/label_tool.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace {

class PlaceToolsTest : public GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
    LastInstanceValues() = CInstanceValues{};
    LastInstanceValues().cell = "via";
  }
  void TearDown() override {
    LastInstanceValues() = CInstanceValues{};
    GestureFixture::TearDown();
  }

  template <typename T>
  T* Current() {
    return dynamic_cast<T*>(H().View().Tool());
  }
};

const std::vector<std::string> kShiftQTwice = {"key down 16", "key down 81", "key up 81",
                                               "key down 81", "key up 81",  "key up 16"};

std::vector<std::string> Steps(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(PlaceToolsTest, InstanceToolPreviewsTurnsAndPlacesWithTheTypedLine) {
  RunCases({
      {"Shift+Q twice", {}, Steps({"tool 8", "move 5,5"}, Steps(kShiftQTwice, {"click 5,5"})),
       {"Instance via 5,5 180.000000 1.000000 No 1 1 0 0"}},
      // Without a move the instance still goes where the click is.
      {"click without a move", {}, {"tool 8", "click 3,2"}, {"Instance via 3,2 0.000000 1.000000 No 1 1 0 0"}},
      {"right click ends it", {}, {"tool 8", "move 1,1", "rclick 1,1"}, {}},
  });
  EXPECT_EQ(H().ToolMode(), 10);
  EXPECT_TRUE(WindowIsClean());
}

TEST_F(PlaceToolsTest, InstanceValuesGiveTheLineAndQuickTurnsWrapAtFullCircle) {
  struct Row {
    double rotation;
    std::vector<double> turns;
  };
  for (const Row& r : {Row{0, {90, 180, 270, 0}}, Row{45, {135, 225, 315, 45}}}) {
    LastInstanceValues().rotation = r.rotation;
    ASSERT_TRUE(H().InstallTool(8));
    auto* tool = Current<CInstanceTool>();
    ASSERT_NE(tool, nullptr);
    for (double turn : r.turns) {
      tool->QuickRotate();
      EXPECT_DOUBLE_EQ(tool->Preview()->GetTransform()->GetAngle(), turn) << r.rotation;
    }
    H().Run("Cancel", {}, false);
  }
  // "interval" gaps of 10 and 3.9 um between copies of the 2 x 2.1 um via: spacings 12 and 6.
  LastInstanceValues() = CInstanceValues{"via", 3, 2, 10, 3.9, "interval", 90, 2, 1};
  ASSERT_TRUE(H().InstallTool(8));
  auto* tool = Current<CInstanceTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->CommandLine().ToText(), "Instance via 0,0 90.000000 2.000000 Yes 3 2 12 6");
  H().Run("Cancel", {}, false);
  // A cell the project does not hold: "interval" has no placement at all, "spacing" draws nothing; neither
  // issues anything and the right button still ends the tool.
  for (const char* type : {"interval", "spacing"}) {
    LastInstanceValues() = CInstanceValues{"nosuchcell", 1, 1, 1, 1, type};
    H().ClearRecords();
    ASSERT_TRUE(H().InstallTool(8)) << type;
    const QImage before = H().WindowImage();
    Do("move 4,4");
    Do("click 4,4");
    EXPECT_TRUE(ToolLines().empty()) << type;
    Do("rclick 4,4");
    EXPECT_EQ(H().ToolMode(), 10) << type;
  }
}

TEST_F(PlaceToolsTest, InstancePreviewFollowsThePointerAndLeavesNothingBehind) {
  ASSERT_TRUE(H().InstallTool(8));
  Do("move 2,2");
  const platform::PixPoint at = Pixel("2,2");
  EXPECT_GT(WindowChangesAround(at, 10), 0);
  Do("move 8,6");
  EXPECT_EQ(WindowChangesAround(Pixel("3.5,3.5"), 2), 0) << "the old preview is gone";
  H().KeyDown(27);
  H().KeyUp(27);
  H().Paint();
  EXPECT_EQ(H().ToolMode(), 10);
  EXPECT_TRUE(WindowIsClean());
}

CLabelValues Label(const char* text, int type, double weight = 1, const char* just = "LB") {
  CLabelValues v;
  v.text = text;
  v.type = type;
  v.layer = "poly";
  v.justification = just;
  v.weight = weight;
  return v;
}

TEST_F(PlaceToolsTest, LabelToolPlacesTheDialogValuesWithTheTypedLine) {
  struct Row {
    const char* name;
    CLabelValues values;
    const char* line;
  };
  const std::vector<Row> rows = {
      {"type 0", Label("ab", 0), "Label ab poly 2,3 0.000000 LB 1.000000"},
      {"type 1, weight 0.5", Label("ab", 1, 0.5), "Label ab poly 2,3 0.000000 LB 1.000000 PATH 0.500000"},
      {"type 2", Label("ab", 2), "Label ab poly 2,3 0.000000 LB 1.000000 POLYGON 1.000000"},
      {"justification from the list", Label("ab", 0, 1, "CB : Center - Bottom"), "Label ab poly 2,3 0.000000 CB 1.000000"},
  };
  for (const Row& r : rows) {
    H().ClearRecords();
    ASSERT_TRUE(H().InstallTool(7)) << r.name;
    auto* tool = Current<CLabelTool>();
    ASSERT_NE(tool, nullptr);
    tool->SetParameters(r.values);
    Do("move 1,1");
    if (r.values.type != 0) {
      EXPECT_FALSE(tool->Letters().empty()) << r.name;
    }
    Do("click 2,3");
    EXPECT_EQ(ToolLines(), std::vector<std::string>{r.line}) << r.name;
    EXPECT_TRUE(HasEcho(EchoOf(r.line))) << r.name;
    EXPECT_EQ(H().ToolMode(), 10) << r.name;
    H().View().Document()->Undo();
  }
  EXPECT_TRUE(WindowIsClean());
}

TEST_F(PlaceToolsTest, LabelTextLayerChangeAndMissingLayers) {
  ASSERT_TRUE(H().InstallTool(7));
  auto* tool = Current<CLabelTool>();
  ASSERT_NE(tool, nullptr);
  // A two-line text from the dialog (CR LF between its lines, blanks around) is issued with one LF.
  tool->SetParameters(Label("  one\r\ntwo \r\n", 0));
  EXPECT_EQ(tool->CommandLine().GetArg(0), "one\ntwo");
  // LayerChange takes the new current layer for the preview and the line.
  Do("move 1,1");
  CCommandHost* host = CommandHost();
  ASSERT_TRUE(host && host->GetLayerPane());
  for (const char* layer : {"poly", "metal1"}) ASSERT_TRUE(host->GetLayerPane()->SetCurrentLayer(layer));
  EXPECT_EQ(tool->Values().layer, "metal1");
  EXPECT_EQ(tool->CommandLine().GetArg(1), "metal1");
  // A layer the technology lacks is not created: the old preview stays, on its layer.
  CLabelValues bad = Label("x", 0);
  bad.layer = "nosuchlayer";
  tool->SetParameters(bad);
  EXPECT_EQ(tool->CommandLine().GetArg(1), "metal1");
  EXPECT_LT(host->GetLayerPane()->SearchLayer("nosuchlayer"), 0);
  // Scale and weight that are not positive keep their values.
  CLabelValues zero = Label("x", 1, 0);
  zero.scale = -1;
  tool->SetParameters(zero);
  EXPECT_EQ(tool->Values().scale, 1);
  EXPECT_EQ(tool->Values().weight, 1);
  // The Label window is open: the right button ends the tool once its OK has confirmed the values.
  Do("rclick 1,1");
  EXPECT_EQ(H().ToolMode(), 7);
  tool->ConfirmParameters(false);
  Do("rclick 1,1");
  EXPECT_EQ(H().ToolMode(), 10);
}

TEST_F(PlaceToolsTest, SliceToolRunsTheDraggedLineUnechoedAndKeepsToOctantsWithShift) {
  struct Row {
    const char* end;
    bool shift;
    const char* line;
  };
  const std::vector<Row> rows = {
      {"10,10", false, "Slice 0,0 10,10"}, {"10,3", true, "Slice 0,0 3,3"},   {"10,1", true, "Slice 0,0 10,0"},
      {"10,7", true, "Slice 0,0 7,7"},     {"10,-8", true, "Slice 0,0 8,-8"}, {"1,10", true, "Slice 0,0 0,10"},
  };
  for (const Row& r : rows) {
    RunLine("Rectangle poly -5,-5 15,15");
    RunLine("select");
    H().ClearRecords();
    ASSERT_TRUE(H().InstallTool(47));
    const std::string mod = r.shift ? " shift" : "";
    for (const std::string& step : {"press 0,0" + mod, "move 1,1" + mod, std::string("move ") + r.end + mod,
                                    std::string("release ") + r.end + mod})
      Do(step);
    EXPECT_EQ(ToolLines(), std::vector<std::string>{r.line}) << r.end;
    EXPECT_FALSE(HasEcho(std::string("Command>  ") + r.line)) << r.end;
    H().Run("Cancel", {}, false);
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
  }
  // A click without a drag changes nothing and keeps the start point.
  RunLine("Rectangle poly -5,-5 15,15");
  RunLine("select");
  H().ClearRecords();
  ASSERT_TRUE(H().InstallTool(47));
  for (const char* step : {"press 0,0", "release 0,0", "press 4,4", "move 5,5", "move 6,6", "release 6,6"}) Do(step);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"Slice 0,0 6,6"});
  Do("rclick 6,6");
  EXPECT_EQ(H().ToolMode(), 10);
  H().Paint();
  EXPECT_TRUE(WindowIsClean());
}

// A label text with blanks, a quote and a line feed journals one line, which reads back as the text.
TEST_F(PlaceToolsTest, AMultiLineLabelJournalsOneLineThatReadsBackAsItsText) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  ASSERT_TRUE(H().InstallTool(7));
  auto* tool = Current<CLabelTool>();
  ASSERT_NE(tool, nullptr);
  const std::string text = "say \"hi\" \\n\nto all";
  tool->SetParameters(Label(text.c_str(), 0));
  Do("click 2,3");
  const std::vector<std::string> lines = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<std::string> words = CJournal::SplitLine(lines[0]);
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], "label");
  EXPECT_EQ(words[1], text);
  // The echo is the same one line.
  int echoes = 0;
  for (const std::string& e : H().Echoes()) echoes += e.rfind("Command>  Label ", 0) == 0;
  EXPECT_EQ(echoes, 1);
}

TEST_F(PlaceToolsTest, AreaCaptureHandsTheBandsViewRectangleToTheCaptureAndEnds) {
  std::vector<Rect> captured;
  CurrentCaptureFunction() = [&](CCellView&, const CCaptureOptions& o, const Rect& area) {
    captured.push_back(area);
    return o.destination == 1 ? std::string() : std::string("ERROR>  Clipboard is not open.\r\n");
  };
  struct Row {
    std::vector<std::string> steps;
    Rect area;
  };
  const std::vector<Row> rows = {
      {{"press 0,0", "move 5,5", "release 10,10"}, {0, 0, 10000, 10000}},
      {{"press 10,10", "move 5,5", "release 0,0"}, {0, 0, 10000, 10000}},     // dragged the other way
      {{"press 0,0", "move 5,1", "release 10,3 shift"}, {0, 0, 3000, 3000}},  // Shift at the release only
      {{"click 0,0", "move 2,2", "move 4,1", "click 4,1"}, {0, 0, 4000, 1000}},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(H().InstallTool(kModeAreaCapture));
    Current<CAreaCaptureTool>()->SetOptions(CCaptureOptions{0, 0, 0, 0, 0, 1, "band.bmp"});
    for (const std::string& step : r.steps) Do(step);
    ASSERT_FALSE(captured.empty());
    EXPECT_EQ(captured.back(), r.area);
    EXPECT_EQ(H().ToolMode(), 10);
    H().Paint();
    EXPECT_TRUE(WindowIsClean());
  }
  // The capture's own failure is written; a right click captures nothing; no capture says so.
  H().ClearRecords();
  ASSERT_TRUE(H().InstallTool(kModeAreaCapture));
  for (const char* step : {"press 0,0", "move 1,1", "release 2,2"}) Do(step);
  EXPECT_TRUE(HasEcho("ERROR>  Clipboard is not open."));
  const size_t before = captured.size();
  ASSERT_TRUE(H().InstallTool(kModeAreaCapture));
  for (const char* step : {"press 0,0", "move 1,1", "rclick 1,1"}) Do(step);
  EXPECT_EQ(captured.size(), before);
  EXPECT_EQ(H().ToolMode(), 10);
  CurrentCaptureFunction() = nullptr;
  ASSERT_TRUE(H().InstallTool(kModeAreaCapture));
  for (const char* step : {"press 0,0", "move 1,1", "release 2,2"}) Do(step);
  EXPECT_TRUE(HasEcho("ERROR>  Bitmap capture is not built yet."));
  H().Paint();
  EXPECT_TRUE(WindowIsClean());
}

}  // namespace

#ifdef COMMAND_CONSOLE

// The instance and label gestures on one copy of the demo project and the lines they echoed typed
// through command_console on another: the cells dump alike, selection included, and the journals hold
// the same lines.
TEST_F(PlaceToolsTest, GesturesAndTypedLinesGiveTheSameCellAndJournal) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  struct Row {
    const char* name;
    int mode;
    CLabelValues label;
    std::vector<std::string> steps;
    const char* line;
  };
  const std::vector<Row> rows = {
      {"instance", 8, {}, Steps({"move 5,5"}, Steps(kShiftQTwice, {"click 5,5"})),
       "Instance via 5,5 180.000000 1.000000 No 1 1 0 0"},
      {"label", 7, Label("ab", 0), {"move 1,1", "click 2,3"}, "Label ab poly 2,3 0.000000 LB 1.000000"},
      {"label to path", 7, Label("ab", 1, 0.5), {"move 1,1", "click 2,3"},
       "Label ab poly 2,3 0.000000 LB 1.000000 PATH 0.500000"},
      {"label to polygon", 7, Label("ab", 2), {"move 1,1", "click 2,3"},
       "Label ab poly 2,3 0.000000 LB 1.000000 POLYGON 1.000000"},
  };
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\n";
  std::vector<std::string> dumps;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    H().ClearRecords();
    ASSERT_TRUE(H().InstallTool(r.mode));
    if (r.mode == 7) Current<CLabelTool>()->SetParameters(r.label);
    for (const std::string& step : r.steps) Do(step);
    EXPECT_EQ(ToolLines(), std::vector<std::string>{r.line});
    EXPECT_TRUE(HasEcho(EchoOf(r.line)));
    H().Run("Cancel", {}, false);
    script += std::string(r.line) + "\n.dump row" + std::to_string(dumps.size()) + ".dump\n";
    dumps.push_back(DumpCell(*Cell()));
  }
  const std::vector<std::string> gesture_journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ExpectConsoleReplaysAlike(console_dir, script, dumps, gesture_journal,
                            [&](size_t k) { return std::string(rows[k].name); });
  EXPECT_EQ(gesture_journal.size(), rows.size());
}
#endif

#ifdef COMMAND_CONSOLE
// The slice gesture on one copy of the demo project and its line typed through command_console on
// another, after the same typed fixture: equal cells and journals; the tool's end writes the selection
// count into the status bar.
TEST_F(PlaceToolsTest, SliceGestureAndItsTypedLineGiveTheSameCellAndJournal) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  const std::vector<std::string> setup = {"Rectangle poly 0,0 10,10", "DeselectAll"};
  for (const std::string& line : setup) RunLine(line);
  const int id = Cell()->GetObjectSlots() - 1;
  RunLine("SelectId " + std::to_string(id));
  ASSERT_EQ(Cell()->Selection().GetSize(), 1);
  H().ClearRecords();
  ASSERT_TRUE(H().InstallTool(47));
  for (const char* step : {"press -2,5", "move 5,5", "move 12,5", "release 12,5"}) Do(step);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"Slice -2,5 12,5"});
  const int selected = Cell()->Selection().GetSize();
  Do("rclick 1,1");
  EXPECT_EQ(H().ToolMode(), 10);
  EXPECT_EQ(H().StatusPane(1), std::to_string(selected));
  const std::string dump = DumpCell(*Cell());
  const std::vector<std::string> journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\n";
  for (const std::string& line : setup) script += line + "\n";
  script += "SelectId " + std::to_string(id) + "\nSlice -2,5 12,5\n.dump slice.dump\n.crash\n";
  ASSERT_TRUE(platform::WriteWholeFile(console_dir + "/slice.script", script));
  platform::StartOptions options;
  options.working_folder = console_dir;
  options.output_file = console_dir + "/console.out";
  EXPECT_EQ(platform::RunProcess(COMMAND_CONSOLE, {"slice.script"}, options), 0) << ReadFileBytes(options.output_file);
  EXPECT_EQ(dump, ReadFileBytes(console_dir + "/slice.dump"));
  EXPECT_EQ(journal, JournalCommands(ReadFileBytes(console_dir + "/top._00/Journaling.pro")));
  EXPECT_NE(std::find(journal.begin(), journal.end(), "slice -2,5 12,5"), journal.end());
}
#endif
