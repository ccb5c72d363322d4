// The fillet and align-object tools in a real main frame offscreen: the corner under the pointer
// previewed as the click rounds it, one echoed Fillet line per click, the selection kept in the cell;
// the align reference picked among the selected objects and the AlignObject line built from it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/tools/align_tool.h"
#include "editor/tools/fillet_tool.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace {

class CornerToolsTest : public GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
  }
  template <typename T>
  T* Current() {
    return dynamic_cast<T*>(H().View().Tool());
  }
  // The demo cell's own objects out of the way.
  void ClearCell() {
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
  }
  CFilletTool* Fillet(const CFilletValues& v) {
    if (!H().InstallTool(kModeFillet)) return nullptr;
    auto* tool = Current<CFilletTool>();
    if (tool) tool->SetParameters(v);
    H().Paint();
    return tool;
  }
};

TEST_F(CornerToolsTest, FilletRunsOneEchoedLinePerClickOnACorner) {
  struct Row {
    const char* name;
    CFilletValues values;
    const char* at;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"curve", {1, 0, 20}, "10,10", {"Fillet 10,10 1 20 curve Dialog"}},
      {"line", {2.5, 1, 20}, "0,10", {"Fillet 0,10 2.5 20 line Dialog"}},
      // Values beyond their ranges are brought into them.
      {"clamped", {2e6, 0, 2}, "10,0", {"Fillet 10,0 1000000 4 curve Dialog"}},
      {"away from the corners", {1, 0, 20}, "5,5", {}},
  };
  for (const Row& r : rows) {
    RunLine("Rectangle poly 0,0 10,10");
    RunLine("select");
    H().ClearRecords();
    ASSERT_NE(Fillet(r.values), nullptr) << r.name;
    Do(std::string("move ") + r.at);
    Do(std::string("click ") + r.at);
    EXPECT_EQ(ToolLines(), r.lines) << r.name;
    for (const std::string& l : r.lines) EXPECT_TRUE(HasEcho(EchoOf(l))) << r.name;
    // The tool goes on after its line; a right click changes nothing.
    Do(std::string("rclick ") + r.at);
    EXPECT_EQ(H().ToolMode(), kModeFillet) << r.name;
    H().Run("Cancel", {}, false);
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
  }
}

TEST_F(CornerToolsTest, FilletPreviewsTheCornerUnderThePointerAndKeepsTheSelectionInTheCell) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = DumpCell(*Cell());
  CFilletTool* tool = Fillet({1, 0, 20});
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(DumpCell(*Cell()), before) << "nothing leaves the cell";
  const platform::PixPoint corner = Pixel("10,10"), edge = Pixel("5,10");
  Do("move 5,5");
  EXPECT_FALSE(tool->IsCornerUnderPointer());
  EXPECT_EQ(H().CursorId(), 199);
  EXPECT_GT(WindowChangesAround(corner, 1), 0) << "the square corner is drawn";
  EXPECT_GT(WindowChangesAround(edge, 1), 0) << "the hidden selection is drawn by the tool";
  Do("move 10,10");
  EXPECT_TRUE(tool->IsCornerUnderPointer());
  EXPECT_EQ(tool->ShownCopies(), 1);
  EXPECT_EQ(H().CursorId(), 200);
  EXPECT_EQ(WindowChangesAround(corner, 1), 0) << "the corner is rounded off";
  Do("move 5,5");
  EXPECT_EQ(tool->ShownCopies(), 0);
  EXPECT_GT(WindowChangesAround(corner, 1), 0);
  // "All Preview" builds its copies once, not at every repaint, and again when the values change.
  tool->SetPreviewAll(true);
  EXPECT_EQ(tool->ShownCopies(), 1);
  EXPECT_EQ(WindowChangesAround(Pixel("0,0"), 1), 0);
  tool->DrawFeedback();
  tool->DrawFeedback();
  EXPECT_EQ(tool->AllPreviewBuilds(), 1);
  tool->SetParameters({2, 0, 20});
  EXPECT_EQ(tool->AllPreviewBuilds(), 2);
  EXPECT_EQ(DumpCell(*Cell()), before);
  // Replaced mid-preview by another tool: the cell as it was, the picture clean.
  Do("move 10,10");
  ASSERT_TRUE(H().InstallTool(10));
  H().Paint();
  EXPECT_EQ(DumpCell(*Cell()), before);
  EXPECT_TRUE(WindowIsClean());
}

}  // namespace

namespace {

CAlignValues AlignMode(int mode, double spacing = 0) {
  CAlignValues v;
  v.mode = mode;
  v.spacing = spacing;
  return v;
}

TEST_F(CornerToolsTest, AlignPicksTheReferenceAndBuildsTheLine) {
  struct Row {
    const char* name;
    CAlignValues values;
    const char* click;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"to Left", AlignMode(1), "2,5", {"AlignObject LEFT 0"}},
      {"to Top", AlignMode(0), "2,5", {"AlignObject TOP 10"}},
      {"vertical centre", AlignMode(5), "2,5", {"AlignObject VERTICAL 5"}},
      {"spacing to Horizontal", AlignMode(6, 2), "2,5", {"AlignObject SPACINGHORIZONTAL 0 10 2"}},
      {"spacing to Vertical", AlignMode(7, 1.5), "2,5", {"AlignObject SPACINGVERTICAL 0 10 1.5"}},
      {"negative spacing", AlignMode(6, -1), "2,5", {}},
      {"a click outside every selected object", AlignMode(1), "16,16", {}},
  };
  ClearCell();
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("Rectangle poly 20,2 24,6");
  H().Run("SelectAll", {}, false);
  for (const Row& r : rows) {
    ASSERT_TRUE(H().InstallTool(kModeAlignObject)) << r.name;
    auto* tool = Current<CAlignObjectTool>();
    ASSERT_NE(tool, nullptr);
    tool->SetParameters(r.values);
    H().ClearRecords();
    Do(std::string("click ") + r.click);
    tool->Align();
    EXPECT_EQ(ToolLines(), r.lines) << r.name;
    for (const std::string& l : r.lines) EXPECT_TRUE(HasEcho(EchoOf(l))) << r.name;
    // Right clicks change nothing; the dialog's closing ("Cancel") ends it.
    Do("rclick 2,5");
    EXPECT_EQ(H().ToolMode(), kModeAlignObject) << r.name;
    H().Run("Cancel", {}, false);
    H().Paint();
    EXPECT_TRUE(WindowIsClean()) << r.name;
    // The line moved the objects: the next row starts from the same cell.
    if (!r.lines.empty()) {
      EXPECT_EQ(H().Run("Undo", {}, false), 1) << r.name;
    }
  }
}

TEST_F(CornerToolsTest, AlignReferenceIsTheSelectedOutlineNearestTheClick) {
  // Two overlapping rectangles: the click at (9,5) is 1 um from the first's right side, 3 from the second's.
  ClearCell();
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("Rectangle poly 6,2 12,8");
  RunLine("Circle poly 30,5 5");
  RunLine("Rectangle poly 40,0 42,2");
  RunLine("Rectangle poly 43,0 45,2");
  // The last two rectangles make a group: either brings the group's extent.
  const int last = Cell()->GetObjectSlots() - 1;
  ASSERT_TRUE(H().Select({last - 1, last}));
  H().Run("Group", {}, false);
  H().Run("SelectAll", {}, false);
  ASSERT_TRUE(H().InstallTool(kModeAlignObject));
  auto* tool = Current<CAlignObjectTool>();
  ASSERT_NE(tool, nullptr);
  struct Row {
    const char* at;
    bool found;
    Rect box;
  };
  const CObj* first = nullptr;
  for (const Row& r : {Row{"9,5", true, {0, 0, 10000, 10000}}, Row{"11,5", true, {6000, 2000, 12000, 8000}},
                       // Inside the circle's box, outside the circle: the reference stays.
                       Row{"25.5,0.5", false, {6000, 2000, 12000, 8000}}, Row{"30,6", true, {25000, 10, 35000, 9990}},  // the outline polygon's box
                       Row{"44,1", true, {40000, 0, 45000, 2000}}}) {
    double x = 0, y = 0;
    std::sscanf(r.at, "%lf,%lf", &x, &y);
    EXPECT_EQ(tool->PickReference(Point{RoundToInt32(x * 1000), RoundToInt32(y * 1000)}), r.found) << r.at;
    if (!first) first = tool->Reference();
    EXPECT_EQ(tool->Values().reference_box, r.box) << r.at;
  }
  EXPECT_NE(first, nullptr);
}

}  // namespace

#ifdef COMMAND_CONSOLE
namespace {

// The fillet and align gestures on one copy of the demo project (its own objects deleted first) and the
// lines they echoed typed through command_console on another: the cells dump alike, selection
// included, after every row, and the journals hold the same lines.
TEST_F(CornerToolsTest, GesturesAndTypedLinesGiveTheSameCellAndJournal) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  ClearCell();
  struct Row {
    const char* name;
    std::vector<std::string> make;
    bool fillet;
    CFilletValues fillet_values;
    CAlignValues align_values;
    const char* at;
    const char* line;
  };
  const std::vector<std::string> two = {"Rectangle poly 0,0 10,10", "Rectangle poly 20,2 24,6"};
  const std::vector<Row> rows = {
      {"fillet", {"Rectangle poly 0,0 10,10"}, true, {1, 0, 20}, {}, "10,10", "Fillet 10,10 1 20 curve Dialog"},
      {"chamfer", {"Rectangle poly 0,0 10,10"}, true, {2.5, 1, 20}, {}, "0,10", "Fillet 0,10 2.5 20 line Dialog"},
      {"align to Left", two, false, {}, AlignMode(1), "2,5", "AlignObject LEFT 0"},
      {"spacing to Horizontal", two, false, {}, AlignMode(6, 2), "2,5", "AlignObject SPACINGHORIZONTAL 0 10 2"},
  };
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\nSelectAll\nDelete\n";
  std::vector<std::string> dumps;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const std::string& line : r.make) {
      RunLine(line);
      script += line + "\n";
    }
    H().Run("SelectAll", {}, false);
    script += "SelectAll\n";
    H().ClearRecords();
    if (r.fillet) {
      ASSERT_NE(Fillet(r.fillet_values), nullptr);
      Do(std::string("move ") + r.at);
      Do(std::string("click ") + r.at);
    } else {
      ASSERT_TRUE(H().InstallTool(kModeAlignObject));
      auto* tool = Current<CAlignObjectTool>();
      ASSERT_NE(tool, nullptr);
      tool->SetParameters(r.align_values);
      Do(std::string("click ") + r.at);
      tool->Align();
    }
    EXPECT_EQ(ToolLines(), std::vector<std::string>{r.line});
    bool available = true;
    for (const std::string& e : H().Echoes()) available = available && e.find("is not available") == std::string::npos;
    H().Run("Cancel", {}, false);
    if (!available) {
      std::printf("[ skipped ] %s: '%s' waits for its handler\n", r.name, r.line);
    } else {
      script += std::string(r.line) + "\n.dump row" + std::to_string(dumps.size()) + ".dump\n";
      dumps.push_back(DumpCell(*Cell()));
    }
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
    script += "SelectAll\nDelete\n";
  }
  EXPECT_EQ(dumps.size(), rows.size());
  const std::vector<std::string> gesture_journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ExpectConsoleReplaysAlike(console_dir, script, dumps, gesture_journal);
}

}  // namespace
#endif
