/*
 * Drives the save, close and save-as commands of a cell document and checks the outcome in memory,
 * on disk and in the log. Answers to prompts are scripted before the call that asks, and a prompt
 * with no answer scripted fails the test, so the order of script and call matters. Content is
 * compared through the text of DumpCell or the raw bytes of the file, the unsaved state through
 * IsModified and the window title. Faults are injected through a hook that is asked at the steps
 * of a save.
 */
#include <gtest/gtest.h>

#include "editor/database/cell_file.h"
#include "editor/database/label.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/scripted_prompts.h"

namespace {

using platform::testing::LogCapture;

// The project keeps a pointer to names_, so a test that puts its own local names there must put
// names_ back before it ends.
class SaveTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    project_->SetLayerNames(&names_);
    // Turns an unscripted prompt into a test failure, so each test that scripts no answer also
    // proves that nothing was asked.
    prompts_.SetFailureCallback([](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
  }
  void TearDown() override {
    // The hook is set through a free function and not held by the fixture. Left in place it would
    // reach into the next test, and some hooks capture locals by reference.
    SetCellSaveFaultHook(nullptr);
    DocTest::TearDown();
  }
  // Looks on the disk, so it does not depend on what the cell believes about its own state.
  bool FileOf(const CCell* cell) const { return platform::FileExists(cell->GetFilePath()); }

  // A layer number in the tests is an index into this list: layer 1 is M1, layer 2 is M2.
  CLayerNameList names_{{"L0", "M1", "M2"}};
  platform::ScriptedPrompts prompts_;
};

TEST_F(SaveTest, SizeEstimateAndItsLimits) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_TRUE(doc_->Rectangle(1, {200, 0}, {300, 100}));
  // The terms add up to 245 for two rectangles without a group. Putting one of them into group 1
  // adds 6, which gives 251.
  EXPECT_EQ(EstimateSaveSize(*top_), 52 + 18 + (2 + 1 + 4) + 16 + 2 * 76);
  top_->GetObjectAt(0)->SetGroup(1);
  EXPECT_EQ(EstimateSaveSize(*top_), 52 + 18 + (2 + 1 + 4) + 16 + 2 * 76 + 6);

  // 1.2 x 2^30 is 1288490188.8, so this whole number lies just under the limit and the next one
  // just over it. Beyond the limit the answer decides: Cancel gives 0, OK gives 1.
  EXPECT_EQ(ConfirmSaveSize(1288490188.0), 1);  // no question
  EXPECT_TRUE(prompts_.Calls().empty());
  prompts_.AnswerMessageBox(platform::IDCANCEL);
  EXPECT_EQ(ConfirmSaveSize(1288490189.0), 0);
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(ConfirmSaveSize(1288490189.0), 1);
  prompts_.AnswerMessageBox(platform::IDOK);
  // 1.3 x 2^30 is 1395864371.2, so this is the first whole number above it. Here the box is only a
  // notice: OK still gives 0.
  EXPECT_EQ(ConfirmSaveSize(1395864372.0), 0);
  // Four calls but three boxes, since the first size passed unasked.
  ASSERT_EQ(prompts_.Calls().size(), 3u);
  EXPECT_EQ(prompts_.Calls()[2].text, "The file size is bigger than 1.3G. Cannot be saved.");
}

TEST_F(SaveTest, SaveClearsTheMarkAndRefusesReadOnlyCells) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  EXPECT_EQ(frame_->titles[doc_], "TOP *");
  LogCapture log;
  ASSERT_EQ(doc_->SaveCell(), 1);
  EXPECT_TRUE(log.Contains("Command>  Save Cell TOP.\r\n"));
  EXPECT_TRUE(FileOf(top_));
  EXPECT_EQ(top_->IsModified(), 0);
  EXPECT_EQ(frame_->titles[doc_], "TOP");
  // Every wait cursor switched on during the save must be switched off again.
  EXPECT_EQ(prompts_.WaitDepth(), 0);
  // Undo of the saved step marks the cell again; Redo back to the saved state clears it.
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(top_->IsModified(), 1);
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(top_->IsModified(), 0);
  EXPECT_EQ(frame_->titles[doc_], "TOP");
  // One edit after the save: Undo is back at the saved state, Redo leaves it.
  ASSERT_TRUE(doc_->Rectangle(1, {200, 0}, {300, 100}));
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(frame_->titles[doc_], "TOP");
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(frame_->titles[doc_], "TOP *");

  // The Redo above left the cell modified, so there is something to save and the refusal comes
  // from the read-only state alone.
  top_->ForceReadOnly(1);
  log.Clear();
  EXPECT_EQ(doc_->SaveCell(), 0);
  EXPECT_TRUE(log.Contains("ERROR>  A Read-Only Cell 'TOP' Cannot Save.\r\n"));
  EXPECT_TRUE(log.Contains("ERROR>  Failed to Save Cell.\r\n"));
}

TEST_F(SaveTest, AReadOnlyProjectSavesNothing) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_EQ(doc_->SaveCell(), 1);
  // Taken while the project is still writable; the refused save must leave exactly these bytes.
  const std::string saved = ReadFileBytes(top_->GetFilePath());
  project_->SetLibraryNumber(0);
  ASSERT_TRUE(project_->SaveProjectFile());
  // Switching asks whether the writable cells go read-only too: No keeps them writable.
  prompts_.AnswerMessageBox(platform::IDNO);
  project_->SetReadOnly(1);
  // The cell stayed writable, so the edit succeeds and only the save is refused.
  ASSERT_TRUE(doc_->Rectangle(2, {200, 0}, {300, 100}));
  ASSERT_EQ(project_->IsReadOnly(), 1);
  LogCapture log;
  EXPECT_EQ(doc_->SaveCell(), 0);
  EXPECT_TRUE(log.Contains("ERROR>  Unable to Modify A Read-Only Project.\r\n"));
  EXPECT_EQ(top_->IsModified(), 1);
  EXPECT_EQ(ReadFileBytes(top_->GetFilePath()), saved);
  EXPECT_EQ(prompts_.WaitDepth(), 0);
  project_->SetReadOnly(0);
}

TEST_F(SaveTest, FailedWritesReportTheirStep) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  struct Case {
    int step;
    const char* message;
  };
  const Case cases[] = {
      {kSaveCannotCreate, "ERROR>  Failed to Save Cell 'TOP'. Cannot open layout file.\r\n"},
      {kSaveWriteFailed, "ERROR>  Failed to Save Cell 'TOP'. Cannot write data to layout file.\r\n"},
      {kSaveCommitFailed, "ERROR>  Failed to Save Cell 'TOP'. Internal file renaming error.\r\n"},
  };
  for (const Case& c : cases) {
    // The hook gets the step about to run, and returning true makes that step fail. Each round
    // replaces the hook of the round before.
    SetCellSaveFaultHook([&](int step) { return step == c.step; });
    LogCapture log;
    EXPECT_EQ(doc_->SaveCell(), 0) << c.step;
    EXPECT_TRUE(log.Contains(c.message)) << c.step;
    // The mark must survive the failure. It also lets the next round try to save the same edit
    // again.
    EXPECT_EQ(top_->IsModified(), 1);
  }
}

// The answers of the question on close, one cell.
TEST_F(SaveTest, CloseAnswers) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_EQ(doc_->SaveCell(), 1);
  // The discard cases compare against this dump only up to "next id", because the id counter need
  // not go back with the reload.
  const std::string saved = DumpCell(*top_, false);
  struct Case {
    int answer;
    int result;
    bool kept;  // the edit stays in memory
    int modified;
  };
  // The cases share one cell, and each but the last must leave it at its saved state for the next.
  // Yes comes last because it rewrites the file, after which the saved dump no longer describes
  // it.
  const Case cases[] = {
      {platform::kSaveCancel, 0, true, 1},
      {platform::kSaveNo, 1, false, 0},
      {platform::kSaveNoAll, 1, false, 0},
      {platform::kSaveYes, 1, true, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(doc_->Rectangle(2, {500, 500}, {900, 900}));
    const std::string edited = DumpCell(*top_, false);
    // Fresh flags for each round: a no_to_all left by the kSaveNoAll case would answer the next
    // close without a question.
    frame_->close_flags = CCloseFlags{1, 0, 0, 0};
    prompts_.AnswerSaveCell(c.answer);
    EXPECT_EQ(doc_->CloseCell(), c.result) << c.answer;
    EXPECT_EQ(top_->IsModified(), c.modified) << c.answer;
    if (c.kept) {
      EXPECT_EQ(DumpCell(*top_, false), edited) << c.answer;
    } else {
      // Reloaded from the file, and no step of the discarded edits is left to replay on it.
      EXPECT_EQ(DumpCell(*top_, false).substr(0, saved.find("next id")), saved.substr(0, saved.find("next id")));
      EXPECT_EQ(doc_->IsUndoEmpty(), 1);
      EXPECT_EQ(doc_->IsRedoEmpty(), 1);
      // With the chain empty Undo reports 0, so a discarded edit cannot come back this way.
      EXPECT_EQ(doc_->Undo(), 0);
    }
    EXPECT_EQ(frame_->close_flags.no_to_all, c.answer == platform::kSaveNoAll ? 1 : 0);
    EXPECT_EQ(frame_->close_flags.several, c.answer == platform::kSaveCancel ? 0 : 1);
    if (c.answer == platform::kSaveYes) {
      EXPECT_EQ(DumpCell(*top_, false), edited);
    }
    // Only the Cancel case gets here. Its edit is still in memory and unsaved, so it is undone
    // before the next round draws its own.
    if (c.kept && c.answer != platform::kSaveYes) {
      ASSERT_EQ(doc_->Undo(), 1);
    }
  }
  // A clean cell closes without a question.
  EXPECT_EQ(doc_->CloseCell(), 1);
}

TEST_F(SaveTest, ADiscardDropsTheSwapImageAndItsLock) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_EQ(doc_->SaveCell(), 1);
  ASSERT_TRUE(doc_->Rectangle(2, {500, 500}, {900, 900}));
  const std::string image = platform::JoinPath(top_->GetFolderPath(), "~layout.tmp");
  // The image is written after the unsaved edit, so it holds the rectangle the close is about to
  // discard. Left behind, it would keep content that the user gave up.
  ASSERT_EQ(top_->SwapOut(), 1);
  ASSERT_TRUE(platform::FileExists(image));
  ASSERT_TRUE(top_->Load());  // back from the image, with the unsaved rectangle
  frame_->close_flags = CCloseFlags{1, 0, 0, 0};
  prompts_.AnswerSaveCell(platform::kSaveNo);
  EXPECT_EQ(doc_->CloseCell(), 1);
  EXPECT_FALSE(platform::FileExists(image));
  EXPECT_FALSE(platform::FileExists(image + ".lck"));
  EXPECT_EQ(top_->IsModified(), 0);
}

TEST_F(SaveTest, YesToAllOnTheFirstOfThreeSavesTheOthersUnasked) {
  CCellDoc* docs[3] = {doc_, frame_->OpenCellWindow(AddCell("B")), frame_->OpenCellWindow(AddCell("C"))};
  for (CCellDoc* d : docs) {
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Rectangle(1, {0, 0}, {100, 100}));
  }
  // The three closes share these flags. The first answer is remembered there, which is why one
  // scripted answer serves all three documents.
  frame_->close_flags = CCloseFlags{1, 0, 0, 0};
  prompts_.AnswerSaveCell(platform::kSaveYesAll);
  for (CCellDoc* d : docs) {
    EXPECT_EQ(d->CloseCell(), 1);
    EXPECT_TRUE(FileOf(d->GetEditCell()));
    EXPECT_EQ(d->GetEditCell()->IsModified(), 0);
  }
  EXPECT_EQ(prompts_.Calls().size(), 1u);
  // No to all: the later cells are discarded unasked.
  for (CCellDoc* d : docs) ASSERT_TRUE(d->Rectangle(1, {500, 0}, {600, 100}));
  // Without the reset the earlier yes to all would still hold, and the new rectangles would be
  // saved instead of discarded.
  frame_->close_flags = CCloseFlags{1, 0, 0, 0};
  prompts_.AnswerSaveCell(platform::kSaveNoAll);
  for (CCellDoc* d : docs) {
    EXPECT_EQ(d->CloseCell(), 1);
    // The one object left is the rectangle saved in the first pass; the second rectangle went with
    // the reload.
    EXPECT_EQ(d->GetEditCell()->CountObjects(), 1);
  }
  // The call list runs on through the test: one question for each pass makes two.
  EXPECT_EQ(prompts_.Calls().size(), 2u);
}

// The mark belongs to the cell and not to the window, so an edit or a save through one document
// shows in the title of the other.
TEST_F(SaveTest, TwoWindowsOnOneCellShareTheMark) {
  CCellDoc* second = frame_->OpenCellWindow(top_);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  EXPECT_EQ(second->IsModified(), 1);
  EXPECT_EQ(frame_->titles[second], "TOP *");
  ASSERT_EQ(second->SaveCell(), 1);
  EXPECT_EQ(doc_->IsModified(), 0);
  EXPECT_EQ(frame_->titles[doc_], "TOP");
}

TEST_F(SaveTest, SaveCellAsNameRule) {
  project_->AddCell([] {
    auto* c = new CCell();
    c->SetName("Taken");
    return c;
  }());
  struct Case {
    std::string name;
    const char* text;  // message box or log
  };
  // Bad names are refused by a message box, names in use by a log line. TAKEN and top differ from
  // the existing Taken and TOP only in case, so the search for duplicates must ignore case.
  const Case cases[] = {
      {"con", "'con' is Windows O/S reserved file name."},
      {"a b", "'a b' is illegal cell name."},
      {"../x", "'../x' is illegal cell name."},
      {std::string(101, 'x'), "The length of a cell name must be shorter than 100."},
      {"TAKEN", "ERROR>  Cell 'TAKEN' already exists.\r\n"},
      {"top", "ERROR>  Cell 'top' already exists.\r\n"},
  };
  const int cells = project_->Cells().GetSize();
  for (const Case& c : cases) {
    LogCapture log;
    // Earlier rounds have left their calls in the list, so only growth beyond this count shows a
    // box of this round.
    const size_t boxes = prompts_.Calls().size();
    // Only the log texts start with E, from ERROR. The others need an OK scripted, or their box
    // would count as unexpected.
    if (c.text[0] != 'E') prompts_.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(doc_->SaveCellAs(c.name), 0) << c.name;
    const bool boxed = prompts_.Calls().size() > boxes &&
                       prompts_.Calls().back().text.find(c.text) != std::string::npos;
    EXPECT_TRUE(boxed || log.Contains(c.text)) << c.name;
    EXPECT_EQ(project_->Cells().GetSize(), cells);
  }
  EXPECT_EQ(doc_->SaveCellAs(""), 0);
  // Fine is an acceptable and unused name, so this refusal can only come from editing in place.
  View().editing_in_place = true;
  EXPECT_EQ(doc_->SaveCellAs("Fine"), 0);
}

TEST_F(SaveTest, SaveCellAsCopiesAndTheOldCellGoesBackToItsFile) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_EQ(doc_->SaveCell(), 1);
  // Left unsaved on purpose: the copy must hold both rectangles, while the old cell falls back to
  // the one in its file.
  ASSERT_TRUE(doc_->Rectangle(2, {500, 0}, {600, 100}));
  const std::string edited = DumpCell(*top_, false);

  // A failed write changes nothing.
  SetCellSaveFaultHook([](int step) { return step == kSaveWriteFailed; });
  const int cells = project_->Cells().GetSize();
  EXPECT_EQ(doc_->SaveCellAs("COPY"), 0);
  EXPECT_EQ(project_->Cells().GetSize(), cells);
  EXPECT_EQ(doc_->GetEditCell(), top_);
  EXPECT_EQ(DumpCell(*top_, false), edited);
  // The folder made for the copy must not stay behind after the failed write, just as no cell
  // stays in the project.
  EXPECT_FALSE(platform::FolderExists(platform::JoinPath(project_->GetFolder(), "COPY._01")));
  SetCellSaveFaultHook(nullptr);

  ASSERT_EQ(doc_->SaveCellAs("COPY"), 1);
  CCell* copy = project_->FindCell("COPY", kFindPlain);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(doc_->GetEditCell(), copy);
  EXPECT_EQ(doc_->GetTitle(), "COPY");
  EXPECT_TRUE(copy->HasFlags(kCellOpen));
  const std::string copied = DumpCell(*copy, false);
  // The dumps are compared from their first line break on, as cells with different names need not
  // agree in the first line.
  EXPECT_EQ(copied.substr(copied.find('\n')), edited.substr(edited.find('\n')));
  // The open cell keeps its own folder and file, back at its saved state, unlocked and closed.
  EXPECT_EQ(top_->CountObjects(), 1);
  EXPECT_EQ(top_->IsModified(), 0);
  EXPECT_FALSE(top_->HasFlags(kCellOpen));
  EXPECT_EQ(top_->GetLockCount(), 0);
  EXPECT_NE(copy->GetFolder(), top_->GetFolder());
  // Read from the disk, to show that the project file was written again with the new cell and not
  // just the list in memory.
  const std::string prj = platform::testing::TempDirTest::ReadFileBytes(project_->GetFullPath());
  EXPECT_NE(prj.find("COPY"), std::string::npos);
}

// The copy is written, but the file cannot be read back: the copy stays in the project, the window on
// the old cell with its changes.
TEST_F(SaveTest, SaveCellAsSavedButNotOpened) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_EQ(doc_->SaveCell(), 1);
  ASSERT_TRUE(doc_->Rectangle(2, {500, 0}, {600, 100}));
  const std::string edited = DumpCell(*top_, false);
  // Names that know only the first layer: the read of the copy meets a layer it cannot add.
  struct FirstLayerOnly : CLayerNames {
    int SearchLayer(std::string_view name) const override { return name == "L0" ? 0 : -1; }
    // Refuses to add a name: M1 and M2 give -1 here, which makes the read of the copy fail.
    int GetOrCreateLayer(std::string_view name) override { return SearchLayer(name); }
    std::string LayerName(int index) const override { return index == 0 ? "L0" : std::string(); }
  } first_only;
  // This hook injects no fault, since it returns false at every step. It only serves to change the
  // names in the middle of a single SaveCellAs call, so the write knows all layers and the read
  // back does not.
  SetCellSaveFaultHook([&](int step) {
    if (step == kSaveCommitFailed) project_->SetLayerNames(&first_only);  // after the write, before the read
    return false;
  });
  LogCapture log;
  EXPECT_EQ(doc_->SaveCellAs("COPY"), 0);
  // The project still points to the local first_only, so names_ goes back before that object is
  // destroyed.
  project_->SetLayerNames(&names_);
  EXPECT_TRUE(log.Contains("ERROR>  Cell 'COPY' was saved but cannot be opened.\r\n"));
  CCell* copy = project_->FindCell("COPY", kFindPlain);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(FileOf(copy));
  EXPECT_NE(ReadFileBytes(project_->GetFullPath()).find("COPY"), std::string::npos);
  EXPECT_EQ(doc_->GetEditCell(), top_);
  EXPECT_EQ(top_->IsModified(), 1);
  EXPECT_EQ(DumpCell(*top_, false), edited);
  EXPECT_FALSE(copy->HasFlags(kCellOpen));
}

}  // namespace

namespace {

// A label at the cell file's limit saves and opens again; one beyond it is refused when it is made or
// changed, so a save never writes what the reader refuses or cuts.
TEST_F(SaveTest, ALabelAtItsLengthLimitSavesAndReopensAndOneBeyondIsRefused) {
  const std::string at_limit(2047, 'a');
  ASSERT_TRUE(doc_->Label(at_limit, 1, {0, 0}, 0, 0, 1, kLabelText, 0));
  const int objects = top_->CountObjects();
  LogCapture log;
  EXPECT_FALSE(doc_->Label(std::string(40000, 'b'), 1, {0, 0}, 0, 0, 1, kLabelText, 0));
  EXPECT_TRUE(log.Contains("ERROR>  A label holds at most 2047 characters; this text has 40000.\r\n"));
  EXPECT_EQ(top_->CountObjects(), objects);
  // One character beyond the limit. The text read back at the end shows that the label was left
  // alone.
  EXPECT_EQ(doc_->MLabel(std::string(2048, 'c')), 0);  // the selected label keeps its text
  ASSERT_EQ(doc_->SaveCell(), 1);
  // Read into a separate cell, so the text compared below comes from the file and not from memory.
  CCell back;
  std::string error;
  ASSERT_TRUE(ReadCellFile(top_->GetFilePath(), &back, &names_, false, &error)) << error;
  ASSERT_EQ(back.CountObjects(), 1);
  EXPECT_EQ(std::string(static_cast<CText*>(back.GetObjectAt(0))->GetText()), at_limit);
}

// A layer name the reader refuses (a NUL byte in it) fails the save, and the file on disk stays.
TEST_F(SaveTest, ASaveNeverWritesALayerNameItsReaderRefuses) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {100, 100}));
  ASSERT_EQ(doc_->SaveCell(), 1);
  const std::string saved = ReadFileBytes(top_->GetFilePath());
  // The length of 3 is needed: without it the string would end at the NUL byte and become a plain
  // M. The bad name sits at index 1, the layer both rectangles use.
  CLayerNameList broken{{"L0", std::string("M\0X", 3), "M2"}};
  project_->SetLayerNames(&broken);
  ASSERT_TRUE(doc_->Rectangle(1, {200, 0}, {300, 100}));
  LogCapture log;
  EXPECT_EQ(doc_->SaveCell(), 0);
  EXPECT_TRUE(log.Contains("the layer name holds a NUL byte"));
  EXPECT_EQ(ReadFileBytes(top_->GetFilePath()), saved);
  // The project holds a pointer to the local list, so the names are restored before it goes out of
  // scope.
  project_->SetLayerNames(&names_);
}

}  // namespace
