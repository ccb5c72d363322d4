#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/dialogs/density_dlg.h"
#include "editor/dialogs/measure_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/text.h"

namespace {

class MeasureCommands : public ToolFixture {
 protected:
  CCellDoc* Doc() { return H().View().Document(); }
  CCell& Cell() { return *H().View().GetEditCell(); }
  // Two fresh rectangles, both selected, the later one first.
  void SelectTwoBoxes() {
    H().Run("DeselectAll", {}, false);
    H().Run("Rectangle", {"metal1", "100,100", "101,101"}, false);
    CObj* first = Cell().Selection().GetAt(0);
    H().Run("Rectangle", {"metal1", "104,100", "105,102"}, false);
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
  EXPECT_EQ(dialog->Texts(), (Texts{"104, 100", "101, 100", "3", "0"}));
  // Open already: the same dialog.
  ASSERT_EQ(H().Run("MeasureObjects", {}, false), 1);
  EXPECT_EQ(CMeasureDlg::Find(Doc(), CMeasureDlg::kObjects), dialog);
  dialog->PressButton(CMeasureDlg::SetToRulerId(CMeasureDlg::kObjects));
  ASSERT_EQ(H().View().Rulers().GetCount(), 1);
  EXPECT_EQ(H().View().Rulers().Rulers()[0].points, (std::vector<Point>{{104000, 100000}, {101000, 100000}}));
  // Three objects: the dialog refuses and keeps its texts.
  H().Run("Rectangle", {"metal1", "200,200", "201,201"}, false);
  for (int i = 0; i < Cell().GetObjectSlots(); ++i)
    if (CObj* o = Cell().GetObjectAt(i); o && o->GetBox().left >= 100000 && !o->GetSelected()) {
      o->SetSelected(1);
      Cell().Selection().Add(o);
    }
  ASSERT_EQ(Cell().Selection().GetSize(), 3);
  H().ClearRecords();
  dialog->PressButton(CMeasureDlg::RecalculateId(CMeasureDlg::kObjects));
  EXPECT_EQ(H().Echoes(), Texts{"The number of the selected objects should be two."});
  EXPECT_EQ(dialog->Texts()[2], "3");
  dialog->PressButton(2);
  H().Paint();
  EXPECT_EQ(CMeasureDlg::Find(Doc(), CMeasureDlg::kObjects), nullptr);
}

TEST_F(MeasureCommands, MeasurePointNeedsAReferencePointAndOneObject) {
  H().Run("DeselectAll", {}, false);
  H().Run("Rectangle", {"metal1", "100,100", "102,102"}, false);
  EXPECT_EQ(H().Run("MeasurePoint", {}, false), 0);  // no reference point yet
  EXPECT_EQ(CMeasureDlg::Find(Doc(), CMeasureDlg::kPoint), nullptr);
  H().Run("ReferencePoint", {"99,101"}, false);
  ASSERT_EQ(H().Run("MeasurePoint", {}, false), 1);
  CMeasureDlg* dialog = CMeasureDlg::Find(Doc(), CMeasureDlg::kPoint);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Texts(), (Texts{"100, 101", "99, 101", "1", "0"}));
  dialog->PressButton(2);
}

TEST_F(MeasureCommands, MeasureDensityOpensTheDialogAndRefusesArguments) {
  H().ClearRecords();
  EXPECT_EQ(H().Run("MeasureDensity", {"x"}, false), 0);
  EXPECT_EQ(H().Echoes(), (Texts{"ERROR>  Invalid Command", "Usage>  MeasureDensity"}));
  std::string density, count;
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    density = d.ItemText(CDensityDlg::kDensity);
    count = d.ItemText(CDensityDlg::kCount);
    d.EndDialog(2);
  });
  ASSERT_EQ(H().Run("MeasureDensity", {}, false), 1);
  double expected = 0;
  int n = 0;
  ASSERT_EQ(Doc()->MeasureDensity(&expected, &n, "All", "", 1), 1);
  EXPECT_GT(n, 0);
  EXPECT_EQ(count, std::to_string(n));
  EXPECT_EQ(density, platform::StrFormat("%f%%", expected));
}

}  // namespace

