// The dialogs that run their own line (Remove Unnecessary Vertices, Reduce Vertices) and the Path
// Width dialog with its tapered preview, in the real frame through the command dialog seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/dialogs/parameter/parameter_dialogs.h"
#include "editor/dialogs/parameter/path_width_dlg.h"
#include "editor/dialogs/parameter/vertex_dlgs.h"
#include "editor/tools/vertex_delete_tool.h"
#include "editor/dialogs/preview/path_width_preview_tool.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

// The fixture works on a copy of SUITE_BUILD_DIR's demo project: its top cell's path is id 4.
class VertexDialogs : public DialogFixture {
 protected:
  // Goes through the view each time, so it gives the cell being edited at that moment, and a view
  // without one would crash here.
  CCell& Cell() { return *H().View().GetEditCell(); }
  // Opens the same per-user editor key on each call, so a test can read back what a dialog stored
  // there.
  static platform::CProfile Profile() {
    return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  }
};

// The rows share one polygon and run in order: the two refused ones leave it untouched, so the
// third still finds the needless vertex 35,0.
TEST_F(VertexDialogs, RemoveVerticesChecksThenRunsItsOwnLine) {
  ASSERT_TRUE(H().Run("Polygon", {"30,0", "35,0", "40,0", "40,10", "30,10"}));
  // With neither box ticked there is nothing to do; a ticked edge check needs a length of at least
  // 0.001, which 0.0004 misses; in the last row the length 0 does no harm, because its box is not
  // ticked.
  const struct {
    bool edge;
    const char* length;
    bool redundant;
    const char* message;   // empty: the line runs
    const char* command;
  } cases[] = {
      {false, "0", false, "You need to check at least one.", ""},
      {true, "0.0004", false, "The length of edge cannot be smaller than 0.001.", ""},
      {false, "0", true, "", "RemoveUnnecessaryVertices redundant"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Commands of the polygon and of earlier rows must go first, or the emptiness check of a
    // refused row would see them.
    H().ClearRecords();
    const size_t mark = H().Prompts().Calls().size();
    const DialogAnswer a = Open([](CCommandDialogs& d) { return d.RemoveVertices(); }, [&](CDialog& d) {
      Tick(d, CRemoveVerticesDlg::kEdge, c.edge);
      Tick(d, CRemoveVerticesDlg::kRedundant, c.redundant);
      Type(d, CRemoveVerticesDlg::kLength, c.length);
      d.PressButton(platform::IDOK);
      // A refused OK leaves the dialog open, so Cancel has to end it; that is where the
      // kDialogCancel of the refused rows comes from.
      if (d.Result() != platform::IDOK) d.PressButton(platform::IDCANCEL);
    });
    const auto boxes = BoxesSince(mark);
    if (*c.message) {
      EXPECT_EQ(a, kDialogCancel);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_TRUE(H().Commands().empty());
    } else {
      // Done rather than OK: the dialog ran the line itself and leaves the caller nothing to run.
      EXPECT_EQ(a, kDialogDone);
      ASSERT_FALSE(H().Commands().empty());
      EXPECT_EQ(H().Commands().back(), c.command);
      // A rectangle with a midpoint on one side comes out a rectangle.
      ASSERT_GT(Cell().Selection().GetSize(), 0);
      // The corners 30,0 40,0 40,10 and 30,10 remain once 35,0 is gone, and the object changes its
      // kind to a box.
      EXPECT_EQ(Cell().Selection().GetAt(0)->GetKind(), kKindBox);
    }
  }
  // The default of -1 tells a value never stored from a stored 0. Both values are those of the
  // last row, the one that was accepted.
  EXPECT_EQ(Profile().GetInt("RemoveUnnecessaryPointsDialog", "REDUNDANT", -1), 1);
  EXPECT_EQ(Profile().GetInt("RemoveUnnecessaryPointsDialog", "EDGE", -1), 0);
}

// Method 1 yields a single argument. Method 0 writes 50 with six decimals, then the range 1 and 6,
// then FALSE for the ticked reverse box; ticking "all" drops both the range and the flag.
TEST_F(VertexDialogs, ReduceVerticesBuildsItsLine) {
  ASSERT_TRUE(H().Run("Polygon", {"30,0", "32,1", "34,0", "36,1", "38,0", "40,0", "40,10", "35,12", "30,10"}));
  const struct {
    int method;
    const char* value;
    int first, last;
    bool reverse, all;
    std::vector<std::string> args;
  } cases[] = {
      {1, "2", 2, 2, false, false, {"2"}},
      {0, "50", 1, 6, true, false, {"50.000000", "1", "6", "FALSE"}},
      {0, "50", 1, 6, false, true, {"50.000000"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> run;
    ReduceVerticesDialogValues v{c.first, c.last};
    Open([&](CCommandDialogs& d) { return d.ReduceVertices(&v); }, [&](CDialog& d) {
      d.ItemAs<QComboBox>(CReduceVerticesDlg::kMethod)->setCurrentIndex(c.method);
      Type(d, CReduceVerticesDlg::kValue, c.value);
      Tick(d, CReduceVerticesDlg::kReverse, c.reverse);
      Tick(d, CReduceVerticesDlg::kAll, c.all);
      d.PressButton(platform::IDOK);
      // RunArgs belongs to the concrete class, so the cast relies on the dialog opened here being
      // a CReduceVerticesDlg. It is read after OK but still inside the callback, while the dialog
      // is at hand.
      run = static_cast<CReduceVerticesDlg&>(d).RunArgs();
      if (d.Result() != platform::IDOK) d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(run, c.args);
    ASSERT_EQ(Cell().GetUndoChain() != nullptr, true);
    // Takes back the row's reduction, so that the next row starts from the nine vertices again.
    H().View().Document()->Undo();
  }
}

// Opened beside the vertex-deletion tool (mode 49), the dialog shows the tool the range it shows, as
// it opens and as an index or "All vertices" changes (all: 0 and 0); any other tool is left alone.
TEST_F(VertexDialogs, ReduceVerticesTellsTheVertexToolItsRange) {
  ASSERT_TRUE(H().Run("Polygon", {"30,0", "40,0", "40,10", "35,12", "30,10"}));
  ASSERT_TRUE(H().InstallTool(kModeVertexDelete));
  auto* tool = dynamic_cast<CVertexDeleteTool*>(H().View().Tool());
  ASSERT_NE(tool, nullptr);
  std::vector<std::pair<int, int>> seen;
  // Samples the tool rather than the dialog, so each entry shows what has actually reached the
  // tool by then.
  const auto look = [&] { seen.emplace_back(tool->FirstCode(), tool->SecondCode()); };
  ReduceVerticesDialogValues v{1, 3};
  Open([&](CCommandDialogs& d) { return d.ReduceVertices(&v); }, [&](CDialog& d) {
    // Taken before any input: the range 1 to 3 must already have arrived as 3 and 7. Typing 2 as
    // the last index then gives 5, and "all" sends 0 and 0, which is 1 and 1.
    look();
    Type(d, CReduceVerticesDlg::kLast, "2");
    look();
    Tick(d, CReduceVerticesDlg::kAll, true);
    look();
    d.PressButton(platform::IDCANCEL);
  });
  // Vertex k is the code 2k + 1.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 7}, {3, 5}, {1, 1}}));
  // Cancelling the dialog must not end the tool it was opened beside.
  EXPECT_EQ(H().ToolMode(), kModeVertexDelete);
}

TEST_F(VertexDialogs, PathWidthPreviewsTheTaperedPolygonsOfThePathsOnly) {
  ASSERT_TRUE(H().Select({4, 2}));  // the path and the rectangle
  // Taken before the dialog opens, to prove at the end that neither the preview nor the refused OK
  // changed the cell.
  const std::string before = H().Dump();
  size_t previews = 0;
  int objects_during = 0;
  const size_t mark = H().Prompts().Calls().size();
  PathWidthDialogValues v;
  const DialogAnswer a = Open([&](CCommandDialogs& d) { return d.PathWidth(&v); }, [&](CDialog& d) {
    Type(d, CPathWidthDlg::kStart, "0.5");
    Type(d, CPathWidthDlg::kEnd, "0.8");
    d.PressButton(CPathWidthDlg::kPreview);
    // If another tool is active the cast fails and the count stays 0, which the check for one
    // preview then reports.
    if (auto* t = dynamic_cast<CPathWidthPreviewTool*>(H().View().Tool())) previews = t->PreviewObjects().size();
    objects_during = Cell().CountObjects();
    // The preview has already succeeded with valid widths; the zero now makes OK fail, so the
    // single box must come from OK.
    Type(d, CPathWidthDlg::kStart, "0");
    d.PressButton(platform::IDOK);
    if (d.Result() != platform::IDOK) d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(a, kDialogCancel);
  // Two objects are selected but only the path is previewed, as one polygon; the rectangle adds
  // none.
  EXPECT_EQ(previews, 1u);
  // Counted while the preview was showing: the previewed polygon is held by the tool and must not
  // be added to the cell.
  EXPECT_EQ(objects_during, 7);
  const auto boxes = BoxesSince(mark);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Start width must be larger than 0.");
  EXPECT_EQ(H().Dump(), before);
  // The widths are written in their short form, without the padded decimals of the Reduce Vertices
  // line.
  EXPECT_EQ(DialogArgs(PathWidthDialogValues{0.5, 0.8}), (std::vector<std::string>{"0.5", "0.8"}));
}

TEST_F(VertexDialogs, LayoutsAreSound) {
  CRemoveVerticesDlg remove;
  CReduceVerticesDlg reduce;
  CPathWidthDlg width;
  platform::ui::testing::ExpectSoundModalLayouts({&remove, &reduce, &width});
}

}  // namespace
