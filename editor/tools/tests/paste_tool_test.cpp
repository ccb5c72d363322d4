// The paste tool in a real main frame offscreen: the clipboard's objects handed over by PasteClipboard,
// shown with the pointer, placed by a click, turned by quick rotation, and the journal line whose replay
// lands where the click did; ended unplaced, it frees only its own objects.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/instance.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/tools/paste_tool.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace {

class PasteToolTest : public GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
    H().Frame().EditorSettings().SetDisableJournaling(0);
  }
  CPasteTool* Tool() { return dynamic_cast<CPasteTool*>(H().View().Tool()); }
  std::vector<std::string> Journal() { return JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro"))); }
  // A rectangle 0,0 10,10 copied to the clipboard (and journaled as copied), then pasted with the mouse.
  void CopyAndPaste() {
    RunLine("Rectangle poly 0,0 10,10");
    RunLine("select");
    H().Run("CopyClipboard", {}, false);
    H().DeselectAll();
    Do("move 0,0");
    H().Run("PasteClipboard", {}, false);
    ASSERT_NE(Tool(), nullptr);
    H().Paint();
  }
  // The last object line of a dump without its id.
  static std::string LastObject(const std::string& dump) {
    const size_t end = dump.find("\nselection");
    const size_t start = dump.rfind('\n', end - 1) + 1;
    const std::string line = dump.substr(start, end - start);
    return line.substr(line.find(' ') + 1);
  }
  static std::vector<CObj*> Boxes(int n) {
    std::vector<CObj*> out;
    for (int i = 0; i < n; ++i) {
      const int32_t x = (i % 20) * 1200, y = (i / 20) * 1200;
      auto* b = new CBox(Rect{x, y, x + 1000, y + 1000});
      b->SetLayer(2);
      out.push_back(b);
    }
    return out;
  }
};

TEST_F(PasteToolTest, AClickPlacesAndJournalsALineThatReplaysToTheSamePlace) {
  CopyAndPaste();
  const int objects = Cell()->CountObjects();
  H().ClearRecords();
  Do("move 10,0");
  Do("move 20,0");
  EXPECT_FALSE(WindowIsClean()) << "the objects follow the pointer";
  Do("click 20,0");
  EXPECT_EQ(H().ToolMode(), 10);
  EXPECT_TRUE(HasEcho("Command>  PasteClipboard 25,5"));
  const std::vector<std::string> journal = Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), "pasteclipboard 25,5");
  const std::string placed = LastObject(DumpCell(*Cell()));
  EXPECT_EQ(placed, "CBox L2 D0 G0 sel box=20000,0,30000,10000");
  // The journal's line typed again lands the copy where the click did.
  H().View().Document()->Undo();
  EXPECT_EQ(Cell()->CountObjects(), objects);
  H().Run("PasteClipboard", {"25,5"}, false);
  EXPECT_EQ(LastObject(DumpCell(*Cell())), placed);
  H().Paint();
  EXPECT_TRUE(WindowIsClean());
}

TEST_F(PasteToolTest, QuarterTurnsJournalTheCreationLinesWithoutAnEcho) {
  CopyAndPaste();
  H().ClearRecords();
  Do("move 20,0");
  for (const char* k : {"key down 16", "key down 81", "key up 81", "key up 16"}) Do(k);
  EXPECT_TRUE(Tool()->IsTurned());
  Do("click 20,0");
  EXPECT_FALSE(HasEcho("Command>  PasteClipboard 25,5"));
  const std::vector<std::string> journal = Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().rfind("rectangle poly ", 0), 0u) << journal.back();
  // Turned about the anchor (the lower left under the pointer): 10 um to the left of it.
  EXPECT_NE(DumpCell(*Cell()).find("10000,0"), std::string::npos) << DumpCell(*Cell());
}

TEST_F(PasteToolTest, EndedUnplacedItFreesOnlyItsOwnObjects) {
  struct Row {
    const char* name;
    std::vector<std::string> steps;
  };
  const std::vector<Row> rows = {
      {"right click", {"move 3,3", "rclick 3,3"}},
      {"Esc", {"move 3,3", "key down 27", "key up 27"}},
      // A typed selection fills the cell's selection list meanwhile: those objects are the cell's.
      {"selection typed meanwhile", {"move 3,3", "select", "key down 27", "key up 27"}},
  };
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  H().Run("CopyClipboard", {}, false);
  for (const Row& r : rows) {
    H().DeselectAll();
    const std::string before = DumpCell(*Cell(), false);
    H().Run("PasteClipboard", {}, false);
    ASSERT_NE(Tool(), nullptr) << r.name;
    for (const std::string& s : r.steps) s == "select" ? RunLine(s) : Do(s);
    EXPECT_EQ(H().ToolMode(), 10) << r.name;
    EXPECT_EQ(DumpCell(*Cell(), false), before) << r.name;
    H().Paint();
    EXPECT_TRUE(WindowIsClean()) << r.name;
  }
}

TEST_F(PasteToolTest, TwoHundredObjectsShowInDetailAndMoreAsTheirBox) {
  for (int n : {200, 201}) {
    ASSERT_TRUE(H().InstallTool(kModePaste));
    ASSERT_TRUE(Tool()->Setup(0, Boxes(n)));
    EXPECT_EQ(Tool()->IsLarge(), n > 200) << n;
    Do("move 1,1");
    Do("move 2,2");
    EXPECT_FALSE(WindowIsClean()) << n;
    H().Run("Cancel", {}, false);
    H().Paint();
    EXPECT_TRUE(WindowIsClean()) << n;
  }
}

TEST_F(PasteToolTest, TheJournalPointIsTheBoxCentreMovedByTheClick) {
  // A 5 x 3 unit extent clicked at (10, 20) units on a one-unit grid names (12, 21).
  H().Frame().EditorSettings().SetGscaleX(0.001);
  H().Frame().EditorSettings().SetGscaleY(0.001);
  ASSERT_TRUE(H().InstallTool(kModePaste));
  auto* b = new CBox(Rect{0, 0, 5, 3});
  b->SetLayer(1);
  ASSERT_TRUE(Tool()->Setup(1, {b}));
  Point at, d;
  Tool()->ReplayPoint(Point{10, 20}, &at, &d);
  EXPECT_EQ(at, (Point{12, 21}));
  EXPECT_EQ(d, (Point{10, 20}));
  // On the default 0.1 um grid a centre off the grid moves the placement with the replay's snap.
  H().Frame().EditorSettings().SetGscaleX(0.1);
  H().Frame().EditorSettings().SetGscaleY(0.1);
  Tool()->ReplayPoint(Point{10000, 20000}, &at, &d);
  EXPECT_EQ(at, (Point{10000, 20000}));
  EXPECT_EQ(d, (Point{9998, 19999}));
  H().Run("Cancel", {}, false);
}

TEST_F(PasteToolTest, APasteRefusedForItsHierarchyEndsTheToolAndKeepsTheCell) {
  const std::string before = DumpCell(*Cell());
  ASSERT_TRUE(H().InstallTool(kModePaste));
  auto* self = new CInstance();
  self->SetKind(kKindInstance);
  self->SetCellName("top");
  auto* t = new CTransform();
  t->Set(0, 1, 1, 0, 0);
  self->SetTransform(t);
  self->RecalcBox();
  ASSERT_TRUE(Tool()->Setup(0, {self}));
  Do("move 1,1");
  Do("click 1,1");
  EXPECT_EQ(H().ToolMode(), 10);
  EXPECT_EQ(DumpCell(*Cell()), before);
}

}  // namespace

#ifdef COMMAND_CONSOLE
namespace {

// A paste placed with the mouse on one copy of the demo project, and on another the same copy to the
// clipboard and the line the click echoed typed through command_console: equal cells (selection
// included) and journals.
TEST_F(PasteToolTest, APlacedPasteAndItsTypedLineGiveTheSameCellAndJournal) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const int id = Cell()->GetObjectSlots() - 1;
  // Typed on both sides, so both journals hold them.
  H().Run("CopyClipboard", {}, false);
  H().Run("DeselectAll", {}, false);
  Do("move 0,0");
  H().Run("PasteClipboard", {}, false);
  ASSERT_NE(Tool(), nullptr);
  H().ClearRecords();
  for (const char* step : {"move 10,0", "move 20,0", "click 20,0"}) Do(step);
  ASSERT_TRUE(HasEcho("Command>  PasteClipboard 25,5"));
  const std::string dump = DumpCell(*Cell());
  const std::vector<std::string> journal = Journal();
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  const std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\nRectangle poly 0,0 10,10\n.select " +
                             std::to_string(id) + "\nCopyClipboard\nDeselectAll\nPasteClipboard 25,5\n.dump paste.dump\n.crash\n";
  ASSERT_TRUE(platform::WriteWholeFile(console_dir + "/paste.script", script));
  platform::StartOptions options;
  options.working_folder = console_dir;
  options.output_file = console_dir + "/console.out";
  EXPECT_EQ(platform::RunProcess(COMMAND_CONSOLE, {"paste.script"}, options), 0) << ReadFileBytes(options.output_file);
  EXPECT_EQ(dump, ReadFileBytes(console_dir + "/paste.dump"));
  EXPECT_EQ(journal, JournalCommands(ReadFileBytes(console_dir + "/top._00/Journaling.pro")));
}

}  // namespace
#endif
