// The project, library and converter dialogs in the editor's window offscreen: what each opens with, its
// refusals, the line it completes or the record it hands over, and what the command then did.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/dialogs/project/convert_dlgs.h"
#include "editor/dialogs/project/library_dlgs.h"
#include "editor/dialogs/project/project_dlgs.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/project_menu.h"
#include "editor/frame/panes/project_pane.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/ui/command_table.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CDialog;
using platform::ui::CReportList;
namespace fs = std::filesystem;

// Runs the project, library and cell commands in the editor frame with scripted dialog input, then
// checks the outcome in the message boxes, the echoed lines, the files on disk and the open
// project's cells and libraries. The lambda given to RunWith acts while the dialog is open, so
// answers to message boxes have to be queued before the call. Library tests build small projects
// with MakeLibrary and bind them first. The node selected in the Project pane matters too: with a
// library node selected, the unbind and merge commands take that library's number, otherwise their
// dialog opens.
class ProjectDialogsTest : public ProjectDialogFixture {
 protected:
  // The mark is the number of prompt calls taken before the action, so boxes from earlier steps
  // stay out of the result, which keeps the order in which they appeared.
  std::vector<std::string> Texts(size_t mark) {
    std::vector<std::string> texts;
    for (const auto& b : BoxesSince(mark)) texts.push_back(b.text);
    return texts;
  }
  // A library project "libN/lN.prj" with the demo's "via" cell under the names given and a copy of the
  // demo's technology beside it.
  std::string MakeLibrary(int n, const std::vector<std::string>& cells, const std::string& tech = "demo.tec") {
    // MakeLibrary(3, {"c3"}) gives lib3/l3.prj with the line "CELL c3 c3._00", tab-separated, and
    // returns that file's path, ready to be passed to BindLibrary.
    const std::string folder = TempPath("lib" + std::to_string(n));
    std::string text = "[CHIP]\nTECH_FILE\t" + tech + "\n[COMMON]\n";
    for (const std::string& c : cells) {
      fs::create_directories(folder + "/" + c + "._00");
      // copy_file throws when the target exists, so a number can be used only once in a test. Each
      // cell gets the same layout, which is why the merge tests can expect the same object count
      // for all of them.
      fs::copy_file(TempPath("demo/via._00/layout.1"), folder + "/" + c + "._00/layout.1");
      text += "CELL\t" + c + "\t" + c + "._00\n";
    }
    fs::copy_file(TempPath("demo/demo.tec"), folder + "/" + tech);
    return WriteTempFile("lib" + std::to_string(n) + "/l" + std::to_string(n) + ".prj", text);
  }
  // Selects the Project pane's node of library project `file`.
  void SelectLibraryNode(const std::string& file) {
    CProjectPaneDlg* pane = H().Frame().ProjectPane();
    ASSERT_NE(pane, nullptr);
    // The first tab is brought up and pending events are run before the tree is walked, so that
    // the walk sees its current nodes.
    pane->Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTreeWidgetItem* node = nullptr;
    // The loop has no break, so the last node whose text contains the name wins; names such as
    // "l2.prj" must be unique in the tree.
    for (QTreeWidgetItemIterator it(pane->ListTree()); *it; ++it)
      if ((*it)->text(0).toStdString().find(file) != std::string::npos) node = *it;
    ASSERT_NE(node, nullptr) << file;
    pane->ListTree()->setCurrentItem(node);
  }
  // The texts of the menu's items with these commands, after the menu followed the pane.
  std::vector<std::string> ItemTexts(const char* menu_text, const std::vector<int>& ids) {
    QMenu* menu = nullptr;
    for (QAction* a : H().Frame().menuBar()->actions())
      if (a->text() == menu_text) menu = a->menu();
    // ASSERT_NE would need a void function, so a missing menu is reported with EXPECT_NE and the
    // method returns an empty list.
    EXPECT_NE(menu, nullptr) << menu_text;
    if (!menu) return {};
    UpdateMenuSelectionTexts(H().Frame(), menu);
    std::vector<std::string> texts;
    // The result follows the order of the ids, not that of the menu. An id without an item adds
    // nothing, so the list comes out shorter and the caller's comparison fails.
    for (int id : ids)
      for (QAction* a : menu->actions())
        if (a->data().toInt() == id) texts.push_back(a->text().toStdString());
    return texts;
  }
  // Counts the objects in the cell's saved layout by loading it into a scratch cell, so the figure
  // reflects the file and not what the project holds in memory. It returns -1 when the cell is
  // unknown or cannot be loaded, which keeps those cases apart from an empty cell's 0.
  static int ObjectsIn(CProject& project, const std::string& name) {
    CCell* cell = project.FindCell(name, kFindPlain);
    if (!cell) return -1;
    CCell scratch;
    scratch.SetName(name);
    scratch.SetProject(&project);
    scratch.SetFolder(cell->GetFolder());
    if (!scratch.LoadFile()) return -1;
    int n = 0;
    // Slots can be empty, so only those holding an object are counted.
    for (int i = 0; i < scratch.GetObjectSlots(); ++i) n += scratch.GetObjectAt(i) ? 1 : 0;
    return n;
  }
};

TEST_F(ProjectDialogsTest, NewProjectChecksThenMakesAndOpensTheProject) {
  // The folder has to exist: the check refuses a path in a missing folder, as the "none/x.prj" row
  // shows.
  fs::create_directories(TempPath("np"));
  WriteTempFile("np/taken.prj", "x");
  struct Row {
    std::string path, tech, message;
  };
  // An empty message means the input is accepted. Each refused row has one thing wrong, and
  // "bare.prj" fails because it names no folder.
  for (const Row& r : {Row{"", "t.tec", "Project path is empty."},
                       Row{TempPath("np/taken.prj"), "t.tec", "Can't overwrite existing project."},
                       Row{"bare.prj", "t.tec", "Project path is not valid."},
                       Row{TempPath("none/x.prj"), "t.tec", "Project path is not valid."},
                       Row{TempPath("np/new.prj"), "", "Technology path is empty."},
                       Row{TempPath("np/new.prj"), "t.tec", ""}})
    EXPECT_EQ(CNewProjectDlg::Check(r.path, r.tech), r.message) << r.path;
  std::string caption, tech;
  // The path is given without an extension. The echoed line keeps it as typed, while the files
  // made end in ".prj" and ".ini".
  const std::string path = TempPath("np/fresh");
  H().Prompts().AnswerMessageBox(platform::IDOK);  // "Project must be closed."
  ASSERT_EQ(RunWith("NewProject", {path}, [&](CDialog& d) {
              EXPECT_EQ(d.ItemText(CNewProjectDlg::kPath), path);  // one argument prefills the path
              tech = d.ItemText(CNewProjectDlg::kTech);
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "New Project");
  EXPECT_EQ(tech, "default.tec");
  EXPECT_TRUE(Echoed("Command>  NewProject " + path + " default.tec"));
  EXPECT_TRUE(platform::FileExists(path + ".prj"));
  EXPECT_TRUE(platform::FileExists(path + ".ini"));
  ASSERT_NE(H().Frame().GetProject(), nullptr);
  EXPECT_EQ(H().Frame().GetProject()->GetFullPath(), path + ".prj");
}

TEST_F(ProjectDialogsTest, NewProjectOverAModifiedProjectAsksToSaveFirst) {
  fs::create_directories(TempPath("np"));
  const std::string layout = TempPath("demo/top._00/layout.1");
  const auto size_before = fs::file_size(layout);
  // The new rectangle leaves "top" modified and not yet saved, which is what makes the command
  // ask.
  ASSERT_EQ(H().Run("Rectangle", {"metal1", "500,500", "510,510"}, false), 1);
  ASSERT_TRUE(P().FindCell("top", kFindPlain)->IsModified());
  // Cancel to the save question keeps the project and its edit, and makes nothing.
  H().Prompts().AnswerMessageBox(platform::IDOK);  // "Project must be closed."
  H().Prompts().AnswerSaveCell(platform::kSaveCancel);
  const std::string first = TempPath("np/first");
  // The result is 0 because the cancelled save question stops the command, even though the dialog
  // itself was closed with OK.
  EXPECT_EQ(RunWith("NewProject", {first}, [&](CDialog& d) { d.PressButton(platform::IDOK); }), 0);
  EXPECT_FALSE(platform::FileExists(first + ".prj"));
  ASSERT_NE(H().Frame().GetProject(), nullptr);
  EXPECT_TRUE(P().FindCell("top", kFindPlain)->IsModified());
  // An unchanged file size shows that Cancel wrote nothing to the layout.
  EXPECT_EQ(fs::file_size(layout), size_before);
  // Yes saves the edit into the old project, then the new project is made and opened.
  const size_t mark = H().Prompts().Calls().size();
  H().Prompts().AnswerMessageBox(platform::IDOK);
  H().Prompts().AnswerSaveCell(platform::kSaveYes);
  const std::string second = TempPath("np/second");
  ASSERT_EQ(RunWith("NewProject", {second}, [&](CDialog& d) { d.PressButton(platform::IDOK); }), 1);
  std::vector<platform::PromptKind> kinds;
  for (const auto& b : BoxesSince(mark)) kinds.push_back(b.kind);
  // The order matters: the notice that the project must be closed comes first, then the save
  // question.
  EXPECT_EQ(kinds, (std::vector<platform::PromptKind>{platform::PromptKind::kMessageBox, platform::PromptKind::kSaveCell}));
  // The saved layout has one rectangle more than before, so the file must have grown.
  EXPECT_GT(fs::file_size(layout), size_before);
  ASSERT_NE(H().Frame().GetProject(), nullptr);
  EXPECT_EQ(H().Frame().GetProject()->GetFullPath(), second + ".prj");
}

TEST_F(ProjectDialogsTest, BackupProjectProposesTheParentAndBacksUpWithTheChosenFlags) {
  EXPECT_EQ(CBackupProjectDlg::ProposedFolder("/a/b/proj"), "/a/b");
  // A project directly below the root proposes "/", not an empty string.
  EXPECT_EQ(CBackupProjectDlg::ProposedFolder("/proj"), "/");
  fs::create_directories(TempPath("bk"));
  std::string proposed, caption;
  bool verification_enabled = true;
  H().Prompts().AnswerMessageBox(platform::IDOK);  // "Finish!"
  ASSERT_EQ(RunWith("BackupProject", {}, [&](CDialog& d) {
              proposed = d.ItemText(CBackupProjectDlg::kFolder);
              // Read before anything is ticked: verification can only be chosen once the
              // technology is included.
              verification_enabled = d.Item(CBackupProjectDlg::kVerification)->isEnabled();
              Type(d, CBackupProjectDlg::kFolder, TempPath("nowhere"));
              // The folder does not exist, so this OK only echoes the error; the dialog stays open
              // for the next steps.
              d.PressButton(platform::IDOK);
              Type(d, CBackupProjectDlg::kFolder, TempPath("bk"));
              Tick(d, CBackupProjectDlg::kTech, true);
              Tick(d, CBackupProjectDlg::kVerification, true);
              // Both boxes were on, so unticking the technology must clear verification as well.
              // The echoed command therefore ends in "off off" and not "off on".
              Tick(d, CBackupProjectDlg::kTech, false);  // takes verification with it
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "Backup Project");
  // TempPath("") ends in a slash and the proposed folder does not, hence the added one.
  EXPECT_EQ(proposed + "/", TempPath(""));  // the demo copy's parent folder
  EXPECT_FALSE(verification_enabled);
  EXPECT_TRUE(Echoed("ERROR>  Invalid Path!"));
  EXPECT_TRUE(Echoed("Command>  BackupProject " + TempPath("bk") + " off off"));
  bool found = false;
  // The backup lands in a subfolder whose name the test does not fix, so each entry of the target
  // is searched for demo.prj.
  for (const auto& e : fs::directory_iterator(TempPath("bk"))) found = found || fs::exists(e.path() / "demo.prj");
  EXPECT_TRUE(found);
  // The folder is also stored in the user's profile, under the dialog's own section.
  EXPECT_EQ(platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
                .GetString("Backup Project", "Path"),
            TempPath("bk"));
}

TEST_F(ProjectDialogsTest, MakeHierarchyFileWritesThePaneTreeAndKeepsTheDialogOpen) {
  for (const char* name : {"HTOP", "A", "A1", "B", "B1"}) ASSERT_TRUE(H().Run("NewCell", {name}, false));
  // Sets both directions of the relation, the parent's child list and the child's parent list,
  // without placing any instance in a layout. The calls below build HTOP with the branches A, A1
  // and B, B1.
  const auto link = [&](const char* parent, const char* child) {
    CCell* p = P().FindCell(parent, kFindPlain);
    CCell* c = P().FindCell(child, kFindPlain);
    p->Children().Add(c);
    c->Parents().Add(p);
  };
  link("HTOP", "A");
  link("A", "A1");
  link("HTOP", "B");
  link("B", "B1");
  // The file written from the current cell starts at the cell this source names, here HTOP.
  H().Frame().SetSelectedCellSource([] { return std::string("HTOP"); });
  const std::string out = TempPath("tree.txt");
  std::vector<std::string> files;
  const auto read = [&] {
    std::string text;
    platform::ReadWholeFile(out, &text);
    files.push_back(text);
  };
  ASSERT_EQ(RunWith("MakeHierarchyFile", {}, [&](CDialog& d) {
              EXPECT_FALSE(d.Item(CMakeHierarchyFileDlg::kFindCell)->isEnabled());
              EXPECT_FALSE(d.Item(CMakeHierarchyFileDlg::kLevel)->isEnabled());
              Type(d, CMakeHierarchyFileDlg::kOutput, out);
              d.PressButton(CMakeHierarchyFileDlg::kFromCurrent);
              // Make writes the file without closing the dialog, so each press can be followed by
              // a read of the same output file.
              d.PressButton(CMakeHierarchyFileDlg::kMake);
              read();
              // The tab size is the distance between the "+" of one level and the next. With 3
              // they stand in columns 1 and 4 and one dash is drawn; the proposed size puts them
              // in columns 1 and 5 with two dashes.
              Type(d, CMakeHierarchyFileDlg::kTab, "3");
              d.PressButton(CMakeHierarchyFileDlg::kMake);
              read();
              // With the level the dialog proposes, the tree is cut after its root and only "HTOP"
              // is written.
              Tick(d, CMakeHierarchyFileDlg::kSetLevel, true);
              d.PressButton(CMakeHierarchyFileDlg::kMake);
              read();
              // Level 0 is refused, and so is tab size 9 in the next attempt. Level 2 is valid by
              // itself, so had that attempt been written, A and B would appear in the file and
              // files[3] would differ from files[2].
              Type(d, CMakeHierarchyFileDlg::kLevel, "0");
              d.PressButton(CMakeHierarchyFileDlg::kMake);
              Type(d, CMakeHierarchyFileDlg::kLevel, "2");
              Type(d, CMakeHierarchyFileDlg::kTab, "9");
              d.PressButton(CMakeHierarchyFileDlg::kMake);
              read();  // unchanged
              // Puts back a valid tab size, so that the missing output folder is the only reason
              // left for the refusal.
              Type(d, CMakeHierarchyFileDlg::kTab, "4");
              Type(d, CMakeHierarchyFileDlg::kOutput, TempPath("no/such/folder.txt"));
              d.PressButton(CMakeHierarchyFileDlg::kMake);
              EXPECT_NE(d.Result(), platform::IDOK);
              d.PressButton(platform::IDCANCEL);
            }), 1);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], "HTOP\n +--A\n |   +--A1\n +--B\n     +--B1\n");
  EXPECT_EQ(files[1], "HTOP\n +-A\n |  +-A1\n +-B\n    +-B1\n");
  EXPECT_EQ(files[2], "HTOP\n");
  EXPECT_EQ(files[3], files[2]);
  EXPECT_TRUE(Echoed("ERROR>  The level should be larger than 0."));
  EXPECT_TRUE(Echoed("ERROR>  The tab size is limited between 3 and 8."));
  EXPECT_TRUE(Echoed("ERROR>  Cannot write the hierarchy file '" + TempPath("no/such/folder.txt") + "'."));
  // Takes the test's source out of the frame again.
  H().Frame().SetSelectedCellSource({});
}

TEST_F(ProjectDialogsTest, BindLibraryProposesTheNextNumberAndRefusesBadOnes) {
  // With 3 and 7 bound the dialog proposes 8, one above the highest number, and not the first free
  // one.
  EXPECT_TRUE(H().Run("BindLibrary", {"3", MakeLibrary(3, {"c3"})}, false));
  EXPECT_TRUE(H().Run("BindLibrary", {"7", MakeLibrary(7, {"c7"})}, false));
  const std::string eight = MakeLibrary(8, {"c8"});
  std::string proposed, upper = TempPath("lib3/L3.PRJ");
  // The copy makes the upper-case spelling exist as a file, so a refusal of it cannot come from a
  // missing file.
  fs::copy_file(TempPath("lib3/l3.prj"), upper);  // the same project under another spelling
  const size_t mark = H().Prompts().Calls().size();
  // Four bad numbers are each refused by two buttons, which makes 8 boxes; the three refusals
  // after them need one each, 11 in all.
  for (int i = 0; i < 8 + 3; ++i) H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(RunWith("BindLibrary", {}, [&](CDialog& d) {
              proposed = d.ItemText(CBindLibraryDlg::kNumber);
              // Browse checks the number just as OK does, so every text produces the same message
              // twice in a row. "-3" counts as no integer, while "0" and "40000" are numbers out
              // of range.
              for (const char* text : {"12a", "-3", "0", "40000"}) {
                Type(d, CBindLibraryDlg::kNumber, text);
                d.PressButton(CBindLibraryDlg::kBrowse);
                d.PressButton(platform::IDOK);
              }
              // From here each attempt has one fault: a used number with a free path, a free
              // number with a used path, then a path without a file. The last one has none and
              // closes the dialog.
              Type(d, CBindLibraryDlg::kNumber, "3");
              Type(d, CBindLibraryDlg::kPath, eight);
              d.PressButton(platform::IDOK);
              Type(d, CBindLibraryDlg::kNumber, "8");
              Type(d, CBindLibraryDlg::kPath, TempPath("lib7/l7.prj"));
              d.PressButton(platform::IDOK);
              Type(d, CBindLibraryDlg::kPath, TempPath("lib9/none.prj"));
              d.PressButton(platform::IDOK);
              Type(d, CBindLibraryDlg::kPath, eight);
              d.PressButton(platform::IDOK);
            }), 1);
  EXPECT_EQ(proposed, "8");
  const std::vector<std::string> expected = {
      "Please input integer number!", "Please input integer number!", "Please input integer number!",
      "Please input integer number!", "Library # must be larger than 0.", "Library # must be larger than 0.",
      "Library # must be smaller than 32767.", "Library # must be smaller than 32767.",
      "Reference library number 3 is already being used.\n",
      "Reference library '" + TempPath("lib7/l7.prj") + "' is already being used.\n",
      "Library '" + TempPath("lib9/none.prj") + "' is not found."};
  EXPECT_EQ(Texts(mark), expected);
  EXPECT_TRUE(Echoed("Command>  BindLibrary 8 " + eight));
  ASSERT_NE(P().FindLibraryByNumber(8), nullptr);
  // A path bound already under another spelling of its letters.
  EXPECT_EQ(CBindLibraryDlg::BindMessage(P(), 9, upper), "Reference library '" + upper + "' is already being used.\n");
}

TEST_F(ProjectDialogsTest, UnbindAndBatchBind) {
  for (int n : {2, 5}) ASSERT_TRUE(H().Run("BindLibrary", {std::to_string(n), MakeLibrary(n, {"c" + std::to_string(n)})}, false));
  std::vector<std::string> rows, tips;
  // No library node selected in the pane: the dialog form.
  QTreeWidget* tree = H().Frame().ProjectPane()->ListTree();
  tree->setCurrentItem(tree->topLevelItem(0));
  ASSERT_EQ(RunWith("UnbindLibrary", {}, [&](CDialog& d) {
              auto* list = static_cast<CUnbindLibraryDlg&>(d).List();
              // The list shows number and name; the full path is only in the tool tip of the name
              // column.
              for (int i = 0; i < list->topLevelItemCount(); ++i) {
                rows.push_back(list->CellText(i, 0) + " " + list->CellText(i, 1));
                tips.push_back(list->topLevelItem(i)->toolTip(1).toStdString());
              }
              // With nothing checked OK echoes an error and leaves the dialog open, so the next
              // lines can go on in the same run.
              d.PressButton(platform::IDOK);  // none checked
              list->SetChecked(0, true);
              d.PressButton(platform::IDOK);
            }), 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"2 l2", "5 l5"}));
  EXPECT_EQ(tips[1], TempPath("lib5/l5.prj"));
  EXPECT_TRUE(Echoed("ERROR>  You must select at least one library."));
  EXPECT_TRUE(Echoed("Command>  UnbindLibrary 2"));
  EXPECT_EQ(P().FindLibraryByNumber(2), nullptr);
  EXPECT_NE(P().FindLibraryByNumber(5), nullptr);

  MakeLibrary(11, {"b11"});
  MakeLibrary(12, {"b12"});
  // Moves library 12 below library 11, so that both are bound only if the batch command also looks
  // into subfolders.
  fs::rename(TempPath("lib12"), TempPath("lib11/sub"));
  const int before = P().Libraries().GetSize();
  H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(RunWith("BatchBindLibrary", {}, [&](CDialog& d) {
              d.PressButton(platform::IDOK);  // no folder
              Type(d, CBatchBindLibraryDlg::kFolder, TempPath("lib11"));
              d.PressButton(platform::IDOK);
            }), 1);
  // Library 5 is still bound and already part of the count taken before, so exactly the two new
  // ones are added.
  EXPECT_EQ(P().Libraries().GetSize(), before + 2);
  EXPECT_NE(P().FindLibraryByPath(TempPath("lib11/sub/l12.prj")), nullptr);
}

TEST_F(ProjectDialogsTest, MergeLibraryLeavesOutTheUncheckedLayerAndKeepsTheFolding) {
  ASSERT_TRUE(H().Run("BindLibrary", {"2", MakeLibrary(2, {"v2", "w2"})}, false));
  ASSERT_TRUE(H().Run("BindLibrary", {"4", MakeLibrary(4, {"v4"})}, false));
  // Removed after binding, since only the layer list is meant to suffer: library 4 then shows no
  // layers.
  fs::remove(TempPath("lib4/demo.tec"));  // its technology is gone
  QTreeWidget* tree = H().Frame().ProjectPane()->ListTree();
  tree->setCurrentItem(tree->topLevelItem(0));  // no library node selected: the dialog form
  std::vector<std::string> layers;
  int layers_of_4 = -1;
  bool shown_at_first = true;
  ASSERT_EQ(RunWith("MergeLibrary", {}, [&](CDialog& d) {
              auto& m = static_cast<CMergeLibraryDlg&>(d);
              shown_at_first = m.LayersShown();
              d.PressButton(platform::IDOK);  // no library checked
              // Row 1 is library 4. Its layer count has to be read before row 0 is checked,
              // because the layer list follows the checked library.
              m.List(CMergeLibraryDlg::kLibraries)->SetChecked(1, true);
              layers_of_4 = m.List(CMergeLibraryDlg::kLayers)->topLevelItemCount();
              m.List(CMergeLibraryDlg::kLibraries)->SetChecked(0, true);  // one library at a time
              EXPECT_FALSE(m.List(CMergeLibraryDlg::kLibraries)->IsChecked(1));
              CReportList* list = m.List(CMergeLibraryDlg::kLayers);
              for (int i = 0; i < list->topLevelItemCount(); ++i) layers.push_back(list->CellText(i, 0));
              // The layer is looked up by name, so the test does not depend on its row.
              for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->CellText(i, 0) == "metal2") list->SetChecked(i, false);
              // The layers start out folded away. This press unfolds them, and the second opening
              // below checks that the state was kept.
              d.PressButton(CMergeLibraryDlg::kFolding);
              d.PressButton(platform::IDOK);
            }), 1);
  EXPECT_FALSE(shown_at_first);
  EXPECT_EQ(layers_of_4, 0);  // no technology found
  EXPECT_EQ(layers, (std::vector<std::string>{"metal1", "metal2", "poly", "diff", "contact"}));
  EXPECT_TRUE(Echoed("ERROR>  You must select at least one library."));
  EXPECT_TRUE(Echoed("Command>  MergeLibrary 2"));
  // A full copy of the "via" layout holds 4 objects, as the other merge tests show; without metal2
  // there are 3 left.
  EXPECT_EQ(ObjectsIn(P(), "v2"), 3);  // the metal2 polygon left out
  EXPECT_EQ(ObjectsIn(P(), "w2"), 3);
  bool shown_next = false;
  RunWith("MergeLibrary", {}, [&](CDialog& d) {
    shown_next = static_cast<CMergeLibraryDlg&>(d).LayersShown();
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_TRUE(shown_next);
}

TEST_F(ProjectDialogsTest, BothMergeWithCellsFormsMergeOnlyTheCheckedCells) {
  ASSERT_TRUE(H().Run("BindLibrary", {"2", MakeLibrary(2, {"v2", "w2"})}, false));
  ASSERT_TRUE(H().Run("BindLibrary", {"5", MakeLibrary(5, {"v5", "w5"})}, false));
  std::string caption;
  std::vector<std::string> cells;
  // Given a library number, the command opens the form that lists that library's cells straight
  // away.
  ASSERT_EQ(RunWith("MergeLibraryWithSelectedCells", {"2"}, [&](CDialog& d) {
              auto& m = static_cast<CMergeLibraryDlg&>(d);
              EXPECT_EQ(m.GetForm(), CMergeLibraryDlg::kCellsOfLibraryForm);
              CReportList* list = m.List(CMergeLibraryDlg::kCells);
              for (int i = 0; i < list->topLevelItemCount(); ++i) cells.push_back(list->CellText(i, 0));
              // Row 1 is "w2"; "v2" stays unchecked and must not be taken over.
              list->SetChecked(1, true);
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "Merge Library with Selected Cells");
  EXPECT_EQ(cells, (std::vector<std::string>{"v2", "w2"}));
  EXPECT_EQ(ObjectsIn(P(), "w2"), 4);
  // Finding the name is not enough, because the lookup can also return a cell of a bound library.
  // A cell counts as merged only when it belongs to the open project itself.
  const auto not_merged = [&](const char* name) {
    const CCell* cell = P().FindCell(name, kFindPlain);
    return !cell || cell->GetProject() != &P();
  };
  EXPECT_TRUE(not_merged("v2"));
  ASSERT_EQ(RunWith("MergeLibraryWithSelectedCells", {}, [&](CDialog& d) {
              auto& m = static_cast<CMergeLibraryDlg&>(d);
              EXPECT_EQ(m.GetForm(), CMergeLibraryDlg::kCellListForm);
              // Library 5 is in row 1 because library 2 is still bound after the first merge and
              // takes row 0.
              m.List(CMergeLibraryDlg::kLibraries)->SetChecked(1, true);
              m.List(CMergeLibraryDlg::kCells)->SetChecked(0, true);
              d.PressButton(platform::IDOK);
            }), 1);
  EXPECT_TRUE(Echoed("Command>  MergeLibraryWithSelectedCells 5"));
  EXPECT_EQ(ObjectsIn(P(), "v5"), 4);
  EXPECT_TRUE(not_merged("w5"));
}

TEST_F(ProjectDialogsTest, TheUnbindItemNamesTheSelectedLibraryAndRunsWithItsNumber) {
  ASSERT_TRUE(H().Run("BindLibrary", {"2", MakeLibrary(2, {"c2"})}, false));
  CProjectPaneDlg* pane = H().Frame().ProjectPane();
  ASSERT_NE(pane, nullptr);
  pane->Tabs()->setCurrentIndex(0);
  QApplication::processEvents();
  QTreeWidgetItem* node = nullptr;
  for (QTreeWidgetItemIterator it(pane->ListTree()); *it; ++it)
    if ((*it)->text(0).toStdString().find("l2.prj") != std::string::npos) node = *it;
  ASSERT_NE(node, nullptr);
  pane->ListTree()->setCurrentItem(node);
  QMenu* menu = nullptr;
  for (QAction* a : H().Frame().menuBar()->actions())
    if (a->text() == "&Project") menu = a->menu();
  ASSERT_NE(menu, nullptr);
  // The item texts are brought in line with the pane's selection here, so this has to come after
  // the node is selected and before the text is read.
  UpdateMenuSelectionTexts(H().Frame(), menu);
  std::string text;
  for (QAction* a : menu->actions())
    if (a->data().toInt() == kCmdUnbindLibrary) text = a->text().toStdString();
  EXPECT_EQ(text, "&Unbind Library \"2\"");
  // Goes through the frame's command table as a menu click would. No dialog is scripted, because
  // the selected library supplies the number.
  H().Frame().Commands().Execute(kCmdUnbindLibrary);
  EXPECT_TRUE(Echoed("Command>  UnbindLibrary 2"));
  EXPECT_EQ(P().FindLibraryByNumber(2), nullptr);
}

TEST_F(ProjectDialogsTest, TheMergeItemsNameTheSelectedLibraryAndRunWithItsNumber) {
  ASSERT_TRUE(H().Run("BindLibrary", {"2", MakeLibrary(2, {"v2"})}, false));
  ASSERT_TRUE(H().Run("BindLibrary", {"5", MakeLibrary(5, {"v5", "w5"})}, false));
  SelectLibraryNode("l2.prj");
  EXPECT_EQ(ItemTexts("&Project", {kCmdMergeLibrary, kCmdMergeLibraryCells}),
            (std::vector<std::string>{"Mer&ge Library \"2\"", "Merge Library with Selected Cells... \"2\""}));
  EXPECT_TRUE(H().Frame().Commands().IsEnabled(kCmdMergeLibrary));
  H().Frame().Commands().Execute(kCmdMergeLibrary);
  EXPECT_TRUE(Echoed("Command>  MergeLibrary 2"));
  // No layer could be unchecked on this route, so all 4 objects arrive.
  EXPECT_EQ(ObjectsIn(P(), "v2"), 4);
  // The cells form opens on the selected library's cells; only the checked one is merged.
  SelectLibraryNode("l5.prj");
  EXPECT_EQ(ItemTexts("&Project", {kCmdMergeLibraryCells}),
            (std::vector<std::string>{"Merge Library with Selected Cells... \"5\""}));
  int form = -1;
  {
    // The command is started from the menu table and not through RunWith, so the test installs its
    // own hook for the dialog. The braces limit it to this one Execute call.
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      QApplication::processEvents();
      auto& m = static_cast<CMergeLibraryDlg&>(d);
      form = m.GetForm();
      CReportList* list = m.List(CMergeLibraryDlg::kCells);
      // Sets every row explicitly, so the outcome does not depend on what the list has checked
      // when it opens.
      for (int i = 0; i < list->topLevelItemCount(); ++i) list->SetChecked(i, list->CellText(i, 0) == "w5");
      d.PressButton(platform::IDOK);
    });
    H().Frame().Commands().Execute(kCmdMergeLibraryCells);
  }
  EXPECT_EQ(form, CMergeLibraryDlg::kCellsOfLibraryForm);
  // The line expected for the menu command spells "with" in lower case, unlike the typed command's
  // line in the test before.
  EXPECT_TRUE(Echoed("Command>  MergeLibrarywithSelectedCells 5"));
  EXPECT_EQ(ObjectsIn(P(), "w5"), 4);
  const CCell* v5 = P().FindCell("v5", kFindPlain);
  EXPECT_TRUE(!v5 || v5->GetProject() != &P());
}

TEST_F(ProjectDialogsTest, TheCellItemsFollowThePanesCellAndDeleteCellListsOnlyFreeCells) {
  ASSERT_TRUE(H().Run("BindLibrary", {"2", MakeLibrary(2, {"c2"})}, false));
  for (const char* name : {"free1", "locked"}) {
    ASSERT_TRUE(H().Run("NewCell", {name}, false));
    // An open cell can be neither deleted nor renamed, as the "top" row shows, so both new cells
    // are closed first.
    ASSERT_TRUE(H().Run("CloseCell", {name}, false));
  }
  P().FindCell("locked", kFindPlain)->SetFlags(kCellReadOnly);
  std::string selected;
  // The source reads the local variable by reference, so assigning to it is enough to change the
  // pane's cell for the next check.
  H().Frame().SetSelectedCellSource([&] { return selected; });
  struct Row {
    std::string cell;
    bool delete_on, rename_on;
  };
  // "top" is open in the window, "c2" belongs to library 2.
  for (const Row& r : {Row{"", true, false}, Row{"free1", true, true}, Row{"top", false, false},
                       Row{"locked", false, false}}) {
    selected = r.cell;
    EXPECT_EQ(H().Frame().Commands().IsEnabled(kCmdDeleteCell), r.delete_on) << r.cell;
    EXPECT_EQ(H().Frame().Commands().IsEnabled(kCmdRenameCell), r.rename_on) << r.cell;
    // An empty selection leaves the plain item text; "free1" gives &Delete Cell "free1".
    const std::string named = r.cell.empty() ? "" : " \"" + r.cell + "\"";
    EXPECT_EQ(ItemTexts("&Cell", {kCmdDeleteCell, kCmdRenameCell}),
              (std::vector<std::string>{"&Delete Cell" + named, "Rena&me Cell" + named}))
        << r.cell;
  }
  selected = "c2";
  EXPECT_FALSE(H().Frame().Commands().IsEnabled(kCmdRenameCell));
  // The dialog lists neither the open, the read-only nor the library's cell.
  selected.clear();
  std::vector<std::string> rows;
  // The selection was cleared just before, so the command opens its list instead of acting on a
  // selected cell.
  ASSERT_EQ(RunWith("DeleteCell", {}, [&](CDialog& d) {
              auto* list = static_cast<CDeleteCellDlg&>(d).List();
              for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->CellText(i, 0));
              d.PressButton(platform::IDCANCEL);
            }), 1);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "free1"), rows.end());
  for (const char* absent : {"top", "locked", "c2"})
    EXPECT_EQ(std::find(rows.begin(), rows.end(), absent), rows.end()) << absent;
  // The source refers to a local of this test, so it must be gone from the frame before the test
  // returns.
  H().Frame().SetSelectedCellSource({});
}

}  // namespace
