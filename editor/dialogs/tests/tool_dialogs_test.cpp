// The modeless windows of the edit-vertex, label and align tools, opened by their tools in the real
// window: the rows and their edits as the commands they send (seen in the harness's command record), the
// refusals with their messages, and the values kept between openings.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <cmath>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/dialogs/align_object_dlg.h"
#include "editor/dialogs/dialog_marks.h"
#include "editor/dialogs/edit_vertices_dlg.h"
#include "editor/dialogs/label_dlg.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/align_tool.h"
#include "editor/tools/label_tool.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

// Drives the tools' windows the way a user would and judges them by their effects. A test adds
// objects, selects them, starts the tool, looks its window up, works it, and compares the recorded
// commands, echoed lines, message boxes and stored profile values. ToolDialogsTest holds the
// helpers that read those records, and the label and align fixtures derive from it to add an
// opener and typed access to the current tool. Records pile up during a test, so they are cleared
// just before the action whose commands are counted.
platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

class ToolDialogsTest : public DialogFixture {
 protected:
  // Opens the Edit Vertices window on the one selected object.
  CEditVerticesDlg* OpenVertices() {
    H().Run("EditVertex", {}, false);
    QApplication::processEvents();
    // A function that returns a value cannot use ASSERT_, so a wrong mode is only reported here
    // and callers must check the returned pointer before using it.
    EXPECT_EQ(H().ToolMode(), 43);
    return CEditVerticesDlg::Find(&H().View());
  }
  // Joins index, x and y of each list row with single spaces, so a vertex at 10 um, 4 um in row 3
  // reads "3 10.000 4.000".
  std::vector<std::string> Rows(CEditVerticesDlg* d) {
    std::vector<std::string> rows;
    platform::ui::CReportList* list = d->List();
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      rows.push_back(list->CellText(r, 0) + " " + list->CellText(r, 1) + " " + list->CellText(r, 2));
    return rows;
  }
  // The commands run since the last ClearRecords, but the tool's own Cancel.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    // rfind with position 0 matches only at the start of a command. The bare EditVertex that opens
    // the tool would pass this filter too, so tests clear the records after opening.
    for (const std::string& c : H().Commands())
      if (c.rfind("DeleteVertex", 0) == 0 || c.rfind("EditVertex", 0) == 0 || c.rfind("AlignObject", 0) == 0 ||
          c.rfind("Label ", 0) == 0)
        sent.push_back(c);
    return sent;
  }
  bool Echoed(const std::string& text) {
    for (const std::string& e : H().Echoes())
      if (e.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ToolDialogsTest, EditVerticesListsDeletesAndRefuses) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,4"});
  SelectOnly({rect});
  CEditVerticesDlg* d = OpenVertices();
  ASSERT_NE(d, nullptr);
  platform::ui::testing::ExpectSoundLayout(d, "Edit Vertices");
  // The rectangle is listed as four vertices from its upper left corner counterclockwise, without
  // a closing row. The later checks rely on this order: rows 1 and 2 are the bottom corners, rows
  // 0 and 3 the top ones.
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"0 0.000 4.000", "1 0.000 0.000", "2 10.000 0.000", "3 10.000 4.000"}));
  // The selected rows are the view's marks, drawn on the window at their vertices only.
  H().Paint();
  const QImage unmarked = H().WindowImage();
  d->SelectRows({1, 2});
  H().Paint();
  const QImage marked = H().WindowImage();
  // Counts the pixels that differ between the two images in the 9 by 9 square around a vertex
  // given in nanometres. valid() skips pixels that fall outside the window.
  const auto changed_at = [&](const Point& p) {
    const platform::PixPoint c = H().View().WorldToClient(p);
    int n = 0;
    for (int y = c.y - 4; y <= c.y + 4; ++y)
      for (int x = c.x - 4; x <= c.x + 4; ++x) n += marked.valid(x, y) && marked.pixel(x, y) != unmarked.pixel(x, y);
    return n;
  };
  EXPECT_GT(changed_at({0, 0}), 0);
  EXPECT_GT(changed_at({10000, 0}), 0);
  EXPECT_EQ(changed_at({0, 4000}), 0);
  EXPECT_EQ(changed_at({10000, 4000}), 0);
  CDialogMarkSource marks(&H().View());
  std::vector<MarkerPoint> points;
  ASSERT_TRUE(marks.EditVertexPoints(&points));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x_um, 10);
  EXPECT_EQ(d->SelectedText(), "10, 0");
  H().ClearRecords();
  // Removing two of the four vertices would leave two, so the window refuses before any command is
  // sent. Removing one leaves three, which the next step shows is accepted.
  d->OnDelete();
  EXPECT_TRUE(Echoed("ERROR>  The Rectangle or Polygon must be more than 3 Points."));
  EXPECT_TRUE(Sent().empty());
  // Deleting the last row of four selects the new last row.
  d->SelectRows({3});
  d->OnDelete();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"DeleteVertex 10.000,4.000"}));
  EXPECT_EQ(Rows(d).size(), 3u);
  EXPECT_EQ(d->SelectedRows(), (std::vector<int>{2}));
  d->OnClose();
  QApplication::processEvents();
  EXPECT_EQ(CEditVerticesDlg::Find(&H().View()), nullptr);
  EXPECT_NE(H().ToolMode(), 43);

  // A path of two points keeps both.
  const int path = Add("Path", {"metal1", "0,20", "10,20"});
  SelectOnly({path});
  d = OpenVertices();
  ASSERT_NE(d, nullptr);
  d->SelectRows({0});
  H().ClearRecords();
  d->OnDelete();
  EXPECT_TRUE(Echoed("ERROR>  The Path must be more than 2 Points."));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ToolDialogsTest, EditVerticesAddsEditsAndChecksCells) {
  // The fifth point repeats the first to close the outline. The list leaves it out, hence four
  // rows, while Vertices() keeps it as its last element.
  const int poly = Add("Polygon", {"poly", "0,0", "10,0", "10,10", "0,10", "0,0"});
  SelectOnly({poly});
  CEditVerticesDlg* d = OpenVertices();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Rows(d).size(), 4u);
  // A point just outside the edge after row 1 keeps the polygon valid whatever its stored order.
  const Point a = d->Vertices()[1], b = d->Vertices()[2];
  const double mx = (a.x + b.x) / 2000.0, my = (a.y + b.y) / 2000.0;
  // Moves the midpoint a fifth further from the centre (5,5). For the edge from (10,0) to (10,10)
  // the midpoint (10,5) becomes (11,5); for the bottom edge (5,0) becomes (5,-1).
  const double px = mx + (mx - 5) * 0.2, py = my + (my - 5) * 0.2;
  d->SelectRows({1});
  H().ClearRecords();
  {
    // The hook must be in place before OnAdd, because the point dialog is modal and OnAdd returns
    // only after it has been answered. The inner block removes the hook again right after.
    CDialog::ScopedModalHook hook([&](CDialog& p) {
      EXPECT_EQ(p.ItemText(CEditVerticesPointDlg::kX), "0.000");
      Type(p, CEditVerticesPointDlg::kX, platform::StrFormat("%.3f", px));
      Type(p, 1087, platform::StrFormat("%.3f", py));
      p.PressButton(platform::IDOK);
    });
    d->OnAdd();
  }
  ASSERT_EQ(Sent().size(), 1u);
  const Point added{int32_t(std::lround(px * 1000)), int32_t(std::lround(py * 1000))};
  EXPECT_NE(Sent()[0].find(platform::StrFormat(" %.3f,%.3f ", px, py)), std::string::npos) << Sent()[0];
  // The new vertex goes in behind the selected row 1, so it becomes index 2 and the selection
  // moves onto it.
  EXPECT_EQ(d->Vertices()[2], added);
  EXPECT_EQ(d->SelectedRows(), (std::vector<int>{2}));
  // Row 0 of a polygon moves its first and its closing vertex.
  d->SelectRows({0});
  H().ClearRecords();
  // Column 1 is x in micrometres, so -1 ends up as -1000. One command has to move both ends of the
  // closed outline, or the polygon would come apart at row 0.
  d->OnCellEdited(0, 1, "-1");
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(d->Vertices().front(), d->Vertices().back());
  EXPECT_EQ(d->Vertices().front().x, -1000);
  // A text that is not one number is refused and nothing is sent.
  for (const char* bad : {"1.2.3", "a1"}) {
    const size_t mark = H().Prompts().Calls().size();
    H().ClearRecords();
    d->SelectRows({0});
    d->OnCellEdited(0, 1, bad);
    const auto boxes = BoxesSince(mark);
    ASSERT_EQ(boxes.size(), 1u) << bad;
    EXPECT_EQ(boxes[0].text, "Number is not allowed");
    EXPECT_TRUE(Sent().empty()) << bad;
  }
}

TEST_F(ToolDialogsTest, EditVerticesGuardAndSavedPosition) {
  const int poly = Add("Polygon", {"poly", "0,0", "10,0", "10,10", "0,10", "0,0"});
  SelectOnly({poly});
  CEditVerticesDlg* d = OpenVertices();
  ASSERT_NE(d, nullptr);
  d->move(40, 50);
  d->OnClose();
  QApplication::processEvents();
  d = OpenVertices();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pos(), QPoint(40, 50));
  // A circle selected beside the polygon stops every action with the guard's message.
  int circle = -1;
  for (int id = 0; id < Cell()->GetObjectSlots(); ++id)
    if (const CObj* o = Cell()->GetObjectAt(id); o && o->GetKind() == kKindCircle) circle = id;
  ASSERT_GE(circle, 0);
  ASSERT_TRUE(H().Select({circle}));
  H().ClearRecords();
  d->OnDelete();
  EXPECT_TRUE(Echoed("ERROR>  Instance / Circle / Arc / Donut / Ellipse object detected"));
  EXPECT_TRUE(Sent().empty());
  // Esc does not close it.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(d, &esc);
  QApplication::processEvents();
  EXPECT_EQ(CEditVerticesDlg::Find(&H().View()), d);
}

class LabelDialogTest : public ToolDialogsTest {
 protected:
  // Only a visible window counts, because an accepted Label window stays alive but hidden while
  // its tool waits for the click. Returns null when none is shown.
  CLabelDlg* OpenLabel() {
    EXPECT_TRUE(H().InstallTool(7));
    QApplication::processEvents();
    CLabelDlg* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<CLabelDlg*>(w); d && d->isVisible()) found = d;
    return found;
  }
  CLabelTool* Tool() { return dynamic_cast<CLabelTool*>(H().View().Tool()); }
};

TEST_F(LabelDialogTest, RefusesBadValuesWithTheirMessages) {
  CLabelDlg* d = OpenLabel();
  ASSERT_NE(d, nullptr);
  platform::ui::testing::ExpectSoundLayout(d, "Label");
  EXPECT_EQ(d->ItemText(CLabelDlg::kText), "Label");
  struct Row {
    const char* text;
    const char* layer;
    const char* justification;
    const char* scale;
    const char* weight;
    const char* message;
  };
  // Each row spoils exactly one field and keeps the others valid, so the message points at that
  // field. The last two rows also show that a justification may carry text after its code, while
  // lowercase "ct" is refused.
  const Row rows[] = {
      {" \r\n\t", "metal1", "LB", "1", "1", "Label name is not specified."},
      {"A", "nolayer", "LB", "1", "1", "Layer is not found."},
      {"A", "metal1", "ct", "1", "1", "Invalid justification"},
      {"A", "metal1", "CT : Center - Top", "0", "1", "Scale must be larger than 0."},
      {"A", "metal1", "CTX", "1", "0", "Weight must be larger than 0."},
  };
  // All five fields are set anew in each round, so the bad value of one row cannot reach the next.
  for (const Row& r : rows) {
    d->ItemAs<QPlainTextEdit>(CLabelDlg::kText)->setPlainText(r.text);
    d->SetItemText(CLabelDlg::kLayer, r.layer);
    d->SetItemText(CLabelDlg::kJustification, r.justification);
    Type(*d, CLabelDlg::kScale, r.scale);
    Type(*d, CLabelDlg::kWeight, r.weight);
    const size_t mark = H().Prompts().Calls().size();
    d->PressButton(platform::IDOK);
    const auto boxes = BoxesSince(mark);
    ASSERT_EQ(boxes.size(), 1u) << r.message;
    EXPECT_EQ(boxes[0].text, r.message);
    EXPECT_TRUE(d->isVisible()) << r.message;
  }
  // Accepted: rounded to six decimals, handed to the tool, the window waits hidden for the click.
  Type(*d, CLabelDlg::kWeight, "1");
  Type(*d, CLabelDlg::kScale, "0.1234567");
  d->PressButton(platform::IDOK);
  EXPECT_EQ(d->Values().scale, 0.123457);
  EXPECT_FALSE(d->isVisible());
  ASSERT_NE(Tool(), nullptr);
  EXPECT_EQ(Tool()->Values().scale, 0.123457);
  EXPECT_EQ(Tool()->Values().justification, "CTX");
  EXPECT_EQ(Profile().GetString("LabelDialog", "Scale", ""), "0.123457");
}

TEST_F(LabelDialogTest, StoredSettingsOpenTheWindow) {
  platform::CProfile p = Profile();
  // Written before the window opens, since that is when it reads them. Type 5 falls back to 0 and
  // the empty justification to LB, while rotation 30 is taken as stored.
  p.WriteInt("LabelDialog", "LabelType", 5);
  p.WriteString("LabelDialog", "Justification", "");
  p.WriteString("LabelDialog", "Rotation", "30");
  CLabelDlg* d = OpenLabel();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Values().type, 0);
  EXPECT_EQ(d->Values().justification, "LB");
  EXPECT_EQ(d->Values().rotation, 30);
  EXPECT_FALSE(d->Item(CLabelDlg::kWeight)->isEnabled());
  // The weight field is greyed for type 0. This button changes the type to 1, and Cancel still
  // stores that type and the position for the next opening.
  d->PressButton(CLabelDlg::kToPath);
  EXPECT_TRUE(d->Item(CLabelDlg::kWeight)->isEnabled());
  d->move(60, 70);
  d->PressButton(platform::IDCANCEL);
  QApplication::processEvents();
  EXPECT_NE(H().ToolMode(), 7);
  d = OpenLabel();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Values().type, 1);
  EXPECT_EQ(d->pos(), QPoint(60, 70));
}

class AlignDialogTest : public ToolDialogsTest {
 protected:
  CAlignObjectDlg* OpenAlign() {
    EXPECT_TRUE(H().InstallTool(35));
    QApplication::processEvents();
    CAlignObjectDlg* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<CAlignObjectDlg*>(w); d && d->isVisible()) found = d;
    return found;
  }
  CAlignObjectTool* Tool() { return dynamic_cast<CAlignObjectTool*>(H().View().Tool()); }
};

TEST_F(AlignDialogTest, AlignSendsTheLineOfTheChosenType) {
  const int reference = Add("Rectangle", {"poly", "0,0", "10,12.5"});
  const int other = Add("Rectangle", {"poly", "20,0", "30,4"});
  SelectOnly({reference, other});
  CAlignObjectDlg* d = OpenAlign();
  ASSERT_NE(d, nullptr);
  platform::ui::testing::ExpectSoundLayout(d, "Align Object");
  H().ClearRecords();
  // No reference yet: nothing.
  EXPECT_EQ(d->OnAlign(), 0);
  EXPECT_TRUE(Sent().empty());
  // The point (5,6) um lies inside the first rectangle, whose top edge at 12.5 um becomes the
  // aligned line in the command.
  ASSERT_TRUE(Tool()->PickReference({5000, 6000}));
  d->PressButton(CAlignObjectDlg::kTypes[0]);
  d->PressButton(CAlignObjectDlg::kAlign);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"AlignObject TOP 12.5"}));
  EXPECT_EQ(Profile().GetInt("AlignObjectDialog", "AlignType", -1), 0);
  // A reference point at the origin: spacing lines with one point; a negative spacing sends nothing.
  H().View().SetReferencePoint({0, 0});
  d->PressButton(CAlignObjectDlg::kTypes[6]);
  EXPECT_TRUE(d->Item(CAlignObjectDlg::kSpacing)->isEnabled());
  Type(*d, CAlignObjectDlg::kSpacing, "2");
  H().ClearRecords();
  d->PressButton(CAlignObjectDlg::kAlign);
  // The records are not cleared between the two Aligns, so the single expected command proves that
  // the spacing of -1 added none. In it, 0 comes from the reference point and 2 is the spacing.
  d->PressButton(CAlignObjectDlg::kTypes[7]);
  Type(*d, CAlignObjectDlg::kSpacing, "-1");
  d->PressButton(CAlignObjectDlg::kAlign);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"AlignObject SPACINGHORIZONTAL 0 2"}));
  // One Enter, one command.
  d->PressButton(CAlignObjectDlg::kTypes[0]);
  H().ClearRecords();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(d, &enter);
  EXPECT_EQ(Sent().size(), 1u);
  // The last Align's type comes back, the spacing starts at 0.
  d->PressButton(platform::IDCANCEL);
  QApplication::processEvents();
  SelectOnly({reference, other});
  d = OpenAlign();
  ASSERT_NE(d, nullptr);
  // Type 0 was the last one aligned with, and the -1 left in the spacing field is not kept.
  EXPECT_EQ(d->AlignType(), 0);
  EXPECT_EQ(d->Spacing(), 0);
}

}  // namespace
