// The cell and layer choosers offscreen: clicks through the list's mouse events, typing into the
// in-place editor, scripted questions; the dialog's technology table reader and the run-side laying
// of the rows over the run table.
#include "converter/app/selection_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "converter/core/layer_map.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"

namespace converter {
namespace {

using platform::ui::CReportList;

// A left click on the text of a cell, as the mouse gives it.
void ClickCell(CReportList* list, int row, int column) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  ASSERT_NE(item, nullptr);
  list->scrollToItem(item);
  const QRect r = list->visualItemRect(item);
  const QPoint at(list->columnViewportPosition(column) + list->columnWidth(column) - 4, r.center().y());
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
}

// Keys typed into a widget one by one, then Enter.
void TypeAndEnter(QWidget* w, const std::string& keys) {
  for (char c : keys) {
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : c;
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(w, &e);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
}

std::vector<int> Checks(const CReportList* list) {
  std::vector<int> c;
  for (int i = 0; i < list->topLevelItemCount(); ++i) c.push_back(list->IsChecked(i) ? 1 : 0);
  return c;
}

class SelectionDialogs : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    previous_ = platform::SetPromptHandler(&prompts_);
  }
  void TearDown() override {
    platform::SetPromptHandler(previous_);
    TempDirTest::TearDown();
  }
  std::string LastText() const { return prompts_.Calls().empty() ? "" : prompts_.Calls().back().text; }

  platform::ScriptedPrompts prompts_;
  platform::PromptHandler* previous_ = nullptr;
};

TEST_F(SelectionDialogs, CellListTopCellRulesAndFills) {
  int hidden = 0;
  CCellListDlg dlg([&] { ++hidden; });
  ASSERT_TRUE(dlg.Create());
  CReportList* list = dlg.List();
  dlg.FillForProject("/p/a.prj", {"a", "b", "c"}, 1);
  EXPECT_EQ(Checks(list), (std::vector<int>{1, 1, 1}));
  // Top Cell with several checked leaves the first; with exactly one it keeps that one.
  dlg.PressButton(kTopCellCheck);
  EXPECT_EQ(Checks(list), (std::vector<int>{1, 0, 0}));
  dlg.PressButton(kTopCellCheck);  // off: no row changes
  EXPECT_EQ(Checks(list), (std::vector<int>{1, 0, 0}));
  list->SetChecked(0, false);
  list->SetChecked(2, true);
  dlg.PressButton(kTopCellCheck);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 0, 1}));
  // A click while Top Cell is on leaves the clicked cell the only one.
  ClickCell(list, 1, 0);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 1, 0}));
  // Select All and Deselect All are refused while Top Cell is on.
  dlg.PressButton(kSelectAll);
  EXPECT_EQ(LastText(), kTopCellCommandText);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 1, 0}));
  // OK with none or three checked is refused and the dialog stays.
  for (bool all : {false, true}) {
    list->SetAllChecked(all);
    dlg.PressButton(platform::IDOK);
    EXPECT_EQ(LastText(), kTopCellOneText);
    EXPECT_TRUE(dlg.isVisible());
  }
  EXPECT_EQ(hidden, 0);
  list->SetAllChecked(false);
  list->SetChecked(2, true);
  dlg.PressButton(platform::IDOK);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(dlg.CheckedCells(), (std::vector<std::string>{"c"}));
  // Without Top Cell a click on a cell's text changes no check.
  dlg.PressButton(kTopCellCheck);
  ClickCell(list, 0, 0);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 0, 1}));
  // The same project and reading keeps the checks; another project, or the same one read again, refills.
  dlg.PressButton(kTopCellCheck);
  dlg.FillForProject("/p/a.prj", {"a", "b", "c"}, 1);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 0, 1}));
  EXPECT_TRUE(dlg.TopCell());
  dlg.FillForProject("/p/a.prj", {"a", "b", "c", "d"}, 2);
  EXPECT_EQ(Checks(list), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_FALSE(dlg.TopCell());
  dlg.PressButton(kCellDeselectAll);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 0, 0, 0}));
  dlg.FillForProject("/p/b.prj", {"x"}, 2);
  EXPECT_EQ(Checks(list), (std::vector<int>{1}));
}

TEST_F(SelectionDialogs, TopCellDialogClickLeavesOneCell) {
  std::string name = "old";
  CTopCellDlg dlg({"a", "b", "c"}, name);
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    CReportList* list = static_cast<CTopCellDlg&>(d).List();
    EXPECT_EQ(Checks(list), (std::vector<int>{1, 0, 0}));
    ClickCell(list, 1, 0);
    EXPECT_EQ(Checks(list), (std::vector<int>{0, 1, 0}));
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  EXPECT_EQ(name, "b");
}

TEST_F(SelectionDialogs, LayerListEditsOnlyTheExportsColumn) {
  std::vector<TechLayerRow> table = {{"metal1", 10, "METAL1", "M1"}, {"poly", 20, "PO", "P"}, {"via", -1, "", ""}};
  int mode = 0, defaults = 0;
  CTechLayerListDlg dlg(table, [&] { return mode; }, [&] { ++defaults; });
  ASSERT_TRUE(dlg.Create());
  CLayerEditList* list = dlg.List();
  dlg.FillForTechnology("/t.tec");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->CellText(2, CLayerEditList::kGdsColumn), "-1");
  auto edit = [&](int row, int column, const std::string& keys) {
    ClickCell(list, row, column);
    if (!list->ActiveEditor()) return false;
    TypeAndEnter(list->ActiveEditor(), keys);
    return true;
  };
  // GDSII in mode 0: 300 puts the old number back; "12a" cannot be typed past "12".
  EXPECT_TRUE(edit(1, CLayerEditList::kGdsColumn, "300"));
  EXPECT_EQ(table[1].gds_number, 20);
  EXPECT_EQ(list->CellText(1, CLayerEditList::kGdsColumn), "20");
  EXPECT_TRUE(edit(1, CLayerEditList::kGdsColumn, "12a"));
  EXPECT_EQ(table[1].gds_number, 12);
  EXPECT_EQ(list->CellText(1, CLayerEditList::kGdsColumn), "12");
  // Its own number again asks the overlap question (the row counts); No keeps it unchanged, Yes takes it.
  const size_t calls = prompts_.Calls().size();
  prompts_.AnswerMessageBox(platform::IDNO);
  EXPECT_TRUE(edit(1, CLayerEditList::kGdsColumn, "12"));
  ASSERT_EQ(prompts_.Calls().size(), calls + 1);
  EXPECT_EQ(LastText(), kOverlapText);
  prompts_.AnswerMessageBox(platform::IDNO);
  EXPECT_TRUE(edit(2, CLayerEditList::kGdsColumn, "10"));
  EXPECT_EQ(table[2].gds_number, -1);
  EXPECT_EQ(list->CellText(2, CLayerEditList::kGdsColumn), "-1");
  prompts_.AnswerMessageBox(platform::IDYES);
  EXPECT_TRUE(edit(2, CLayerEditList::kGdsColumn, "10"));
  EXPECT_EQ(table[2].gds_number, 10);
  EXPECT_FALSE(edit(1, CLayerEditList::kCifColumn, "X"));
  // Mode 1: only CIF; metal1 for METAL1 of another layer asks; an emptied name puts the old one back.
  mode = 1;
  EXPECT_FALSE(edit(0, CLayerEditList::kGdsColumn, "1"));
  EXPECT_FALSE(edit(0, CLayerEditList::kDxfColumn, "X"));
  prompts_.AnswerMessageBox(platform::IDNO);
  EXPECT_TRUE(edit(1, CLayerEditList::kCifColumn, "metal1"));
  EXPECT_EQ(LastText(), kOverlapText);
  EXPECT_EQ(table[1].cif_name, "PO");
  EXPECT_EQ(list->CellText(1, CLayerEditList::kCifColumn), "PO");
  EXPECT_TRUE(edit(2, CLayerEditList::kCifColumn, "cv"));
  EXPECT_EQ(table[2].cif_name, "cv");
  // Mode 2: DXF; modes 3 to 8: nothing.
  mode = 2;
  EXPECT_TRUE(edit(2, CLayerEditList::kDxfColumn, "V"));
  EXPECT_EQ(table[2].dxf_name, "V");
  for (mode = 3; mode <= 8; ++mode)
    for (int column : {CLayerEditList::kGdsColumn, CLayerEditList::kCifColumn, CLayerEditList::kDxfColumn})
      EXPECT_FALSE(edit(0, column, "1")) << mode;
  // Checks go to the run with the edited values; a refill checks every row again and keeps the edits.
  list->SetChecked(1, false);
  std::vector<LayerCheck> checks = dlg.Checks();
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_FALSE(checks[1].checked);
  EXPECT_EQ(checks[1].layer.gds_number, 12);
  dlg.PressButton(kLayerDeselectAll);
  EXPECT_EQ(Checks(list), (std::vector<int>{0, 0, 0}));
  dlg.FillForTechnology("/t.tec");
  EXPECT_EQ(Checks(list), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(list->CellText(2, CLayerEditList::kCifColumn), "cv");
  dlg.PressButton(kLayerDefault);
  EXPECT_EQ(defaults, 1);
  dlg.PressButton(kLayerOk);
  EXPECT_FALSE(dlg.isVisible());
}

// The three lists' looks: caption, header texts and widths, every column centred (its editor too),
// full-row selection, grid lines and tips for cut-off names.
TEST_F(SelectionDialogs, ListsShowTheirColumns) {
  std::vector<TechLayerRow> table = {{"metal1", 10, "METAL1", "M1"}};
  std::string top;
  CCellListDlg cells([] {});
  CTechLayerListDlg layers(table, [] { return 1; }, [] {});
  CTopCellDlg top_cell({"a"}, top);
  for (platform::ui::CDialog* d : std::initializer_list<platform::ui::CDialog*>{&cells, &layers, &top_cell})
    ASSERT_TRUE(d->Create());
  struct Case {
    platform::ui::CDialog* dialog;
    CReportList* list;
    const char* caption;
    std::vector<std::pair<std::string, int>> columns;
  } cases[] = {
      {&cells, cells.List(), "List Of Cells", {{"Cell Name", 205}}},
      {&layers, layers.List(), "Information of Technology Layers",
       {{"", 23}, {"Definition", 120}, {"GDSII", 60}, {"CIF", 100}, {"DXF", 100}}},
      {&top_cell, top_cell.List(), "Top Cell", {{"Cell Name", 225}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dialog->windowTitle().toStdString(), c.caption);
    ASSERT_EQ(c.list->columnCount(), int(c.columns.size())) << c.caption;
    for (int i = 0; i < c.list->columnCount(); ++i) {
      EXPECT_EQ(c.list->headerItem()->text(i).toStdString(), c.columns[size_t(i)].first) << c.caption;
      EXPECT_EQ(c.list->columnWidth(i), c.columns[size_t(i)].second) << c.caption << " " << i;
      EXPECT_EQ(c.list->ColumnAlignment(i), Qt::AlignHCenter) << c.caption << " " << i;
      EXPECT_TRUE(c.list->headerItem()->textAlignment(i) & Qt::AlignHCenter) << c.caption << " " << i;
    }
    EXPECT_EQ(c.list->selectionBehavior(), QAbstractItemView::SelectRows) << c.caption;
    EXPECT_TRUE(c.list->GridLines()) << c.caption;
    EXPECT_TRUE(c.list->InfoTips()) << c.caption;
  }
  layers.FillForTechnology("/t.tec");
  layers.show();
  ASSERT_NE(layers.List()->EditCell(0, CLayerEditList::kCifColumn, 0), nullptr);
  EXPECT_TRUE(layers.List()->ActiveEditor()->alignment() & Qt::AlignHCenter);
  layers.List()->EndEdit();
}

// The in-place editor over the cell of the export's column wherever the list was scrolled sideways: a
// cell cut off at the left is scrolled to the left edge first, one in view stays where it is, and the
// editor is cut at the right edge of the list's client area.
TEST_F(SelectionDialogs, LayerEditorSitsOverItsCellWhenScrolledSideways) {
  std::vector<TechLayerRow> table;
  for (int i = 0; i < 40; ++i) table.push_back({"layer" + std::to_string(i), i, "C" + std::to_string(i), "D" + std::to_string(i)});
  int mode = 0;
  CTechLayerListDlg dlg(table, [&] { return mode; }, [] {});
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  CLayerEditList* list = dlg.List();
  dlg.FillForTechnology("/t.tec");
  list->resize(200, list->height());  // narrower than its columns
  QApplication::processEvents();
  QScrollBar* sideways = list->horizontalScrollBar();
  ASSERT_GT(sideways->maximum(), 0);
  auto start = [&](int column) {  // where the column starts in the scrolled-out list
    int x = 0;
    for (int c = 0; c < column; ++c) x += list->columnWidth(c);
    return x;
  };
  struct Case {
    int mode, row, column;
    int scroll;        // sideways before the click
    int scroll_after;  // -1: unchanged
  } cases[] = {
      {2, 30, CLayerEditList::kDxfColumn, 1000, -1},                                  // fully right, in view
      {0, 35, CLayerEditList::kGdsColumn, start(CLayerEditList::kGdsColumn) + 20, start(CLayerEditList::kGdsColumn)},
      {1, 3, CLayerEditList::kCifColumn, start(CLayerEditList::kCifColumn) - 150, -1},  // cut at the right
  };
  for (const Case& c : cases) {
    mode = c.mode;
    sideways->setValue(c.scroll);
    const int before = sideways->value();
    QTreeWidgetItem* item = list->topLevelItem(c.row);
    list->scrollToItem(item);
    sideways->setValue(before);
    // A click on the visible part of the cell, as the user sees it.
    const int left = list->columnViewportPosition(c.column);
    const int right = std::min(left + list->columnWidth(c.column), list->viewport()->width());
    const QPoint at((std::max(left, 0) + right) / 2, list->visualItemRect(item).center().y());
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                    t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &e);
    }
    ASSERT_NE(list->ActiveEditor(), nullptr) << c.column;
    EXPECT_EQ(sideways->value(), c.scroll_after < 0 ? before : c.scroll_after) << c.column;
    const QRect cell = list->visualRect(list->model()->index(c.row, c.column));
    const QRect editor = list->ActiveEditor()->geometry();
    EXPECT_EQ(editor.left(), cell.left()) << c.column;
    EXPECT_EQ(editor.top(), cell.top() - 1) << c.column;
    EXPECT_EQ(editor.bottom(), cell.bottom()) << c.column;
    EXPECT_EQ(editor.right(), std::min(cell.left() + list->columnWidth(c.column), list->viewport()->width() - 1)) << c.column;
    EXPECT_EQ(list->ActiveEditor()->text().toStdString(), list->CellText(c.row, c.column));
    list->EndEdit();
  }
  // Opened from code on a cell beyond the right edge, the list scrolls as far as it goes toward it.
  mode = 2;
  sideways->setValue(0);
  ASSERT_NE(list->EditCell(0, CLayerEditList::kDxfColumn, 0), nullptr);
  EXPECT_EQ(sideways->value(), std::min(start(CLayerEditList::kDxfColumn), sideways->maximum()));
  EXPECT_EQ(list->ActiveEditor()->geometry().left(), list->columnViewportPosition(CLayerEditList::kDxfColumn));
  list->EndEdit();
}

TEST_F(SelectionDialogs, TechnologyLayerTableReader) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
    std::vector<int> numbers;
    std::vector<std::string> cif;
  } cases[] = {
      // Full section names without regard to case; names as written; leading numbers.
      {"% DEFINITION\nMetal1\npoly\n%\tgds_num\nmetal1 12a\npoly 7\n% cif_name\nMETAL1 cmf\nghost CX\n",
       {"Metal1", "poly"}, {12, 7}, {"cmf", ""}},
      // "%definition" names no section; "% gds_number" is not "gds_num"; a repeated name is passed over.
      {"%definition\nlost\n% definition\na\nA\n% gds_number\na 5\n", {"a"}, {-1}, {""}},
      // Carriage returns end lines, "#" comments, no final newline, a NUL inside a word.
      {"% definition\r#x\ra\rb", {"a", "b"}, {-1, -1}, {"", ""}},
      {std::string("% definition\nx\0y\n", 17), {std::string("x\0y", 3)}, {-1}, {""}},
  };
  for (const Case& c : cases) {
    std::vector<TechLayerRow> rows;
    ASSERT_EQ(ReadTechnologyLayerTable(WriteTempFile("t.tec", c.text), &rows), TechTableStatus::kRead);
    ASSERT_EQ(rows.size(), c.names.size()) << c.text;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].name, c.names[i]);
      EXPECT_EQ(rows[i].gds_number, c.numbers[i]);
      EXPECT_EQ(rows[i].cif_name, c.cif[i]);
    }
  }
  // 999 definitions at most; a long line reads.
  std::string many = "% definition\n" + std::string(100000, 'q') + "\n";
  for (int i = 0; i < 1005; ++i) many += "l" + std::to_string(i) + "\n";
  std::vector<TechLayerRow> rows;
  ASSERT_EQ(ReadTechnologyLayerTable(WriteTempFile("big.tec", many), &rows), TechTableStatus::kRead);
  EXPECT_EQ(rows.size(), 999u);
  EXPECT_EQ(ReadTechnologyLayerTable(TempPath("none.tec"), &rows), TechTableStatus::kMissing);
  EXPECT_EQ(ReadTechnologyLayerTable("", &rows), TechTableStatus::kNoPath);
  EXPECT_TRUE(rows.empty());
}

TEST(LayerChecks, LaidOverTheRunTableByNameWithoutCase) {
  CLayerTable table;
  table.SetLayerEntry("metal1", "CM1", 1, "M1", true);
  table.SetLayerEntry("poly", "UDF", 0, "P", true);
  ApplyLayerChecks({{{"METAL1", 44, "cx", ""}, false}, {{"Poly", -1, "", "d"}, true}, {{"ghost", 9, "G", "G"}, false}},
                   &table);
  EXPECT_EQ(table.LayerCount(), 2);
  EXPECT_EQ(table.At(0).selected, 0);
  EXPECT_EQ(table.At(0).gds_number, 44);
  EXPECT_EQ(table.At(0).cif_name, "CX");  // kept in upper case, as the writers use them
  EXPECT_EQ(table.At(0).dxf_name, "M1");  // a name the row does not give stays
  EXPECT_EQ(table.At(1).gds_number, 0);   // -1: the technology gave none, the run's default stays
  EXPECT_EQ(table.At(1).cif_name, "UDF");
  EXPECT_EQ(table.At(1).dxf_name, "D");
}

}  // namespace
}  // namespace converter
