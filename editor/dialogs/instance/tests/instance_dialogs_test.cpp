// The instance and hierarchy dialogs in the editor's window offscreen, opened by their command words on a
// copy of SUITE_BUILD_DIR's demo project (top places row and via, row places via): what each lists, its
// refusals, the line it completes and what the command then did.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/dialogs/instance/cell_tree.h"
#include "editor/dialogs/instance/instance_dlg.h"
#include "editor/dialogs/instance/level_dlgs.h"
#include "editor/dialogs/instance/navigator_dlg.h"
#include "editor/dialogs/instance/replace_instance_dlg.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/panes/project_pane.h"
#include "editor/frame/panes/project_tree.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/instance_tool.h"
#include "platform/base/files.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CDialog;
using platform::ui::CReportList;
namespace fs = std::filesystem;

// Shared helpers for the dialog tests. A test passes a callback that plays the user while the
// dialog is open, then looks at the echoed lines, the prompts, the journal and the database.
class InstanceDialogsTest : public ProjectDialogFixture {
 protected:
  // Gives the texts of the message boxes shown since a Mark(), in order, so a test can tell its
  // own boxes from earlier ones.
  std::vector<std::string> Texts(size_t mark) {
    std::vector<std::string> texts;
    for (const auto& b : BoxesSince(mark)) texts.push_back(b.text);
    return texts;
  }
  // The mark is the number of prompt calls recorded so far, so the difference of two marks counts
  // the prompts between them.
  size_t Mark() { return H().Prompts().Calls().size(); }
  // Walks the whole tree from top to bottom and keeps only items bound to a cell, so the result
  // checks both the content and the order shown.
  static std::vector<std::string> CellItems(QTreeWidget* tree) {
    std::vector<std::string> names;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (CellOfItem(*it)) names.push_back((*it)->text(0).toStdString());
    return names;
  }
  // Returns the first match in tree order, or null. Unlike FindCellItem it also finds folders, the
  // project and libraries, which carry no cell.
  static QTreeWidgetItem* ItemWithText(QTreeWidget* tree, const std::string& text) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0).toStdString() == text) return *it;
    return nullptr;
  }
  // Looked up again on each call, and dereferenced without a check: the project must hold a plain
  // cell "top".
  CCell& Top() { return *P().FindCell("top", kFindPlain); }
  // Matches by the name of the placed cell and keeps object order, so back() is the instance added
  // last. Empty slots in the object list are skipped.
  std::vector<CInstance*> InstancesOf(CCell& cell, const std::string& name) {
    std::vector<CInstance*> out;
    for (CObj* o : cell.Objects())
      if (o && o->GetKind() == kKindInstance && static_cast<CInstance*>(o)->GetCellName() == name)
        out.push_back(static_cast<CInstance*>(o));
    return out;
  }
  // The Instance dialog of the command word with `user` choosing.
  int RunInstance(const std::function<void(CInstanceDlg&)>& user) {
    return RunWith("Instance", {}, [&](CDialog& d) { user(static_cast<CInstanceDlg&>(d)); });
  }
  // The ASSERT leaves only this helper; the calling test goes on after a missing cell, with the
  // failure recorded.
  static void Choose(CInstanceDlg& d, const std::string& cell) {
    QTreeWidgetItem* item = d.FindCellItem(cell);
    ASSERT_NE(item, nullptr) << cell;
    d.Tree()->setCurrentItem(item);
  }
  static void Mode(CDialog& d, int id, int index) { d.ItemAs<QComboBox>(id)->setCurrentIndex(index); }
  // A library "lib1/l1.prj" holding the demo's via cell as "pad", bound as number 1.
  void BindLibrary() {
    // The library needs its own folder with the cell's layout, a technology file and a project
    // file naming both. The cell is a copy of via under another name, so "pad" in a tree can only
    // have come from the library.
    const std::string folder = TempPath("lib1");
    fs::create_directories(folder + "/pad._00");
    fs::copy_file(TempPath("demo/via._00/layout.1"), folder + "/pad._00/layout.1");
    fs::copy_file(TempPath("demo/demo.tec"), folder + "/demo.tec");
    const std::string prj = WriteTempFile("lib1/l1.prj", "[CHIP]\nTECH_FILE\tdemo.tec\n[COMMON]\nCELL\tpad\tpad._00\n");
    ASSERT_EQ(H().Run("BindLibrary", {"1", prj}, false), 1);
  }
  // Reads the journal of the cell top only. Tests that use it first call SetDisableJournaling(0),
  // so that there are lines to read.
  std::vector<std::string> Journal() {
    return JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  }
};

// Placing a cell inside itself, directly or through other cells, would make a cycle, so the choice
// depends on which cell is being edited.
TEST_F(InstanceDialogsTest, TheTreeLeavesOutTheEditedCellAndEveryCellPlacingIt) {
  BindLibrary();
  struct Row {
    std::string current;
    bool list;
    std::vector<std::string> cells;
  };
  // With top placing row and via, and row placing via: editing row leaves out row and top, and
  // editing via leaves out all three, so only the library's pad remains. The tree puts the
  // project's cells before the library's, whereas the list sorts them together, hence "pad" before
  // "via" in the last row.
  for (const Row& r : {Row{"top", false, {"row", "via", "pad"}}, Row{"row", false, {"via", "pad"}},
                       Row{"via", false, {"pad"}}, Row{"row", true, {"pad", "via"}}}) {
    CInstanceDlg dialog;
    dialog.SetProject(&P());
    dialog.SetCurrentCellName(r.current);
    // The hook runs inside DoModal, once the dialog has been built and filled, so it must be in
    // place before that call.
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      Tick(d, CInstanceDlg::kShowList, r.list);
      EXPECT_EQ(CellItems(dialog.Tree()), r.cells) << r.current << (r.list ? " list" : "");
      if (!r.list) {
        // The project, its folders and the library carry no cell.
        for (const char* folder : {"demo.prj", "Cells", "Libraries", "l1.prj"}) {
          QTreeWidgetItem* item = ItemWithText(dialog.Tree(), folder);
          ASSERT_NE(item, nullptr) << folder;
          EXPECT_EQ(CellOfItem(item), nullptr) << folder;
        }
        EXPECT_EQ(ImageOfItem(dialog.FindCellItem("pad")), kTreeLibraryCell);
      }
    });
    dialog.DoModal();
  }
  // Without the libraries only the project's cells show.
  CInstanceDlg dialog;
  dialog.SetProject(&P());
  dialog.SetCurrentCellName("top");
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    Tick(d, CInstanceDlg::kShowList, false);
    Tick(d, CInstanceDlg::kShowReference, false);
    EXPECT_EQ(CellItems(dialog.Tree()), (std::vector<std::string>{"row", "via"}));
    // The loop above saw pad without touching this box, so the box is put back to that state at
    // the end.
    Tick(d, CInstanceDlg::kShowReference, true);
  });
  dialog.DoModal();
}

// Each row opens a fresh dialog, makes one choice and at most one entry, and presses OK once.
TEST_F(InstanceDialogsTest, OkRefusesAFolderEmptyNamesNegativeDistancesAndAZeroScale) {
  struct Row {
    std::string choose;  // a cell, or a folder's text
    int field;
    std::string text;
    std::string box;  // "" when OK is accepted
  };
  // The limits differ at zero: a distance of 0 is accepted, as the last row shows, while a scale
  // of 0 is refused. A field of 0 means that nothing is typed, which leaves the choice of item as
  // the only possible reason for a refusal.
  const Row rows[] = {
      {"", 0, "", "You must select cell."},
      {"Cells", 0, "", "Selected item is not cell"},
      {"demo.prj", 0, "", "Selected item is not cell"},
      {"via", CInstanceDlg::kDx, "-1", "Dx must be positive value."},
      {"via", CInstanceDlg::kDy, "-0.5", "Dy must be positive value."},
      {"via", CInstanceDlg::kScale, "0", "Scale value must be larger than 0."},
      {"via", CInstanceDlg::kDx, "0", ""},
  };
  for (const Row& r : rows) {
    // Taken anew for each row, so that a box from the row before is not counted again.
    const size_t mark = Mark();
    int result = -1;
    std::string name;
    CInstanceDlg dialog;
    dialog.SetProject(&P());
    dialog.SetCurrentCellName("top");
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      // For the first row no item is made current, which is how OK comes to see an empty choice.
      if (QTreeWidgetItem* item = r.choose.empty() ? nullptr : ItemWithText(dialog.Tree(), r.choose))
        dialog.Tree()->setCurrentItem(item);
      // Read before OK is pressed. A folder's text is shown as well, so a filled name field does
      // not mean that a cell is chosen.
      name = d.ItemText(CInstanceDlg::kInstanceName);
      if (r.field) Type(d, r.field, r.text);
      d.PressButton(platform::IDOK);
    });
    result = dialog.DoModal();
    EXPECT_EQ(name, r.choose) << "the item's text is shown";
    const std::vector<std::string> boxes = Texts(mark);
    if (r.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << r.text;
      EXPECT_EQ(result, platform::IDOK);
      EXPECT_EQ(dialog.Values().cell, "via");
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{r.box}) << r.choose << " " << r.text;
      EXPECT_NE(result, platform::IDOK);
    }
  }
}

// The two modes use the same edit fields but remember separate values; switching must bring back
// what the mode last held.
TEST_F(InstanceDialogsTest, SpacingAndIntervalEachKeepTheirDistances) {
  CInstanceDlg dialog;
  dialog.SetProject(&P());
  dialog.SetCurrentCellName("top");
  CCell* via = P().FindCell("via", kFindPlain);
  const Rect b = via->GetBox();
  // Database units are thousandths of a micron, so a box 2000 units wide would show as 2.
  // Formatting with the same function avoids a mismatch in trailing digits.
  const std::string width = FormatMicrons((b.right - b.left) * 0.001);
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    Choose(dialog, "via");
    EXPECT_EQ(d.ItemText(CInstanceDlg::kDx), width) << "spacing: origin to origin";
    Type(d, CInstanceDlg::kDx, "10");
    Mode(d, CInstanceDlg::kMode, 1);
    // The interval starts at 0 although 10 was just typed as spacing, which shows that the value
    // is not carried across.
    EXPECT_EQ(d.ItemText(CInstanceDlg::kDx), "0");
    Type(d, CInstanceDlg::kDx, "3");
    Mode(d, CInstanceDlg::kMode, 0);
    EXPECT_EQ(d.ItemText(CInstanceDlg::kDx), "10");
    Mode(d, CInstanceDlg::kMode, 1);
    EXPECT_EQ(d.ItemText(CInstanceDlg::kDx), "3");
    // A cell chosen in interval mode leaves the gaps; its size becomes the spacing kept.
    Choose(dialog, "row");
    // The gap of 3 survives the new choice. The spacing of 10 typed earlier does not: back in
    // spacing mode the field holds the width of row.
    EXPECT_EQ(d.ItemText(CInstanceDlg::kDx), "3");
    Mode(d, CInstanceDlg::kMode, 0);
    const Rect r = P().FindCell("row", kFindPlain)->GetBox();
    EXPECT_EQ(d.ItemText(CInstanceDlg::kDx), FormatMicrons((r.right - r.left) * 0.001));
    Mode(d, CInstanceDlg::kMode, 1);
  });
  dialog.DoModal();
}

// Follows the same entries through the three ways OK can end: a typed position, the view's
// reference point, and the mouse when there is neither.
TEST_F(InstanceDialogsTest, TheDialogsPlacementBecomesTheEchoedTypedLineOrTheInstanceTool) {
  // Fills everything but the position, so the three runs differ only in where the position comes
  // from.
  const auto fill = [](CInstanceDlg& d) {
    Choose(d, "via");
    Type(d, CInstanceDlg::kRotation, "90");
    Type(d, CInstanceDlg::kColumns, "2");
    Type(d, CInstanceDlg::kDx, "4");
    Type(d, CInstanceDlg::kDy, "0");
  };
  // With "Use Position" the position typed.
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              fill(d);
              Tick(d, CInstanceDlg::kUsePosition, true);
              Type(d, CInstanceDlg::kX, "5");
              Type(d, CInstanceDlg::kY, "6.5");
              d.PressButton(platform::IDOK);
            }),
            1);
  // The line carries each value in the order the command takes it, here position, then rotation
  // 90, and near the end 2 columns with a spacing of 4 and 0. It has to be complete, since the
  // same words are typed again below.
  EXPECT_TRUE(Echoed("Command>  Instance via 5,6.5 90 1 No 2 1 spacing 4 0"));
  std::vector<CInstance*> placed = InstancesOf(Top(), "via");
  // One is the demo's own via and the other is the new one, which stands last in object order.
  ASSERT_EQ(placed.size(), 2u);
  const CTransform* t = placed.back()->GetTransform();
  // 5 and 6.5 microns become 5000 and 6500 database units, and the spacing of 4 becomes 4000.
  EXPECT_EQ(t->GetDx(), 5000);
  EXPECT_EQ(t->GetDy(), 6500);
  EXPECT_EQ(placed.back()->GetColumns(), 2);
  EXPECT_EQ(placed.back()->GetColumnSpacing(), 4000);
  // The echoed line typed places the same instance.
  ASSERT_EQ(H().Run("Instance", {"via", "5,6.5", "90", "1", "No", "2", "1", "spacing", "4", "0"}, false), 1);
  placed = InstancesOf(Top(), "via");
  ASSERT_EQ(placed.size(), 3u);
  // Index 0 is the demo's via, 1 came from the dialog and 2 from the typed line. Equal boxes show
  // that position, rotation and array agree.
  EXPECT_EQ(placed[2]->GetBox(), placed[1]->GetBox());

  // Without it, at the view's reference point.
  H().View().SetReferencePoint({7000, -8000});
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              fill(d);
              d.PressButton(platform::IDOK);
            }),
            1);
  // The reference point is held in database units and echoed in microns: 7000,-8000 becomes 7,-8.
  EXPECT_TRUE(Echoed("Command>  Instance via 7,-8 90 1 No 2 1 spacing 4 0"));
  EXPECT_EQ(InstancesOf(Top(), "via").size(), 4u);

  // Without a reference point the instance tool places the values with the mouse.
  H().View().SetReferencePoint({kNoReferencePoint, kNoReferencePoint});
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              fill(d);
              d.PressButton(platform::IDOK);
            }),
            1);
  EXPECT_EQ(H().ToolMode(), 8);
  EXPECT_EQ(LastInstanceValues().cell, "via");
  EXPECT_EQ(LastInstanceValues().columns, 2);
  // The count is still 4: OK has only handed the values to the tool, which places nothing until
  // the mouse is used.
  EXPECT_EQ(InstancesOf(Top(), "via").size(), 4u);

  // Cancel places nothing and the values start afresh at the next opening.
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              EXPECT_EQ(d.ItemText(CInstanceDlg::kColumns), "1");
              EXPECT_EQ(d.ItemText(CInstanceDlg::kInstanceName), "");
            }),
            1);
  EXPECT_EQ(InstancesOf(Top(), "via").size(), 4u);
}

// The shortcut depends on two things together, the keyboard focus being in the pane and the chosen
// cell being placeable. Each is taken away in turn and the dialog must then open.
TEST_F(InstanceDialogsTest, ACellChosenInTheProjectPaneGoesStraightToTheInstanceTool) {
  CProjectPaneDlg* pane = H().Frame().ProjectPane();
  ASSERT_NE(pane, nullptr);
  // A widget can only receive the keyboard focus while its window is active.
  H().Frame().activateWindow();
  QTreeWidget* list = pane->ListTree();
  const auto choose_in_pane = [&](const std::string& name) {
    QTreeWidgetItem* item = ItemWithText(list, name);
    ASSERT_NE(item, nullptr) << name;
    list->setCurrentItem(item);
    list->setFocus();
    // Focus and selection changes may be delivered through the event loop, so they are processed
    // before the command looks at them.
    QApplication::processEvents();
  };
  // The keyboard in the pane on "via": no dialog, the tool places via, even with a reference point.
  H().View().SetReferencePoint({7000, -8000});
  choose_in_pane("via");
  // Without real focus the first half could not be reached and would fail for a reason outside the
  // editor, so the test is skipped.
  if (!list->hasFocus()) GTEST_SKIP() << "the offscreen window takes no keyboard focus here";
  bool opened = false;
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              // The callback runs only if a dialog opens, so the flag records whether the command
              // went through one.
              opened = true;
              d.PressButton(platform::IDCANCEL);
            }),
            1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(H().ToolMode(), 8);
  EXPECT_EQ(LastInstanceValues().cell, "via");
  // The dialog was bypassed, so the tool works with a single column instead of values left by an
  // earlier placement.
  EXPECT_EQ(LastInstanceValues().columns, 1);
  EXPECT_EQ(InstancesOf(Top(), "via").size(), 1u);  // nothing placed before a click
  // The edit cell itself cannot be placed: the dialog opens.
  H().Run("Cancel", {}, false);
  choose_in_pane("top");
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              opened = true;
              d.PressButton(platform::IDCANCEL);
            }),
            1);
  EXPECT_TRUE(opened);
  // Without the keyboard in the pane the dialog opens as well.
  choose_in_pane("via");
  H().Widget().setFocus();
  QApplication::processEvents();
  // The flag is still true from the step before and must be reset, or the last check would pass
  // without a dialog.
  opened = false;
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              opened = true;
              d.PressButton(platform::IDCANCEL);
            }),
            1);
  EXPECT_TRUE(opened);
}

// The stacked instances share name and position, so only the binding of rows to instances tells
// them apart.
TEST_F(InstanceDialogsTest, TheNavigatorListsStackedInstancesAndOneClearedRowDeselectsOnlyIt) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(H().Run("Instance", {"via", "50,50"}, false), 1);
  std::vector<CInstance*> stacked = InstancesOf(Top(), "via");
  ASSERT_EQ(stacked.size(), 4u);
  stacked.erase(stacked.begin());  // the demo's own via, far away
  // All three start selected, so each row must open checked and any later difference comes from
  // the one box cleared.
  ASSERT_TRUE(H().Select({stacked[0]->GetId(), stacked[1]->GetId(), stacked[2]->GetId()}));

  // No reference point: the command's error.
  H().View().SetReferencePoint({kNoReferencePoint, kNoReferencePoint});
  H().ClearRecords();
  EXPECT_EQ(H().Run("selectnavigator", {}, false), 0);
  EXPECT_TRUE(Echoed("Please set a Reference Point First."));

  // The three were placed at 50,50, which is 50000,50000 in database units; the point lies 500
  // units further in both directions.
  H().View().SetReferencePoint({50500, 50500});
  std::vector<CInstance*> rows;
  H().ClearRecords();
  const size_t journal_before = Journal().size();
  ASSERT_EQ(RunWith("selectnavigator", {}, [&](CDialog& d) {
              auto& nav = static_cast<CInstanceSelectNavigatorDlg&>(d);
              // Copied while the dialog is open, because the reference becomes invalid when the
              // dialog is destroyed. The instances belong to the cell and can be used afterwards.
              rows = nav.RowInstances();
              ASSERT_EQ(nav.List()->topLevelItemCount(), 3);
              for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(nav.List()->CellText(i, 0), "via");
                EXPECT_TRUE(nav.List()->IsChecked(i));
              }
              nav.List()->SetChecked(1, false);
              d.PressButton(platform::IDOK);
            }),
            1);
  ASSERT_EQ(rows.size(), 3u);
  // Pointer equality in order. With three equal names, a binding in another order would clear the
  // wrong instance although the list looks the same.
  EXPECT_EQ(rows, stacked) << "rows bound in object order";
  EXPECT_TRUE(rows[0]->GetSelected());
  EXPECT_FALSE(rows[1]->GetSelected());
  EXPECT_TRUE(rows[2]->GetSelected());
  EXPECT_EQ(std::as_const(Top()).Selection().GetSize(), 2);
  EXPECT_TRUE(Echoed("Select>  2 objects selected."));
  const std::vector<std::string> journal = Journal();
  // Only a change is journaled: rows 0 and 2 were selected and stay so, which leaves one deselect
  // line between the two bracket lines, 3 in all.
  ASSERT_EQ(journal.size(), journal_before + 3);
  EXPECT_EQ(std::vector<std::string>(journal.end() - 3, journal.end()),
            (std::vector<std::string>{"startnewundo", "deselectid " + std::to_string(rows[1]->GetId()), "stopnewundo"}));
  // One undo step gives the selection back.
  ASSERT_EQ(H().Run("Undo", {}, false), 1);
  // One Undo is enough because the whole OK is a single step; the middle instance is selected
  // again with the others.
  for (CInstance* i : rows) EXPECT_TRUE(i->GetSelected());
}

// Covers a refusal first and then a replacement that succeeds, using the same three cells.
TEST_F(InstanceDialogsTest, ReplaceInstanceRefusesACycleAndLeavesOutCellsThatDoNotPlaceTheFromCell) {
  const auto fill = [this](CDialog& d, const char* from, const char* to, const std::vector<std::string>& check) {
    auto& r = static_cast<CReplaceInstanceDlg&>(d);
    Type(d, CReplaceInstanceDlg::kFrom, from);
    Type(d, CReplaceInstanceDlg::kTo, to);
    // Sets every row, not just the wanted ones, so the checks do not depend on what the list
    // showed before.
    for (int i = 0; i < r.List()->topLevelItemCount(); ++i)
      r.List()->SetChecked(i, std::count(check.begin(), check.end(), r.List()->CellText(i, 0)) > 0);
    // The answer has to be queued before OK is pressed, because the question is asked inside that
    // call.
    H().Prompts().AnswerMessageBox(platform::IDOK);  // yes, save every cell and forget the undo
    d.PressButton(platform::IDOK);
  };
  // Taken before any run, so both replacements can be compared with the same bytes.
  const std::string row_file = ReadFileBytes(TempPath("demo/row._00/layout.1"));
  // via by top inside row: top places row, so row would contain itself.
  H().ClearRecords();
  EXPECT_EQ(RunWith("replaceinstance", {}, [&](CDialog& d) {
              EXPECT_EQ(static_cast<CReplaceInstanceDlg&>(d).List()->topLevelItemCount(), 3);
              fill(d, "via", "top", {"row"});
              // The refusal comes before the chosen cells are stored, so the list is still empty
              // and the dialog is still open. The command nevertheless returns 1.
              EXPECT_TRUE(static_cast<CReplaceInstanceDlg&>(d).ChosenCells().empty());
            }),
            1);
  EXPECT_TRUE(Echoed("Cannot execute this command, because there will be some hierarchical problem after executing this."));

  EXPECT_EQ(ReadFileBytes(TempPath("demo/row._00/layout.1")), row_file);

  // via by row in top and via: via places no via and is left out; top's via becomes a second row.
  std::vector<CCell*> chosen;
  EXPECT_EQ(RunWith("replaceinstance", {}, [&](CDialog& d) {
              fill(d, "via", "row", {"top", "via"});
              // Copied inside the callback, while the dialog still exists; the command goes on to
              // use the same list after OK.
              chosen = static_cast<CReplaceInstanceDlg&>(d).ChosenCells();
            }),
            1);
  EXPECT_EQ(chosen, std::vector<CCell*>{&Top()});
  EXPECT_TRUE(InstancesOf(Top(), "via").empty());
  EXPECT_EQ(InstancesOf(Top(), "row").size(), 2u);
  CCell* row = P().FindCell("row", kFindPlain);
  CCell* via = P().FindCell("via", kFindPlain);
  // Find gives an index, or a negative value when the cell is absent. The list of placed cells
  // must follow the replacement: row is in it and via has gone.
  EXPECT_GE(Top().Children().Find(row), 0);
  EXPECT_LT(Top().Children().Find(via), 0);
  // The cell row also places via but was not checked, so its file must be byte for byte the same.
  EXPECT_EQ(ReadFileBytes(TempPath("demo/row._00/layout.1")), row_file);
}

// Saving comes first and is the step made to fail here; the replacement must then not have touched
// any instance.
TEST_F(InstanceDialogsTest, ReplaceInstanceStopsBeforeAnyRewriteWhenAChosenCellCouldNotBeSaved) {
  // An unsaved edit gives the command something to save in top.
  ASSERT_EQ(H().Run("Rectangle", {"0,0", "1,1"}, false), 1);
  ASSERT_TRUE(Top().IsModified());
  // The cell file's place taken by a folder: the save cannot put the file there.
  const std::string file = TempPath("demo/top._00/layout.1");
  fs::remove(file);
  fs::create_directory(file);
  H().ClearRecords();
  EXPECT_EQ(RunWith("replaceinstance", {}, [&](CDialog& d) {
              Type(d, CReplaceInstanceDlg::kFrom, "via");
              Type(d, CReplaceInstanceDlg::kTo, "row");
              CReportList* list = static_cast<CReplaceInstanceDlg&>(d).List();
              for (int i = 0; i < list->topLevelItemCount(); ++i) list->SetChecked(i, list->CellText(i, 0) == "top");
              H().Prompts().AnswerMessageBox(platform::IDOK);
              d.PressButton(platform::IDOK);
            }),
            0);
  EXPECT_TRUE(Echoed("ERROR>  Cannot replace instance: cell 'top' could not be saved."));
  EXPECT_TRUE(Top().IsModified()) << "the unsaved edit stays";
  // The via is still there, so the command ended before rewriting the one cell chosen.
  EXPECT_EQ(InstancesOf(Top(), "via").size(), 1u);
}

// The refusal must come before the dialog, which is why the callback does nothing but record that
// it ran.
TEST_F(InstanceDialogsTest, ReplaceInstanceIsRefusedWhileACellIsEditedInPlace) {
  ASSERT_TRUE(H().Select({1}));
  // The rest is meaningful only when the edit cell differs from the top cell, which the assertion
  // after this confirms.
  if (H().Run("EditPlaceDown", {}, false) != 1) GTEST_SKIP() << "the window cannot enter a cell in place yet";
  CCellDoc* doc = H().View().Document();
  ASSERT_NE(doc->GetEditCell(), doc->GetTopCell());
  H().ClearRecords();
  bool opened = false;
  EXPECT_EQ(RunWith("replaceinstance", {}, [&](CDialog&) { opened = true; }), 0);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(Echoed("Error>  Cannot replace instance while EIP instance."));
}

TEST_F(InstanceDialogsTest, TheCellsPickerGivesACellsNameAndNothingForAFolder) {
  BindLibrary();
  struct Row {
    std::string item;
    bool cell;
  };
  // The texts belong to this picker and differ from the Instance dialog's: "Librarys" instead of
  // "Libraries", and "demo" instead of "demo.prj". Cells of the project and of a library are both
  // accepted.
  for (const Row& r : {Row{"Cells", false}, Row{"Librarys", false}, Row{"demo", false}, Row{"pad", true}, Row{"via", true}}) {
    CCellsDlg dialog;
    dialog.SetProject(&P());
    CDialog::ScopedModalHook hook([&](CDialog&) {
      // Cells are looked up by their binding and the others by text, since FindCellItem does not
      // return folders.
      QTreeWidgetItem* item = r.cell ? dialog.FindCellItem(r.item) : ItemWithText(dialog.Tree(), r.item);
      ASSERT_NE(item, nullptr) << r.item;
      dialog.Tree()->setCurrentItem(item);
      dialog.PressButton(platform::IDOK);
    });
    const int result = dialog.DoModal();
    EXPECT_EQ(result == platform::IDOK, r.cell) << r.item;
    // For a folder OK returns before a name is stored, so the name is still the empty one set when
    // the dialog opened.
    EXPECT_EQ(dialog.CellName(), r.cell ? r.item : "") << r.item;
  }
  // Cells show their state; the library line its number and path.
  CCellsDlg dialog;
  dialog.SetProject(&P());
  CDialog::ScopedModalHook hook([&](CDialog&) {
    EXPECT_EQ(ImageOfItem(dialog.FindCellItem("top")), CellImageOfFlags(Top().GetFlags()));
    // Project cells come first in name order, then those of the library, so pad follows via
    // although it sorts before it.
    EXPECT_EQ(CellItems(dialog.Tree()), (std::vector<std::string>{"row", "top", "via", "pad"}));
    EXPECT_NE(ItemWithText(dialog.Tree(), CCellsDlg::LibraryText(*P().FindLibraryByNumber(1))), nullptr);
  });
  dialog.DoModal();
}

// A row stands for all instances of one cell, so its level can be shown only when they agree.
TEST_F(InstanceDialogsTest, DisplayLevelsShowMixedLevelsEmptyAndSetOnlyWhatChanged) {
  ASSERT_EQ(H().Run("Instance", {"via", "50,50"}, false), 1);
  std::vector<CInstance*> vias = InstancesOf(Top(), "via");
  ASSERT_EQ(vias.size(), 2u);
  // Levels 2 and 3 make via a mixed row, and row's single instance at 5 serves as the plain one.
  vias[0]->SetViewLevel(2);
  vias[1]->SetViewLevel(3);
  InstancesOf(Top(), "row")[0]->SetViewLevel(5);
  // Sorting moves the rows, so a row is found again by name before each use; an index kept from
  // before a sort may point at another cell.
  const auto row_of = [](CInstanceLevelDlg& d, const std::string& name) {
    for (int i = 0; i < d.List()->topLevelItemCount(); ++i)
      if (d.List()->CellText(i, 0) == name) return i;
    return -1;
  };
  H().ClearRecords();
  const size_t mark = Mark();
  ASSERT_EQ(RunWith("SetInstanceViewLevel", {}, [&](CDialog& d) {
              auto& l = static_cast<CInstanceLevelDlg&>(d);
              ASSERT_EQ(l.List()->topLevelItemCount(), 2);
              const int via = row_of(l, "via");
              ASSERT_GE(via, 0);
              EXPECT_EQ(l.List()->CellText(via, 1), "");
              EXPECT_EQ(l.List()->CellText(row_of(l, "row"), 1), "5");
              // Sorting by level twice reverses the order (the mixed row counts as 0).
              l.SortByColumn(1);
              EXPECT_EQ(l.List()->CellText(0, 0), "via");
              l.SortByColumn(1);
              EXPECT_EQ(l.List()->CellText(0, 0), "row");
              // A negative number, a letter and a fraction: one from each kind of text that is not
              // a whole level.
              for (const char* bad : {"-2", "a", "1.5"}) {
                const size_t before = Mark();
                Type(d, CInstanceLevelDlg::kLevel, bad);
                d.PressButton(CInstanceLevelDlg::kSet);
                EXPECT_EQ(Texts(before), std::vector<std::string>{"Set level value is positive integer"}) << bad;
              }
              l.List()->SetChecked(row_of(l, "via"), true);
              Type(d, CInstanceLevelDlg::kLevel, "4");
              d.PressButton(CInstanceLevelDlg::kSet);
              // Set writes into the list only for checked rows; the instances get the level when
              // OK is pressed.
              EXPECT_EQ(l.List()->CellText(row_of(l, "via"), 1), "4");
              d.PressButton(platform::IDOK);
            }),
            1);
  // Three refused entries gave three boxes. All prompts are counted, so this also shows that the
  // accepted level and OK asked nothing.
  EXPECT_EQ(Mark() - mark, 3u);
  EXPECT_EQ(vias[0]->GetViewLevel(), 4);
  EXPECT_EQ(vias[1]->GetViewLevel(), 4);
  EXPECT_EQ(InstancesOf(Top(), "row")[0]->GetViewLevel(), 5);
  EXPECT_TRUE(Echoed("Command>  SetInstanceViewLevel via 4"));

  // OK without a change changes nothing and completes no line.
  vias[1]->SetViewLevel(7);
  H().ClearRecords();
  ASSERT_EQ(RunWith("SetInstanceViewLevel", {}, [](CDialog& d) { d.PressButton(platform::IDOK); }), 1);
  EXPECT_EQ(vias[0]->GetViewLevel(), 4);
  EXPECT_EQ(vias[1]->GetViewLevel(), 7);
  EXPECT_FALSE(Echoed("Command>  SetInstanceViewLevel"));
}

// The refused run comes first, so the instance is still there and still selected for the accepted
// one.
TEST_F(InstanceDialogsTest, EnhancedFlattenRefusesANegativeLevelAndCompletesItsTypedLine) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  ASSERT_TRUE(H().Select({0}));
  const size_t mark = Mark();
  EXPECT_EQ(RunWith("EnhancedFlatten", {}, [](CDialog& d) {
              Type(d, CEnhancedFlattenDlg::kLevel, "-1");
              d.PressButton(platform::IDOK);
            }),
            0);
  EXPECT_EQ(Texts(mark), std::vector<std::string>{"negative value does not permitted"});
  // The instance of row is still in place, so the refusal happened before anything was flattened.
  EXPECT_EQ(InstancesOf(Top(), "row").size(), 1u);
  H().ClearRecords();
  EXPECT_EQ(RunWith("EnhancedFlatten", {}, [](CDialog& d) {
              Mode(d, CEnhancedFlattenDlg::kMode, 1);
              Type(d, CEnhancedFlattenDlg::kLevel, "2");
              d.PressButton(platform::IDOK);
            }),
            1);
  EXPECT_TRUE(Echoed("Command>  EnhancedFlatten BottomKeep 2"));
  // The completed line is the one journaled, as typed.
  const std::vector<std::string> journal = Journal();
  ASSERT_FALSE(journal.empty());
  // The journal shows the command word in lower case while its arguments keep their case, hence
  // "enhancedflatten" beside "BottomKeep".
  EXPECT_EQ(journal.back(), "enhancedflatten BottomKeep 2");
}

// Two dialogs open in one command, and the second must see the selection as the first one left it.
TEST_F(InstanceDialogsTest, TheNavigatorsAttributeAppliesTheChecksThenOpensTheAttributeDialog) {
  ASSERT_TRUE(H().Select({0, 1}));
  // Only one of the two selected objects lies under this point, so the other is not listed and
  // must keep its state.
  H().View().SetReferencePoint({19500, 5500});  // on the demo's via only
  std::vector<std::string> opened;
  ASSERT_EQ(RunWith("selectnavigator", {}, [&](CDialog& d) {
              opened.push_back(d.windowTitle().toStdString());
              // The callback runs for both dialogs. The cast tells them apart, and the second one
              // is only recorded by its title.
              auto* nav = dynamic_cast<CInstanceSelectNavigatorDlg*>(&d);
              if (!nav) return;
              ASSERT_EQ(nav->List()->topLevelItemCount(), 1);
              d.PressButton(CInstanceSelectNavigatorDlg::kClearAll);
              EXPECT_FALSE(nav->List()->IsChecked(0));
              // All are checked again before row 0 is cleared, so the final state comes from the
              // single box and not from the button before it.
              d.PressButton(CInstanceSelectNavigatorDlg::kSelectAll);
              nav->List()->SetChecked(0, false);
              d.PressButton(CInstanceSelectNavigatorDlg::kAttribute);
            }),
            1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "Instance Select Navigator");
  EXPECT_NE(opened[1], opened[0]) << "the attribute dialog of what is left selected";
  EXPECT_FALSE(Top().GetObjectAt(1)->GetSelected());
  // The object outside the list is still selected: applying the boxes changes listed instances
  // only.
  EXPECT_TRUE(Top().GetObjectAt(0)->GetSelected());
}

// The callback is entered again for each picker while the outer call is waiting inside
// PressButton.
TEST_F(InstanceDialogsTest, TheReplaceDialogsPickButtonsWriteThePickersChoice) {
  std::string from, to;
  RunWith("replaceinstance", {}, [&](CDialog& d) {
    if (auto* picker = dynamic_cast<CCellsDlg*>(&d)) {
      // While the first picker is open, both strings are still empty, so it takes "via". By the
      // second, from holds "via", so it takes "row".
      picker->Tree()->setCurrentItem(picker->FindCellItem(to.empty() && from.empty() ? "via" : "row"));
      d.PressButton(platform::IDOK);
      return;
    }
    // PressButton returns only after the picker has closed, so the field can be read on the next
    // line.
    d.PressButton(CReplaceInstanceDlg::kPickFrom);
    from = d.ItemText(CReplaceInstanceDlg::kFrom);
    d.PressButton(CReplaceInstanceDlg::kPickTo);
    to = d.ItemText(CReplaceInstanceDlg::kTo);
  });
  EXPECT_EQ(from, "via");
  EXPECT_EQ(to, "row");
}

// In interval mode the distance typed is the gap between neighbours, while the instance stores
// origin to origin.
TEST_F(InstanceDialogsTest, AnIntervalPlacementAddsTheCellsSizeToTheGaps) {
  ASSERT_EQ(RunInstance([&](CInstanceDlg& d) {
              Mode(d, CInstanceDlg::kMode, 1);
              Choose(d, "via");
              Type(d, CInstanceDlg::kColumns, "2");
              Type(d, CInstanceDlg::kDx, "1");
              // No coordinates are typed, so the fields' initial values are used, echoed as 0,0.
              Tick(d, CInstanceDlg::kUsePosition, true);
              d.PressButton(platform::IDOK);
            }),
            1);
  // The line keeps the gap as typed, with the word "interval"; the cell's size is added when the
  // command runs.
  EXPECT_TRUE(Echoed("Command>  Instance via 0,0 0 1 No 2 1 interval 1 0"));
  const Rect b = P().FindCell("via", kFindPlain)->GetBox();
  // The gap of 1 micron is 1000 units, added to the width of via. For a cell 2000 units wide the
  // columns would be 3000 apart.
  EXPECT_EQ(InstancesOf(Top(), "via").back()->GetColumnSpacing(), b.right - b.left + 1000);
}

}  // namespace
