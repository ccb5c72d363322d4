/*
 * Tests the cell status report, the cell information rows, the lazily built hierarchy tree and the
 * dialogs that show them. A fixture makes a project with real cells in a temporary folder, and the
 * tests compare report rows by group and row name. The tree tests link cells by hand and check the
 * searches against known paths or against a fully expanded tree. Dialog tests read the controls in
 * a modal hook and compare afterwards.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <ctime>
#include <functional>
#include <random>
#include <set>

#include "editor/commands/command_host.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "editor/frame/dialogs/cell_report.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/frame/dialogs/hierarchy_tree.h"
#include "editor/frame/dialogs/report_dialogs.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"

namespace {

// Layers 0..3 named; slot 2 has no record.
class Layers : public CCommandLayerPane {
 public:
  std::string GetCurrentLayerName() const override { return ""; }
  int GetCurrentLayerIndex() const override { return -1; }
  bool SetCurrentLayer(std::string_view) override { return false; }
  int SearchLayer(std::string_view) const override { return -1; }
  int GetOrCreateLayer(std::string_view) override { return -1; }
  // The four slots match the four names the fixture gives the project.
  int LayerSlots() const override { return 4; }
  std::string LayerName(int i) const override { return i == 2 ? "" : "L" + std::to_string(i); }
  bool IsLayerVisible(int) const override { return true; }
  bool IsLayerSelectable(int) const override { return true; }
  void SetLayerVisible(int, bool) override {}
  void SetLayerSelectable(int, bool) override {}
};

// Starts each test with one loaded, empty cell "TOP" in the project "demo". The makers add objects
// to that cell, and Status, Group and Value read a report back.
class ReportTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    project_.SetFilePath(TempPath("demo.prj"));
    project_.SetLayerNames(&names_);
    cell_ = NewCell("TOP");
  }
  void TearDown() override {
    // The cells go first, while the folder that holds their files is still there.
    project_.FreeCells();
    TempDirTest::TearDown();
  }
  CCell* NewCell(const std::string& name) {
    auto* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    c->SetFolder(c->MakeFolderName());
    // The folder must exist on disk before a test saves the cell or writes its file.
    platform::CreateFolders(c->GetFolderPath());
    // A new cell counts as in memory. The swap test clears this flag again to fake a cell that is
    // not.
    c->SetFlags(kCellLoaded);
    project_.AddCell(c);
    return c;
  }
  CObj* Add(CObj* o, int layer = 0, int group = 0) {
    o->SetLayer(uint8_t(layer));
    o->SetGroup(group);
    // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(cell_->AddObject(o, 1));
    return o;
  }
  CObj* Box(const Rect& r, int layer = 0, int group = 0) { return Add(new CBox(r), layer, group); }
  // Inner 0 makes a disc and a larger inner value a ring. Equal start and end angles mean the full
  // turn, 0 to 90 a quarter arc.
  CObj* Circle(int inner, double start, double end) {
    auto* c = new CCircle();
    c->SetKind(kKindCircle);
    c->SetParameters(16, inner, 1000, {0, 0}, start, end);
    c->Polygonise();
    return Add(c);
  }
  CObj* Instance(const std::string& name) {
    auto* i = new CInstance();
    i->SetKind(kKindInstance);
    i->SetCellName(name);
    i->SetTransform(new CTransform());
    // On layer 1 on purpose: the layer counts must leave instances out, which would not show on an
    // unused layer.
    i->SetLayer(1);
    EXPECT_TRUE(cell_->AddObject(i, 1));
    return i;
  }
  std::vector<ReportGroup> Status(int mode, const CCommandLayerPane* layers = nullptr) {
    std::vector<ReportGroup> groups;
    // Every report made through this helper is also checked for success.
    EXPECT_TRUE(BuildCellStatus(*cell_, mode, layers, &groups));
    return groups;
  }
  // The result points into `groups` and is good only while that vector lives; null means there is
  // no such group.
  static const ReportGroup* Group(const std::vector<ReportGroup>& groups, const std::string& name) {
    for (const ReportGroup& g : groups)
      if (g.name == name) return &g;
    return nullptr;
  }
  static std::string Value(const std::vector<ReportGroup>& groups, const std::string& group, const std::string& row) {
    if (const ReportGroup* g = Group(groups, group))
      for (const ReportRow& r : g->rows)
        if (r.name == row) return r.value;
    // Tells a missing row from one that is there with an empty value, such as "Created" for a cell
    // never saved.
    return "(none)";
  }

  // Must stay declared before project_, which holds its address: members are destroyed in reverse
  // order, so the names outlive the project.
  CLayerNameList names_{{"L0", "L1", "L2", "L3"}};
  CProject project_;
  CCell* cell_ = nullptr;
};

TEST_F(ReportTest, AnEmptyCellReadsZeroAndHasNoTypeOrInstanceRows) {
  const auto g = Status(kStatusCell, nullptr);
  EXPECT_EQ(Value(g, "Cell Info", "Width"), "0 um");
  EXPECT_EQ(Value(g, "Cell Info", "Height"), "0 um");
  EXPECT_EQ(Value(g, "Object Count", "Total Object Count"), "0");
  // The groups are there even without rows; the ASSERT guards the pointer used on the next line.
  ASSERT_NE(Group(g, "Total Object Count by Type"), nullptr);
  EXPECT_TRUE(Group(g, "Total Object Count by Type")->rows.empty());
  ASSERT_NE(Group(g, "Total Object Count by Instance"), nullptr);
  EXPECT_TRUE(Group(g, "Total Object Count by Instance")->rows.empty());
  EXPECT_EQ(Group(g, "Total Object Count by Layer"), nullptr);  // no layer pane
  // Never saved: the path, no bytes, no dates.
  EXPECT_EQ(Value(g, "Cell Info", "File Path"), cell_->GetFilePath());
  EXPECT_EQ(Value(g, "Cell Info", "File Size"), "0 bytes");
  EXPECT_EQ(Value(g, "Cell Info", "Created"), "");
}

TEST_F(ReportTest, CountsByTypeCellAndLayerWithExtentAndGroups) {
  // The boxes span x from -1500 to 2500, which is 4000 units or 4 um. The circles reach only from
  // -1000 to 1000 and do not widen it.
  Box({-1500, 0, 0, 500}, 0, 7);
  Box({0, -100, 2500, 200}, 3, 7);
  Circle(0, 0, 0);      // full disc
  Circle(200, 0, 90);   // donut arc
  Circle(200, 0, 0);    // ring
  auto* label = new CText();
  label->SetKind(kKindText);
  Add(label, 1);  // a label, counted on its layer
  Instance("nand2");
  Instance("INV");
  Instance("buf");
  Instance("nand2");
  Layers layers;
  // By layer: L0 has the first box and the three circles, L1 the label and L3 the second box.
  // Layers without a counted object get no row.
  const auto g = Status(kStatusCell, &layers);
  EXPECT_EQ(Value(g, "Cell Info", "Width"), "4 um");
  // Both boxes carry group 7, which is one group; group 0 means ungrouped.
  EXPECT_EQ(Value(g, "Object Count", "Group Count"), "1");
  // Two boxes, three circles, one label and four instances.
  EXPECT_EQ(Value(g, "Object Count", "Total Object Count"), "10");
  const ReportGroup* kinds = Group(g, "Total Object Count by Type");
  ASSERT_NE(kinds, nullptr);
  // The three circle objects fall into three rows by shape, and an arc with a hole counts as
  // "Arc", not "Donut". The rows are not in alphabetical order.
  EXPECT_EQ(kinds->rows, (std::vector<ReportRow>{{"Box", "2"}, {"Instance", "4"}, {"Label", "1"}, {"Circle", "1"},
                                                  {"Arc", "1"}, {"Donut", "1"}}));
  // Sorted without regard to case; in plain byte order "INV" would come before "buf".
  EXPECT_EQ(Group(g, "Total Object Count by Instance")->rows,
            (std::vector<ReportRow>{{"buf", "1"}, {"INV", "1"}, {"nand2", "2"}}));
  // Instances are on layer 1 but not counted there; the label is.
  EXPECT_EQ(Group(g, "Total Object Count by Layer")->rows,
            (std::vector<ReportRow>{{"L0", "4"}, {"L1", "1"}, {"L3", "1"}}));
}

TEST_F(ReportTest, TheSelectionCountsOnlyItsObjects) {
  CObj* a = Box({0, 0, 100, 100}, 0);
  CObj* b = Box({0, 0, 3000, 100}, 0);
  CObj* c = Box({0, 0, 100, 100}, 1);
  // If this box were counted, the width would be 12 um (from -9000 to 3000) and the box count 4.
  Box({-9000, 0, 100, 100}, 1, 0);  // not selected
  for (CObj* o : {a, b, c}) cell_->SetObjectSelected(o, 1, nullptr);
  // a and b share a group while c stays ungrouped, so the selected group count is 1.
  a->SetGroup(7);
  b->SetGroup(7);
  const auto g = Status(kStatusSelection, nullptr);
  EXPECT_EQ(g.front().name, "Select Info");
  EXPECT_EQ(Value(g, "Select Info", "Cell Name"), "TOP");
  EXPECT_EQ(Value(g, "Select Info", "Selected Object Count"), "3");
  EXPECT_EQ(Value(g, "Select Info", "Selected Group Count"), "1");
  EXPECT_EQ(Value(g, "Select Info", "Width"), "3 um");
  EXPECT_EQ(Value(g, "Total Object Count by Type", "Box"), "3");
  // The whole cell's totals are left out in selection mode.
  EXPECT_EQ(Group(g, "Object Count"), nullptr);
}

TEST_F(ReportTest, ASwappedOutCellIsLoadedBeforeItIsCounted) {
  Box({0, 0, 100, 100});
  Box({0, 0, 200, 100});
  // The save has to come before the swap, as the file is then what the objects are loaded from.
  ASSERT_EQ(cell_->Save(), kSaveOk);
  ASSERT_TRUE(cell_->SwapOut());
  ASSERT_TRUE(cell_->HasFlags(kCellSwapped));
  // BuildCellStatus loads the cell itself. The temporary report lives until the whole expression
  // ends, and Value returns a copy.
  EXPECT_EQ(Value(Status(kStatusCell), "Object Count", "Total Object Count"), "2");

  // A cell that cannot come back shows no counts at all, never zeros.
  CCell* lost = NewCell("LOST");
  // Marked as swapped out although it was never saved, so there is no file to load it from.
  lost->ClearFlags(kCellLoaded);
  lost->SetFlags(kCellSwapped);
  std::vector<ReportGroup> groups;
  EXPECT_FALSE(BuildCellStatus(*lost, kStatusCell, nullptr, &groups));
  EXPECT_TRUE(groups.empty());
}

TEST_F(ReportTest, CellInformationRowsSizesAndTimes) {
  // WriteTempFile takes a path relative to the temporary folder, so the folder and the separator
  // are cut off. Only the size matters here, not the content.
  WriteTempFile(cell_->GetFilePath().substr(TempDir().size() + 1), std::string(1234, 'x'));
  struct tm when {};
  // tm counts years from 1900 and months from 0, so this is 5 March 2017, 14:07:09 local time.
  when.tm_year = 117, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 14, when.tm_min = 7, when.tm_sec = 9;
  // Lets mktime find out itself whether daylight saving time applies.
  when.tm_isdst = -1;
  // Seconds to nanoseconds, the unit SetFileTime takes.
  const int64_t ns = int64_t(mktime(&when)) * 1000000000;
  ASSERT_TRUE(platform::SetFileTime(cell_->GetFilePath(), ns));
  const auto rows = CellInfoRows(*cell_);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (ReportRow{"Cell", "TOP"}));
  EXPECT_EQ(rows[2], (ReportRow{"File Size", "1234 bytes"}));
  // 14 hours becomes 02 with "PM"; the last access shows the date alone.
  EXPECT_EQ(rows[4], (ReportRow{"Last Modified", "2017-03-05  PM  02:07:09"}));
  EXPECT_EQ(rows[5], (ReportRow{"Last Accessed", "2017-03-05"}));
  // The test does not fix this time, so it only checks that there is one.
  EXPECT_FALSE(rows[3].value.empty());
  // Fourteen hours earlier is 00:07:09, which the twelve-hour clock writes as 12 with "AM".
  EXPECT_EQ(FormatReportTime(ns - 14 * 3600 * 1000000000LL, false), "2017-03-05  AM  12:07:09");
  // The columns take 28 and 72 percent. For 401 the shares are 112.28 and 288.72; each is cut by
  // itself, so one pixel stays unused.
  EXPECT_EQ(CCellInfoDlg::ColumnWidths(400), std::make_pair(112, 288));
  EXPECT_EQ(CCellInfoDlg::ColumnWidths(401), std::make_pair(112, 288));  // cut, not rounded
}

// --- the hierarchy ---

class HierarchyTest : public ReportTest {
 protected:
  // Both directions are needed: the tree goes down through the children, and the random test finds
  // its top cells by their empty parent lists.
  void Link(CCell* parent, CCell* child) {
    parent->Children().Add(child);
    child->Parents().Add(parent);
  }
  // Every cell node's path in the pre-order of the fully expanded tree.
  void FullOrder(CHierarchyTree& t, int node, const std::string& prefix, std::vector<std::pair<int, std::string>>* out) {
    const std::string path = prefix.empty() ? t.Text(node) : prefix + "/" + t.Text(node);
    out->push_back({node, path});
    // Asking for the children makes the nodes that do not exist yet, so this walk expands the
    // whole tree.
    for (int child : t.Children(node)) FullOrder(t, child, path, out);
  }
  static std::string PathOf(const CHierarchyTree& t, int node) {
    std::string path;
    // Climbs from the node to the root and puts each name in front. It follows parents only, so it
    // adds no nodes.
    for (int n = node; n != CHierarchyTree::kNone; n = t.Parent(n)) path = t.Text(n) + (path.empty() ? "" : "/" + path);
    return path;
  }
};

TEST_F(HierarchyTest, ACellUnderTwoParentsIsFoundUnderEachInTurn) {
  // Drops the fixture's "TOP", so the tree holds only the cells made here.
  project_.FreeCells();
  CCell* b = NewCell("B");
  CCell* a = NewCell("A");
  CCell* c = NewCell("c");
  Link(a, c);
  Link(b, c);
  // Handed over as B, A, yet the first find below is under A: the tree sorts the cells by name.
  project_.SetTopCells({b, a});
  CHierarchyTree t(&project_);
  ASSERT_FALSE(t.IsEmpty());
  EXPECT_EQ(t.Text(CHierarchyTree::kRoot), "demo");
  const int first = t.FindInSubtree(CHierarchyTree::kRoot, "C");  // case does not matter
  EXPECT_EQ(PathOf(t, first), "demo/A/c");
  // The one shared cell has a separate node under each parent, and the search goes on behind the
  // node it is given.
  const int second = t.FindNext(first, "C");
  EXPECT_EQ(PathOf(t, second), "demo/B/c");
  EXPECT_EQ(t.FindNext(second, "C"), CHierarchyTree::kNone);
  // The root bears the project's name and never matches.
  EXPECT_EQ(t.FindInSubtree(CHierarchyTree::kRoot, "demo"), CHierarchyTree::kNone);
}

TEST_F(HierarchyTest, TheLazySearchFindsWhatTheFullTreeHoldsInOrder) {
  // A fixed seed repeats the same 40 projects on every run, so a failing round can be looked at
  // again.
  std::mt19937 random(57);
  for (int round = 0; round < 40; ++round) {
    project_.FreeCells();
    const int n = 3 + int(random() % 6);
    std::vector<CCell*> cells;
    // The letters run from a to d in random case and start over after four cells, so larger
    // projects hold several cells whose names match.
    for (int i = 0; i < n; ++i) cells.push_back(NewCell(std::string(1, char((random() % 2 ? 'a' : 'A') + i % 4))));
    // Links only downwards (no cycles), some cells shared.
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (random() % 3 == 0) Link(cells[size_t(i)], cells[size_t(j)]);
    std::vector<CCell*> top;
    // Cells without a parent become the top cells. The first cell never has one, so the list is
    // never empty.
    for (CCell* c : cells)
      if (c->Parents().GetSize() == 0) top.push_back(c);
    project_.SetTopCells(top);

    // The expected answer is worked out the plain way: expand everything, then pick the matching
    // nodes in pre-order.
    CHierarchyTree full(&project_);
    std::vector<std::pair<int, std::string>> order;
    FullOrder(full, CHierarchyTree::kRoot, "", &order);
    for (const char* name : {"a", "B", "c", "d"}) {
      std::vector<std::string> expected;
      // The root bears the project's name and is left out, as the search never returns it.
      for (const auto& [node, path] : order)
        if (node != CHierarchyTree::kRoot && platform::EqualsNoCase(full.Text(node), name)) expected.push_back(path);
      // A new tree for each name, so that no branch is already open from an earlier search.
      CHierarchyTree lazy(&project_);
      std::vector<std::string> found;
      for (int at = lazy.FindInSubtree(CHierarchyTree::kRoot, name); at != CHierarchyTree::kNone;
           at = lazy.FindNext(at, name))
        found.push_back(PathOf(lazy, at));
      EXPECT_EQ(found, expected) << "round " << round << " name " << name;
      // The search may leave branches closed, but must not make nodes the full tree lacks.
      EXPECT_LE(lazy.NodeCount(), full.NodeCount());
    }
  }
}

TEST_F(HierarchyTest, TheDialogSelectsTheInstancesCellAndFindNextMovesOn) {
  platform::ui::TestApplication();
  project_.FreeCells();
  CCell* a = NewCell("A");
  CCell* b = NewCell("B");
  CCell* c = NewCell("C");
  Link(a, c);
  Link(b, c);
  project_.SetTopCells({a, b});
  CInstance instance;
  // In lower case, to show that the dialog finds cell "C" all the same.
  instance.SetCellName("c");
  std::vector<std::string> paths;
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    auto& dlg = static_cast<CViewHierarchyDlg&>(d);
    paths.push_back(dlg.SelectedPath());
    // The second press finds nothing more and leaves the selection where it was, hence "demo/B/C"
    // twice below.
    for (int i = 0; i < 2; ++i) {
      dlg.PressButton(CViewHierarchyDlg::kFindNext);
      paths.push_back(dlg.SelectedPath());
    }
    // Only the root's children were made, and the branches that lead to the finds.
    EXPECT_EQ(dlg.ItemAs<QTreeWidget>(CViewHierarchyDlg::kTree)->topLevelItemCount(), 1);
  });
  CViewHierarchyDlg dlg;
  // Set before DoModal, because the dialog already shows the instance's cell when the hook first
  // looks.
  dlg.SetContext(&project_, a, &instance, 1);
  dlg.DoModal();
  EXPECT_EQ(paths, (std::vector<std::string>{"demo/A/C", "demo/B/C", "demo/B/C"}));
}

TEST_F(ReportTest, TheStatusDialogShowsTheSelectionUnderItsCaption) {
  platform::ui::TestApplication();
  cell_->SetObjectSelected(Box({0, 0, 100, 100}), 1, nullptr);
  std::string caption;
  int groups = 0;
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    caption = d.windowTitle().toStdString();
    groups = d.ItemAs<QTreeWidget>(CCellStatusDlg::kList)->topLevelItemCount();
  });
  CCellStatusDlg dlg;
  dlg.SetCell(cell_);
  // This text switches the dialog to the selection report and its "Select Status" caption.
  dlg.SetMode("SelectedOBJsStatus");
  dlg.DoModal();
  EXPECT_EQ(caption, "Select Status");
  EXPECT_EQ(groups, 3);  // no layer pane: no layer group
}

TEST_F(ReportTest, CreateBitmapInItsSecondModeKeepsTheHiddenChoices) {
  platform::ui::TestApplication();
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // Both choices are stored as on, so a dialog that dropped what it hides would be caught by the
  // checks below.
  profile.WriteInt(CCreateBitmapDlg::kSection, "DrawVerificationErrors", 1);
  profile.WriteInt(CCreateBitmapDlg::kSection, "DrawRulers", 1);
  bool hidden = false;
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    // isHidden is true only for a control hidden by itself, not for one whose window is merely not
    // shown yet.
    hidden = d.Item(CCreateBitmapDlg::kErrors)->isHidden() && d.Item(CCreateBitmapDlg::kRulers)->isHidden();
    d.PressButton(CCreateBitmapDlg::kCapture);
  });
  CCreateBitmapDlg dlg;
  dlg.SetMode(1);
  ASSERT_EQ(dlg.DoModal(), CCreateBitmapDlg::kCapture);
  EXPECT_TRUE(hidden);
  // Loaded, handed on and stored back as they were, though nobody could see them.
  EXPECT_EQ(dlg.Choices().errors, 1);
  EXPECT_EQ(dlg.Choices().rulers, 1);
  // Read back through a new profile object, with 0 as the default, so a missing entry fails as
  // well.
  const platform::CProfile after(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  EXPECT_EQ(after.GetInt(CCreateBitmapDlg::kSection, "DrawVerificationErrors", 0), 1);
  EXPECT_EQ(after.GetInt(CCreateBitmapDlg::kSection, "DrawRulers", 0), 1);
}

}  // namespace
