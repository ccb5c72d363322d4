// The placing and corner tools as a user runs them in the editor's window offscreen, with the frame's
// dialogs: the typed word (and its dialog) starts the tool, a move shows its preview over the back
// buffer, Esc ends it leaving the window image equal to the back buffer and the cell as it was, and the
// finishing click or drag changes the cell as the line it runs says.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/dialogs/instance/instance_dlg.h"
#include "editor/dialogs/label_dlg.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/instance_tool.h"

namespace {

using platform::ui::CDialog;

class ToolDisplayTest : public ProjectDialogFixture {
 protected:
  void SetUp() override {
    ProjectDialogFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
    // 0.05 um a pixel about the fixtures.
    H().Run("Zoom", {"-10,-5", "30,20"}, false);
    H().Paint();
    LastInstanceValues() = CInstanceValues{};
  }
  void TearDown() override {
    LastInstanceValues() = CInstanceValues{};
    ProjectDialogFixture::TearDown();
  }
  platform::PixPoint At(double x, double y) {
    return H().View().EditToClient(Point{RoundToInt32(x * 1000), RoundToInt32(y * 1000)});
  }
  void MoveTo(double x, double y, int keys = 0) {
    const platform::PixPoint p = At(x, y);
    H().Move(p.x, p.y, keys);
  }
  void Click(double x, double y, int keys = 0) {
    const platform::PixPoint p = At(x, y);
    H().Press(p.x, p.y, keys);
    H().Release(p.x, p.y, keys);
  }
  // Esc as the window system delivers it: to the widget with the keyboard focus (a tool's window may
  // have it), else to the main window, the application's filter seeing it first.
  void Esc() {
    QWidget* to = QApplication::focusWidget();
    if (!to) to = &H().Frame();
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(t, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(to, &e);
    }
    QApplication::processEvents();
    H().Paint();
  }
  bool WindowIsClean() {
    const QImage w = H().WindowImage(), b = H().BackBuffer();
    return !w.isNull() && w == b;
  }
  int Changed() {
    const QImage w = H().WindowImage(), b = H().BackBuffer();
    int n = 0;
    for (int y = 0; y < w.height(); ++y)
      for (int x = 0; x < w.width(); ++x) n += w.pixel(x, y) != b.pixel(x, y);
    return n;
  }
  int CountOf(int kind) {
    int n = 0;
    for (int i = 0; i < Cell()->GetObjectSlots(); ++i)
      if (const CObj* o = Cell()->GetObjectAt(i)) n += o->GetKind() == kind;
    return n;
  }
  // Starts the tool with `start`, moves over (x, y): the preview shows; Esc: the window and the cell as
  // they were, the select tool back.
  void PreviewThenEsc(const char* name, int mode, const std::function<void()>& start, double x, double y) {
    SCOPED_TRACE(name);
    const std::string before = H().Dump();
    start();
    QApplication::processEvents();
    ASSERT_EQ(H().ToolMode(), mode);
    MoveTo(x - 1, y - 1);
    MoveTo(x, y);
    EXPECT_GT(Changed(), 0) << "the preview follows the pointer";
    Esc();
    EXPECT_EQ(H().ToolMode(), 10);
    EXPECT_TRUE(WindowIsClean());
    EXPECT_EQ(H().Dump(), before);
  }
  // The bare word's Instance dialog with `cell` chosen and OK: without a reference point, the tool.
  void InstanceFromDialog(const std::string& cell) {
    RunWith("Instance", {}, [&](CDialog& d) {
      auto& dlg = static_cast<CInstanceDlg&>(d);
      QTreeWidgetItem* item = dlg.FindCellItem(cell);
      ASSERT_NE(item, nullptr) << cell;
      dlg.Tree()->setCurrentItem(item);
      d.PressButton(platform::IDOK);
    });
  }
  // The bare word's Label window with the text and OK: the window waits hidden for the click.
  void LabelFromDialog(const std::string& text) {
    ASSERT_EQ(H().Run("Label", {}, false), 1);
    QApplication::processEvents();
    CLabelDlg* d = OpenWindow<CLabelDlg>();
    ASSERT_NE(d, nullptr);
    d->ItemAs<QPlainTextEdit>(CLabelDlg::kText)->setPlainText(QString::fromStdString(text));
    d->SetItemText(CLabelDlg::kLayer, "poly");
    d->PressButton(platform::IDOK);
    QApplication::processEvents();
  }
};

TEST_F(ToolDisplayTest, EachToolPreviewsAndEscLeavesTheWindowAndTheCellAsTheyWere) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,10"});
  SelectOnly({rect});
  PreviewThenEsc("Fillet", 40, [&] { EXPECT_EQ(H().Run("Fillet", {}, false), 1); }, 10, 10);
  PreviewThenEsc("Instance", 8, [&] { InstanceFromDialog("via"); }, 5, 5);
  PreviewThenEsc("Label", 7, [&] { LabelFromDialog("ab"); }, 2, 3);
  PreviewThenEsc("PasteClipboard", 25,
                 [&] {
                   ASSERT_EQ(H().Run("CopyClipboard", {}, false), 1);
                   ASSERT_EQ(H().Run("PasteClipboard", {}, false), 1);
                 },
                 20, 5);
  // The slice shows its line while dragged.
  SCOPED_TRACE("Slice");
  const std::string before = H().Dump();
  ASSERT_EQ(H().Run("Slice", {}, false), 1);
  ASSERT_EQ(H().ToolMode(), 47);
  const platform::PixPoint a = At(5, -2), b = At(5, 12);
  H().Press(a.x, a.y);
  MoveTo(5, 5);
  MoveTo(5, 12);
  EXPECT_GT(Changed(), 0);
  Esc();
  H().Release(b.x, b.y);
  H().Paint();
  EXPECT_NE(H().ToolMode(), 47);
  EXPECT_TRUE(WindowIsClean());
  EXPECT_EQ(H().Dump(), before);
}

TEST_F(ToolDisplayTest, EachToolsClickOrDragChangesTheCellAsItsLineSays) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,10"});
  SelectOnly({rect});
  // Fillet: the corner under the pointer rounded, the rectangle now a polygon of more vertices.
  ASSERT_EQ(H().Run("Fillet", {}, false), 1);
  QApplication::processEvents();
  MoveTo(10, 10);
  Click(10, 10);
  const CObj* rounded = Cell()->GetObjectAt(Cell()->GetObjectSlots() - 1);
  ASSERT_NE(rounded, nullptr);
  EXPECT_EQ(rounded->GetKind(), kKindBoundary);
  EXPECT_LT(rounded->GetBox().right, 10001);
  const int rounded_id = rounded->GetId();
  EXPECT_TRUE(Echoed("Command>  Fillet 10,10"));
  Esc();

  // Instance: Shift+Q twice turns the preview half round; the click places it there.
  const int instances = CountOf(kKindInstance);
  InstanceFromDialog("via");
  ASSERT_EQ(H().ToolMode(), 8);
  MoveTo(5, 5);
  H().KeyDown(16);
  for (int i = 0; i < 2; ++i) {
    H().KeyDown(81);
    H().KeyUp(81);
  }
  H().KeyUp(16);
  Click(5, 5);
  EXPECT_EQ(CountOf(kKindInstance), instances + 1);
  EXPECT_TRUE(Echoed("Command>  Instance via 5,5 180.000000"));
  Esc();

  // Label: placed where clicked.
  const int labels = CountOf(kKindText);
  LabelFromDialog("ab");
  ASSERT_EQ(H().ToolMode(), 7);
  MoveTo(2, 3);
  Click(2, 3);
  EXPECT_EQ(CountOf(kKindText), labels + 1);
  EXPECT_TRUE(Echoed("Command>  Label ab poly 2,3"));
  Esc();

  // Slice: a drag across the rounded rectangle cuts it in two.
  SelectOnly({rounded_id});
  const int polygons = CountOf(kKindBoundary) + CountOf(kKindBox);
  ASSERT_EQ(H().Run("Slice", {}, false), 1);
  const platform::PixPoint a = At(5, -2), b = At(5, 12);
  H().Press(a.x, a.y);
  MoveTo(5, 5);
  MoveTo(5, 12);
  H().Release(b.x, b.y);
  EXPECT_EQ(CountOf(kKindBoundary) + CountOf(kKindBox), polygons + 1);
  Esc();

  // PasteClipboard: the copy hangs at the pointer by its lower-left corner and lands where clicked.
  const int rect2 = Add("Rectangle", {"metal1", "0,-4", "2,-2"});
  SelectOnly({rect2});
  ASSERT_EQ(H().Run("CopyClipboard", {}, false), 1);
  const int boxes = CountOf(kKindBox);
  ASSERT_EQ(H().Run("PasteClipboard", {}, false), 1);
  ASSERT_EQ(H().ToolMode(), 25);
  MoveTo(1, -3);
  MoveTo(21, -3);
  Click(21, -3);
  EXPECT_EQ(CountOf(kKindBox), boxes + 1);
  const CObj* pasted = Cell()->GetObjectAt(Cell()->GetObjectSlots() - 1);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->GetBox(), (Rect{21000, -3000, 23000, -1000}));
  Esc();
  EXPECT_TRUE(WindowIsClean());
}

}  // namespace
