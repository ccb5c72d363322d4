// The cell operation in the editor's window offscreen: two cells combined layer by layer into a new cell
// that is written to a fresh folder, listed in the project file and opens; every refusal and failed write
// leaves disk and project as they were; and the "Cell Operations" dialog that supplies the four texts.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "editor/database/label.h"
#include "editor/dialogs/project/cell_operation_dlg.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::CDialog;

CObj* Box(int layer, const Rect& r) {
  auto* b = new CBox(r);
  b->SetLayer(uint8_t(layer));
  return b;
}

class CellOperationTest : public ProjectDialogFixture {
 protected:
  void TearDown() override {
    platform::SetWriteFaultHook(nullptr);
    SetCellSaveFaultHook(nullptr);
    ProjectDialogFixture::TearDown();
  }
  // A cell of the project with these objects, written and left unloaded.
  void MakeCell(const std::string& name, const std::vector<CObj*>& objects) {
    auto cell = std::make_unique<CCell>();
    cell->SetName(name);
    cell->SetProject(&P());
    cell->SetFolder(cell->MakeFolderName());
    cell->SetFlags(kCellLoaded);
    for (CObj* o : objects) ASSERT_TRUE(cell->AddObject(o, 1));
    ASSERT_TRUE(platform::CreateFolders(cell->GetFolderPath()));
    ASSERT_EQ(cell->Save(), kSaveOk);
    cell->FreeObjects();
    cell->ClearFlags(kCellLoaded);
    CCell* made = cell.release();
    P().AddCell(made);
    P().InsertCell(made, nullptr);
    ASSERT_TRUE(P().SaveProjectFile());
  }
  // c1: two boxes on layer 4 and one on layer 0, a label and an instance; c2: a box on layer 4 that
  // overlaps c1's left one by half and one on layer 1.
  void MakeOperands() {
    auto* label = new CText();
    label->SetKind(kKindText);
    label->SetLayer(4);
    label->SetOrigin({2000, 2000});
    CTransform at;
    at.Set(0, 1, 1, 2000, 2000);
    label->SetPlacement(&at);
    label->SetText("l");
    auto* place = new CInstance();
    place->SetKind(kKindInstance);
    place->SetCellName("via");
    auto* t = new CTransform();
    t->Set(0, 1, 1, 3000, 3000);
    place->SetTransform(t);
    place->RecalcBox();
    MakeCell("c1", {Box(4, {0, 0, 10000, 10000}), Box(0, {0, 0, 1000, 1000}), label, place});
    MakeCell("c2", {Box(4, {5000, 0, 15000, 10000}), Box(1, {0, 0, 2000, 2000})});
  }
  // The objects of the cell's file, "layer:left,bottom,right,top", sorted.
  std::vector<std::string> FileObjects(const std::string& name) {
    std::vector<std::string> out;
    CCell* cell = P().FindCell(name, kFindPlain);
    if (!cell) return {"(no cell)"};
    CCell scratch;
    scratch.SetName(name);
    scratch.SetProject(&P());
    scratch.SetFolder(cell->GetFolder());
    if (!scratch.LoadFile()) return {"(unreadable)"};
    for (const CObj* o : scratch.Objects())
      if (o) {
        const Rect& b = o->GetBox();
        out.push_back(std::to_string(o->GetLayer()) + ":" + std::to_string(b.left) + "," + std::to_string(b.bottom) + "," + std::to_string(b.right) +
                      "," + std::to_string(b.top));
      }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The project folder's entries and the project file's text.
  std::string Disk() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(P().GetFolder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out + ReadFileBytes(P().GetFullPath());
  }
  int Cells() { return H().Frame().GetProject()->Cells().GetSize(); }
  static int ProfileValue(const char* name) {
    return int(platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
                   .GetInt("CellOperation", name, -1));
  }
  static QTreeWidget* Tree(CDialog& d, int id) { return d.ItemAs<QTreeWidget>(id); }
  static std::vector<std::string> TopTexts(QTreeWidget* tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  static std::vector<std::string> ChildTexts(QTreeWidgetItem* item) {
    std::vector<std::string> out;
    for (int i = 0; item && i < item->childCount(); ++i) out.push_back(item->child(i)->text(0).toStdString());
    return out;
  }
  static void Click(CDialog& d, int id) {
    auto* b = d.ItemAs<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
  }
  // A library of copies of the demo's via cell, bound as number n.
  void BindLibrary(int n, const std::vector<std::string>& cells) {
    const std::string folder = TempPath("lib" + std::to_string(n));
    std::string text = "[CHIP]\nTECH_FILE\tdemo.tec\n[COMMON]\n";
    for (const std::string& c : cells) {
      fs::create_directories(folder + "/" + c + "._00");
      fs::copy_file(TempPath("demo/via._00/layout.1"), folder + "/" + c + "._00/layout.1");
      text += "CELL\t" + c + "\t" + c + "._00\n";
    }
    fs::copy_file(TempPath("demo/demo.tec"), folder + "/demo.tec");
    const std::string prj = WriteTempFile("lib" + std::to_string(n) + "/l" + std::to_string(n) + ".prj", text);
    ASSERT_TRUE(H().Run("BindLibrary", {std::to_string(n), prj}, false));
  }
};

TEST_F(CellOperationTest, EachOperationWritesANewListedCellOfItsLayersResults) {
  MakeOperands();
  fs::create_directories(P().GetFolder() + "/x_xor._00");  // a folder left behind is not reused
  struct Row {
    const char* op;
    const char* output;
    std::vector<std::string> objects;  // the rectangles of the output cell
  };
  const Row rows[] = {
      {"xor", "x_xor", {"0:0,0,1000,1000", "1:0,0,2000,2000", "4:0,0,5000,10000", "4:10000,0,15000,10000"}},
      {"And", "x_and", {"4:5000,0,10000,10000"}},
      {"OR", "x_or", {"0:0,0,1000,1000", "1:0,0,2000,2000", "4:0,0,15000,10000"}},
      {"minus", "x_minus", {"0:0,0,1000,1000", "4:0,0,5000,10000"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.op);
    ASSERT_EQ(H().Run("CellOperations", {"c1", "c2", r.output, r.op}, false), 1);
    CCell* out = P().FindCell(r.output, kFindPlain);
    ASSERT_TRUE(out);
    // Written, unloaded, a top cell, listed in the project file under its fresh folder.
    EXPECT_EQ(out->GetFolder(), std::string(r.output) + (r.output == std::string("x_xor") ? "._01" : "._00"));
    EXPECT_FALSE(out->HasFlags(kCellLoaded | kCellSwapped));
    EXPECT_GE(P().TopCells().Find(out), 0);
    EXPECT_NE(ReadFileBytes(P().GetFullPath()).find("CELL\t" + std::string(r.output) + "\t" + out->GetFolder()),
              std::string::npos);
    EXPECT_EQ(FileObjects(r.output), r.objects);
  }
  // The new cell opens like any other.
  ASSERT_EQ(H().Run("OpenCell", {"x_and"}, false), 1);
  EXPECT_TRUE(P().FindCell("x_and", kFindPlain)->HasFlags(kCellLoaded));
}

TEST_F(CellOperationTest, OperandsOnDiskOrSwappedOutStaySoAndTheSameCellMayBeBoth) {
  MakeOperands();
  CCell* c1 = P().FindCell("c1", kFindPlain);
  CCell* c2 = P().FindCell("c2", kFindPlain);
  ASSERT_TRUE(c1 && c2);
  ASSERT_EQ(c2->Load(), 1);
  ASSERT_EQ(c2->SwapOut(), 1);
  ASSERT_EQ(H().Run("CellOperations", {"c1", "c2", "mixed", "AND"}, false), 1);
  EXPECT_FALSE(c1->HasFlags(kCellLoaded | kCellSwapped));
  EXPECT_TRUE(c2->HasFlags(kCellSwapped));
  EXPECT_FALSE(c2->HasFlags(kCellLoaded));
  EXPECT_EQ(FileObjects("mixed").size(), 1u);
  // One cell against itself: AND gives its merged layers, XOR an empty cell that is still made.
  ASSERT_EQ(H().Run("CellOperations", {"c2", "c2", "self_and", "AND"}, false), 1);
  EXPECT_EQ(FileObjects("self_and").size(), 2u);
  ASSERT_EQ(H().Run("CellOperations", {"c1", "c1", "self_xor", "XOR"}, false), 1);
  EXPECT_TRUE(FileObjects("self_xor").empty());
  EXPECT_TRUE(c2->HasFlags(kCellSwapped));
  // A cell of a bound library may be an operand; the output belongs to the open project.
  BindLibrary(3, {"libvia"});
  ASSERT_EQ(H().Run("CellOperations", {"libvia", "via", "lib_xor", "XOR"}, false), 1);
  CCell* made = P().FindCell("lib_xor", kFindPlain);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetProject(), &P());
  EXPECT_TRUE(FileObjects("lib_xor").empty());  // the library cell is a copy of via
}

TEST_F(CellOperationTest, RefusalsAndFailedWritesLeaveNothingBehind) {
  MakeOperands();
  const std::string disk = Disk();
  const int cells = Cells();
  struct Row {
    std::vector<std::string> args;
    const char* text;  // the level-2 line; "" for a message box
  };
  const Row rows[] = {
      {{"", "c2", "o", "XOR"}, "ERROR>  Two cells must be specified."},
      {{"c1", "c2", "", "XOR"}, "ERROR>  Output cell must be specified."},
      {{"c1", "c2", "o", ""}, "ERROR>  Boolean operation must be specified."},
      {{"c1", "c2", "o", "NAND"}, "ERROR>  Unknown boolean operation"},
      {{"nosuch", "c2", "o", "XOR"}, "ERROR>  Cell 'nosuch' is not found."},
      {{"c1", "NoSuch", "o", "XOR"}, "ERROR>  Cell 'NoSuch' is not found."},
      {{"c1", "c2", "C1", "XOR"}, "ERROR>  Output cell 'C1' already exists."},
      {{"c1", "c2", "TOP", "XOR"}, "ERROR>  Output cell 'TOP' already exists."},
      {{"c1", "c2", "a-b", "XOR"}, ""},
      {{"c1", "c2", "con", "XOR"}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args[0] + " " + r.args[1] + " " + r.args[2] + " " + r.args[3]);
    platform::testing::LogCapture log;
    const size_t mark = H().Prompts().Calls().size();
    if (!*r.text) H().Prompts().AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(H().Run("CellOperations", r.args, false), 0);
    if (*r.text)
      EXPECT_TRUE(log.Contains(r.text));
    else
      EXPECT_EQ(BoxesSince(mark).size(), 1u);
    EXPECT_EQ(Disk(), disk);
    EXPECT_EQ(Cells(), cells);
  }
  // The cell file, then the project file, cannot be written.
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    if (n == 1)
      SetCellSaveFaultHook([](int step) { return step == kSaveCannotCreate; });
    else
      platform::SetWriteFaultHook([](uint64_t, size_t) -> size_t { return 0; });
    platform::testing::LogCapture log;
    EXPECT_EQ(H().Run("CellOperations", {"c1", "c2", "o", "XOR"}, false), 0);
    SetCellSaveFaultHook(nullptr);
    platform::SetWriteFaultHook(nullptr);
    EXPECT_TRUE(log.Contains("cannot be written"));
    EXPECT_EQ(Disk(), disk);
    EXPECT_EQ(Cells(), cells);
    EXPECT_FALSE(P().FindCell("o", kFindAnyNoCase));
  }
}

TEST_F(CellOperationTest, DialogTreesShowTheCellsInBothModesWithOrWithoutLibraries) {
  BindLibrary(3, {"alib", "zlib"});
  std::vector<std::string> top, cells, libs, list_all, list_own;
  ASSERT_EQ(RunWith("CellOperations", {}, [&](CDialog& d) {
              // Hierarchy mode, libraries shown (the first use's defaults).
              for (int id : {CCellOperationDlg::kFirstTree, CCellOperationDlg::kSecondTree}) {
                QTreeWidget* tree = Tree(d, id);
                ASSERT_EQ(tree->topLevelItemCount(), 1);
                QTreeWidgetItem* root = tree->topLevelItem(0);
                top = {root->text(0).toStdString()};
                ASSERT_EQ(root->childCount(), 2);
                cells = ChildTexts(root->child(0));
                libs = ChildTexts(root->child(1));
                EXPECT_EQ(ChildTexts(root->child(1)->child(0)), (std::vector<std::string>{"alib", "zlib"}));
              }
              Click(d, CCellOperationDlg::kShowList);
              list_all = TopTexts(Tree(d, CCellOperationDlg::kSecondTree));
              Click(d, CCellOperationDlg::kShowReference);
              list_own = TopTexts(Tree(d, CCellOperationDlg::kFirstTree));
              Click(d, platform::IDCANCEL);
            }),
            1);
  EXPECT_EQ(top, std::vector<std::string>{P().GetFileName()});
  EXPECT_EQ(cells, (std::vector<std::string>{"row", "top", "via"}));
  EXPECT_EQ(libs.size(), 1u);
  EXPECT_EQ(list_all, (std::vector<std::string>{"alib", "row", "top", "via", "zlib"}));
  EXPECT_EQ(list_own, (std::vector<std::string>{"row", "top", "via"}));
  // Cancel kept the options: list mode, libraries hidden.
  EXPECT_EQ(ProfileValue("ShowList"), 1);
  EXPECT_EQ(ProfileValue("ShowReference"), 0);
  ASSERT_EQ(RunWith("CellOperations", {}, [&](CDialog& d) {
              EXPECT_EQ(TopTexts(Tree(d, CCellOperationDlg::kFirstTree)), list_own);
              Click(d, CCellOperationDlg::kShowList);
              Click(d, CCellOperationDlg::kShowReference);
              Click(d, platform::IDCANCEL);
            }),
            1);
  EXPECT_EQ(ProfileValue("ShowList"), 0);
  EXPECT_EQ(ProfileValue("ShowReference"), 1);
}

TEST_F(CellOperationTest, DialogRefusesOkUntilComplete) {
  // The item of each tree with this text (searched in the whole tree).
  const auto pick = [](CDialog& d, int id, const std::string& text) {
    QTreeWidget* tree = Tree(d, id);
    const auto found = tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text;
    tree->setCurrentItem(found.first());
  };
  std::vector<std::string> boxes;
  const size_t mark = H().Prompts().Calls().size();
  for (int i = 0; i < 5; ++i) H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(RunWith("CellOperations", {}, [&](CDialog& d) {
              Click(d, platform::IDOK);  // nothing chosen
              pick(d, CCellOperationDlg::kFirstTree, "via");
              Click(d, platform::IDOK);  // one cell
              pick(d, CCellOperationDlg::kSecondTree, "row");
              Type(d, CCellOperationDlg::kOutputName, "made");
              Click(d, platform::IDOK);  // no operation
              Click(d, CCellOperationDlg::kOr);
              Type(d, CCellOperationDlg::kOutputName, "");
              Click(d, platform::IDOK);  // no name
              Type(d, CCellOperationDlg::kOutputName, "VIA");
              Click(d, platform::IDOK);  // taken in another case
              Type(d, CCellOperationDlg::kOutputName, "made");
              Click(d, platform::IDOK);
            }),
            1);
  for (const auto& b : BoxesSince(mark)) boxes.push_back(b.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Two cells must be selected.", "Two cells must be selected.",
                                             "Boolean operation must be selected.",
                                             "Output cell name must be specified.", "Output cell 'VIA' already exists."}));
  EXPECT_TRUE(P().FindCell("made", kFindPlain));
  EXPECT_TRUE(Echoed("made"));
  // Any item counts as a name: the folder item is no cell, and the run says so.
  platform::testing::LogCapture log;
  EXPECT_EQ(RunWith("CellOperations", {}, [&](CDialog& d) {
              pick(d, CCellOperationDlg::kFirstTree, "Cells");
              pick(d, CCellOperationDlg::kSecondTree, "via");
              Click(d, CCellOperationDlg::kMinus);
              Type(d, CCellOperationDlg::kOutputName, "other");
              Click(d, platform::IDOK);
            }),
            0);
  EXPECT_TRUE(log.Contains("ERROR>  Cell 'Cells' is not found."));
  EXPECT_FALSE(P().FindCell("other", kFindAnyNoCase));
}

}  // namespace
