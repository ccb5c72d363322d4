// Delete by Layer and Layer Operation in the editor's window offscreen, opened by their command words:
// which cells the list leaves out, the check rule of its rows, the two refusals and the question before
// anything goes, the cells saved without the layers' objects (a cell whose file cannot be written is left
// as it was, and said), and Layer Operation's keys and its completed line against the typed one.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/edit_in_place.h"
#include "editor/database/project.h"
#include "editor/dialogs/layer/delete_by_layer_dlg.h"
#include "editor/dialogs/layer/layer_operation_dlg.h"
#include "editor/dialogs/layer/layer_pane_rows.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;
using platform::ui::CReportList;

std::vector<std::string> Rows(CReportList* list) {
  std::vector<std::string> rows;
  for (int r = 0; list && r < list->topLevelItemCount(); ++r) {
    std::string row = list->CellText(r, 0);
    if (list->columnCount() > 1 && !list->CellText(r, 1).empty()) row += " " + list->CellText(r, 1);
    rows.push_back(row);
  }
  return rows;
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  return platform::ReadWholeFile(path, &bytes) ? bytes : std::string("(unreadable)");
}

int RowOf(CReportList* list, const std::string& name) {
  for (int r = 0; list && r < list->topLevelItemCount(); ++r)
    if (list->CellText(r, 0) == name) return r;
  return -1;
}

// A cell dump without the object ids and the next free id, which an undone run leaves used.
std::string WithoutIds(const std::string& dump) {
  std::string out, line;
  for (char ch : dump + "\n") {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) line = line.substr(line.find(' ') + 1);
    if (line.rfind("next id", 0) != 0) out += line + "\n";
    line.clear();
  }
  return out;
}

void ClickBox(CReportList* list, int row) {
  QWidget* port = list->viewport();
  const QPoint at = platform::ui::CheckBoxRect(list, row).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(port, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(port, &release);
}

class LayerDialogsTest : public ProjectDialogFixture {
 protected:
  void SetUp() override {
    ProjectDialogFixture::SetUp();
    H().Frame().EditorSettings().SetDisableJournaling(0);
  }
  // The technology name of a layer index.
  std::string LayerName(int index) { return CommandHost()->GetLayerPane()->LayerName(index); }
  CCell* Cell(const std::string& name) { return P().FindCell(name, kFindPlain); }
  // The objects of a cell's file on disk as "layer:kind" words, in file order.
  std::string FileObjects(const std::string& name) {
    CProject scratch;
    CProject* previous = SetCurrentProject(&scratch);
    auto* cell = new CCell();
    cell->SetName(name);
    cell->SetProject(&scratch);
    scratch.AddCell(cell);
    std::string error, out;
    if (ReadCellFile(Cell(name)->GetFilePath(), cell, P().GetLayerNames(), false, &error))
      for (CObj* o : cell->Objects())
        if (o) out += std::to_string(o->GetLayer()) + ":" + std::to_string(o->GetKind()) + " ";
    SetCurrentProject(previous);
    return out.empty() ? error : out;
  }
  // Opens Delete by Layer by its word while `user` acts; the command's result.
  int DeleteByLayer(const User& user) { return RunWith("DeleteByLayer", {}, user); }
  // Checks the named cell rows and the layer rows of the given indices.
  void Choose(CDialog& d, const std::vector<std::string>& cells, const std::vector<int>& layers) {
    auto& dialog = static_cast<CDeleteByLayerDlg&>(d);
    for (const std::string& c : cells) dialog.CellList()->SetChecked(RowOf(dialog.CellList(), c), true);
    for (int l : layers) dialog.LayerList()->SetChecked(RowOf(dialog.LayerList(), LayerName(l)), true);
  }
};

TEST_F(LayerDialogsTest, DeleteByLayerLeavesOutCellsInWindowsAndReadOnlyCells) {
  ASSERT_TRUE(H().Run("NewCell", {"Bx"}, false));
  ASSERT_TRUE(H().Run("CloseCell", {"Bx"}, false));
  ASSERT_TRUE(H().Run("NewCell", {"a1"}, false));
  ASSERT_TRUE(H().Run("CloseCell", {"a1"}, false));
  struct Row {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> listed;
  };
  const Row rows[] = {
      // "top" is open in the window; the rest sorted without regard to case, "ref" where placed.
      {"plain", [] {}, {"a1", "Bx", "row ref", "via ref"}},
      {"row edited in place", [&] {
         ASSERT_TRUE(H().Select({0}));
         ASSERT_EQ(H().View().EditInPlace().Descend(), 1);
       }, {"a1", "Bx", "via ref"}},
      {"back at the top, via read-only", [&] {
         ASSERT_EQ(H().View().EditInPlace().AscendToTop(), 1);
         ASSERT_TRUE(H().Run("ReadOnlyCell", {"via"}, false));
       }, {"a1", "Bx", "row ref"}},
  };
  for (const Row& r : rows) {
    r.setup();
    std::vector<std::string> listed;
    EXPECT_EQ(DeleteByLayer([&](CDialog& d) { listed = Rows(static_cast<CDeleteByLayerDlg&>(d).CellList()); }), 0);
    EXPECT_EQ(listed, r.listed) << r.what;
  }
  EXPECT_TRUE(Echoed("WARNING>  The opened and EIP cells will not be appeared in the cell list."));
}

TEST_F(LayerDialogsTest, DeleteByLayerChecksRowsRefusesAndAsksFirst) {
  const std::vector<LayerPaneRow> panes = LayerPaneRows();
  ASSERT_GT(panes.size(), 2u);
  std::vector<std::string> layer_rows;
  int answered = 0;
  const int result = DeleteByLayer([&](CDialog& d) {
    auto& dialog = static_cast<CDeleteByLayerDlg&>(d);
    CReportList* cells = dialog.CellList();
    CReportList* layers = dialog.LayerList();
    layer_rows = Rows(layers);
    // A click on the box of one of three selected rows sets all three, and clears them again.
    for (int r = 0; r < 3; ++r) layers->topLevelItem(r)->setSelected(true);
    ClickBox(layers, 1);
    EXPECT_EQ(layers->CheckedCount(), 3);
    EXPECT_TRUE(layers->IsChecked(0) && layers->IsChecked(2));
    ClickBox(layers, 1);
    EXPECT_EQ(layers->CheckedCount(), 0);
    d.PressButton(CDeleteByLayerDlg::kCellsSelectAll);
    EXPECT_EQ(cells->CheckedCount(), cells->topLevelItemCount());
    d.PressButton(CDeleteByLayerDlg::kCellsClearAll);
    EXPECT_EQ(cells->CheckedCount(), 0);
    // Nothing checked, then no layer checked: each a level-2 line, the dialog stays.
    H().ClearRecords();
    d.PressButton(platform::IDOK);
    EXPECT_TRUE(Echoed("ERROR>  You must select at least one cell."));
    Choose(d, {"via"}, {});
    d.PressButton(platform::IDOK);
    EXPECT_TRUE(Echoed("ERROR>  You must select at least one layer."));
    EXPECT_NE(d.Result(), platform::IDOK);
    // The question: No keeps the dialog, Yes ends it with the choice.
    Choose(d, {"row"}, {4, 0});
    const size_t mark = H().Prompts().Calls().size();
    H().Prompts().AnswerMessageBox(platform::IDNO);
    d.PressButton(platform::IDOK);
    EXPECT_NE(d.Result(), platform::IDOK);
    H().Prompts().AnswerMessageBox(platform::IDYES);
    d.PressButton(platform::IDOK);
    const auto boxes = BoxesSince(mark);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "Objects of 2 layer(s) will be deleted from 2 cell(s) and the cells saved.\nThis cannot be undone.\n\n"
              "Do you want to delete?");
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::kYesNoDefaultNo);
    EXPECT_EQ(dialog.Cells(), (std::vector<CCell*>{Cell("row"), Cell("via")}));
    std::vector<int> chosen = dialog.Layers();
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<int>{0, 4}));
    answered = 1;
  });
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(result, 1);
  // The layer rows are the pane's list in its order.
  std::vector<std::string> pane_names;
  for (const LayerPaneRow& r : panes) pane_names.push_back(r.name);
  EXPECT_EQ(layer_rows, pane_names);
}

TEST_F(LayerDialogsTest, DeleteByLayerSavesTheCellsWithoutTheLayersObjects) {
  // via: box 4, box 0, polygon 1, circle 4; row: the instance, path 0, label 0, pin 0.
  EXPECT_EQ(FileObjects("via"), "0:1 1:2 4:1 4:32 ");
  const std::string row_file = FileBytes(Cell("row")->GetFilePath());
  // The row's file cannot be written: it stays as it was and the failure is said; via goes on.
  // The cells go in the list's order, row first: its save fails at the data write.
  int save = 0;
  SetCellSaveFaultHook([&save](int step) {
    if (step == 2) ++save;
    return step == 3 && save == 1;
  });
  H().Prompts().AnswerMessageBox(platform::IDYES);
  H().ClearRecords();
  EXPECT_EQ(DeleteByLayer([&](CDialog& d) {
              Choose(d, {"via", "row"}, {4, 0});
              d.PressButton(platform::IDOK);
            }),
            0);
  SetCellSaveFaultHook(nullptr);
  EXPECT_TRUE(Echoed("ERROR>  Failed to Save Cell 'row'. Cannot write data to layout file."));
  EXPECT_EQ(FileBytes(Cell("row")->GetFilePath()), row_file);
  EXPECT_EQ(FileObjects("via"), "1:2 ");
  EXPECT_FALSE(Cell("via")->IsModified());
  int left = 0;
  for (CObj* o : Cell("via")->Objects()) left += o != nullptr;
  EXPECT_EQ(left, 1);
  // Cancelled, or a No to the question: nothing goes.
  const std::string via_file = FileBytes(Cell("via")->GetFilePath());
  EXPECT_EQ(DeleteByLayer([&](CDialog& d) {
              Choose(d, {"via"}, {1});
              d.PressButton(platform::IDCANCEL);
            }),
            0);
  H().Prompts().AnswerMessageBox(platform::IDNO);
  EXPECT_EQ(DeleteByLayer([&](CDialog& d) {
              Choose(d, {"via"}, {1});
              d.PressButton(platform::IDOK);
            }),
            0);
  EXPECT_EQ(FileBytes(Cell("via")->GetFilePath()), via_file);
  EXPECT_EQ(H().Prompts().PendingAnswers(), 0u);
}

TEST_F(LayerDialogsTest, TheDialogsLayOutSoundly) {
  CDeleteByLayerDlg delete_by_layer;
  delete_by_layer.SetProject(&P());
  CLayerOperationDlg layer_operation;
  for (CDialog* dialog : std::initializer_list<CDialog*>{&delete_by_layer, &layer_operation}) {
    int shown = 0;
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      ++shown;
      QApplication::processEvents();
      d.show();
      QApplication::processEvents();
      platform::ui::testing::ExpectSoundLayout(&d, d.windowTitle().toStdString());
      d.hide();
    });
    dialog->DoModal();
    EXPECT_EQ(shown, 1);
  }
}

platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

TEST_F(LayerDialogsTest, LayerOperationStartsFromItsKeysAndStoresThem) {
  const std::vector<LayerPaneRow> panes = LayerPaneRows();
  ASSERT_GT(panes.size(), 3u);
  ASSERT_TRUE(H().Run("Layer", {panes[2].name}, false));
  CDialogValues values;
  const auto open = [&](const User& user) { return Open([&](CCommandDialogs& c) { return c.Open("layeroperation", &values); }, user); };
  EXPECT_EQ(open([&](CDialog& d) {
              EXPECT_EQ(d.windowTitle().toStdString(), "Layer Operation");
              auto& dialog = static_cast<CLayerOperationDlg&>(d);
              auto* out = d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kOutput);
              EXPECT_EQ(out->count(), int(panes.size()));
              // Sources at the first row, the output at the pane's current layer, the keys' defaults.
              EXPECT_EQ(d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer1)->currentRow(), 0);
              EXPECT_EQ(d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer2)->currentRow(), 0);
              EXPECT_EQ(out->currentRow(), 2);
              EXPECT_TRUE(d.ItemAs<QRadioButton>(CLayerOperationDlg::kXor)->isChecked());
              d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer2)->setCurrentRow(3);
              Tick(d, CLayerOperationDlg::kKeep1, true);
              d.PressButton(CLayerOperationDlg::kMinus);
              d.PressButton(platform::IDOK);
              EXPECT_EQ(dialog.Operation(), 3);
            }),
            kDialogOk);
  EXPECT_EQ(values.args, (std::vector<std::string>{panes[0].name, "On", "MINUS", panes[3].name, "Off", panes[2].name}));
  EXPECT_EQ(Profile().GetInt("LayerOperation", "Layer1Keep", -1), 1);
  EXPECT_EQ(Profile().GetInt("LayerOperation", "Layer2Keep", -1), 0);
  EXPECT_EQ(Profile().GetInt("LayerOperation", "OperationType", -1), 3);
  // The next opening shows the stored flags and operation again; Cancel stores nothing.
  Profile().WriteInt("LayerOperation", "Layer2Keep", 1);
  EXPECT_EQ(open([&](CDialog& d) {
              EXPECT_TRUE(d.ItemAs<QCheckBox>(CLayerOperationDlg::kKeep1)->isChecked());
              EXPECT_TRUE(d.ItemAs<QCheckBox>(CLayerOperationDlg::kKeep2)->isChecked());
              EXPECT_TRUE(d.ItemAs<QRadioButton>(CLayerOperationDlg::kMinus)->isChecked());
              EXPECT_EQ(d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer2)->currentRow(), 0);
              d.PressButton(CLayerOperationDlg::kAnd);
              d.PressButton(platform::IDCANCEL);
            }),
            kDialogCancel);
  EXPECT_EQ(Profile().GetInt("LayerOperation", "OperationType", -1), 3);
}

TEST_F(LayerDialogsTest, LayerOperationLinesRunAsTyped) {
  const std::vector<LayerPaneRow> panes = LayerPaneRows();
  const auto row_of = [&](int index) {
    for (size_t r = 0; r < panes.size(); ++r)
      if (panes[r].index == index) return int(r);
    return -1;
  };
  struct Row {
    int layer1, keep1, operation, layer2, keep2, output;
  };
  // The demo's top cell: layer 2 a box and an arc, layer 3 a polygon and an ellipse. The second row puts
  // the result on its first source.
  const Row rows[] = {{2, 1, CLayerOperationDlg::kAnd, 3, 0, 4}, {3, 0, CLayerOperationDlg::kOr, 2, 1, 3}};
  for (const Row& r : rows) {
    H().ClearRecords();
    const std::string before = H().Dump();
    ASSERT_EQ(RunWith("LayerOperation", {}, [&](CDialog& d) {
                d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer1)->setCurrentRow(row_of(r.layer1));
                d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer2)->setCurrentRow(row_of(r.layer2));
                d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kOutput)->setCurrentRow(row_of(r.output));
                Tick(d, CLayerOperationDlg::kKeep1, r.keep1);
                Tick(d, CLayerOperationDlg::kKeep2, r.keep2);
                d.PressButton(r.operation);
                d.PressButton(platform::IDOK);
              }),
              1);
    const std::vector<std::string> args = {LayerName(r.layer1), r.keep1 ? "On" : "Off",
                                           CLayerOperationDlg::OperationWord(r.operation - CLayerOperationDlg::kXor),
                                           LayerName(r.layer2), r.keep2 ? "On" : "Off", LayerName(r.output)};
    std::string line = "LayerOperation";
    for (const std::string& a : args) line += " " + a;
    EXPECT_TRUE(Echoed("Command>  " + line)) << line;
    // Journaled as completed, its word in the journal's lower case.
    const std::vector<std::string> journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "layeroperation" + line.substr(14));
    const std::string dialog_dump = WithoutIds(H().Dump());
    EXPECT_NE(dialog_dump, WithoutIds(before));
    // The same words typed give the same cell.
    ASSERT_EQ(H().Run("Undo", {}, false), 1);
    EXPECT_EQ(WithoutIds(H().Dump()), WithoutIds(before));
    ASSERT_EQ(H().Run("LayerOperation", args, false), 1);
    EXPECT_EQ(WithoutIds(H().Dump()), dialog_dump) << line;
    ASSERT_EQ(H().Run("Undo", {}, false), 1);
  }
  // A selection refuses before any dialog opens.
  ASSERT_TRUE(H().Select({2}));
  bool opened = false;
  EXPECT_EQ(RunWith("LayerOperation", {}, [&](CDialog&) { opened = true; }), 0);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(Echoed("ERROR>  You should not select any objects"));
}

}  // namespace
