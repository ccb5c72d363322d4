#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/panes/project_pane.h"
#include "editor/frame/panes/project_tree.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/tech_holder.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"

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
  pane.SetCommandRunner([&](const std::string& w, const std::vector<std::string>& a) { runs.push_back({w, a}); });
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
