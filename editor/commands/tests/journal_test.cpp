/*
 * Checks the per-cell journal, the text file in a cell's folder that takes down editing commands
 * and can be replayed later. When recording, a line goes through the interpreter to a handler,
 * which calls RecordCommand(), and that appends to the journal of the active cell. When replaying,
 * the file's lines are filtered, their object ids translated, and the rest run through the same
 * handlers, which note them in ran_. The journal factory must be installed before a cell is made,
 * and a replay needs its answer to the message box queued first. Save, load and destruction of a
 * cell each treat the file differently, and tests cover all three.
 */
#include "editor/commands/journal.h"

#include <gtest/gtest.h>

#include "editor/commands/command_interpreter.h"
#include "editor/commands/tests/fake_host.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"

using commands_test::FakeHost;
using commands_test::FakeView;
using platform::testing::LogCapture;
using platform::testing::StrictPrompts;

namespace {

// What a new journal starts with: the version line, then the settings in force as commands, so a
// replay draws under the same conditions. Text and order must match the fake host's defaults
// exactly. Where all layers agree one ALL line is written, as for VLayer; where they differ they
// are named on an ON and an OFF line, as for SLayer.
const char kSnapshot[] =
    "[VERSION=PRO]\n"
    "SnapMode straight\n"
    "Layer metal1\n"
    "SCircleSize 50\n"
    "SGscale 0.100 0.100\n"
    "SGrid 1 5\n"
    "SAutoGroup OFF\n"
    "SAutoDeselect ON\n"
    "SAllowInvalidPolygon OFF\n"
    "SKeep OFF\n"
    "SAllowHole OFF\n"
    "SIgnoreLayer ON\n"
    "SUndoHistory 50\n"
    "SUndoSelection ON\n"
    "VKind ON BD CB EB PB PC TX TO SE\n"
    "VKind OFF SO PR\n"
    "SKind ON BD CB EB PB PC TX TO SE\n"
    "SKind OFF SO PR\n"
    "VLayer ON ALL\n"
    "SLayer ON metal1 diff\n"
    "SLayer OFF poly\n";

// Sets up a project with one loaded cell, "INV", as the active cell of a fake view, journaling
// switched on, and a recording handler on every code. Tests replace single handlers when they need
// a command to change something.
class JournalTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The factory is a process-wide setting. It goes in before NewCell() so that the cell gets a
    // CJournal, and the old one is kept for TearDown().
    previous_factory_ = SetCellJournalFactory(&factory_);
    project_.SetFilePath(TempPath("p.prj"));
    project_.SetLibraryNumber(0);
    project_.SetLayerNames(&layers_);
    SetCurrentProject(&project_);
    host_.project = &project_;
    host_.view = &view_;
    host_.interpreter = &interp_;
    host_.settings.disable_journaling = 0;
    // Turns off index 1, "poly", so that the snapshot has a mixed layer list to write.
    host_.pane.selectable[1] = false;
    cell_ = NewCell("INV");
    view_.cell = cell_;
    // Every command succeeds, records what it saw and journals itself like an editing handler.
    for (int code : interp_.Codes())
      interp_.SetHandler(code, [this](CCommandInterpreter&, int, CCommand& c) {
        // ToText() joins the arguments without quotes, so a quoted "two words" appears in ran_ as
        // plain words.
        ran_.push_back(c.ToText());
        RecordCommand(c);
        return 1;
      });
  }
  // The globals are put back here because the objects they point to are members of the fixture and
  // die right after.
  void TearDown() override {
    SetCurrentProject(nullptr);
    SetCellJournalFactory(previous_factory_);
    TempDirTest::TearDown();
  }
  // The journal is a file in the cell's folder, so the folder has to exist on disk before anything
  // is recorded. The loaded flag is set by hand because this cell was never read from a file;
  // tests that want a real read clear it before Load().
  CCell* NewCell(const std::string& name) {
    auto* cell = new CCell();
    cell->SetName(name);
    cell->SetProject(&project_);
    project_.AddCell(cell);
    cell->SetFolder(cell->MakeFolderName());
    platform::CreateFolder(cell->GetFolderPath());
    cell->SetFlags(kCellLoaded);
    return cell;
  }
  // The cast is unchecked and holds only while factory_ is the installed factory.
  CJournal* Journal() { return static_cast<CJournal*>(cell_->GetJournal()); }
  std::string JournalPath() { return platform::JoinPath(cell_->GetFolderPath(), kJournalFileName); }
  int Run(const std::string& line) {
    CCommand c;
    c.ParseLine(line);
    return interp_.Execute(c);
  }
  void WriteJournal(const std::string& text) { platform::WriteWholeFile(JournalPath(), text); }

  // Members are destroyed in reverse order, so being declared first lets the factory outlive
  // project_.
  CJournalFactory factory_;
  CCellJournalFactory* previous_factory_ = nullptr;
  CLayerNameList layers_{{"metal1", "poly", "diff"}};
  FakeHost host_;
  FakeView view_;
  CCommandInterpreter interp_;
  CProject project_;
  CCell* cell_ = nullptr;
  std::vector<std::string> ran_;
};

}  // namespace

TEST_F(JournalTest, FirstCommandWritesHeaderSnapshotAndLine) {
  ASSERT_NE(Journal(), nullptr);
  EXPECT_EQ(Journal()->GetPath(), JournalPath());
  EXPECT_EQ(Run("Rectangle metal1 0,0 5,5"), 1);
  // The handler gets the completed word, so the abbreviation "rectan" is journaled as "rectangle"
  // and does not depend on later changes to the keyword table.
  EXPECT_EQ(Run("rectan metal1 1,1 @2,@2"), 1);
  CCommand label;
  label.SetName("Label");
  // Arguments are added one by one, not parsed, so that one of them can hold blanks and quotes.
  for (const char* a : {"two words", "metal1", "0,0"}) label.AddArg(a);
  RecordCommand(label);
  CCommand quoted;
  quoted.SetName("label");
  for (const char* a : {"say \"hi\" 100%", "metal1", "1,1"}) quoted.AddArg(a);
  RecordCommand(quoted);
  // One snapshot for four commands, written with the first. An argument with blanks is quoted and
  // an inner quote is doubled. This cell was never saved, so there is no setitemnumber line.
  EXPECT_EQ(ReadFileBytes(JournalPath()), std::string(kSnapshot) +
                                              "rectangle metal1 0,0 5,5\n"
                                              "rectangle metal1 1,1 @2,@2\n"
                                              "label \"two words\" metal1 0,0\n"
                                              "label \"say \"\"hi\"\" 100%\" metal1 1,1\n");
  EXPECT_EQ(CJournal::SplitLine("label \"say \"\"hi\"\" 100%\" metal1 1,1"),
            (std::vector<std::string>{"label", "say \"hi\" 100%", "metal1", "1,1"}));
  EXPECT_EQ(Journal()->IsReplayOffered(), 0);
}

// A line feed inside an argument would end the journal line and run the rest as a command of its own:
// it is written \n inside quotes, and a backslash that would read as an escape is doubled.
TEST_F(JournalTest, LineFeedsAndBackslashesInArgumentsReadBackAsWritten) {
  const struct {
    const char* arg;
    const char* written;
  } cases[] = {
      {"a\nb", "\"a\\nb\""},
      {"say \"hi\"\nto \\n you", "\"say \"\"hi\"\"\\nto \\\\n you\""},
      {"back\\\\slash", "back\\\\slash"},            // unquoted: written as it stands
      {"x \\\\ y", "\"x \\\\\\ y\""},                  // a double backslash stays two after reading
      {"end\\", "end\\"},
      {"tail \\", "\"tail \\\""},                     // a last backslash before the closing quote
      {"slash\\\nfeed", "\"slash\\\\\\nfeed\""},       // a backslash right before a line feed
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CJournal::QuoteArgument(c.arg), c.written) << c.arg;
    const std::string line = CJournal::FormatLine("Label", {c.arg, "poly", "0,0"});
    // The file is read line by line, so a raw line feed must not get through for any argument.
    EXPECT_EQ(line.find('\n'), std::string::npos) << c.arg;
    EXPECT_EQ(CJournal::SplitLine(line), (std::vector<std::string>{"label", c.arg, "poly", "0,0"})) << c.arg;
  }
}

TEST_F(JournalTest, DisabledJournalingWritesNothing) {
  host_.settings.disable_journaling = 1;
  // The command itself still succeeds; only the record is left out.
  EXPECT_EQ(Run("Rectangle metal1 0,0 5,5"), 1);
  EXPECT_FALSE(platform::FileExists(JournalPath()));
}

// A save makes the recorded commands obsolete, so the file goes away and the next command starts a
// new one. Its setitemnumber line holds the next object id at the time of the save: two boxes took
// ids 0 and 1, so it says 2, although two more boxes exist by the time the line is written.
TEST_F(JournalTest, SaveRenewsTheJournalWithTheIdsOfTheSave) {
  Run("Rectangle metal1 0,0 5,5");
  cell_->AddObject(new CBox(Rect{0, 0, 10, 10}), 1);
  cell_->AddObject(new CBox(Rect{0, 0, 20, 20}), 1);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  EXPECT_FALSE(platform::FileExists(JournalPath()));
  ASSERT_NE(Journal(), nullptr);
  // Without a new command the renewed journal reports 1, whereas the journal in the first test
  // reports 0 after recording.
  EXPECT_EQ(Journal()->IsReplayOffered(), 1);
  // Several objects made by the first command after the save do not move the number.
  cell_->AddObject(new CBox(Rect{0, 0, 30, 30}), 1);
  cell_->AddObject(new CBox(Rect{0, 0, 40, 40}), 1);
  Run("Rectangle metal1 0,0 5,5");
  std::string text = ReadFileBytes(JournalPath());
  EXPECT_NE(text.find("SLayer OFF poly\nsetitemnumber 2\nrectangle metal1 0,0 5,5\n"), std::string::npos) << text;
}

TEST_F(JournalTest, LoadingACellKeepsItsPendingJournal) {
  ASSERT_EQ(cell_->Save(), kSaveOk);
  WriteJournal("[VERSION=PRO]\nrectangle metal1 0,0 1,1\n");
  // Makes Load() read the file again; the journal beside it may be all that is left of unsaved
  // work and must survive that.
  cell_->ClearFlags(kCellLoaded);
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_TRUE(platform::FileExists(JournalPath()));
}

TEST_F(JournalTest, DestroyingTheCellDeletesItsJournalAndNoFactoryLeavesFilesAlone) {
  Run("Rectangle metal1 0,0 5,5");
  ASSERT_TRUE(platform::FileExists(JournalPath()));
  // Taken before the delete, because JournalPath() goes through cell_.
  std::string path = JournalPath();
  // The cell leaves the project first, so the project is not left with a pointer to a deleted
  // cell.
  project_.RemoveCell(cell_);
  delete cell_;
  EXPECT_FALSE(platform::FileExists(path));

  // Without a factory a cell has no journal object, so nothing deletes the file in its folder when
  // it is destroyed.
  SetCellJournalFactory(nullptr);
  CCell* plain = NewCell("NAND");
  std::string pending = platform::JoinPath(plain->GetFolderPath(), kJournalFileName);
  platform::WriteWholeFile(pending, "[VERSION=PRO]\nrectangle metal1 0,0 1,1\n");
  EXPECT_EQ(plain->GetJournal(), nullptr);
  project_.RemoveCell(plain);
  delete plain;
  EXPECT_TRUE(platform::FileExists(pending));
  // Gives the fixture a live cell again in place of the deleted one that cell_ and the view still
  // point to.
  cell_ = NewCell("X");
  view_.cell = cell_;
}

TEST_F(JournalTest, WriteFailureWarnsOncePerCell) {
  // A folder that does not exist makes every write fail. Both commands run into it, but only the
  // first may warn, or a long session would flood the log.
  cell_->SetFolder("missing/deeper");
  LogCapture log;
  Run("Rectangle metal1 0,0 5,5");
  Run("Rectangle metal1 0,0 5,5");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "WARNING>  The journal of cell 'INV' cannot be written.\r\n");
  EXPECT_EQ(log.Lines()[0].level, 1);
}

// Ids below the setitemnumber value go through the cell's id map, so 3 becomes 7. Ids from that
// value on belong to objects made after the save and move by the difference to the present next
// id: with 20 objects and setitemnumber 10, 12 becomes 22 and 15 becomes 25. The "deselectid 12"
// before the setitemnumber line stays as it is.
TEST_F(JournalTest, ReplayTranslatesIdsAndRunsOnlyEditingCommands) {
  for (int i = 0; i < 20; ++i) cell_->AddObject(new CBox(Rect{0, 0, 1, 1}), 1);
  cell_->SetIdMapping(3, 7);
  std::string long_polygon = "polygon metal1";
  // 3200 points make a line of over 20000 characters, which must arrive whole and not be cut at
  // some buffer size.
  for (int i = 0; i < 3200; ++i) long_polygon += " " + std::to_string(i) + ",1";
  ASSERT_GT(long_polygon.size(), 20000u);
  // Carriage returns, leading blanks and trailing tabs must not reach the words or arguments.
  WriteJournal("[VERSION=PRO]\r\n"
               "deselectid 12\r\n"
               "setitemnumber 10\r\n"
               "selectid 12\r\n"
               "selectid 3\r\n"
               "  deselectid 15 \t\r\n"
               "vbsrun evil.vbs\r\n"
               "exit\r\n"
               "label \"two words\" metal1 0,0\r\n" +
               long_polygon + "\r\n");
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  LogCapture log;
  Journal()->Replay();
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].text, "Will you execute the journaling file?");
  EXPECT_EQ(prompts.Calls()[0].buttons, platform::MessageButtons::kOkCancel);
  EXPECT_EQ(prompts.Calls()[0].icon, platform::MessageIcon::kQuestion);
  // Nine lines follow the header, but setitemnumber is used up by the replay itself and two are
  // refused, which leaves six.
  ASSERT_EQ(ran_.size(), 6u);
  EXPECT_EQ(ran_[0], "deselectid 12");
  EXPECT_EQ(ran_[1], "selectid 22");
  EXPECT_EQ(ran_[2], "selectid 7");
  EXPECT_EQ(ran_[3], "deselectid 25");
  EXPECT_EQ(ran_[4], "label two words metal1 0,0");
  EXPECT_EQ(ran_[5], long_polygon);
  std::vector<std::string> warnings;
  for (const auto& l : log.Lines())
    if (l.level == 1) warnings.push_back(l.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "WARNING>  Journal line 7 skipped: 'vbsrun' is not an editing command.\r\n",
                          "WARNING>  Journal line 8 skipped: 'exit' is not an editing command.\r\n"}));
  // Nothing was recorded during the replay; a fresh snapshot follows it; the map is spent.
  std::string text = ReadFileBytes(JournalPath());
  EXPECT_EQ(text.find("selectid 22"), std::string::npos);
  // The old text is kept byte for byte and the snapshot is appended to it, so commands recorded
  // afterwards continue the same file.
  EXPECT_NE(text.find(long_polygon + "\r\nSnapMode straight\n"), std::string::npos);
  EXPECT_EQ(cell_->IdMapSize(), 0u);
}

// A replay resolves each word once: its repeats, in any spelling, run and are skipped as the first did.
TEST_F(JournalTest, RepeatedWordsReplayAsTheirFirstResolution) {
  for (int i = 0; i < 5; ++i) cell_->AddObject(new CBox(Rect{i, 0, i + 1, 1}), 1);
  // Abbreviations, mixed case, a refused word and a blank line each meet a repeat or a near
  // relative here. A resolution kept for one word must not leak into another, such as "deselecta"
  // into "deselect".
  WriteJournal("[VERSION=PRO]\r\n"
               "rect metal1 0,0 1,1\r\n"
               "SelectID 1\r\n"
               "deselecta\r\n"
               "vbsrun a.vbs\r\n"
               "rect metal1 2,2 3,3\r\n"
               "selectid 2\r\n"
               "SelectID 3\r\n"
               "deselecta\r\n"
               "deselectal\r\n"
               "vbsrun a.vbs\r\n"
               " \t \r\n"
               "selectid\t \t4\r\n"
               "deselect\r\n");
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  LogCapture log;
  Journal()->Replay();
  // Exact keywords keep the spelling of their own line, so "SelectID" and "selectid" stay apart,
  // while both abbreviations of "deselectall" are completed.
  EXPECT_EQ(ran_, (std::vector<std::string>{"rectangle metal1 0,0 1,1", "SelectID 1", "deselectall",
                                            "rectangle metal1 2,2 3,3", "selectid 2", "SelectID 3", "deselectall",
                                            "deselectall", "selectid 4", "deselect"}));
  // A refusal is reported for each line that has the word, not only for the first.
  int skipped = 0;
  for (const auto& l : log.Lines()) skipped += l.text.find("'vbsrun' is not an editing command") != std::string::npos;
  EXPECT_EQ(skipped, 2);
}

// Saving closes gaps in the ids. Objects 0, 2 and 4 remain after the two deletions and are read
// back as 0, 1 and 2, so the journal's ids 4, 2 and 0 must become 2, 1 and 0.
TEST_F(JournalTest, ACellSavedWithGapsReplaysItsSelectionsTranslated) {
  for (int i = 0; i < 5; ++i) cell_->AddObject(new CBox(Rect{i, 0, i + 1, 1}), 1);
  // DetachObject() hands the object over to the caller, hence the delete.
  delete cell_->DetachObject(1);
  delete cell_->DetachObject(3);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  // A journal left beside the file when the editor stopped; the cell is read again at the next start.
  WriteJournal("[VERSION=PRO]\nsetitemnumber 5\nselectid 4\nselectid 2\nselectid 0\nrectangle metal1 0,0 1,1\n"
               "selectid 5\n");
  cell_->ClearFlags(kCellLoaded);
  ASSERT_EQ(cell_->Load(), 1);
  ASSERT_EQ(cell_->GetNextObjectId(), 3);
  // This handler really adds an object, so the next id moves from 3 to 4 before "selectid 5" is
  // reached. That line must still become 5 - 5 + 3 = 3, counted from the next id at the
  // setitemnumber line and not from the current one.
  interp_.SetHandler(0x502, [this](CCommandInterpreter&, int, CCommand& c) {
    ran_.push_back(c.ToText());
    return cell_->AddObject(new CBox(Rect{0, 0, 1000, 1000}), 1);
  });
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  Journal()->Replay();
  EXPECT_EQ(ran_, (std::vector<std::string>{"selectid 2", "selectid 1", "selectid 0", "rectangle metal1 0,0 1,1",
                                            "selectid 3"}));
}

TEST_F(JournalTest, ReplayRestoresTheSettingsItFound) {
  // Each setting here differs from the fixture's own, so one that is not put back shows up.
  WriteJournal("[VERSION=PRO]\nSnapMode 2seg\nLayer poly\nSCircleSize 8\nVLayer OFF ALL\n");
  interp_.SetHandler(0x925, [this](CCommandInterpreter& i, int, CCommand& c) {
    int v = 0;
    i.GetIntArg(c, 0, &v);
    host_.settings.circle_size = v;
    return 1;
  });
  // Sets 4 whatever the argument, so restoring the mode by running SnapMode again would leave 4
  // and fail the check for 0. The VLayer handler below can likewise only hide.
  interp_.SetHandler(0x500, [this](CCommandInterpreter&, int, CCommand&) { return host_.snap = 4, 1; });
  interp_.SetHandler(0xA01, [this](CCommandInterpreter&, int, CCommand& c) { return host_.pane.SetCurrentLayer(c.GetArg(0)); });
  interp_.SetHandler(0xA02, [this](CCommandInterpreter&, int, CCommand&) {
    host_.pane.visible.assign(host_.pane.visible.size(), false);
    return 1;
  });
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  Journal()->Replay();
  EXPECT_EQ(host_.settings.circle_size, 50);
  EXPECT_EQ(host_.snap, 0);
  EXPECT_EQ(host_.pane.GetCurrentLayerName(), "metal1");
  EXPECT_TRUE(host_.pane.visible[2]);
  std::string text = ReadFileBytes(JournalPath());
  // The snapshot after the replayed lines must hold the restored values, not those the journal had
  // set.
  EXPECT_NE(text.find("VLayer OFF ALL\nSnapMode straight\nLayer metal1\nSCircleSize 50\n"), std::string::npos) << text;
}

// Cancel means the user gives the journal up, so the file is deleted without running a line. A
// file with a foreign version line is neither run nor deleted.
TEST_F(JournalTest, CancelDeletesAndAWrongFirstLineIsLeftAlone) {
  WriteJournal("[VERSION=PRO]\nrectangle metal1 0,0 1,1\n");
  {
    StrictPrompts prompts;
    prompts.AnswerMessageBox(platform::IDCANCEL);
    Journal()->Replay();
  }
  EXPECT_FALSE(platform::FileExists(JournalPath()));
  EXPECT_TRUE(ran_.empty());
  WriteJournal("[VERSION=OTHER]\nrectangle metal1 0,0 1,1\n");
  // No answer is queued, as the replay is expected to stop at the first line without asking.
  StrictPrompts none;
  Journal()->Replay();
  EXPECT_TRUE(platform::FileExists(JournalPath()));
  EXPECT_TRUE(ran_.empty());
}

// Each rectangle normally opens an undo step of its own; between startnewundo and stopnewundo they
// share one. A second start inside an open bracket changes nothing, so the journal gives three
// steps: two boxes, one box, and one box in a bracket that is never closed. The end of the replay
// has to close that one, or later edits would not get steps of their own.
TEST_F(JournalTest, UndoBracketsMakeOneStepAndAlwaysEndResumed) {
  interp_.SetHandler(0x502, [this](CCommandInterpreter&, int, CCommand&) {
    cell_->UndoBeginStep(1, 0);
    auto* box = new CBox(Rect{0, 0, 1, 1});
    cell_->AddObject(box, 1);
    cell_->UndoRecord(UNDO_ADDED, box->GetId(), nullptr, 0, 0);
    return 1;
  });
  WriteJournal("[VERSION=PRO]\nstartnewundo\nrectangle metal1 0,0 1,1\nstartnewundo\n"
               "rectangle metal1 0,0 1,1\nstopnewundo\nrectangle metal1 0,0 1,1\nstartnewundo\n"
               "rectangle metal1 0,0 1,1\n");
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  Journal()->Replay();
  CUndoChain* chain = cell_->GetUndoChain();
  EXPECT_EQ(chain->GetStepCount(), 3);
  EXPECT_EQ(chain->UndoTop()->actions.size(), 1u);
  // Two steps below the top is the first bracket, with its two boxes.
  EXPECT_EQ(chain->UndoTop()->older->older->actions.size(), 2u);
  EXPECT_EQ(chain->IsSuspended(), 0);
}

// Values are told apart by position, so one that is not given still needs a mark, "$$". The rows
// value is 0 and must be written as 0, because zero is a value and not the absence of one.
TEST_F(JournalTest, AttributeLineMarksWhatIsNotGiven) {
  CAttributeChange change;
  change.rows = 0;
  change.circle_size = 64;
  change.layer = "metal1";
  ASSERT_EQ(Journal()->RecordAttributes(change), 1);
  std::string text = ReadFileBytes(JournalPath());
  EXPECT_NE(text.find("\nattribute metal1 $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ 0 $$ $$ 64 $$"),
            std::string::npos)
      << text;
}

// Taken as a base, -1 would count all ids as new: with three objects 5 would become 5 + 1 + 3 = 9,
// and 2147483647 would overflow. The line is skipped with a warning, and the ids after it stay as
// written.
TEST_F(JournalTest, ANegativeItemNumberIsSkippedNotTranslatedAround) {
  for (int i = 0; i < 3; ++i) cell_->AddObject(new CBox(Rect{0, 0, 1, 1}), 1);
  WriteJournal("[VERSION=PRO]\nsetitemnumber -2147483648\nselectid 5\nsetitemnumber -1\nselectid 2147483647\n");
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  LogCapture log;
  Journal()->Replay();
  EXPECT_EQ(ran_, (std::vector<std::string>{"selectid 5", "selectid 2147483647"}));
  EXPECT_TRUE(log.Contains("Journal line 2 skipped: '-2147483648' is no object id."));
  EXPECT_TRUE(log.Contains("Journal line 4 skipped"));
}

TEST_F(JournalTest, AClearedReferencePointIsClearedAgainByTheReplay) {
  struct ReferenceView : FakeView {
    // Stores the point so that the test can see what the replay set.
    void SetReferencePoint(const Point& p) override { reference = p; }
  } view;
  view.cell = cell_;
  view.reference = {5000, 5000};
  host_.view = &view;
  WriteJournal("[VERSION=PRO]\nclearreferencepoint\nrotate 90\n");
  StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  Journal()->Replay();
  // A cleared point is marked by a special value in x, so x alone is checked.
  EXPECT_EQ(view.reference.x, kNoReferencePoint);
  // The journal's own line runs no command.
  EXPECT_EQ(ran_, (std::vector<std::string>{"rotate 90"}));
  // The view above is local to this test, so the host must not keep a pointer to it.
  host_.view = &view_;
}
