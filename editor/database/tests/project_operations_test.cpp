// Scenario tests of the project operations on small projects on disk: a library with a shadowed
// namesake, a placeholder, three levels. After every operation the links, the top cells, one plain cell
// per name, FindCell and the ".prj" text are checked; every refusal and injected failure must leave the
// project and its files as they were.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/project_seams.h"
#include "editor/database/swap_file.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/tests/hierarchy_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/scripted_prompts.h"

namespace {

using namespace hierarchy_testing;
namespace pf = formats::project_file;

// Stands in for the editor's command runner and records each command with its first argument. It
// returns 1 even when keep_open leaves a cell open, so an operation that closes cells has to look
// at the flag afterwards instead of relying on the result.
struct Commands : CProjectCommands {
  CProject* project = nullptr;
  std::vector<std::string> runs;
  bool keep_open = false;
  int RunCommand(const std::string& name, const std::vector<std::string>& args) override {
    runs.push_back(name + (args.empty() ? "" : " " + args[0]));
    if (name == "CloseCell" && !keep_open)
      if (CCell* c = project->FindCell(args[0], kFindPlain)) c->ClearFlags(kCellOpen);
    if (name == "saveall")
      for (CCell* c : project->Cells()) c->SetModified(0);
    return 1;
  }
};

// Adds nothing to the base, so the project has a pane to call and the base's behaviour applies.
struct RecordingPaneStub : CDbProjectPane {};

struct Technology : CDbTechnology {
  std::vector<std::string> names;
  std::vector<std::string> LayerNames() const override { return names; }
};

// Every file under a folder with its bytes (links listed as links), to show that nothing changed.
void Snapshot(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>* out) {
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(folder, "*", &entries);
  for (const auto& e : entries) {
    const std::string path = folder + "/" + e.name;
    // Folders are listed under a key ending in a slash, so that an empty folder left behind by a
    // failed operation shows up in the comparison.
    if (e.kind == platform::PathKind::kFolder) {
      (*out)[prefix + e.name + "/"] = "";
      // Recursion follows real folders only. A link becomes a single entry, so the walk never
      // leaves the tree being recorded.
      Snapshot(path, prefix + e.name + "/", out);
    } else if (e.kind == platform::PathKind::kFile) {
      (*out)[prefix + e.name] = platform::testing::TempDirTest::ReadFileBytes(path);
    } else {
      (*out)[prefix + e.name] = "(link)";
    }
  }
}

// Installs the global hooks for one test and keeps what was there before, to put it back in
// reverse order.
class ProjectOperationsTest : public ProjectOnDisk {
 protected:
  void SetUp() override {
    ProjectOnDisk::SetUp();
    previous_pane_ = SetDbProjectPane(&pane_);
    previous_layers_ = SetDbLayerPane(&layer_pane_);
    previous_commands_ = SetProjectCommands(&commands_);
    // A question without a scripted answer fails the test, so the tests also check that no prompt
    // appears where none is expected.
    prompts_.SetFailureCallback([](const std::string& what) { ADD_FAILURE() << "unexpected prompt: " << what; });
  }
  void TearDown() override {
    // A test that stops early may leave the hook set, and it would then make file writes fail in
    // whatever runs next.
    platform::SetWriteFaultHook(nullptr);
    SetProjectCommands(previous_commands_);
    SetDbLayerPane(previous_layers_);
    SetDbProjectPane(previous_pane_);
    SetDbTechnology(nullptr);
    ProjectOnDisk::TearDown();
  }

  // p: top places mid and the missing "ghost"; mid places leaf; lonely stands alone. Library 1 has its
  // own "leaf" (shadowed by the project's), libcell and libtop placing libcell.
  CProject* Standard() {
    WriteCell("p", "top", Bytes(CellModel({"mid", "ghost"}, 2)));
    WriteCell("p", "mid", Bytes(CellModel({"leaf"}, 1)));
    WriteCell("p", "leaf", Bytes(CellModel({}, 3)));
    WriteCell("p", "lonely", Bytes(CellModel({}, 1)));
    WriteCell("lib", "leaf", Bytes(CellModel({}, 5)));
    WriteCell("lib", "libcell", Bytes(CellModel({}, 1)));
    WriteCell("lib", "libtop", Bytes(CellModel({"libcell"}, 1)));
    WriteProject("lib/lib.prj", {"leaf", "libcell", "libtop"});
    // The order of the names here is the order PrjCells returns, and later expectations depend on
    // it.
    WriteProject("p/p.prj", {"top", "mid", "leaf", "lonely"}, {{1, TempPath("lib/lib.prj")}});
    bool ok = false;
    CProject* p = OpenProject("p/p.prj", &ok);
    EXPECT_TRUE(ok);
    // CloseCell and saveall look cells up through this pointer. A test that opens its own project
    // without Standard has to set it before such a command can run.
    commands_.project = p;
    return p;
  }

  // A placeholder gets a trailing "?", so {"ghost?", "mid"} tells a missing cell from a real one.
  // Links can hold null entries, which are skipped, and sorting makes the result independent of
  // link order.
  static std::vector<std::string> Names(CCell* c, bool children) {
    std::vector<std::string> out;
    for (CCell* x : children ? c->Children() : c->Parents())
      if (x) out.push_back(x->GetName() + (x->HasFlags(kCellPlaceholder) ? "?" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }

  // Links both ways, the top-cell list, one plain cell per name found by FindCell.
  void CheckInvariants(CProject* p) {
    // Library cells are checked together with the project's own, since links and the top-cell list
    // reach across both.
    std::vector<CCell*> all(p->Cells().begin(), p->Cells().end());
    for (CProject* lib : p->Libraries()) all.insert(all.end(), lib->Cells().begin(), lib->Cells().end());
    std::map<std::string, int> plain;
    for (CCell* c : all) {
      ASSERT_TRUE(c);
      // A link is stored at both ends. Find gives a negative number when the other end is missing,
      // which means an operation updated one side only.
      for (CCell* ch : c->Children()) {
        if (ch) {
          EXPECT_GE(ch->Parents().Find(c), 0) << c->GetName() << " -> " << ch->GetName();
        }
      }
      for (CCell* pa : c->Parents()) {
        if (pa) {
          EXPECT_GE(pa->Children().Find(c), 0) << pa->GetName() << " <- " << c->GetName();
        }
      }
      if (c->IsPlainCell()) {
        ++plain[c->GetName()];
        // The lookup has to return this very object. Two plain cells of one name would fail here
        // for at least one of them.
        EXPECT_EQ(p->FindCell(c->GetName(), kFindPlain), c) << c->GetName();
        // A cell is in the top list exactly when it has no parent. Null entries do not count as
        // parents, so the list size alone would not be enough.
        bool parents = false;
        for (CCell* pa : c->Parents()) parents = parents || pa;
        EXPECT_EQ(p->TopCells().Find(c) >= 0, !parents) << c->GetName();
      }
    }
    for (auto& [name, n] : plain) EXPECT_EQ(n, 1) << name;
    // Goes the other way, from the list to the cells: each entry occurs once and is a plain cell,
    // so neither a placeholder nor a shadowed cell may be left in it.
    std::set<CCell*> tops;
    for (CCell* t : p->TopCells()) {
      EXPECT_TRUE(tops.insert(t).second) << "twice: " << t->GetName();
      EXPECT_TRUE(t->IsPlainCell()) << t->GetName();
    }
  }

  // The CELL lines of the ".prj" as "name folder".
  std::vector<std::string> PrjCells(const std::string& prj = "p/p.prj") {
    // Parses the file on disk and not the project in memory, so an operation that forgets to save
    // is noticed.
    pf::ProjectFileData data;
    EXPECT_TRUE(pf::ParseProjectFile(ReadFileBytes(TempPath(prj)), pf::ParseOptions::Editor(), &data).ok);
    std::vector<std::string> out;
    for (const auto& c : data.cells) out.push_back(c.name + " " + c.folder);
    return out;
  }
  std::vector<int> PrjLibraries() {
    pf::ProjectFileData data;
    EXPECT_TRUE(pf::ParseProjectFile(ReadFileBytes(TempPath("p/p.prj")), pf::ParseOptions::Editor(), &data).ok);
    std::vector<int> out;
    for (const auto& l : data.libraries) out.push_back(l.number);
    return out;
  }
  // Covers the whole temporary folder, libraries included, so a stray change beside the project is
  // noticed too.
  std::map<std::string, std::string> Disk() {
    std::map<std::string, std::string> out;
    Snapshot(TempDir(), "", &out);
    return out;
  }
  // The links and flags of every cell, to compare before and after a refusal.
  std::string State(CProject* p) {
    // Adds the folder names to the base fixture's picture, because a failed rename could restore
    // the links and still leave a cell pointing at the wrong folder.
    std::string out;
    for (auto& [k, v] : ProjectOnDisk::State(p)) out += k + " = " + v + "\n";
    for (CCell* c : p->Cells()) out += c->GetName() + " folder " + c->GetFolder() + "\n";
    return out;
  }
  // Fails the `n`-th atomically written file (counted from 1) at its first byte.
  void FailNthFile(int n) {
    // The counter is shared because the hook is stored as a copyable function, and copies must go
    // on counting together. Offset 0 marks the start of a new file, and returning 0 accepts no
    // bytes. With n = 2 the first file is written, the second fails and later ones succeed. The
    // caller removes the hook.
    auto count = std::make_shared<int>(0);
    platform::SetWriteFaultHook([count, n](uint64_t offset, size_t size) -> size_t {
      if (offset == 0) ++*count;
      return *count == n ? 0 : size;
    });
  }

  RecordingPaneStub pane_;
  FakeLayerPane layer_pane_;
  Commands commands_;
  platform::ScriptedPrompts prompts_;
  CDbProjectPane* previous_pane_ = nullptr;
  CDbLayerPane* previous_layers_ = nullptr;
  CProjectCommands* previous_commands_ = nullptr;
};

// Creating a cell writes two files, the cell file and then the project file, and a failure of
// either must undo the whole operation.
TEST_F(ProjectOperationsTest, NewCellWritesTheEmptyFileAndTheProjectFileOrNothing) {
  CProject* p = Standard();
  // "ghost" exists only because top places it, yet its name counts as taken below.
  EXPECT_EQ(p->FindCell("ghost", kFindPlaceholder) != nullptr, true);
  // Names of any cell, placeholders and other cases included, are refused.
  for (const char* taken : {"mid", "MID", "ghost", "Ghost", "libcell"}) {
    SCOPED_TRACE(taken);
    platform::testing::LogCapture log;
    EXPECT_FALSE(p->NewCell(taken, 1));
    EXPECT_TRUE(log.Contains("already exists"));
  }
  // A name that cannot make a folder of the project.
  EXPECT_FALSE(p->NewCell("a/b", 1));
  const auto disk = Disk();
  const std::string state = State(p);
  // The cell file or the project file cannot be written: nothing stays.
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    FailNthFile(n);
    // With n = 2 the cell's folder and file already exist when the project file fails, so the
    // unchanged disk picture proves they were removed again.
    EXPECT_FALSE(p->NewCell("fresh", 1));
    platform::SetWriteFaultHook(nullptr);
    EXPECT_EQ(Disk(), disk);
    EXPECT_EQ(State(p), state);
    EXPECT_FALSE(p->FindCell("fresh", kFindAny));
  }
  ASSERT_TRUE(p->NewCell("fresh", 1));
  CCell* fresh = p->FindCell("fresh", kFindPlain);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetFolder(), "fresh._00");
  const std::string bytes = ReadFileBytes(TempPath("p/fresh._00/layout.1"));
  // The lengths are given explicitly because the data contains zero bytes; a string built from the
  // bare literal would end at the first one.
  const std::string expected = std::string("\0\1\0\2\0\3\0\0\x0B\xB8", 10) + std::string("\x3F\x50\x62\x4D\xD2\xF1\xA9\xFC", 8) +
                               std::string("\x3E\x11\x2E\x0B\xE8\x26\xD6\x95", 8) + std::string("\0\4", 2) +
                               std::string(16, '\0') + std::string("\0\x2A\0\6\0\x29\0\xFF", 8);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(PrjCells(), (std::vector<std::string>{"top top._00", "mid mid._00", "leaf leaf._00", "lonely lonely._00",
                                                  "fresh fresh._00"}));
  CheckInvariants(p);
  // The file just written must also be readable by the normal loader, not only match byte for
  // byte.
  ASSERT_EQ(fresh->Load(), 1);
  EXPECT_EQ(fresh->CountObjects(), 0);
}

TEST_F(ProjectOperationsTest, DeletingAReferencedCellAsksAndLeavesAPlaceholder) {
  CProject* p = Standard();
  const auto disk = Disk();
  const std::string state = State(p);
  prompts_.AnswerMessageBox(platform::IDNO);
  // Answering No is not an error: the call returns true and changes nothing, so a caller cannot
  // take true to mean that the cell is gone.
  EXPECT_TRUE(p->DeleteCell("mid"));
  EXPECT_EQ(prompts_.Calls().back().text, "Cell 'mid' is referenced by another cells.\nDo you want to remove?");
  EXPECT_EQ(Disk(), disk);
  EXPECT_EQ(State(p), state);
  // The project file cannot be written: the folder comes back, the links stay.
  prompts_.AnswerMessageBox(platform::IDYES);
  FailNthFile(1);
  // The project file is the first file written here. When it fails, the folder of mid must be back
  // in place with its contents.
  EXPECT_FALSE(p->DeleteCell("mid"));
  platform::SetWriteFaultHook(nullptr);
  EXPECT_EQ(Disk(), disk);
  EXPECT_EQ(State(p), state);

  prompts_.AnswerMessageBox(platform::IDYES);
  ASSERT_TRUE(p->DeleteCell("mid"));
  EXPECT_FALSE(platform::FolderExists(TempPath("p/mid._00")));
  EXPECT_FALSE(p->FindCell("mid", kFindPlain));
  CCell* top = p->FindCell("top", kFindPlain);
  // top still names "mid" in its own data, so the link turns into a placeholder and does not
  // disappear.
  EXPECT_EQ(Names(top, true), (std::vector<std::string>{"ghost?", "mid?"}));
  CCell* leaf = p->FindCell("leaf", kFindPlain);
  // mid was the only parent of leaf, so leaf moves up into the top-cell list.
  EXPECT_GE(p->TopCells().Find(leaf), 0);
  EXPECT_EQ(PrjCells(), (std::vector<std::string>{"top top._00", "leaf leaf._00", "lonely lonely._00"}));
  CheckInvariants(p);
}

// While the project has a "leaf", the library's cell of that name is flagged as shadowed and the
// plain lookup passes it over. Deleting the project's cell uncovers it, so no placeholder is
// needed.
TEST_F(ProjectOperationsTest, DeletingACellThatShadowsALibraryCellHandsItsReferencesOver) {
  CProject* p = Standard();
  CCell* lib_leaf = p->Libraries()[0]->FindCell("leaf", kFindAny);
  ASSERT_TRUE(lib_leaf && lib_leaf->HasFlags(kCellShadowed));
  prompts_.AnswerMessageBox(platform::IDYES);
  ASSERT_TRUE(p->DeleteCell("leaf"));
  EXPECT_EQ(p->FindCell("leaf", kFindPlain), lib_leaf);
  EXPECT_FALSE(lib_leaf->HasFlags(kCellShadowed));
  // No "?" here: mid now places the library's cell.
  EXPECT_EQ(Names(p->FindCell("mid", kFindPlain), true), (std::vector<std::string>{"leaf"}));
  EXPECT_EQ(lib_leaf->Parents().GetSize(), 1);
  CheckInvariants(p);
}

// Each case puts the project into a state where deletion must be refused, checks the message and
// undoes its own arrangement.
TEST_F(ProjectOperationsTest, DeleteRefusalsChangeNothing) {
  CProject* p = Standard();
  CCell* lonely = p->FindCell("lonely", kFindPlain);
  const auto disk = Disk();
  const std::string state = State(p);
  // The last case points lonely at a library cell's folder. Deleting it would remove files outside
  // the project, so the folder itself is the reason for the refusal.
  struct Case {
    const char* name;
    std::function<void()> arrange, restore;
    const char* message;
  } cases[] = {
      {"nothing", [] {}, [] {}, "Can't find cell 'nothing'"},
      {"lonely", [&] { lonely->SetFlags(kCellOpen); }, [&] { lonely->ClearFlags(kCellOpen); }, "Opened cell can't be deleted"},
      {"lonely", [&] { lonely->ForceReadOnly(1); }, [&] { lonely->ForceReadOnly(0); }, "Cell 'lonely' is read-only"},
      {"libcell", [] {}, [] {}, "Cell 'libcell' is read-only"},
      {"lonely", [&] { lonely->SetFolder("../lib/libcell._00"); }, [&] { lonely->SetFolder("lonely._00"); },
       "cannot be deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    c.arrange();
    platform::testing::LogCapture log;
    EXPECT_FALSE(p->DeleteCell(c.name));
    EXPECT_TRUE(log.Contains(c.message));
    // The state text includes flags and folders, so the arrangement has to be undone before the
    // comparison.
    c.restore();
    EXPECT_EQ(Disk(), disk);
    EXPECT_EQ(State(p), state);
  }
}

// c1 and c2 place each other, so no order puts both parents before their children; the deletion
// has to end all the same.
TEST_F(ProjectOperationsTest, DeletingSeveralCellsGoesParentsFirstAndSurvivesACycle) {
  WriteCell("p", "a", Bytes(CellModel({"b"}, 1)));
  WriteCell("p", "b", Bytes(CellModel({}, 1)));
  WriteCell("p", "c1", Bytes(CellModel({"c2"}, 1)));
  WriteCell("p", "c2", Bytes(CellModel({"c1"}, 1)));
  WriteCell("p", "keep", Bytes(CellModel({"c1"}, 1)));
  WriteProject("p/p.prj", {"a", "b", "c1", "c2", "keep"});
  bool ok = false;
  CProject* p = OpenProject("p/p.prj", &ok);
  ASSERT_TRUE(ok);
  platform::testing::LogCapture log;
  prompts_.AnswerMessageBox(platform::IDYES);
  // The names are given child first on purpose. The unknown "zz" is reported but does not stop the
  // others or turn the result false.
  ASSERT_TRUE(p->DeleteCells({"b", "a", "c2", "c1", "zz"}, 1));
  EXPECT_TRUE(log.Contains("ERROR>  Can't find cell 'zz'.\r\n"));
  // One question covers the whole request, with the names in the order given. a is left out
  // because nothing places it, while b is listed although its only parent is being deleted as
  // well.
  EXPECT_EQ(prompts_.Calls().back().text,
            "Cells 'b', 'c2', 'c1' are referenced by another cells.\nDo you want to remove?");
  for (const char* gone : {"a", "b", "c1", "c2"}) {
    EXPECT_FALSE(p->FindCell(gone, kFindPlain)) << gone;
    EXPECT_FALSE(platform::FolderExists(TempPath(std::string("p/") + gone + "._00"))) << gone;
  }
  // Only c1 leaves a placeholder, because keep is the only surviving cell with a link into the
  // deleted set.
  EXPECT_EQ(Names(p->FindCell("keep", kFindPlain), true), (std::vector<std::string>{"c1?"}));
  EXPECT_EQ(PrjCells(), (std::vector<std::string>{"keep keep._00"}));
  CheckInvariants(p);
}

// A rename changes the cell's own name and folder but not the data of its parents. They go on
// asking for the old name, which therefore becomes a placeholder.
TEST_F(ProjectOperationsTest, RenamingMovesTheFolderAndLeavesTheOldNameToAPlaceholder) {
  CProject* p = Standard();
  // "B._00" is taken on disk: the next number is used.
  ASSERT_TRUE(platform::CreateFolder(TempPath("p/B._00")) == platform::CreateResult::kCreated);
  const auto disk = Disk();
  const std::string state = State(p);
  FailNthFile(1);
  // By the time the project file fails, the folder may already have moved, so an unchanged disk
  // and state show that the move was taken back.
  EXPECT_FALSE(p->RenameCell("mid", "B"));
  platform::SetWriteFaultHook(nullptr);
  EXPECT_EQ(Disk(), disk);
  EXPECT_EQ(State(p), state);
  // Names are compared without regard to case. "Ghost" is refused because it differs from the
  // placeholder only in case, whereas the exact "ghost" is accepted further down.
  for (const char* refused : {"lonely", "LONELY", "Ghost", "libtop"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(p->RenameCell("mid", refused));
    EXPECT_EQ(State(p), state);
  }
  EXPECT_FALSE(p->RenameCell("libcell", "x"));
  EXPECT_FALSE(p->RenameCell("mid", "a/b"));
  EXPECT_EQ(Disk(), disk);

  ASSERT_TRUE(p->RenameCell("mid", "B"));
  CCell* b = p->FindCell("B", kFindPlain);
  ASSERT_TRUE(b);
  // B._00 is occupied, so the number goes up to 01; the existing folder is neither reused nor
  // overwritten.
  EXPECT_EQ(b->GetFolder(), "B._01");
  EXPECT_TRUE(platform::FileExists(TempPath("p/B._01/layout.1")));
  EXPECT_FALSE(platform::FolderExists(TempPath("p/mid._00")));
  EXPECT_EQ(Names(p->FindCell("top", kFindPlain), true), (std::vector<std::string>{"ghost?", "mid?"}));
  // With its former parent now tied to the placeholder, the renamed cell has no parents left and
  // becomes a top cell.
  EXPECT_GE(p->TopCells().Find(b), 0);
  EXPECT_EQ(Names(b, true), (std::vector<std::string>{"leaf"}));
  // B takes the line mid had, so the order of the project file is kept.
  EXPECT_EQ(PrjCells(), (std::vector<std::string>{"top top._00", "B B._01", "leaf leaf._00", "lonely lonely._00"}));
  CheckInvariants(p);
  // To the placeholder's own name: the cell takes its parents.
  ASSERT_TRUE(p->RenameCell("lonely", "ghost"));
  CCell* ghost = p->FindCell("ghost", kFindPlain);
  ASSERT_TRUE(ghost);
  EXPECT_FALSE(p->FindCell("ghost", kFindPlaceholder));
  EXPECT_EQ(Names(ghost, false), (std::vector<std::string>{"top"}));
  // top is its parent now, so it must leave the top-cell list it was in as lonely.
  EXPECT_LT(p->TopCells().Find(ghost), 0);
  CheckInvariants(p);
}

// The edits exist only in the swap image inside the cell's folder, so a rename has to carry that
// file along or they would be lost.
TEST_F(ProjectOperationsTest, ASwappedOutCellRenamedComesBackWithItsEdits) {
  CProject* p = Standard();
  CCell* lonely = p->FindCell("lonely", kFindPlain);
  ASSERT_EQ(lonely->Load(), 1);
  lonely->AddObject(new CBox(Rect{100, 100, 110, 110}), 1);
  lonely->SetModified(1);
  ASSERT_EQ(lonely->SwapOut(), 1);
  ASSERT_TRUE(p->RenameCell("lonely", "alone"));
  EXPECT_TRUE(platform::FileExists(TempPath("p/alone._00/") + kSwapFileName));
  // The same pointer is used after the rename: the cell object lives on under its new name.
  ASSERT_EQ(lonely->Load(), 1);
  // One object from the file and the box added above make 2.
  EXPECT_EQ(lonely->CountObjects(), 2);
}

// Every operation here would reach the outside folder if it followed the link or took the folder
// name as it stands. The outside files are compared at the end.
TEST_F(ProjectOperationsTest, NoOperationTouchesAnythingOutsideTheProject) {
  CProject* p = Standard();
  WriteTempFile("outside/keep.txt", "precious");
  WriteTempFile("outside/layout.1", "also precious");
  const std::string outside = TempPath("outside");
  CCell* lonely = p->FindCell("lonely", kFindPlain);
  // The cell folder turned into a link to the outside folder after the project was opened.
  ASSERT_TRUE(platform::RemoveFolderTree(TempPath("p"), TempPath("p/lonely._00")));
  ASSERT_EQ(symlink(outside.c_str(), TempPath("p/lonely._00").c_str()), 0);
  std::map<std::string, std::string> before;
  Snapshot(outside, "", &before);
  EXPECT_FALSE(p->DeleteCell("lonely"));
  // The return value alone is left open. What must not happen is success together with the cell
  // gone.
  EXPECT_FALSE(p->DeleteCells({"lonely"}, 0) && !p->FindCell("lonely", kFindPlain));
  EXPECT_FALSE(p->RenameCell("lonely", "moved"));
  // Covers the parent folder, a sibling, an absolute path and a nested path; none of them is a
  // plain folder name directly inside the project.
  for (const char* folder : {"..", "../outside", "/tmp", "a/b"}) {
    SCOPED_TRACE(folder);
    lonely->SetFolder(folder);
    EXPECT_FALSE(p->DeleteCell("lonely"));
    EXPECT_FALSE(p->RenameCell("lonely", "moved"));
  }
  lonely->SetFolder("lonely._00");
  // The backup as a whole succeeds and simply leaves out the linked cell folder.
  ASSERT_TRUE(p->Backup("", TempPath("backup"), 0, 0, 0));
  EXPECT_FALSE(platform::GetPathKind(TempPath("backup/lonely._00"), false) != platform::PathKind::kMissing);
  std::map<std::string, std::string> after;
  Snapshot(outside, "", &after);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(platform::FileExists(TempPath("outside/keep.txt")));
}

TEST_F(ProjectOperationsTest, BindingPlacesByNumberAndRefusesWhatIsBound) {
  CProject* p = Standard();
  // Numbers 2 and 5 are bound first, so that number 3 later has to be inserted between them and
  // not appended.
  for (int n : {2, 5}) {
    WriteCell("lib" + std::to_string(n), "c" + std::to_string(n), Bytes(CellModel({}, 1)));
    WriteProject("lib" + std::to_string(n) + "/l.prj", {"c" + std::to_string(n)});
    ASSERT_TRUE(p->BindLibrary(n, TempPath("lib" + std::to_string(n) + "/l.prj")));
  }
  WriteCell("lib3", "ghost", Bytes(CellModel({}, 1)));
  WriteProject("lib3/l.prj", {"ghost"});
  ASSERT_TRUE(p->BindLibrary(3, TempPath("lib3/l.prj")));
  std::vector<int> numbers;
  for (CProject* lib : p->Libraries()) numbers.push_back(lib->GetLibraryNumber());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(PrjLibraries(), (std::vector<int>{1, 2, 3, 5}));
  // The library's "ghost" took the placeholder's place.
  CCell* ghost = p->FindCell("ghost", kFindPlain);
  ASSERT_TRUE(ghost);
  // top referred to a placeholder until now. The library's cell takes over that link, and the
  // placeholder must be gone.
  EXPECT_EQ(ghost->GetProject()->GetLibraryNumber(), 3);
  EXPECT_FALSE(p->FindCell("ghost", kFindPlaceholder));
  EXPECT_EQ(Names(p->FindCell("top", kFindPlain), true), (std::vector<std::string>{"ghost", "mid"}));
  CheckInvariants(p);
  const std::string state = State(p);
  platform::testing::LogCapture log;
  // lib5 is already bound as number 5, but the message is about the number 3 that was asked for.
  EXPECT_FALSE(p->BindLibrary(3, TempPath("lib5/l.prj")));
  EXPECT_TRUE(log.Contains("Reference library number 3 is already being used."));
  // The project's own file counts as in use, so a project cannot become its own library.
  EXPECT_FALSE(p->BindLibrary(7, TempPath("p/p.prj")));
  EXPECT_TRUE(log.Contains("is already being used."));
  EXPECT_FALSE(p->BindLibrary(7, ""));
  EXPECT_EQ(State(p), state);
}

TEST_F(ProjectOperationsTest, BindingAFolderNumbersOnFollowingNoLink) {
  CProject* p = Standard();
  WriteCell("lib7", "c7", Bytes(CellModel({}, 1)));
  WriteProject("lib7/l.prj", {"c7"});
  // Makes 7 the highest number in use, so the folder's libraries are numbered from 8.
  ASSERT_TRUE(p->BindLibrary(7, TempPath("lib7/l.prj")));
  // "b.PRJ" checks that the extension is matched without regard to case, and x/a.prj that
  // subfolders are searched.
  for (const char* lib : {"all/x/a.prj", "all/b.PRJ", "all/c.prj"}) WriteProject(lib, {});
  // Reachable from the searched folder only through links, once by folder and once by file. Its
  // absence from the result shows that neither link was followed.
  WriteProject("elsewhere/d.prj", {});
  ASSERT_EQ(symlink(TempPath("elsewhere").c_str(), TempPath("all/link").c_str()), 0);
  ASSERT_EQ(symlink(TempPath("elsewhere/d.prj").c_str(), TempPath("all/e.prj").c_str()), 0);
  // One more that fails (another technology, refused), still taking its number.
  WriteTempFile("all/x/z.prj", "[CHIP]\nTECH_FILE\tother.tch\n[COMMON]\n");
  prompts_.AnswerMessageBox(platform::IDNO);
  // Subfolder x comes first: a.prj gets 8 and the refused z.prj uses up 9, so b.PRJ and c.prj
  // become 10 and 11. One failure does not make the call fail.
  ASSERT_TRUE(p->BindLibrariesInFolder(TempPath("all")));
  std::vector<std::string> bound;
  for (CProject* lib : p->Libraries())
    bound.push_back(std::to_string(lib->GetLibraryNumber()) + " " + lib->GetFileName());
  EXPECT_EQ(bound, (std::vector<std::string>{"1 lib.prj", "7 l.prj", "8 a.prj", "10 b.PRJ", "11 c.prj"}));
  CheckInvariants(p);
}

TEST_F(ProjectOperationsTest, UnbindingClosesItsCellsAndLeavesPlaceholders) {
  CProject* p = Standard();
  CCell* lonely = p->FindCell("lonely", kFindPlain);
  // lonely places libcell (as if edited and saved).
  WriteCell("p", "lonely", Bytes(CellModel({"libcell"}, 1)));
  // The file of lonely was replaced behind the project's back, so the links have to be rebuilt
  // before they show libcell.
  p->RebuildHierarchy();
  ASSERT_EQ(Names(lonely, true), (std::vector<std::string>{"libcell"}));
  CCell* libtop = p->FindCell("libtop", kFindPlain);
  libtop->SetFlags(kCellOpen);
  // The close command now reports success while the cell stays open, which must stop the unbinding
  // before the project file changes.
  commands_.keep_open = true;
  platform::testing::LogCapture log;
  EXPECT_FALSE(p->UnbindLibrary(1));
  EXPECT_TRUE(log.Contains("ERROR>  Can't close cell 'libtop'\r\n"));
  EXPECT_EQ(PrjLibraries(), (std::vector<int>{1}));
  commands_.keep_open = false;
  EXPECT_FALSE(p->UnbindLibrary(0));
  EXPECT_TRUE(log.Contains("ERROR>  Library number 0 is Project.\r\n"));
  EXPECT_FALSE(p->UnbindLibrary(4));
  EXPECT_FALSE(p->UnbindLibraryByName(TempPath("p/p.prj")));
  ASSERT_TRUE(p->UnbindLibraryByName(TempPath("lib/lib.prj")));
  EXPECT_EQ(commands_.runs.back(), "CloseCell libtop");
  EXPECT_TRUE(p->Libraries().GetSize() == 0);
  EXPECT_TRUE(PrjLibraries().empty());
  // lonely still names libcell, so a placeholder takes its place, while libtop, which no project
  // cell placed, disappears altogether.
  EXPECT_EQ(Names(lonely, true), (std::vector<std::string>{"libcell?"}));
  EXPECT_FALSE(p->FindCell("libtop", kFindAny));
  CheckInvariants(p);
}

// Merging copies the library's cells into the project and drops the library. Copies come first and
// the project file last, so until then a failure can be undone by deleting the copies.
TEST_F(ProjectOperationsTest, MergingCopiesFirstAndLeavesTheLibraryBoundWhenACopyFails) {
  CProject* p = Standard();
  // A folder of the name libcell would take exists in the project.
  ASSERT_TRUE(platform::CreateFolder(TempPath("p/libcell._00")) == platform::CreateResult::kCreated);
  // libtop's file is missing: the merge refuses and removes what it copied.
  ASSERT_TRUE(platform::RenameFile(TempPath("lib/libtop._00/layout.1"), TempPath("lib/libtop.saved")));
  // Recorded after the obstacles are in place, so they belong to the state a refusal has to
  // restore.
  const auto disk = Disk();
  const std::string state = State(p);
  EXPECT_FALSE(p->MergeLibrary(1, nullptr));
  EXPECT_EQ(Disk(), disk);
  EXPECT_EQ(State(p), state);
  ASSERT_TRUE(platform::RenameFile(TempPath("lib/libtop.saved"), TempPath("lib/libtop._00/layout.1")));
  // The project file cannot be written: the same.
  const auto disk2 = Disk();
  FailNthFile(3);  // two cell copies, then the project file
  EXPECT_FALSE(p->MergeLibrary(1, nullptr));
  platform::SetWriteFaultHook(nullptr);
  EXPECT_EQ(Disk(), disk2);
  EXPECT_EQ(State(p), state);

  ASSERT_TRUE(p->MergeLibrary(1, nullptr));
  EXPECT_EQ(p->Libraries().GetSize(), 0);
  EXPECT_TRUE(PrjLibraries().empty());
  // Merged cells are appended in library order. libcell gets 01 because its 00 folder exists,
  // libtop gets 00, and the shadowed leaf is not taken over.
  EXPECT_EQ(PrjCells(), (std::vector<std::string>{"top top._00", "mid mid._00", "leaf leaf._00", "lonely lonely._00",
                                                  "libcell libcell._01", "libtop libtop._00"}));
  CCell* libtop = p->FindCell("libtop", kFindPlain);
  ASSERT_TRUE(libtop);
  EXPECT_EQ(libtop->GetProject(), p);
  // The cell was read-only as a library member; belonging to the project now, it can be edited.
  EXPECT_FALSE(libtop->IsReadOnly());
  EXPECT_FALSE(libtop->IsLibraryMember());
  EXPECT_EQ(Names(libtop, true), (std::vector<std::string>{"libcell"}));
  // The copy is byte for byte; merging without a technology does not rewrite the file.
  EXPECT_EQ(ReadFileBytes(TempPath("p/libtop._00/layout.1")), ReadFileBytes(TempPath("lib/libtop._00/layout.1")));
  // The library's shadowed leaf stays in the library folder, the project's leaf is untouched.
  EXPECT_EQ(p->FindCell("leaf", kFindPlain)->GetFolder(), "leaf._00");
  CheckInvariants(p);
}

TEST_F(ProjectOperationsTest, MergingChosenCellsTakesWhatTheyPlaceAndDropsForeignLayers) {
  CProject* p = Standard();
  // libcell holds a box on "poly", which the library's technology does not have.
  cf::CellFileModel m = CellModel({}, 2);
  // The third object, on a layer missing from the technology passed to the merge.
  m.layers.push_back({"poly", {BoxElement(10, 0, 0)}});
  WriteCell("lib", "libcell", Bytes(m));
  Technology lib_tech;
  lib_tech.names = {"metal1"};
  CProject* lib = p->Libraries()[0];
  // Only libtop is chosen. libcell has to come along because libtop places it, and would otherwise
  // be left as a placeholder once taken out of the library.
  ASSERT_TRUE(p->MergeLibraryCells(1, {lib->FindCell("libtop", kFindPlain)}, &lib_tech));
  EXPECT_TRUE(p->FindCell("libtop", kFindPlain));
  CCell* libcell = p->FindCell("libcell", kFindPlain);
  ASSERT_TRUE(libcell);
  EXPECT_EQ(libcell->GetProject(), p);
  ASSERT_EQ(libcell->Load(), 1);
  // The file held 2 + 1 objects; the one on "poly" was dropped in the project's copy.
  EXPECT_EQ(libcell->CountObjects(), 2);
  // The library's file is as it was.
  EXPECT_EQ(ReadFileBytes(TempPath("lib/libcell._00/layout.1")), Bytes(m));
  CheckInvariants(p);
}

TEST_F(ProjectOperationsTest, TheReadOnlySwitchAsksWithItsTexts) {
  CProject* p = Standard();
  // With both the project and a cell modified, the switch has two things to ask about saving
  // before it comes to the cells' own flags.
  p->SetChanged(1);
  CCell* lonely = p->FindCell("lonely", kFindPlain);
  lonely->SetModified(1);
  prompts_.AnswerMessageBox(platform::IDYES);  // save the project file
  prompts_.AnswerMessageBox(platform::IDYES);  // save all cells
  prompts_.AnswerMessageBox(platform::IDYES);  // mark the cells too
  p->SetReadOnly(1);
  ASSERT_GE(prompts_.Calls().size(), 2u);
  EXPECT_EQ(prompts_.Calls()[0].text,
            "Project 'p.prj' is modified.\nDo you want to save the changes before marking it read-only?\n");
  EXPECT_EQ(prompts_.Calls()[0].caption, "Read-only Project");
  EXPECT_EQ(prompts_.Calls().back().text,
            "One or more writable cells exist in this project.\nDo you also want to mark all structures read-only?");
  EXPECT_TRUE(p->IsReadOnly());
  // The switch reaches the files as well as the flags in memory, for the project file and for the
  // cell.
  EXPECT_TRUE(platform::IsReadOnly(TempPath("p/p.prj")));
  EXPECT_TRUE(lonely->IsReadOnly());
  EXPECT_TRUE(platform::IsReadOnly(TempPath("p/lonely._00/layout.1")));
  // Back to writable: the saving question speaks of marking read-only all the same.
  p->SetChanged(1);
  prompts_.AnswerMessageBox(platform::IDNO);
  prompts_.AnswerMessageBox(platform::IDNO);
  p->SetReadOnly(0);
  // The saving question is the last but one; the final prompt was the second No.
  EXPECT_EQ(prompts_.Calls()[prompts_.Calls().size() - 2].text,
            "Project 'p.prj' is modified.\nDo you want to save the changes before marking it read-only?\n");
  EXPECT_FALSE(p->IsReadOnly());
  // That No left the cells alone, so the project is writable again while lonely stays read-only.
  EXPECT_TRUE(lonely->IsReadOnly());
}

}  // namespace
