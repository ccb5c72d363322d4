/*
 * Drives CProject through small project files written to a temp folder: opening, cell lookup by
 * mode, library handling, cell hierarchy, saving, and the technology and close commands. A test
 * first writes the libraries and cell files it needs, then calls Open, which writes the project
 * text, makes the project current and reads it. Checks then look at the cell and library lists, at
 * the captured log, or at the project file after a save. The current project and the command
 * handler are global pointers to objects owned by the tests, so they have to be reset before those
 * objects stop mattering.
 */
#include "editor/database/project.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "platform/base/files.h"
#include "platform/base/prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

class ProjectTest : public platform::testing::TempDirTest {
 protected:
  void TearDown() override {
    // The current project is a plain pointer to an object the test body owned, so it is cleared
    // before the base class tears the fixture down.
    SetCurrentProject(nullptr);
    TempDirTest::TearDown();
  }
  // Opens `prj` (written into the temp folder) as the current project.
  std::unique_ptr<CProject> Open(const std::string& name, const std::string& text, bool* ok) {
    // The result of the open goes out through `ok` and the project is returned either way, so a
    // test can decide for itself whether a failed open is an error.
    auto p = std::make_unique<CProject>();
    p->SetFilePath(WriteTempFile(name, text));
    p->SetLibraryNumber(0);
    p->SetLayerNames(&layers_);
    // Path, library number, layer names and the current project are all set before Open() runs,
    // since reading the file may already depend on them.
    SetCurrentProject(p.get());
    *ok = p->Open();
    return p;
  }
  // A cell file placing `children` by name.
  void WriteCell(const std::string& folder, const std::vector<std::string>& children) {
    platform::CreateFolders(TempPath(folder));
    // The scratch project is never opened or saved. It gives the cell a project path in the temp
    // folder, so the cell file lands where a p.prj in the same folder will look for it.
    CProject scratch;
    scratch.SetFilePath(TempPath("scratch.prj"));
    CCell cell;
    cell.SetProject(&scratch);
    cell.SetFolder(folder);
    cell.SetFlags(kCellLoaded);
    for (const auto& child : children) {
      auto* i = new CInstance();
      i->SetKind(kKindInstance);
      i->SetCellName(child);
      i->SetTransform(new CTransform());
      cell.AddObject(i, 1);
    }
    scratch.SetLayerNames(&layers_);
    // ASSERT_EQ returns from the enclosing function, which therefore has to be void. A failure
    // here ends the helper, not the calling test.
    ASSERT_EQ(cell.Save(), kSaveOk);
  }
  // Projects hold a pointer to this list. As a fixture member it outlives each project local to a
  // test body.
  CLayerNameList layers_{{"metal1"}};
};

TEST_F(ProjectTest, FindCellModesAndNamesakes) {
  // The library's "abc" and the project's "ABC" differ in case alone, which is enough to make them
  // namesakes; "X" exists in the library only.
  WriteTempFile("lib/lib.prj", "[CHIP]\nTECH_FILE\tt.tec\n[COMMON]\nCELL\tabc\tabc._00\nCELL\tX\tX._00\n");
  platform::testing::LogCapture log;
  bool ok;
  auto p = Open("p.prj",
                "[CHIP]\nTECH_FILE\tt.tec\nLIB\t\t1\t" + TempPath("lib/lib.prj") + "\n[COMMON]\nCELL\tABC\tABC._00\n",
                &ok);
  ASSERT_TRUE(ok);
  CCell* own = p->FindCell("ABC", kFindPlain);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetProject(), p.get());
  CCell* lib = p->FindCell("abc", kFindShadowed);
  ASSERT_TRUE(lib);
  EXPECT_TRUE(lib->IsLibraryMember());
  EXPECT_TRUE(lib->IsReadOnly());
  EXPECT_TRUE(log.Contains("WARNING>  Cell 'abc' already exists."));
  EXPECT_EQ(p->FindCell("abc", kFindPlain), nullptr);
  // Without regard to case both cells match, and the project's own cell wins over the shadowed
  // one.
  EXPECT_EQ(p->FindCell("abc", kFindAnyNoCase), own);
  EXPECT_EQ(p->FindCell("X", 5), nullptr);
  EXPECT_EQ(p->FindCell("X", kFindPlaceholder), nullptr);
  EXPECT_EQ(p->FindLibraryByNumber(1)->GetLibraryNumber(), 1);
}

// The name index follows every change of the list, without a rebuild between lookups: a repeated CELL
// line is warned about once per repetition, and a placeholder is found behind a crowd of namesakes.
TEST_F(ProjectTest, TheNameIndexFollowsAddsRenamesAndRemovals) {
  platform::testing::LogCapture log;
  std::string text = "[CHIP]\n[COMMON]\n";
  for (int i = 0; i < 4; ++i) text += "CELL\tsame\tsame._00\n";
  text += "CELL\tother\tother._00\n";
  bool ok;
  auto p = Open("p.prj", text, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->Cells().GetSize(), 5);
  int warnings = 0;
  // Each comparison adds 0 or 1. Four equal lines give three warnings, as the first one repeats
  // nothing.
  for (const auto& line : log.Lines()) warnings += line.text == "WARNING>  Cell 'same' already exists.\r\n";
  EXPECT_EQ(warnings, 3);
  CCell* first = p->FindCell("same", kFindPlain);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, p->Cells()[0]);
  EXPECT_EQ(p->FindCell("same", kFindShadowed), p->Cells()[1]);

  auto* ghost = new CCell();
  ghost->SetName("same");
  ghost->SetFlags(kCellPlaceholder);
  ASSERT_TRUE(p->AddCell(ghost));
  EXPECT_FALSE(p->AddCell(ghost));  // once in the list
  // The ghost stands behind four cells named "same", so the placeholder search has to pass over
  // all of them.
  EXPECT_EQ(p->FindCell("same", kFindPlaceholder), ghost);
  EXPECT_EQ(p->FindCell("SAME", kFindAnyNoCase), first);

  CCell* other = p->FindCell("other", kFindPlain);
  ASSERT_TRUE(p->RenameCell(other, "renamed"));
  EXPECT_EQ(p->FindCell("other", kFindAny), nullptr);
  EXPECT_EQ(p->FindCell("RENAMED", kFindAnyNoCase), other);
  other->SetName("direct");  // behind the index's back: the old name no longer finds it
  EXPECT_EQ(p->FindCell("renamed", kFindAny), nullptr);
  // SetName on the cell does not tell the project, so the index has to be rebuilt before the new
  // name can be relied on. RenameCell needs no such step.
  p->ReindexCells();
  EXPECT_EQ(p->FindCell("direct", kFindPlain), other);

  ASSERT_TRUE(p->RemoveCell(first));
  EXPECT_EQ(p->FindCell("same", kFindAny), p->Cells()[0]);  // the first namesake left
  // The namesakes left stay shadowed: taking out the first does not promote the next, so a plain
  // search finds none.
  EXPECT_EQ(p->FindCell("same", kFindPlain), nullptr);
  EXPECT_FALSE(p->RemoveCell(first));
  // RemoveCell takes the cell out of the list without deleting it; from then on the caller owns
  // it.
  delete first;
  ASSERT_TRUE(p->RemoveCell(ghost));
  EXPECT_EQ(p->FindCell("same", kFindPlaceholder), nullptr);
  delete ghost;
}

TEST_F(ProjectTest, LibraryLinesAreOrderedAndCheckedAndMissingOnesKept) {
  WriteTempFile("a.prj", "[CHIP]\n[COMMON]\n");
  WriteTempFile("b.prj", "[CHIP]\n[COMMON]\n");
  const std::string a = TempPath("a.prj"), b = TempPath("b.prj");
  bool ok;
  // Library 5 is listed before library 2 on purpose: the list in memory and the saved file must
  // both come out in order of number.
  auto p = Open("p.prj", "[CHIP]\nLIB\t\t5\t" + b + "\nLIB\t\t2\t" + a + "\n[COMMON]\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(p->Libraries().GetSize(), 2);
  EXPECT_EQ(p->Libraries()[0]->GetLibraryNumber(), 2);
  EXPECT_TRUE(p->IsChanged());  // no times recorded
  ASSERT_TRUE(p->SaveProjectFile());
  const std::string text = ReadFileBytes(TempPath("p.prj"));
  EXPECT_LT(text.find("LIB\t\t2\t"), text.find("LIB\t\t5\t"));
  bool again_ok;
  // Writes the saved text back unchanged, so this open reads exactly what SaveProjectFile
  // produced.
  auto again = Open("p.prj", text, &again_ok);
  ASSERT_TRUE(again_ok);
  EXPECT_FALSE(again->IsChanged());  // times written with the lines

  // Number 0 and a number used twice each fail the whole open, unlike a library file that is
  // merely missing.
  for (const char* bad : {"LIB\t\t0\tx.prj\n", "LIB\t\t2\ta.prj\nLIB\t\t2\tb.prj\n"}) {
    bool bad_ok;
    Open("bad.prj", std::string("[CHIP]\n") + bad + "[COMMON]\n", &bad_ok);
    EXPECT_FALSE(bad_ok) << bad;
  }
}

TEST_F(ProjectTest, CellFoldersOutsideTheProjectAreRefused) {
  platform::testing::LogCapture log;
  bool ok;
  auto p = Open("p.prj", "[CHIP]\n[COMMON]\nCELL\tevil\t../evil\nCELL\tgood\tgood._00\n", &ok);
  // A refused folder costs only its own CELL line; the open succeeds and the next cell is still
  // read.
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->FindCell("evil", kFindAny), nullptr);
  EXPECT_NE(p->FindCell("good", kFindPlain), nullptr);
  EXPECT_TRUE(log.Contains("Cell 'evil' skipped"));
}

// From 64 CELL lines on the project folder is listed once: the same links, refusals and levels.
TEST_F(ProjectTest, ManyCellLinesAreCheckedAgainstOneListingOfTheFolder) {
  WriteCell("top._00", {"mid"});
  WriteCell("mid._00", {"leaf"});
  WriteCell("leaf._00", {});
  ASSERT_EQ(0, symlink("/tmp", TempPath("out._00").c_str()));
  std::string text = "[CHIP]\n[COMMON]\nCELL\ttop\ttop._00\nCELL\tmid\tmid._00\nCELL\tleaf\tleaf._00\n"
                     "CELL\tout\tout._00\n";
  // With the four lines above this makes 74 CELL lines, past the 64 at which the single listing is
  // used.
  for (int i = 0; i < 70; ++i) text += "CELL\tnew" + std::to_string(i) + "\tnew" + std::to_string(i) + "._00\n";
  platform::testing::LogCapture log;
  bool ok;
  auto p = Open("p.prj", text, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(log.Contains("Cell 'out' skipped: The cell folder '" + TempPath("out._00") + "' is a link."));
  EXPECT_EQ(p->FindCell("out", kFindAny), nullptr);
  CCell* top = p->FindCell("top", kFindPlain);
  CCell* mid = p->FindCell("mid", kFindPlain);
  ASSERT_TRUE(top && mid && p->FindCell("new69", kFindPlain));
  // 74 lines less the refused link.
  EXPECT_EQ(p->Cells().GetSize(), 73);
  ASSERT_EQ(top->Children().GetSize(), 1);
  EXPECT_EQ(top->Children()[0], mid);
  // Two steps down, from top to mid to leaf.
  EXPECT_EQ(top->GetLevel(), 2);
  // The 70 new cells and top; mid and leaf are placed by other cells and so are not top cells.
  EXPECT_EQ(p->TopCells().GetSize(), 71);  // top and the cells without files
}

TEST_F(ProjectTest, HierarchyWithPlaceholdersTopCellsAndLevels) {
  // "gone" has no CELL line in the project, so opening has to create a placeholder for it.
  WriteCell("top._00", {"mid", "gone"});
  WriteCell("mid._00", {"leaf", "leaf"});
  WriteCell("leaf._00", {});
  bool ok;
  auto p = Open("p.prj", "[CHIP]\n[COMMON]\nCELL\ttop\ttop._00\nCELL\tmid\tmid._00\nCELL\tleaf\tleaf._00\n", &ok);
  ASSERT_TRUE(ok);
  CCell* top = p->FindCell("top", kFindPlain);
  CCell* mid = p->FindCell("mid", kFindPlain);
  CCell* gone = p->FindCell("gone", kFindPlaceholder);
  ASSERT_TRUE(top && mid && gone);
  EXPECT_EQ(p->TopCells().GetSize(), 1);
  EXPECT_EQ(p->TopCells()[0], top);
  EXPECT_EQ(mid->Children().GetSize(), 1);  // each child once
  EXPECT_EQ(top->GetLevel(), 2);
  ASSERT_TRUE(p->SaveProjectFile());
  EXPECT_EQ(ReadFileBytes(TempPath("p.prj")).find("gone"), std::string::npos);  // placeholders not written
}

TEST_F(ProjectTest, MissingLibraryInTheMiddleStaysAndTheOpenGoesOn) {
  WriteTempFile("a.prj", "[CHIP]\n[COMMON]\nCELL\tx\tx._00\n");
  WriteTempFile("c.prj", "[CHIP]\n[COMMON]\n");
  platform::testing::LogCapture log;
  bool ok;
  // Library 2 is listed last, but ordering by number puts the missing one between the two that
  // exist.
  auto p = Open("p.prj",
                "[CHIP]\nLIB\t\t1\t" + TempPath("a.prj") + "\nLIB\t\t3\t" + TempPath("c.prj") + "\nLIB\t\t2\t" +
                    TempPath("gone.prj") + "\n[COMMON]\n",
                &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(p->IsOpened());
  EXPECT_EQ(p->Libraries().GetSize(), 3);
  EXPECT_TRUE(log.Contains("WARNING>  Library 2"));
  // A library cell with no namesake in the project is found by a plain search.
  EXPECT_NE(p->FindCell("x", kFindPlain), nullptr);
  ASSERT_TRUE(p->SaveProjectFile());
  // The line of a missing library survives a save, so the reference is not lost while its file is
  // absent.
  EXPECT_NE(ReadFileBytes(TempPath("p.prj")).find("gone.prj"), std::string::npos);
}

// Stands in for the command interpreter: notes each command with its first argument, if any, and
// returns `answer` to all of them.
struct RecordingCommands : CProjectCommands {
  std::vector<std::string> seen;
  int answer = 1;
  int RunCommand(const std::string& name, const std::vector<std::string>& args) override {
    seen.push_back(name + (args.empty() ? "" : " " + args[0]));
    return answer;
  }
};

TEST_F(ProjectTest, OpenLoadsTheTechnologyAndCloseRunsTheCommand) {
  WriteTempFile("t.tec", "x");
  RecordingCommands commands;
  commands.answer = 0;
  // Installed before Open, which already issues LoadTech. The previous handler is put back below
  // because `commands` is local to this test.
  CProjectCommands* previous = SetProjectCommands(&commands);
  platform::testing::LogCapture log;
  bool ok;
  auto p = Open("p.prj", "[CHIP]\nTECH_FILE\tt.tec\n[COMMON]\n", &ok);
  EXPECT_TRUE(ok);  // a technology that fails to load is reported, not fatal
  ASSERT_EQ(commands.seen.size(), 1u);
  // The relative name in the project file reaches the command as a full path beside that file.
  EXPECT_EQ(commands.seen[0], "LoadTech " + TempPath("t.tec"));
  EXPECT_TRUE(log.Contains("could not be loaded"));
  commands.answer = 1;
  EXPECT_EQ(p->Close(), 1);
  EXPECT_EQ(commands.seen.back(), "CloseProject");
  SetProjectCommands(previous);
  // Close would go to a previous handler if there were one, so the result without an interpreter
  // is checked only when none was set.
  if (!previous) {
    EXPECT_EQ(p->Close(), 0);  // no interpreter
  }
}

TEST_F(ProjectTest, TechFileNameIsReadAsWritten) {
  // Spaces around the name are kept while the line end is cut, CRLF included. The keyword matches
  // in either case and outside [CHIP], a line starting with # does not count, and a missing line
  // or value gives an empty name.
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {{"[CHIP]\nTECH_FILE\t my.tec \n", " my.tec "},
               {"# TECH_FILE\tno\n[COMMON]\ntech_file\tlate.tec\r\n", "late.tec"},
               {"[CHIP]\nLIB\t\t1\tx\n", ""},
               {"TECH_FILE\n", ""}};
  for (const Case& c : cases) EXPECT_EQ(CProject::ReadTechFileName(WriteTempFile("t.prj", c.text)), c.value) << c.text;
  platform::testing::LogCapture log;
  EXPECT_EQ(CProject::ReadTechFileName(TempPath("none.prj")), "");
  // An unreadable file also yields an empty name; only the log tells it from a project without a
  // technology.
  EXPECT_TRUE(log.Contains("ERROR>  Failed to open project file."));
}

}  // namespace
