/*
 * Runs the measuring commands in a live view and checks the dialogs they open, the points they
 * report and the marks they draw. Each test draws its own rectangles, selects them and runs a
 * command by name. It then looks the dialog up by document and kind, since the command itself
 * returns only a number. Typed coordinates and dialog texts count one unit where the database
 * counts 1000.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/edit_in_place.h"
#include "editor/dialogs/density_dlg.h"
#include "editor/dialogs/measure_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

class MeasureCommands : public ToolFixture {
 protected:
  CCellDoc* Doc() { return H().View().Document(); }
  CCell& Cell() { return *H().View().GetEditCell(); }
  // Two fresh rectangles, both selected, the later one first.
  void SelectTwoBoxes() {
    // The list is emptied first so that GetAt(0) below is the rectangle just drawn, which the
    // command leaves selected.
    H().Run("DeselectAll", {}, false);
    H().Run("Rectangle", {"metal1", "100,100", "101,101"}, false);
    CObj* first = Cell().Selection().GetAt(0);
    H().Run("Rectangle", {"metal1", "104,100", "105,102"}, false);
    // The object's own flag and the cell's list are separate, so both are set. Adding at the end
    // keeps the later box at the head.
    first->SetSelected(1);
    Cell().Selection().Add(first);
  }
};

using Texts = std::vector<std::string>;

TEST_F(MeasureCommands, MeasureObjectsShowsTheNearestPointsAndSetToRulerLaysARuler) {
  SelectTwoBoxes();
  ASSERT_EQ(Cell().Selection().GetSize(), 2);
  ASSERT_EQ(H().Run("MeasureObjects", {}, false), 1);
  CMeasureDlg* dialog = CMeasureDlg::Find(Doc(), CMeasureDlg::kObjects);
  ASSERT_NE(dialog, nullptr);
  platform::ui::testing::ExpectSoundLayout(dialog, "Measure Objects");
  // The boxes span x 100 to 101 and 104 to 105, so the facing edges give 104 - 101 = 3. The point
  // on the first selected object, the later box, comes first.
  EXPECT_EQ(dialog->Texts(), (Texts{"104, 100", "101, 100", "3", "0"}));
  // Open already: the same dialog.
  ASSERT_EQ(H().Run("MeasureObjects", {}, false), 1);
  EXPECT_EQ(CMeasureDlg::Find(Doc(), CMeasureDlg::kObjects), dialog);
  dialog->PressButton(CMeasureDlg::SetToRulerId(CMeasureDlg::kObjects));
  ASSERT_EQ(H().View().Rulers().GetCount(), 1);
  // The ruler keeps the dialog's order of points, in database units: 104 becomes 104000.
  EXPECT_EQ(H().View().Rulers().Rulers()[0].points, (std::vector<Point>{{104000, 100000}, {101000, 100000}}));
  // Three objects: the dialog refuses and keeps its texts.
  H().Run("Rectangle", {"metal1", "200,200", "201,201"}, false);
  // Adds back the boxes that drawing the third one left unselected. Slots can be empty, and the
  // limit of 100000 keeps objects further left out.
  for (int i = 0; i < Cell().GetObjectSlots(); ++i)
    if (CObj* o = Cell().GetObjectAt(i); o && o->GetBox().left >= 100000 && !o->GetSelected()) {
      o->SetSelected(1);
      Cell().Selection().Add(o);
    }
  ASSERT_EQ(Cell().Selection().GetSize(), 3);
  // The echoes are compared as a whole list, so earlier ones have to go.
  H().ClearRecords();
  dialog->PressButton(CMeasureDlg::RecalculateId(CMeasureDlg::kObjects));
  EXPECT_EQ(H().Echoes(), Texts{"The number of the selected objects should be two."});
  EXPECT_EQ(dialog->Texts()[2], "3");
  dialog->PressButton(2);
  H().Paint();
  EXPECT_EQ(CMeasureDlg::Find(Doc(), CMeasureDlg::kObjects), nullptr);
}

// Commands that only read the selection leave the cell's change count alone, so an unchanged cell's swap
// image still stands afterwards.
TEST_F(MeasureCommands, ReadingTheSelectionLeavesTheCellUnchanged) {
  SelectTwoBoxes();
  // Read once the boxes are in, so that only the commands in the loop could move it.
  const uint64_t changes = Cell().GetStoreChanges();
  for (const char* word : {"MeasureObjects", "ZoomSelected", "Angle", "Cancel"}) {
    H().Run(word, {}, false);
    H().Paint();
    EXPECT_EQ(Cell().GetStoreChanges(), changes) << word;
  }
  EXPECT_EQ(Cell().Selection().GetSize(), 2);
  // The dialog may still be open after the loop, so it is closed here if found.
  if (CMeasureDlg* dialog = CMeasureDlg::Find(Doc(), CMeasureDlg::kObjects)) dialog->PressButton(2);
}

TEST_F(MeasureCommands, MeasurePointNeedsAReferencePointAndOneObject) {
  H().Run("DeselectAll", {}, false);
  H().Run("Rectangle", {"metal1", "100,100", "102,102"}, false);
  EXPECT_EQ(H().Run("MeasurePoint", {}, false), 0);  // no reference point yet
  EXPECT_EQ(CMeasureDlg::Find(Doc(), CMeasureDlg::kPoint), nullptr);
  H().Run("ReferencePoint", {"99,101"}, false);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // Written before the command runs, because the dialog takes its position on opening.
  profile.WriteInt("MeasurePoint", "XPos", 40);
  profile.WriteInt("MeasurePoint", "YPos", 30);
  ASSERT_EQ(H().Run("MeasurePoint", {}, false), 1);
  CMeasureDlg* dialog = CMeasureDlg::Find(Doc(), CMeasureDlg::kPoint);
  ASSERT_NE(dialog, nullptr);
  platform::ui::testing::ExpectSoundLayout(dialog, "Measure Point");
  // The reference point lies left of the box at a height within it, so the nearest point is
  // straight across on the left edge: 100 - 99 = 1.
  EXPECT_EQ(dialog->Texts(), (Texts{"100, 101", "99, 101", "1", "0"}));
  // It opens where it was last cancelled, and Cancel keeps where it is now.
  EXPECT_EQ(dialog->pos(), QPoint(40, 30));
  dialog->move(70, 50);
  dialog->PressButton(2);
  EXPECT_EQ(profile.GetInt("MeasurePoint", "XPos", 0), 70);
  EXPECT_EQ(profile.GetInt("MeasurePoint", "YPos", 0), 50);
  // Getting the default back shows that the other kind's section was not written.
  EXPECT_EQ(profile.GetInt("MeasureObjects", "XPos", -1), -1);
}

TEST_F(MeasureCommands, MeasureDensityOpensTheDialogAndRefusesArguments) {
  H().ClearRecords();
  EXPECT_EQ(H().Run("MeasureDensity", {"x"}, false), 0);
  EXPECT_EQ(H().Echoes(), (Texts{"ERROR>  Invalid Command", "Usage>  MeasureDensity"}));
  std::string density, count;
  // The dialog is modal, so the hook must be in place before the command runs. It copies the texts
  // and ends the dialog, which lets Run return.
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    density = d.ItemText(CDensityDlg::kDensity);
    count = d.ItemText(CDensityDlg::kCount);
    d.EndDialog(2);
  });
  ASSERT_EQ(H().Run("MeasureDensity", {}, false), 1);
  double expected = 0;
  int n = 0;
  ASSERT_EQ(Doc()->MeasureDensity(&expected, &n, "All", "", 1), 1);
  // Without this, two empty results would agree and the test would prove nothing.
  EXPECT_GT(n, 0);
  EXPECT_EQ(count, std::to_string(n));
  // Six decimals and a percent sign: 12.5 would read 12.500000%.
  EXPECT_EQ(density, platform::StrFormat("%f%%", expected));
}

// The two measured points are marked on the window while the dialog shows them: not once its texts
// are emptied (before an edit-level change) nor after Cancel.
TEST_F(MeasureCommands, TheMeasuredPointsAreMarkedOnTheWindowWhileTheDialogShowsThem) {
  // 10 units a pixel: the points lie 30 pixels apart or more.
  H().Run("Zoom", {"96,97", "104,102"}, false);
  // Paints first so that pending drawing counts, then looks for changed pixels around the point.
  const auto marked = [&](double x_um, double y_um) {
    H().Paint();
    return WindowChangesAround(H().View().EditToClient({int32_t(x_um * 1000), int32_t(y_um * 1000)})) > 0;
  };
  struct Case {
    const char* command;
    CMeasureDlg::Kind kind;
    double x1, y1, x2, y2;
  } cases[] = {
      {"MeasurePoint", CMeasureDlg::kPoint, 100, 101, 99, 101},
      {"MeasureObjects", CMeasureDlg::kObjects, 104, 100, 101, 100},
  };
  for (const Case& c : cases) {
    if (c.kind == CMeasureDlg::kPoint) {
      H().Run("DeselectAll", {}, false);
      H().Run("Rectangle", {"metal1", "100,100", "102,102"}, false);
      H().Run("ReferencePoint", {"99,101"}, false);
    } else {
      SelectTwoBoxes();
    }
    // The boxes are already drawn here, so a change found after the command comes from the marks.
    EXPECT_FALSE(marked(c.x1, c.y1)) << c.command;
    ASSERT_EQ(H().Run(c.command, {}, false), 1);
    CMeasureDlg* dialog = CMeasureDlg::Find(Doc(), c.kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(marked(c.x1, c.y1)) << c.command;
    EXPECT_TRUE(marked(c.x2, c.y2)) << c.command;
    // Halfway, for example at 102.5,100 between the two boxes, nothing is drawn: the ends are
    // marked without a line joining them.
    EXPECT_FALSE(marked((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2)) << c.command;

    static_cast<CEditInPlaceHost&>(H().View()).ClearToolDialogMarks();
    EXPECT_EQ(dialog->Texts(), (Texts{"", "", "", ""})) << c.command;
    EXPECT_FALSE(marked(c.x1, c.y1)) << c.command;
    // The dialog stayed open with empty texts, so recalculating from the unchanged selection
    // brings the marks back.
    dialog->PressButton(CMeasureDlg::RecalculateId(c.kind));
    EXPECT_TRUE(marked(c.x1, c.y1)) << c.command;

    dialog->PressButton(2);
    EXPECT_FALSE(marked(c.x1, c.y1)) << c.command;
    EXPECT_FALSE(marked(c.x2, c.y2)) << c.command;
  }
}

}  // namespace

