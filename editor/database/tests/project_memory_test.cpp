// Memory maintenance (the memory figure forced), the technology fix-ups, deleting the objects of layers
// and the backup, on small projects on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/project_seams.h"
#include "editor/database/swap_file.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/tests/hierarchy_fixture.h"
#include "platform/base/memory_status.h"
#include "platform/base/scripted_prompts.h"

namespace {

using namespace hierarchy_testing;
namespace pf = formats::project_file;

// Collects the names of cells in the order they are swapped out. Flag events can repeat for a cell
// that is already out, so a name equal to the last one recorded is not added again.
struct SwapOrder : CCellEvents {
  std::vector<std::string> swapped;
  void CellFlagsChanged(CCell* c) override {
    if (c->HasFlags(kCellSwapped) && (swapped.empty() || swapped.back() != c->GetName())) swapped.push_back(c->GetName());
  }
};

// A frame whose answers are plain fields the tests set. The unload-all mode is kept here, outside
// the project, which is how a second UnloadAllCells can find it already on.
struct Frame : CDbMemoryFrame {
  bool unload_all = false;
  CCell* top = nullptr;
  bool has_view = false;
  ViewInfo view;
  int prepare_shown = 0;
  bool IsUnloadAllMode() const override { return unload_all; }
  void SetUnloadAllMode(bool on) override { unload_all = on; }
  CCell* ActiveTopCell() const override { return top; }
  // Without a view the output is left untouched, so a caller has to look at the result before
  // reading it.
  bool ActiveView(ViewInfo* out) const override {
    if (has_view) *out = view;
    return has_view;
  }
  // Counts only the calls that show the window, not those that hide it.
  void ShowPrepareWindow(bool show) override { prepare_shown += show ? 1 : 0; }
};

struct Technology : CDbTechnology {
  std::vector<std::string> names;
  std::string tech, stipple, drc, extraction;
  std::vector<std::string> LayerNames() const override { return names; }
  std::string TechFilePath() const override { return tech; }
  std::string StippleFilePath() const override { return stipple; }
  std::string DrcRulePath() const override { return drc; }
  std::string ExtractionRulePath() const override { return extraction; }
};

// The hooks are global and point at members of this fixture, so SetUp installs them for each test
// and TearDown takes them out again.
class ProjectMemoryTest : public ProjectOnDisk {
 protected:
  void SetUp() override {
    ProjectOnDisk::SetUp();
    SetCellEvents(&order_);
    SetDbMemoryFrame(&frame_);
    SetDbLayerPane(&layer_pane_);
    // Fixes the memory figure before any project is opened, so that the real load of the machine
    // cannot cause cells to be swapped.
    LowMemory(false);
  }
  void TearDown() override {
    platform::SetMemoryStatusOverride(std::nullopt);
    SetCellEvents(nullptr);
    SetDbMemoryFrame(nullptr);
    SetDbLayerPane(nullptr);
    // Only the backup test sets a technology, and it passes a local object; clearing the pointer
    // here keeps it from reaching the next test.
    SetDbTechnology(nullptr);
    ProjectOnDisk::TearDown();
  }
  // Low means 10 MB free of 8 GB, about 0.1 percent; otherwise half is free. It is static so that
  // the local event struct in a test can call it without a fixture object.
  static void LowMemory(bool low) {
    platform::MemoryStatus s;
    s.total_bytes = 8000000000ull;
    s.available_bytes = low ? 10000000 : 4000000000ull;
    platform::SetMemoryStatusOverride(s);
  }
  // top places a and b; a places c; d alone; library 1 has libcell. Sizes: c largest, then a, b, d.
  CProject* Standard() {
    // The second argument of CellModel is the number of objects, and it sets the size order that
    // MakeRoom goes by.
    WriteCell("p", "top", Bytes(CellModel({"a", "b"}, 1)));
    WriteCell("p", "a", Bytes(CellModel({"c"}, 40)));
    WriteCell("p", "b", Bytes(CellModel({}, 20)));
    WriteCell("p", "c", Bytes(CellModel({}, 80)));
    WriteCell("p", "d", Bytes(CellModel({}, 10)));
    WriteCell("lib", "libcell", Bytes(CellModel({}, 5)));
    WriteProject("lib/lib.prj", {"libcell"});
    WriteProject("p/p.prj", {"top", "a", "b", "c", "d"}, {{1, TempPath("lib/lib.prj")}});
    bool ok = false;
    CProject* p = OpenProject("p/p.prj", &ok);
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning void.
    EXPECT_TRUE(ok);
    return p;
  }
  CCell* Cell(CProject* p, const char* name) { return p->FindCell(name, kFindPlain); }
  void LoadAll(CProject* p) {
    for (const char* n : {"top", "a", "b", "c", "d", "libcell"}) ASSERT_EQ(Cell(p, n)->LoadPlain(), 1) << n;
  }

  SwapOrder order_;
  Frame frame_;
  FakeLayerPane layer_pane_;
};

// Swapping goes in three stages, and the order of the recorded names is the evidence. Only top is
// open, so its children a and b count as having an open parent, while c, placed by the closed a,
// does not.
TEST_F(ProjectMemoryTest, MakeRoomSwapsClosedCellsBeforeOpenOnesAndNeverLibraryCells) {
  CProject* p = Standard();
  LoadAll(p);
  Cell(p, "top")->SetFlags(kCellOpen);
  // Enough memory: nothing happens.
  p->MakeRoom();
  EXPECT_TRUE(order_.swapped.empty());
  LowMemory(true);
  // Without this d would be a first-stage candidate too, being closed and without parents.
  Cell(p, "d")->SetSwapAllowed(0);
  p->MakeRoom();
  // Stage 1: closed, no open parent, largest first (c, then d is not allowed); stage 2: the closed cells
  // left in reverse list order (b and a, whose parent top is open); stage 3: the open top.
  EXPECT_EQ(order_.swapped, (std::vector<std::string>{"c", "b", "a", "top"}));
  EXPECT_TRUE(Cell(p, "libcell")->HasFlags(kCellLoaded));
  EXPECT_TRUE(Cell(p, "d")->HasFlags(kCellLoaded));
  // Loading one back while memory is low makes room first; it comes back all the same.
  LowMemory(false);
  // Memory is plentiful again here, so this checks that the 80 objects of c survive having been
  // swapped out.
  ASSERT_EQ(Cell(p, "c")->Load(), 1);
  EXPECT_EQ(Cell(p, "c")->CountObjects(), 80);
}

// The event handler itself restores the memory figure during the first swap. MakeRoom therefore
// has to read the figure again after each cell; one reading at the start would empty the whole
// list.
TEST_F(ProjectMemoryTest, MakeRoomStopsAsSoonAsMemoryIsBack) {
  CProject* p = Standard();
  LoadAll(p);
  LowMemory(true);
  struct Recover : CCellEvents {
    std::vector<std::string> swapped;
    void CellFlagsChanged(CCell* c) override {
      if (c->HasFlags(kCellSwapped)) {
        swapped.push_back(c->GetName());
        LowMemory(false);
      }
    }
  } recover;
  SetCellEvents(&recover);
  p->MakeRoom();
  EXPECT_EQ(recover.swapped, (std::vector<std::string>{"c"}));
  // The local handler is about to go out of scope, so the fixture's own is installed again.
  SetCellEvents(&order_);
}

// The active top cell is the one exception to unloading: it gets its swap image but stays in
// memory.
TEST_F(ProjectMemoryTest, UnloadAllKeepsTheActiveTopLoadedWithAnImageAndRunsOnce) {
  CProject* p = Standard();
  CCell* top = Cell(p, "top");
  ASSERT_EQ(top->LoadPlain(), 1);
  top->SetFlags(kCellOpen);
  frame_.top = top;
  ASSERT_EQ(Cell(p, "d")->LoadPlain(), 1);
  // d is open but not the active top, so being open does not save it from going out.
  Cell(p, "d")->SetFlags(kCellOpen);
  p->UnloadAllCells();
  EXPECT_TRUE(frame_.unload_all);
  EXPECT_EQ(frame_.prepare_shown, 1);
  EXPECT_TRUE(top->HasFlags(kCellLoaded));
  EXPECT_TRUE(platform::FileExists(top->GetFolderPath() + "/" + kSwapFileName));
  // Every cell below, never loaded before, now has an image and is out.
  for (const char* n : {"a", "b", "c", "d"}) {
    EXPECT_TRUE(Cell(p, n)->HasFlags(kCellSwapped)) << n;
    EXPECT_TRUE(Cell(p, n)->GetUnloadMark()) << n;
  }
  // The mode is on by now, so a second call returns without showing the window or swapping
  // anything; the counters would reveal a repeated run.
  order_.swapped.clear();
  p->UnloadAllCells();
  EXPECT_EQ(frame_.prepare_shown, 1);
  EXPECT_TRUE(order_.swapped.empty());
}

// Memory is plentiful throughout, so which cells go is decided by the view alone and not by the
// memory figure.
TEST_F(ProjectMemoryTest, MakeRoomForViewKeepsWhatTheActiveViewShowsWithTheCell) {
  CProject* p = Standard();
  // Editing in place keeps the named cells only if a itself is among them: {a, c} keeps c, {c}
  // keeps nothing. With a depth above 0, the shown cells stay, unless a is shown or the list is
  // empty; then b, c and d all stay, even though a does not place d. Depth 0 ignores the shown
  // list.
  struct Case {
    const char* what;
    bool has_view, edit_in_place;
    std::vector<std::string> edit_names, shown;
    int depth;
    std::vector<std::string> stays;  // of b, c, d besides a itself
  } cases[] = {
      {"no view", false, false, {}, {}, 0, {}},
      {"edit in place, no names", true, true, {}, {}, 0, {}},
      {"edit in place naming a and c", true, true, {"a", "c"}, {}, 0, {"c"}},
      {"edit in place naming c only", true, true, {"c"}, {}, 0, {}},
      {"depth, shown cells without a", true, false, {}, {"b"}, 2, {"b"}},
      {"depth, shown cells with a", true, false, {}, {"a"}, 2, {"b", "c", "d"}},
      {"depth, nothing shown", true, false, {}, {}, 2, {"b", "c", "d"}},
      {"depth 0", true, false, {}, {"b"}, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The case before has swapped out some of these cells, so each round starts by bringing the
    // four back.
    for (const char* n : {"a", "b", "c", "d"}) ASSERT_EQ(Cell(p, n)->Load(), 1);
    frame_.has_view = k.has_view;
    frame_.view.edit_in_place = k.edit_in_place;
    frame_.view.edit_names = k.edit_names;
    frame_.view.shown = k.shown;
    frame_.view.depth = k.depth;
    Cell(p, "a")->MakeRoomForView(p);
    std::vector<std::string> stays;
    // Walks the names in the order the table lists them, so the two vectors can be compared
    // directly.
    for (const char* n : {"b", "c", "d"})
      if (Cell(p, n)->HasFlags(kCellLoaded)) stays.push_back(n);
    EXPECT_EQ(stays, k.stays);
    EXPECT_TRUE(Cell(p, "a")->HasFlags(kCellLoaded));
  }
}

// Layer numbers index a name table, so when the table changes, objects have to move to the number
// their name has now. Names are the fixed point and numbers are not.
TEST_F(ProjectMemoryTest, RemapLayersMovesObjectsAndTreesOrRefusesWhenANameCannotComeBack) {
  layers_ = CLayerNameList({"metal1", "poly"});
  CProject* p = Standard();
  CCell* b = Cell(p, "b");
  ASSERT_EQ(b->LoadPlain(), 1);
  auto* box = new CBox(Rect{0, 0, 5, 5});
  // Layer 1 is "poly" in the opening table, while the 20 objects from the file are on layer 0,
  // "metal1". Both numbers must change in the last part.
  box->SetLayer(1);
  b->AddObject(box, 1);
  // Identical tables: nothing changes.
  const uint64_t mark = b->GetStoreChanges();
  EXPECT_EQ(p->RemapLayers({"metal1", "poly"}, {"metal1", "poly"}), 1);
  EXPECT_EQ(b->GetStoreChanges(), mark);
  // The technology lost "metal1" and is full: nothing changes, 0.
  std::vector<std::string> full;
  // "poly" moves from 1 to 0 here and could be remapped, but "metal1" has no place left. The
  // refusal has to come before anything moves, so the box must still be on layer 1 afterwards.
  for (int i = 0; i < 256; ++i) full.push_back(i == 0 ? "poly" : "l" + std::to_string(i));
  CLayerNameList full_names(full);
  p->SetLayerNames(&full_names);
  platform::testing::LogCapture log;
  EXPECT_EQ(p->RemapLayers({"metal1", "poly"}, full), 0);
  EXPECT_TRUE(log.Contains("'metal1'"));
  EXPECT_EQ(box->GetLayer(), 1);
  EXPECT_TRUE(b->GetLayerTree(0) && b->GetLayerTree(1));
  // "metal1" vanished from a table with room: added again at the end; objects and trees follow.
  CLayerNameList names({"poly", "via"});
  p->SetLayerNames(&names);
  // The mapping is 0 to 2 for "metal1" and 1 to 0 for "poly". Moving in place, one number after
  // the other, must not mix the two groups, and nothing may remain on layer 1.
  EXPECT_EQ(p->RemapLayers({"metal1", "poly"}, {"poly", "via"}), 1);
  EXPECT_EQ(box->GetLayer(), 0);
  // The missing name is written into the table passed to SetLayerNames, so the project works on
  // that object and not on a copy.
  EXPECT_EQ(names.LayerName(2), "metal1");
  EXPECT_EQ(b->GetObjectAt(0)->GetLayer(), 2);
  EXPECT_TRUE(b->GetLayerTree(0) && b->GetLayerTree(2));
  EXPECT_FALSE(b->GetLayerTree(1));
  // The tables used above are locals, so the project gets the fixture's table back before they are
  // destroyed.
  p->SetLayerNames(&layers_);
}

TEST_F(ProjectMemoryTest, RenameLayerInCellsGoesOnPastAFailureAndReportsEachCell) {
  CProject* p = Standard();
  // d's file is gone: reported, the others are rewritten.
  ASSERT_TRUE(platform::RemoveFile(TempPath("p/d._00/layout.1")));
  platform::testing::LogCapture log;
  // The result is false because of d alone; the other cells are still rewritten on disk.
  EXPECT_FALSE(p->RenameLayerInCells("metal1", "m1"));
  EXPECT_TRUE(log.Contains("Cell 'd'"));
  for (const char* n : {"top", "a", "b", "c"}) {
    const std::string bytes = ReadFileBytes(TempPath(std::string("p/") + n + "._00/layout.1"));
    // "m1" does not occur inside "metal1", so this search cannot succeed on the old name.
    EXPECT_NE(bytes.find("m1"), std::string::npos) << n;
    EXPECT_EQ(bytes.find("metal1"), std::string::npos) << n;
  }
  // The copies are written first and put in place after one sync: none is left beside its cell.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TempPath("p")))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Being loaded is not enough: b holds objects on "metal1" from the start of the test, but the
// answer turns true only once it is open.
TEST_F(ProjectMemoryTest, HasLayerInUseSeesOnlyOpenLoadedCells) {
  CProject* p = Standard();
  EXPECT_FALSE(p->HasLayerInUse("metal1"));
  ASSERT_EQ(Cell(p, "b")->LoadPlain(), 1);
  EXPECT_FALSE(p->HasLayerInUse("metal1"));
  Cell(p, "b")->SetFlags(kCellOpen);
  EXPECT_TRUE(p->HasLayerInUse("metal1"));
  EXPECT_FALSE(p->HasLayerInUse("nothing"));
}

TEST_F(ProjectMemoryTest, DeleteLayerObjectsSavesEachCellAndSkipsReadOnlyOnes) {
  CProject* p = Standard();
  CCell* b = Cell(p, "b");
  CCell* d = Cell(p, "d");
  d->ForceReadOnly(1);
  const std::string d_bytes = ReadFileBytes(TempPath("p/d._00/layout.1"));
  platform::testing::LogCapture log;
  // Layer 0 is "metal1", where the objects of b are. Two of the three cells are refused, which
  // makes the result false, yet b is processed and saved.
  EXPECT_FALSE(p->DeleteLayerObjects({b, d, Cell(p, "libcell")}, {0}));
  EXPECT_TRUE(log.Contains("ERROR> Cell 'd' is read-only.\r\n"));
  EXPECT_TRUE(log.Contains("ERROR> Cell 'libcell' is read-only.\r\n"));
  EXPECT_EQ(ReadFileBytes(TempPath("p/d._00/layout.1")), d_bytes);
  EXPECT_EQ(b->CountObjects(), 0);
  // Already saved by the call, so it is not left modified; the earlier file is kept beside it as
  // layout.bak.
  EXPECT_FALSE(b->IsModified());
  EXPECT_TRUE(platform::FileExists(TempPath("p/b._00/layout.bak")));
  // Dropping the loaded flag and the objects forces LoadPlain to read the file, so the zero below
  // comes from disk and not from memory.
  b->ClearFlags(kCellLoaded);
  b->FreeObjects();
  ASSERT_EQ(b->LoadPlain(), 1);
  EXPECT_EQ(b->CountObjects(), 0);
}

TEST_F(ProjectMemoryTest, BackupCopiesCellFoldersListedFilesAndRewritesTheTechnology) {
  // The files written next are either of a kind the backup takes, such as a DRC result or a log,
  // or ones it must leave out: a note, a swap image and a folder that belongs to no cell.
  CProject* p = Standard();
  WriteTempFile("p/a._00/notes.txt", "not copied");
  WriteTempFile("p/a._00/DRC.1", "drc");
  WriteTempFile("p/a._00/~layout.tmp", "swap");
  WriteTempFile("p/stray/layout.1", "no cell");
  WriteTempFile("p/drc.log", "log");
  WriteTempFile("p/p.MLH", "cache");
  WriteTempFile("p/rules/deck.drc", "deck");
  WriteTempFile("p/stipple.lst", "stipples");
  WriteTempFile("p/t.tec",
                "% layers\nmetal1 1\n\n% stipple_file\r\n# keep\nold.lst\n\nOTHER 1\n% rule\nDRC_RULE\t\told.drc\n"
                "EXTRACTION_RULE\t\told.ext\n# comment\nKEY value\n");
  Technology tech;
  // These paths are relative to the project folder.
  tech.tech = "t.tec";
  tech.stipple = "stipple.lst";
  tech.drc = "rules/deck.drc";
  tech.extraction = "";
  SetDbTechnology(&tech);
  platform::testing::LogCapture log;
  ASSERT_TRUE(p->Backup("", TempPath("bk"), 0, 1, 1));
  EXPECT_TRUE(platform::FileExists(TempPath("bk/a._00/layout.1")));
  EXPECT_TRUE(platform::FileExists(TempPath("bk/a._00/DRC.1")));
  EXPECT_FALSE(platform::FileExists(TempPath("bk/a._00/notes.txt")));
  EXPECT_FALSE(platform::FileExists(TempPath("bk/a._00/~layout.tmp")));
  EXPECT_FALSE(platform::FolderExists(TempPath("bk/stray")));
  EXPECT_TRUE(platform::FileExists(TempPath("bk/drc.log")));
  EXPECT_TRUE(platform::FileExists(TempPath("bk/p.MLH")));
  EXPECT_FALSE(platform::FolderExists(TempPath("bk/lib")));
  // The rule file loses its "rules" folder: it lands at the top of the backup, and the technology
  // file names it as plain deck.drc to match.
  EXPECT_EQ(ReadFileBytes(TempPath("bk/deck.drc")), "deck");
  EXPECT_EQ(ReadFileBytes(TempPath("bk/stipple.lst")), "stipples");
  // Only the stipple and rule entries are rewritten. Comments, blank lines and unknown keys stay
  // in place, and the one line that ended in \r\n now ends in \n.
  EXPECT_EQ(ReadFileBytes(TempPath("bk/t.tec")),
            "% layers\nmetal1 1\n\n% stipple_file\n# keep\nstipple.lst\n\nOTHER 1\n% rule\nDRC_RULE\t\tdeck.drc\n"
            "EXTRACTION_RULE\t\t\n# comment\nKEY value\n");
  pf::ProjectFileData data;
  ASSERT_TRUE(pf::ParseProjectFile(ReadFileBytes(TempPath("bk/p.prj")), pf::ParseOptions::Editor(), &data).ok);
  EXPECT_EQ(data.tech_file, "t.tec");
  ASSERT_EQ(data.libraries.size(), 1u);
  // The library is not copied, so the backup's project file keeps pointing at the original by its
  // absolute path.
  EXPECT_EQ(data.libraries[0].path, TempPath("lib/lib.prj"));
  EXPECT_EQ(data.cells.size(), 5u);
  // Without the verification flag the rule paths stay absolute; a missing rule file is reported.
  tech.drc = "rules/missing.drc";
  tech.extraction = "rules/deck.drc";
  // A missing rule file only gives a warning; the backup still succeeds.
  ASSERT_TRUE(p->Backup("", TempPath("bk2"), 0, 1, 1));
  EXPECT_TRUE(log.Contains("WARNING>  Cannot find the DRC file! Please check the technology file!\r\n"));
  ASSERT_TRUE(p->Backup("", TempPath("bk3"), 0, 1, 0));
  EXPECT_NE(ReadFileBytes(TempPath("bk3/t.tec")).find("EXTRACTION_RULE\t\t" + TempPath("p/rules/deck.drc") + "\n"),
            std::string::npos);
}

}  // namespace
