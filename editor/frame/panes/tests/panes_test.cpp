#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTreeWidget>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/frame/panes/find_cell_dlg.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/panes/layer_pane_widget.h"
#include "editor/frame/panes/layer_row.h"
#include "editor/frame/panes/project_pane.h"
#include "editor/frame/panes/project_tree.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/tech_holder.h"
#include "editor/technology/hatch_module.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/keys.h"
#include "platform/ui/raster_painter.h"

namespace {

class PaneTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    project_.SetFilePath(TempPath("demo.prj"));
    project_.SetLibraryNumber(0);
  }
  void TearDown() override {
    project_.FreeCells();
    platform::SetHomeOverride("");
    TempDirTest::TearDown();
  }
  CCell* NewCell(const std::string& name) {
    auto* cell = new CCell();
    cell->SetName(name);
    cell->SetProject(&project_);
    project_.AddCell(cell);
    return cell;
  }
  static void Link(CCell* parent, CCell* child) {
    parent->Children().Add(child);
    child->Parents().Add(parent);
  }
  // A technology file of the named layers, written in the test's folder.
  std::string WriteTech(const std::string& file, std::initializer_list<const char*> layers) {
    CTechFile tech("");
    for (const char* n : layers) tech.InsertLayerDef(n);
    const std::string path = TempPath(file);
    EXPECT_TRUE(tech.WriteTech(path));
    return path;
  }
  CProject project_;
};

TEST_F(PaneTest, TheHierarchyTextOfTheFiveLineExample) {
  CCell* top = NewCell("TOP");
  CCell* a = NewCell("A");
  CCell* a1 = NewCell("A1");
  CCell* b = NewCell("B");
  Link(top, a);
  Link(a, a1);
  Link(top, b);
  EXPECT_EQ(WriteHierarchyText("ROOT", {top}, true, -1, 4, "", ""),
            "ROOT\n +--TOP\n     +--A\n     |   +--A1\n     +--B\n");
  EXPECT_EQ(WriteHierarchyText("ROOT", {top}, true, 1, 4, "", ""), "ROOT\n");
  EXPECT_EQ(WriteHierarchyText("ROOT", {top}, false, 3, 2, "", ""), "ROOT\n  TOP\n    A\n    B\n");
  EXPECT_EQ(WriteHierarchyText("ROOT", {top}, true, 0, 4, "", ""), "");
  // A cell that places itself, through another: the path stops at it.
  Link(a1, top);
  EXPECT_EQ(WriteHierarchyText("R", {top}, false, -1, 1, "", ""), "R\n TOP\n  A\n   A1\n  B\n");
}

TEST(ProjectTree, CellImagesByTheLowFiveFlagBits) {
  const std::pair<unsigned, int> cases[] = {{0, 6}, {0x20, 6}, {1, 10}, {2, 8}, {3, 12}, {4, 7}, {5, 11},
                                            {6, 9}, {7, 13},   {8, 4},  {16, 5}, {9, 4},  {31, 4}};
  for (auto [flags, image] : cases) EXPECT_EQ(CellImageOfFlags(flags), image) << flags;
}

TEST_F(PaneTest, TheProjectPaneListsTheCellsAndTheirHierarchyAndOpensOnADoubleClick) {
  CCell* via = NewCell("via");
  CCell* row = NewCell("row");
  CCell* top = NewCell("top");
  Link(row, via);
  Link(top, row);
  Link(top, via);
  Link(top, via);  // placed twice: shown once
  project_.SetTopCells({top});
  CProjectPaneDlg pane;
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  pane.SetCommandRunner(
      [&](const std::string& w, const std::vector<std::string>& a, const std::string&) { runs.push_back({w, a}); });
  pane.LoadProject(&project_);
  QTreeWidgetItem* cells = pane.ListTree()->topLevelItem(0)->child(0);
  ASSERT_EQ(cells->childCount(), 3);
  EXPECT_EQ(cells->child(0)->text(0), "row");
  EXPECT_EQ(cells->child(1)->text(0), "top");
  EXPECT_EQ(cells->child(2)->text(0), "via");
  QTreeWidgetItem* root = pane.HierarchyTree()->topLevelItem(0);
  EXPECT_EQ(root->text(0), "demo");
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* top_item = root->child(0);
  top_item->setExpanded(true);
  ASSERT_EQ(top_item->childCount(), 2);
  EXPECT_EQ(top_item->child(0)->text(0), "row");
  EXPECT_EQ(top_item->child(1)->text(0), "via");
  top_item->child(0)->setExpanded(true);
  ASSERT_EQ(top_item->child(0)->childCount(), 1);
  EXPECT_EQ(top_item->child(0)->child(0)->text(0), "via");
  // A state change reaches every item of the cell.
  via->SetFlags(kCellOpen);
  pane.UpdateCellItem(via);
  // Double clicks: the project node folds, a cell opens (after the event).
  const bool expanded = root->isExpanded();
  pane.OnItemDoubleClicked(root);
  EXPECT_NE(root->isExpanded(), expanded);
  pane.OnItemDoubleClicked(top_item);
  EXPECT_TRUE(runs.empty());
  QApplication::processEvents();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, "OpenCell");
  EXPECT_EQ(runs[0].second, std::vector<std::string>{"top"});
  pane.ResetTrees();
  EXPECT_EQ(pane.HierarchyTree()->topLevelItem(0)->text(0), "Empty Project");
}

// The texts of an item's children, in order.
std::vector<std::string> Texts(QTreeWidgetItem* item) {
  std::vector<std::string> out;
  for (int i = 0; i < item->childCount(); ++i) out.push_back(item->child(i)->text(0).toStdString());
  return out;
}

QTreeWidgetItem* Child(QTreeWidgetItem* item, const char* text) {
  for (int i = 0; i < item->childCount(); ++i)
    if (item->child(i)->text(0) == text) return item->child(i);
  return nullptr;
}

TEST_F(PaneTest, TheDatabasesEditsReachTheTreesWhetherOrNotAnItemWasListed) {
  CCell* top = NewCell("top");
  CCell* row = NewCell("row");
  CCell* via = NewCell("via");
  Link(top, row);
  Link(row, via);
  project_.SetTopCells({top});
  CProjectPaneDlg pane;
  pane.LoadProject(&project_);
  QTreeWidgetItem* root = pane.HierarchyTree()->topLevelItem(0);
  QTreeWidgetItem* top_item = root->child(0);
  top_item->setExpanded(true);
  QTreeWidgetItem* cells = pane.ListTree()->topLevelItem(0)->child(0);
  // A new cell placed by "top" (listed) and by "row" (not yet listed): one batch, one update at its end.
  CCell* pad = NewCell("pad");
  Link(top, pad);
  Link(row, pad);
  pane.BeginBatch();
  pane.AddCell(pad);
  pane.AddCellHierarchy(pad);
  EXPECT_EQ(cells->childCount(), 3);
  pane.EndBatch();
  EXPECT_TRUE(pane.HierarchyTree()->updatesEnabled());
  EXPECT_EQ(Texts(cells), (std::vector<std::string>{"pad", "row", "top", "via"}));
  EXPECT_EQ(Texts(top_item), (std::vector<std::string>{"pad", "row"}));
  EXPECT_TRUE(top_item->isExpanded());
  Child(top_item, "row")->setExpanded(true);
  EXPECT_EQ(Texts(Child(top_item, "row")), (std::vector<std::string>{"pad", "via"}));
  // Unplaced by "top": its item goes, "row"'s stays.
  top->Children().RemoveAt(top->Children().Find(pad));
  pad->Parents().RemoveAt(pad->Parents().Find(top));
  pane.RemoveChildCell(pad, top);
  EXPECT_EQ(Texts(top_item), (std::vector<std::string>{"row"}));
  EXPECT_EQ(Texts(Child(top_item, "row")), (std::vector<std::string>{"pad", "via"}));
  // A cell that comes to place its own ancestor gets no item below itself.
  Link(via, top);
  pane.AddChildCell(via, top);
  Child(Child(top_item, "row"), "via")->setExpanded(true);
  EXPECT_EQ(Child(Child(top_item, "row"), "via")->childCount(), 0);
  // A renamed cell moves to its sorted place in both trees, keeping its image.
  via->SetName("aaa");
  via->SetFlags(kCellOpen);
  pane.UpdateCellItem(via);
  EXPECT_EQ(Texts(cells), (std::vector<std::string>{"aaa", "pad", "row", "top"}));
  EXPECT_EQ(Texts(Child(top_item, "row")), (std::vector<std::string>{"aaa", "pad"}));
  EXPECT_EQ(cells->child(0)->data(0, Qt::UserRole + 2).toInt(), 10);
  // A cell freed before the pane hears of it: its items go without being looked at.
  row->Children().RemoveAt(row->Children().Find(pad));
  project_.RemoveCell(pad);
  delete pad;
  pane.RemoveCell(pad);
  EXPECT_EQ(Texts(cells), (std::vector<std::string>{"aaa", "row", "top"}));
  EXPECT_EQ(Texts(Child(top_item, "row")), (std::vector<std::string>{"aaa"}));
  // A new top cell appears under the root ("top", placed by "aaa" now, is none).
  NewCell("spare");
  project_.SetTopCells({top, project_.FindCell("spare", kFindPlain)});
  pane.ResetCellTree();
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"spare"}));
}

TEST_F(PaneTest, LibraryNodesFollowBindingAndUnbinding) {
  NewCell("top");
  CProject lib;
  lib.SetFilePath(TempPath("lib/lib.prj"));
  lib.SetLibraryNumber(3);
  auto* shared = new CCell();
  shared->SetName("shared");
  shared->SetProject(&lib);
  shared->SetFlags(kCellShadowed);
  lib.AddCell(shared);
  CProjectPaneDlg pane;
  pane.LoadProject(&project_);
  QTreeWidgetItem* libraries = pane.ListTree()->topLevelItem(0)->child(1);
  ASSERT_TRUE(pane.AddLibrary(&lib));
  ASSERT_EQ(libraries->childCount(), 1);
  QTreeWidgetItem* node = libraries->child(0);
  EXPECT_EQ(node->text(0).toStdString(), "[ 3] " + lib.GetFullPath());
  EXPECT_EQ(pane.GetSelectedLibrary(), lib.GetFullPath());
  EXPECT_TRUE(pane.GetSelectedCellName().empty());
  // The shadow goes: a refresh shows the plain image (6).
  shared->ClearFlags(kCellShadowed);
  pane.RefreshIcons(libraries);
  EXPECT_EQ(node->child(0)->data(0, Qt::UserRole + 2).toInt(), 6);
  // The project does not bind it: the next update drops the node.
  pane.ResetCellTree();
  EXPECT_EQ(libraries->childCount(), 0);
  lib.FreeCells();
}

TEST_F(PaneTest, TheContextMenuEnablesByStateAndRunsItsWordsWithTheirEchoes) {
  ASSERT_TRUE(project_.SaveProjectFile());  // a file to mark read-only
  CCell* top = NewCell("top");
  CCell* open = NewCell("open");
  open->SetFlags(kCellOpen);
  CProjectPaneDlg pane;
  std::vector<std::string> lines;
  pane.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a, const std::string&) {
    std::string line = w;
    for (const std::string& x : a) line += "|" + x;
    lines.push_back(line);
  });
  EXPECT_FALSE(pane.IsCommandEnabled(kPaneCloseProject));
  pane.LoadProject(&project_);
  QTreeWidgetItem* cells = pane.ListTree()->topLevelItem(0)->child(0);
  pane.ListTree()->setCurrentItem(cells);  // a folder: no cell command
  const std::pair<int, bool> folder[] = {{kPaneCloseProject, true}, {kPaneBindLibrary, true},
                                         {kPaneUnbindLibrary, false}, {kPaneOpenCell, false},
                                         {kPaneFindCell, true}};
  for (auto [id, on] : folder) EXPECT_EQ(pane.IsCommandEnabled(id), on) << id;
  pane.ListTree()->setCurrentItem(Child(cells, "open"));
  const std::pair<int, bool> opened[] = {{kPaneOpenCell, true}, {kPaneCloseCell, true}, {kPaneDeleteCell, false},
                                         {kPaneRenameCell, false}, {kPaneCellInformation, true}};
  for (auto [id, on] : opened) EXPECT_EQ(pane.IsCommandEnabled(id), on) << id;
  pane.ListTree()->setCurrentItem(Child(cells, "top"));
  EXPECT_TRUE(pane.IsCommandEnabled(kPaneDeleteCell));
  top->SetFlags(kCellShadowed);
  EXPECT_FALSE(pane.IsCommandEnabled(kPaneOpenCell));
  EXPECT_FALSE(pane.IsCommandEnabled(kPaneReadOnlyCell));
  top->ClearFlags(kCellShadowed);
  platform::ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::IDNO);  // the cells keep their state
  project_.SetReadOnly(1);
  ASSERT_TRUE(project_.IsReadOnly());
  EXPECT_FALSE(pane.IsCommandEnabled(kPaneBindLibrary));
  EXPECT_FALSE(pane.IsCommandEnabled(kPaneRenameCell));
  std::unique_ptr<QMenu> menu = pane.BuildContextMenu();
  ASSERT_EQ(menu->actions().size(), 17);  // 13 entries, 4 separators
  EXPECT_TRUE(menu->actions()[1]->isChecked());  // the read-only project
  prompts.AnswerMessageBox(platform::IDNO);
  project_.SetReadOnly(0);
  platform::testing::LogCapture log;
  pane.RunMenuCommand(kPaneOpenCell);
  pane.RunMenuCommand(kPaneReadOnlyCell);
  pane.RunMenuCommand(kPaneFindCell);
  pane.RunMenuCommand(kPaneUnbindLibrary);  // disabled: nothing
  EXPECT_EQ(lines, (std::vector<std::string>{"OpenCell", "readonlycell", "FindCell"}));
  EXPECT_TRUE(log.Contains("Command>  OpenCell top\r\n"));
  EXPECT_TRUE(log.Contains("Command>  ReadOnlyCell\r\n"));
  EXPECT_FALSE(log.Contains("FindCell"));
}

TEST_F(PaneTest, FindCellSearchesOnAndKeepsTenNamesOfHistory) {
  for (const char* n : {"alpha", "beta2", "Bet", "gamma_beta"}) NewCell(n);
  CProjectPaneDlg pane;
  pane.LoadProject(&project_);
  // Part of a name, case counting: "beta2" then "gamma_beta", then nothing.
  std::string text = "beta";
  ASSERT_TRUE(pane.FindCell(&text, false, false));
  EXPECT_EQ(text, "beta2");
  text = "beta";
  ASSERT_TRUE(pane.FindCell(&text, false, true));
  EXPECT_EQ(text, "gamma_beta");
  text = "beta";
  EXPECT_FALSE(pane.FindCell(&text, false, true));
  // Whole word ignores case; part of a name does not.
  text = "BET";
  EXPECT_TRUE(pane.FindCell(&text, true, false));
  EXPECT_EQ(pane.GetSelectedCellName(), "Bet");
  text = "ETA";
  EXPECT_FALSE(pane.FindCell(&text, false, false));
  // The hierarchy is searched below items not yet opened.
  CCell* deep = NewCell("deep");
  Link(project_.FindCell("alpha", kFindPlain), deep);
  project_.SetTopCells({project_.FindCell("alpha", kFindPlain), project_.FindCell("beta2", kFindPlain)});
  pane.LoadProject(&project_);
  pane.Tabs()->setCurrentIndex(1);
  text = "deep";
  EXPECT_TRUE(pane.FindCell(&text, true, false));
  EXPECT_EQ(pane.GetSelectedCellName(), "deep");

  EXPECT_EQ(CFindCellDlg::ParseHistory("a\tb\tc"), (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) CFindCellDlg::PushHistory(&names, "n" + std::to_string(i));
  CFindCellDlg::PushHistory(&names, "N5");
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0], "N5");
  EXPECT_EQ(std::count(names.begin(), names.end(), "n5"), 0);
}

TEST_F(PaneTest, TheFindCellWindowFindsOpensAndStoresItsHistory) {
  NewCell("alpha");
  NewCell("alpine");
  CProjectPaneDlg pane;
  std::vector<std::string> opened;
  pane.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a, const std::string&) {
    if (w == "OpenCell" && !a.empty()) opened.push_back(a[0]);
  });
  EXPECT_FALSE(pane.ShowFindCell());  // no project
  pane.LoadProject(&project_);
  ASSERT_TRUE(pane.ShowFindCell());
  CFindCellDlg* dlg = pane.FindCellDialog();
  dlg->PressButton(kFindOpenIt);
  dlg->ItemAs<QComboBox>(kFindNameCombo)->setEditText("alp");
  platform::testing::LogCapture log;
  dlg->PressButton(kFindNext);  // completed to "alpha", the scope now after it
  EXPECT_EQ(dlg->ItemAs<QComboBox>(kFindNameCombo)->currentText(), "alpha");
  EXPECT_EQ(dlg->Scope(), 1);
  dlg->ItemAs<QComboBox>(kFindNameCombo)->setEditText("alp");
  dlg->PressButton(kFindNext);
  dlg->PressButton(kFindNext);
  EXPECT_EQ(opened, (std::vector<std::string>{"alpha", "alpine"}));
  EXPECT_TRUE(log.Contains("Command>  OpenCell alpha\r\n"));
  EXPECT_TRUE(log.Contains(">  There is no more matching.\r\n"));
  EXPECT_EQ(dlg->History(), (std::vector<std::string>{"alpine", "alpha"}));
  dlg->PressButton(platform::IDCANCEL);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  EXPECT_EQ(profile.GetString("FindStructure", "Names"), "alpine\talpha\t");
  EXPECT_EQ(profile.GetInt("FindStructure", "OpenIt", 0), 1);
}


// --- the rows of the layer list ---

struct RowCase {
  const char* what;
  int visible, selectable, filled;
  bool pattern, hatch_mode, highlighted;
  // Expected colours: inside the swatch near its corner, on its outline, at the row's own edge.
  platform::Color inside, outline, edge;
  // The colour the name is drawn in, and the colour of the box behind it.
  platform::Color name, name_box;
};

constexpr platform::Color kBack = 0xFFFFFF, kFore = 0x000000, kText = 0x101010, kNoSel = 0x808080;
constexpr platform::Color kFill = 0x00CC00, kLine = 0x0000FF;

int CountColour(const QImage& image, const QRect& r, platform::Color c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += platform::ui::FromQRgb(image.pixel(x, y)) == c;
  return n;
}

TEST(LayerRow, DrawsSwatchNameAndHighlightByTheRecordsFlags) {
  platform::ui::TestApplication();
  const RowCase cases[] = {
      {"solid", 1, 1, 1, false, false, false, kFill, kLine, kBack, kText, kBack},
      {"unfilled shows the outline only", 1, 1, 0, false, false, false, kBack, kLine, kBack, kText, kBack},
      {"invisible: no swatch", 0, 1, 1, false, false, false, kBack, kBack, kBack, kText, kBack},
      {"unselectable name", 1, 0, 1, false, false, false, kFill, kLine, kBack, kNoSel, kBack},
      {"highlighted", 1, 1, 1, false, false, true, kFill, kLine, kFore, kBack, kFore},
      {"highlighted unselectable", 1, 0, 1, false, false, true, kFill, kLine, kFore, kBack, kNoSel},
      // No plug-in behind the pattern: hatch mode keeps the stipple rather than losing the fill.
      {"hatch mode without a plug-in", 1, 1, 1, false, true, false, kFill, kLine, kBack, kText, kBack},
  };
  const LayerRowColors colors{kBack, kFore, kText, kNoSel};
  for (const RowCase& c : cases) {
    LayDrawInfo r;
    r.name = "m1";
    r.fill_color = kFill;
    r.line_pen = {platform::PenStyle::kSolid, 1, kLine, false};
    r.fill_brush.style = platform::BrushStyle::kSolid;
    r.fill_brush.color = kFill;
    r.visible = c.visible, r.selectable = c.selectable, r.filled = c.filled;
    platform::ui::CRasterPainter dc(80, 30, 0x123456);
    DrawLayerRow(dc, {0, 0, 80, 30}, &r, colors, c.hatch_mode, c.highlighted);
    dc.End();
    const QImage& im = dc.Image();
    auto at = [&](int x, int y) { return platform::ui::FromQRgb(im.pixel(x, y)); };
    EXPECT_EQ(at(3, 3), c.inside) << c.what;
    EXPECT_EQ(at(1, 15), c.outline) << c.what;
    EXPECT_EQ(at(0, 15), c.edge) << c.what;
    EXPECT_EQ(at(79, 29), c.edge) << c.what;
    // The name's strokes and the box it stands on, in the middle of the row.
    const QRect middle(30, 8, 20, 14);
    EXPECT_GT(CountColour(im, middle, c.name), 0) << c.what;
    EXPECT_GT(CountColour(im, middle, c.name_box), 0) << c.what;
    EXPECT_EQ(CountColour(im, middle, kFill), 0) << c.what;
  }
  // A technology whose text colour is its background (black on black) still shows the names, in the
  // colour that stands out from the box.
  for (platform::Color dark : {platform::Rgb(0, 0, 0), platform::Rgb(250, 250, 250)}) {
    LayDrawInfo named;
    named.name = "gds1";
    named.visible = false;
    platform::ui::CRasterPainter dc(80, 30, 0x123456);
    DrawLayerRow(dc, {0, 0, 80, 30}, &named, LayerRowColors{dark, dark, dark, dark}, false, false);
    dc.End();
    EXPECT_GT(CountColour(dc.Image(), QRect(30, 8, 20, 14), ContrastingColor(dark)), 0) << dark;
    EXPECT_NE(ContrastingColor(dark), dark);
  }
  // A stipple paints its ink in the layer colour and its gaps in the background colour.
  LayDrawInfo r;
  r.name = "";
  r.fill_color = kFill;
  r.line_pen = {platform::PenStyle::kSolid, 1, kLine, false};
  r.fill_brush.style = platform::BrushStyle::kPattern;
  for (int y = 0; y < 16; ++y) r.fill_brush.pattern.rows[y] = y % 2 ? 0xFFFF : 0x0000;  // ink on even rows
  platform::ui::CRasterPainter dc(40, 20, 0x123456);
  DrawLayerRow(dc, {0, 0, 40, 20}, &r, colors, false, false);
  dc.End();
  EXPECT_EQ(platform::ui::FromQRgb(dc.Image().pixel(5, 4)), kFill);
  EXPECT_EQ(platform::ui::FromQRgb(dc.Image().pixel(5, 5)), kBack);
#ifdef TEST_HATCH_PLUGIN
  // In hatch mode a plug-in draws the swatch's inside in the layer colour, filled or not, and the brush
  // is left out; the lines start at the swatch's corner (the plug-in's pitch is 4 rows).
  CHatchModule module;
  ASSERT_EQ(module.Load(TEST_HATCH_PLUGIN), CHatchModule::kLoaded);
  CHatchBinding binding;
  binding.Create(&module);
  r.fill_brush.style = platform::BrushStyle::kSolid;
  r.fill_brush.color = kFill;
  r.hatch = &binding;
  for (const int filled : {1, 0}) {
    r.filled = filled;
    platform::ui::CRasterPainter h(40, 20, 0x123456);
    DrawLayerRow(h, {0, 0, 40, 20}, &r, colors, true, false);
    h.End();
    EXPECT_EQ(platform::ui::FromQRgb(h.Image().pixel(5, 5)), kFill) << filled;
    EXPECT_EQ(platform::ui::FromQRgb(h.Image().pixel(5, 3)), kBack) << filled;
  }
  r.filled = 1;
  platform::ui::CRasterPainter plain(40, 20, 0x123456);
  DrawLayerRow(plain, {0, 0, 40, 20}, &r, colors, false, false);
  plain.End();
  EXPECT_EQ(platform::ui::FromQRgb(plain.Image().pixel(5, 3)), kFill);
  r.hatch = nullptr;
  binding.Destroy();
#endif
  // No record: nothing drawn.
  platform::ui::CRasterPainter empty(10, 10, 0x123456);
  DrawLayerRow(empty, {0, 0, 10, 10}, nullptr, colors, false, false);
  empty.End();
  EXPECT_EQ(CountColour(empty.Image(), QRect(0, 0, 10, 10), 0x123456), 100);
}

class LayerPaneTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    pane_.SetHolder(&holder_);
    pane_.SetSettings(&settings_);
  }
  platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }
  CTechHolder holder_;
  CEditorSettings settings_;
  CLayerPane pane_;
};

TEST_F(LayerPaneTest, NewLayersTakePaletteColoursAndBadNamesAddNothing) {
  ASSERT_TRUE(pane_.LoadTechnology(WriteTech("a.tec", {"metal1", "poly"}), "", &project_));
  EXPECT_EQ(pane_.GetOrCreateLayer("METAL1"), 0);
  // A white background skips palette entry 0.
  pane_.Tech()->SetSysColorEntry(0, Rgb(255, 255, 255));
  const int n = pane_.GetOrCreateLayer("NewOne");
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pane_.LayerName(n), "newone");
  EXPECT_EQ(pane_.GetLayerDisplay(n)->fill_color, 0xFF9933u);
  EXPECT_EQ(Profile().GetInt("ColorIndex", "Seed", 0), 2);
  Profile().WriteInt("ColorIndex", "Seed", 255);
  pane_.GetOrCreateLayer("late");
  EXPECT_EQ(pane_.GetLayerDisplay(3)->fill_color, CLayerPane::PaletteColor(255));
  Profile().WriteInt("ColorIndex", "Seed", 999);  // outside 0..255: 0 (then skipped as the background)
  pane_.GetOrCreateLayer("later");
  EXPECT_EQ(pane_.GetLayerDisplay(4)->fill_color, CLayerPane::PaletteColor(1));
  EXPECT_EQ(pane_.GetLayerPriorityTable()[4], 4);
  const int before = pane_.GetLayerCount();
  EXPECT_EQ(pane_.GetOrCreateLayer(""), -1);
  EXPECT_EQ(pane_.GetOrCreateLayer(std::string(65, 'x')), -1);
  EXPECT_EQ(pane_.GetLayerCount(), before);
  // The grid and cellbound kinds read the technology's own slots; other kinds have none.
  EXPECT_EQ(pane_.GetSystemColor(kSysGrid), pane_.Tech()->GetSysColor(5));
  EXPECT_EQ(pane_.GetSystemColor(kSysCellbound), pane_.Tech()->GetSysColor(4));
  EXPECT_EQ(pane_.GetSystemColor(11), Rgb(255, 255, 255));
  EXPECT_EQ(pane_.GetSystemPen(-1), nullptr);
}

TEST_F(LayerPaneTest, FlagsAndTheHatchModeFollowTheList) {
  ASSERT_TRUE(pane_.LoadTechnology(WriteTech("a.tec", {"metal1", "poly"}), "", &project_));
  int redraws = 0;
  pane_.SetHooks(nullptr, [&] { ++redraws; }, nullptr);
  pane_.SetLayerFlag("POLY", 0, 0x100);  // only the low byte counts
  EXPECT_FALSE(pane_.IsLayerVisible(1));
  EXPECT_EQ(redraws, 1);
  pane_.SetLayerFlag(nullptr, 1, 0);  // every row, no redraw of the views
  EXPECT_FALSE(pane_.IsLayerSelectable(0));
  EXPECT_EQ(redraws, 1);
  pane_.SetLayerFlag("nothere", 0, 1);
  EXPECT_EQ(pane_.GetLayerDisplay(0)->hatch_mode, 0);
  settings_.SetDisplayUseHatch(1);
  pane_.UpdateFromSettings();
  EXPECT_EQ(pane_.GetLayerDisplay(0)->hatch_mode, 1);
  EXPECT_EQ(pane_.RenameLayer("metal1", "m1"), 1);
  EXPECT_EQ(pane_.GetLayerDisplay(0)->name, "m1");
  EXPECT_EQ(CLayerPane::LayerNamesDiffer({"a", std::string(64, 'b') + "c"}, {"a", std::string(64, 'b') + "d"}), 0);
  EXPECT_EQ(CLayerPane::LayerNamesDiffer({"Ab"}, {"ab"}), 1);
}

TEST_F(LayerPaneTest, TheBarsCommandsEchoRunAndSwitchTheOrder) {
  // "low" has the lower priority, so priority order puts "high" first.
  CTechFile tech("");
  tech.InsertLayerDef("low");
  tech.InsertLayerDef("high");
  LayerDef* def = nullptr;
  ASSERT_TRUE(tech.GetLayerDefPtr(&def, 1));
  def->priority = 5;
  ASSERT_TRUE(tech.WriteTech(TempPath("p.tec")));
  ASSERT_TRUE(pane_.LoadTechnology(TempPath("p.tec"), "", &project_));
  std::vector<std::string> runs;
  pane_.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a) {
    std::string line = w;
    for (const std::string& x : a) line += "|" + x;
    runs.push_back(line);
    pane_.RunLayerWord(w, a);
  });
  platform::testing::LogCapture log;
  EXPECT_TRUE(pane_.RunBarCommand(kBarToggleVisible));
  EXPECT_TRUE(pane_.RunBarCommand(kBarToggleVisible));
  EXPECT_TRUE(pane_.RunBarCommand(kBarAllUnselectable));
  EXPECT_EQ(runs, (std::vector<std::string>{"vlayer|off|low", "vlayer|on|low", "slayer|off|all"}));
  EXPECT_TRUE(log.Contains("Command>  vlayer  off  low\r\n"));
  EXPECT_TRUE(log.Contains("Command>  slayer  off  all\r\n"));
  EXPECT_FALSE(pane_.IsLayerSelectable(1));
  // A row not current is chosen through "layer"; the current one runs nothing.
  EXPECT_FALSE(pane_.ChooseRow(0));
  EXPECT_TRUE(pane_.ChooseRow(1));
  EXPECT_EQ(pane_.GetCurrentLayerName(), "high");
  // Priority order: "high" current at row 0 through "layer", stored; the same order again changes nothing.
  runs.clear();
  EXPECT_TRUE(pane_.RunBarCommand(kBarPriorityOrder));
  EXPECT_EQ(runs, (std::vector<std::string>{"layer|high"}));
  EXPECT_EQ(pane_.List().CurrentRow(), 0);
  EXPECT_EQ(pane_.GetCurrentLayerName(), "high");
  EXPECT_EQ(Profile().GetInt("LayerViewOrder", "OrderType", 0), 1);
  Profile().WriteInt("LayerViewOrder", "OrderType", 7);
  EXPECT_FALSE(pane_.ShowOrder(true));
  EXPECT_EQ(Profile().GetInt("LayerViewOrder", "OrderType", 0), 7);
  // The stored order comes back with the next load.
  ASSERT_TRUE(pane_.LoadTechnology(TempPath("p.tec"), "", &project_));
  EXPECT_TRUE(pane_.List().ShowsPriorityOrder());
  EXPECT_EQ(pane_.List().Row(0)->name, "high");
  // Bad forms and names.
  EXPECT_EQ(pane_.RunLayerWord("vlayer", {"maybe", "low"}), 0);
  EXPECT_EQ(pane_.RunLayerWord("layer", {"none"}), 0);
  EXPECT_EQ(pane_.RunLayerWord("FLAYER", {"off", "LOW"}), 1);
  EXPECT_FALSE(pane_.GetLayerDisplay(0)->filled);
  // Rows fitted to "SLayerNumber" rows, only for 10..50.
  const std::array<std::array<int, 3>, 4> fits = {{{20, 450, 22}, {9, 450, 30}, {51, 450, 30}, {50, 40, 30}}};
  for (const auto& f : fits) EXPECT_EQ(CLayerPane::FitRowHeight(f[0], f[1], 30), f[2]) << f[0];
}

TEST_F(LayerPaneTest, TheBarsWindowRunsItsButtonsClicksAndMenu) {
  ASSERT_TRUE(pane_.LoadTechnology(WriteTech("a.tec", {"metal1", "poly", "via"}), "", &project_));
  std::vector<std::string> runs;
  pane_.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a) {
    runs.push_back(w + (a.empty() ? "" : "|" + a.back()));
    pane_.RunLayerWord(w, a);
  });
  CLayerPaneWidget widget(&pane_);
  int focused = 0;
  std::vector<int> posted;
  widget.SetFrameHooks([&] { ++focused; }, [&](int id) { posted.push_back(id); });
  widget.resize(120, 400);
  widget.show();
  widget.Button(kBarAllVisible)->click();
  // A click below the last row chooses the last row.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 350), QPointF(20, 350), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget.List()->viewport(), &release);
  EXPECT_EQ(runs, (std::vector<std::string>{"vlayer|all", "layer|via"}));
  EXPECT_EQ(pane_.GetCurrentLayerName(), "via");
  // The focus goes to the view after a click that chose a layer, not after one on the current layer.
  EXPECT_EQ(focused, 1);
  QApplication::sendEvent(widget.List()->viewport(), &release);
  EXPECT_EQ(focused, 1);
  std::unique_ptr<QMenu> menu = widget.BuildMenu();
  ASSERT_GE(menu->actions().size(), 3);
  EXPECT_TRUE(menu->actions()[2]->isChecked());  // "via" is visible
  QMenu* tech = menu->actions().back()->menu();
  ASSERT_NE(tech, nullptr);
  EXPECT_EQ(tech->title(), "T&echnology");
  tech->actions()[1]->trigger();
  EXPECT_EQ(posted, (std::vector<int>{kFrameStippleEditor}));
  // The rows are drawn by the list: the first row's swatch in its layer's fill colour.
  const LayDrawInfo* first = pane_.List().Row(0);
  QApplication::processEvents();
  const QImage shown = widget.List()->viewport()->grab().toImage();
  const QRect row0 = widget.List()->visualItemRect(widget.List()->item(0));
  EXPECT_EQ(platform::ui::FromQRgb(shown.pixel(row0.left() + 1, row0.center().y())), first->line_pen.color);
}

// A click shows the chosen row's frame at once, without waiting for another repaint.
TEST_F(LayerPaneTest, AClickedRowShowsItsFrameAtOnce) {
  ASSERT_TRUE(pane_.LoadTechnology(WriteTech("a.tec", {"metal1", "poly", "via"}), "", &project_));
  pane_.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a) { pane_.RunLayerWord(w, a); });
  CLayerPaneWidget widget(&pane_);
  widget.SetFrameHooks([] {}, [](int) {});
  widget.resize(120, 400);
  widget.show();
  QApplication::processEvents();
  const QRect row1 = widget.List()->visualItemRect(widget.List()->item(1));
  const QImage before = widget.List()->viewport()->grab().toImage().copy(row1);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(row1.center()), QPointF(row1.center()), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget.List()->viewport(), &release);
  QApplication::processEvents();
  EXPECT_EQ(pane_.GetCurrentLayerName(), "poly");
  EXPECT_EQ(widget.List()->currentRow(), 1);
  EXPECT_NE(widget.List()->viewport()->grab().toImage().copy(row1), before);
}

TEST_F(LayerPaneTest, TheListKeepsItsNavigationKeysAndAnArrowsReleaseChoosesTheLayer) {
  ASSERT_TRUE(pane_.LoadTechnology(WriteTech("a.tec", {"a", "b", "c", "d"}), "", &project_));
  std::vector<std::string> runs;
  pane_.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a) {
    runs.push_back(w + (a.empty() ? "" : "|" + a.back()));
    pane_.RunLayerWord(w, a);
  });
  CLayerPaneWidget widget(&pane_);
  widget.resize(120, 400);
  widget.show();
  QListWidget* list = widget.List();
  ASSERT_EQ(pane_.GetCurrentLayerName(), "a");
  // Claimed before any key binding: Page Up/Down, Home, End and the arrows, with modifiers or on the
  // keypad; nothing else.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool claimed;
  } claims[] = {
      {Qt::Key_PageUp, Qt::NoModifier, true},          {Qt::Key_PageDown, Qt::NoModifier, true},
      {Qt::Key_End, Qt::NoModifier, true},             {Qt::Key_Home, Qt::NoModifier, true},
      {Qt::Key_Left, Qt::NoModifier, true},            {Qt::Key_Down, Qt::ControlModifier, true},
      {Qt::Key_Up, Qt::KeypadModifier, true},          {Qt::Key_W, Qt::NoModifier, false},
      {Qt::Key_5, Qt::KeypadModifier, false},          {Qt::Key_Escape, Qt::NoModifier, false},
      {Qt::Key_Insert, Qt::NoModifier, false},         {Qt::Key_F5, Qt::NoModifier, false},
  };
  for (const auto& c : claims)
    EXPECT_EQ(platform::ui::FocusClaimsKey(list, c.key, c.modifiers), c.claimed) << c.key;
  EXPECT_FALSE(platform::ui::FocusClaimsKey(nullptr, Qt::Key_Down, Qt::NoModifier));

  const auto send = [&](QEvent::Type type, Qt::Key key, bool repeat = false) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(list, &e);
  };
  // An arrow moves the highlight; its release makes the row current through "layer".
  send(QEvent::KeyPress, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(runs.empty());
  send(QEvent::KeyRelease, Qt::Key_Down);
  EXPECT_EQ(runs, (std::vector<std::string>{"layer|b"}));
  EXPECT_EQ(pane_.GetCurrentLayerName(), "b");
  // Held down, the key repeats: one command, at the last release.
  send(QEvent::KeyPress, Qt::Key_Down);
  send(QEvent::KeyRelease, Qt::Key_Down, true);
  send(QEvent::KeyPress, Qt::Key_Down, true);
  send(QEvent::KeyRelease, Qt::Key_Down);
  EXPECT_EQ(runs, (std::vector<std::string>{"layer|b", "layer|d"}));
  // Page Up moves the highlight without a command: the current layer stays.
  send(QEvent::KeyPress, Qt::Key_PageUp);
  send(QEvent::KeyRelease, Qt::Key_PageUp);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_EQ(pane_.GetCurrentLayerName(), "d");
  // An arrow that cannot move (already at the top) still chooses the highlighted row.
  send(QEvent::KeyPress, Qt::Key_Up);
  send(QEvent::KeyRelease, Qt::Key_Up);
  EXPECT_EQ(runs.back(), "layer|a");
  EXPECT_EQ(pane_.GetCurrentLayerName(), "a");
}

TEST_F(LayerPaneTest, TheRowsKeepTheirHeightUntilShownThenFitTheLayerNumber) {
  ASSERT_TRUE(pane_.LoadTechnology(WriteTech("a.tec", {"metal1", "poly"}), "", &project_));
  settings_.SetLayerNumber(20);
  CLayerPaneWidget widget(&pane_);
  widget.resize(120, 500);
  EXPECT_EQ(widget.RowHeight(), 30);
  widget.show();
  const int client = widget.List()->viewport()->height();
  EXPECT_EQ(widget.RowHeight(), client / 20);
  EXPECT_EQ(widget.List()->visualItemRect(widget.List()->item(1)).height(), client / 20);
  // Out of 10..50 the height stays; a new number refits at once.
  settings_.SetLayerNumber(9);
  pane_.UpdateFromSettings();
  EXPECT_EQ(widget.RowHeight(), client / 20);
  settings_.SetLayerNumber(10);
  pane_.SetHooks(nullptr, nullptr, [&] { widget.Refresh(); });
  pane_.UpdateFromSettings();
  EXPECT_EQ(widget.RowHeight(), client / 10);
}

TEST_F(LayerPaneTest, ABareNameIsFoundInTheDataFolderAndAMissingOneBecomesADummy) {
  // A bare name only in the data folder: loaded, and the project names its full path.
  platform::SetHomeOverride(TempPath("home"));
  platform::CreateFolders(platform::GetDataDirectory(TempPath("home")));
  const std::string in_data = platform::GetDataFilePath(TempPath("home"), "shared.tec");
  std::rename(WriteTech("shared.tec", {"l1"}).c_str(), in_data.c_str());
  project_.SaveProjectFile();
  ASSERT_TRUE(pane_.LoadTechnology("shared.tec", TempDir(), &project_));
  EXPECT_EQ(project_.GetTechFilePath(), in_data);
  // Missing, answer No: a one-layer dummy written as base.tec, then base_0.tec (the project file keeps
  // the bare name of a file in its folder).
  platform::ScriptedPrompts prompts;
  for (const char* want : {"gone.tec", "gone_0.tec"}) {
    prompts.AnswerMessageBox(platform::IDNO);
    EXPECT_FALSE(pane_.LoadTechnology("sub/gone.tec", TempDir(), &project_));
    ASSERT_NE(pane_.Tech(), nullptr);
    EXPECT_EQ(pane_.LayerName(0), "layer1");
    EXPECT_EQ(project_.GetTechFilePath(), want);
    EXPECT_TRUE(platform::FileExists(TempPath(want)));
  }
  // A short name keeps its letters; a read-only project gets nothing written.
  project_.SetReadOnly(1);
  prompts.AnswerMessageBox(platform::IDNO);
  EXPECT_FALSE(pane_.LoadTechnology("x", TempDir(), &project_));
  EXPECT_FALSE(platform::FileExists(TempPath("x.tec")));
  EXPECT_EQ(project_.GetTechFilePath(), "gone_0.tec");
}

}  // namespace
