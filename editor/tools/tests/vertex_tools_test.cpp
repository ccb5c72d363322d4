// The vertex-deletion tool in a real main frame offscreen: the run between two clicked vertices, the
// Reduce Vertices dialog opened with it (answered through the modal hook), right clicks taking back one
// choice at a time, and the tool replaced while its dialog runs.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/path.h"
#include "editor/dialogs/parameter/vertex_dlgs.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "editor/tools/vertex_delete_tool.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/ui/dialog.h"

namespace {

using platform::ui::CDialog;

class VertexToolsTest : public GestureFixture {
 protected:
  CVertexDeleteTool* Tool() { return dynamic_cast<CVertexDeleteTool*>(H().View().Tool()); }
  static std::unique_ptr<CObj> Polygon(std::vector<Point> pts) {
    auto p = std::make_unique<CBoundary>();
    p->SetKind(kKindBoundary);
    p->SetVertices(pts.data(), int(pts.size()));
    p->RecalcBox();
    return p;
  }
};

TEST_F(VertexToolsTest, TheRunIsTheShorterOneTheLongerWithReverseAndTheWholeRingForOneVertex) {
  using Runs = std::vector<std::vector<int>>;
  const auto ring = Polygon({{0, 0}, {4000, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}});
  auto path = std::make_unique<CPath>();
  path->SetKind(kKindPath);
  path->SetCentre({{0, 0}, {5000, 0}, {5000, 5000}});
  struct Row {
    const char* name;
    const CObj* object;
    int a, b, reverse;
    Runs runs;
  };
  const std::vector<Row> rows = {
      {"shorter", ring.get(), 1, 5, 0, {{0}, {2}, {0, 1, 2}}},
      {"longer with Reverse", ring.get(), 1, 5, 1, {{0}, {2}, {0}, {2, 3, 4, 5}}},
      {"the same vertex twice", ring.get(), 3, 3, 0, {{1}, {1}, {0, 1}, {1, 2, 3, 4, 5}}},
      {"a path's whole centre line", path.get(), 3, 3, 1, {{0}, {2}, {0, 1, 2}}},
      {"a path ignores Reverse", path.get(), 1, 3, 1, {{0}, {1}, {0, 1}}},
      {"one vertex marked", ring.get(), 7, -1, 0, {{3}}},
      {"beyond the vertices", ring.get(), 13, 1, 0, {}},
  };
  for (const Row& r : rows) EXPECT_EQ(CVertexDeleteTool::RunOf(*r.object, r.a, r.b, r.reverse), r.runs) << r.name;
}

TEST_F(VertexToolsTest, TwoVerticesAndAClickOpenTheDialogThatRunsTheLine) {
  RunLine("Polygon poly 40,0 50,0 50,10 45,12 40,10");
  RunLine("select");
  ASSERT_TRUE(H().InstallTool(kModeVertexDelete));
  int first = -1, last = -1;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto& reduce = static_cast<CReduceVerticesDlg&>(d);
    reduce.GetVertexRange(&first, &last);
    d.ItemAs<QComboBox>(CReduceVerticesDlg::kMethod)->setCurrentIndex(1);
    d.ItemAs<QLineEdit>(CReduceVerticesDlg::kValue)->setText("2");
    d.PressButton(platform::IDOK);
  });
  H().ClearRecords();
  // The second vertex's click ends in place: the dialog opens with the two indices, smaller first.
  for (const char* step : {"move 45,12", "click 45,12", "move 50,0", "click 50,0"}) Do(step);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(ToolLines(), std::vector<std::string>{"ReduceVertices 2 1 3"});
  EXPECT_EQ(H().ToolMode(), kModeVertexDelete);
  EXPECT_EQ(Tool()->FirstCode(), -1);
}

TEST_F(VertexToolsTest, ARectangleCornerIsHandedOnAsTheCornerClickedAndRightClicksTakeBack) {
  RunLine("Rectangle poly 40,0 50,10");
  RunLine("select");
  ASSERT_TRUE(H().InstallTool(kModeVertexDelete));
  // Left-bottom is vertex 3 of the reduction's numbering (from the upper left), right-top vertex 1.
  Do("click 40,0");
  EXPECT_EQ(Tool()->FirstCode(), 7);
  // A release away from the press chooses without opening the dialog.
  Do("press 50,10");
  Do("release 52,12");
  EXPECT_EQ(Tool()->SecondCode(), 3);
  Do("rclick 45,5");
  EXPECT_EQ(Tool()->SecondCode(), -1);
  EXPECT_EQ(Tool()->FirstCode(), 7);
  Do("rclick 45,5");
  EXPECT_EQ(Tool()->FirstCode(), -1);
  EXPECT_EQ(H().ToolMode(), kModeVertexDelete);
  Do("rclick 45,5");
  EXPECT_EQ(H().ToolMode(), 10);
  H().Paint();
  EXPECT_TRUE(WindowIsClean());
}

TEST_F(VertexToolsTest, ReplacedWhileItsDialogRunsTheToolTouchesNothing) {
  RunLine("Rectangle poly 40,0 50,10");
  RunLine("select");
  const std::string before = DumpCell(*Cell());
  ASSERT_TRUE(H().InstallTool(kModeVertexDelete));
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    // Another tool takes the view while the dialog is open; then the dialog is cancelled.
    ASSERT_TRUE(H().InstallTool(10));
    d.PressButton(platform::IDCANCEL);
  });
  for (const char* step : {"click 40,0", "click 50,10"}) Do(step);
  EXPECT_EQ(H().ToolMode(), 10);
  EXPECT_EQ(DumpCell(*Cell()), before);
  H().Paint();
  EXPECT_TRUE(WindowIsClean());
}

}  // namespace

#ifdef COMMAND_CONSOLE
namespace {

// The reduction of a run chosen by two clicks, answered in the Reduce Vertices dialog, on one copy of the
// demo project, and the line it ran typed through command_console on another: equal cells (selection
// included) and journals.
TEST_F(VertexToolsTest, TheReductionAndItsTypedLineGiveTheSameCellAndJournal) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  const char* make = "Polygon poly 40,0 50,0 50,10 45,12 40,10";
  RunLine(make);
  RunLine("select");
  const int id = Cell()->GetObjectSlots() - 1;
  ASSERT_TRUE(H().InstallTool(kModeVertexDelete));
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    d.ItemAs<QComboBox>(CReduceVerticesDlg::kMethod)->setCurrentIndex(1);
    d.ItemAs<QLineEdit>(CReduceVerticesDlg::kValue)->setText("2");
    d.PressButton(platform::IDOK);
  });
  H().ClearRecords();
  for (const char* step : {"move 45,12", "click 45,12", "move 50,0", "click 50,0"}) Do(step);
  ASSERT_EQ(ToolLines(), std::vector<std::string>{"ReduceVertices 2 1 3"});
  H().Run("Cancel", {}, false);
  const std::string dump = DumpCell(*Cell());
  const std::vector<std::string> journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  const std::string console_dir = TempPath("console");
  std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", console_dir, std::filesystem::copy_options::recursive);
  const std::string script = ".set SDisableJournaling 0\n.project demo.prj\n.open top\n" + std::string(make) + "\n.select " +
                             std::to_string(id) + "\nReduceVertices 2 1 3\n.dump reduce.dump\n.crash\n";
  ASSERT_TRUE(platform::WriteWholeFile(console_dir + "/reduce.script", script));
  platform::StartOptions options;
  options.working_folder = console_dir;
  options.output_file = console_dir + "/console.out";
  EXPECT_EQ(platform::RunProcess(COMMAND_CONSOLE, {"reduce.script"}, options), 0) << ReadFileBytes(options.output_file);
  EXPECT_EQ(dump, ReadFileBytes(console_dir + "/reduce.dump"));
  EXPECT_EQ(journal, JournalCommands(ReadFileBytes(console_dir + "/top._00/Journaling.pro")));
  EXPECT_NE(std::find(journal.begin(), journal.end(), "reducevertices 2 1 3"), journal.end());
}

}  // namespace
#endif
