/*
 * Drives whole verification runs on a small project written to a temporary folder and judges them
 * by status, log, result files and what is left on disk. The hooks in CRunSetup shape each run:
 * parse_rule_file and run_flow replace the deck reading and the flow when set, and the engine's
 * own steps run when they are not. The deck is read before the flow starts, and deck errors keep
 * the flow from starting. Failures come back as a status, but a confirmed abort leaves as a
 * CRunAborted exception that the caller has to catch.
 */
#include "engine/rules/run_entry.h"

#include <gtest/gtest.h>

#include "engine/checks/check_faults.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/layers/tests/project_fixture.h"
#include "platform/base/abort_flag.h"
#include "platform/base/lock_file.h"

namespace engine {
namespace {

using testing::LastLines;

// Fixture that fixes the clock, so that the time lines can be compared literally, and gathers the
// echoed text. The text is not cleared between runs, so in a test with several runs it holds the
// output of them all.
class RunEntryTest : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // The abort request outlives a single run, so it is cleared before and after each test; a
    // leftover one would abort the next run.
    platform::ClearAbortRequest();
    setup_.time_of_day = [] { return std::string("10:00:00"); };
    setup_.echo = [this](std::string_view text) { echoed_ += text; };
  }
  void TearDown() override {
    platform::ClearAbortRequest();
    ProjectTest::TearDown();
  }
  // Writes the project before each run. Tests that put in their own deck or a damaged cell file
  // therefore call WriteProject first and then RunVerification directly.
  int Run(const std::string& cell = "top", int rule_type = 0) {
    return RunVerification(setup_, WriteProject(), cell, "rules.rul", rule_type);
  }
  std::string Log() const { return ProjectFile("drc.log"); }

  CRunSetup setup_;
  std::string echoed_;
};

// Compared letter for letter with the end of the log, so this text and the text that the run logs
// have to change together.
const std::vector<std::string> kBanner = {"************************************", "* DESIGN RULE CHCEKING HAS FAILED. *",
                                          "************************************"};

TEST_F(RunEntryTest, ACleanRunEndsWithTheTotalsAndTimes) {
  setup_.run_flow = [] { return true; };
  ASSERT_EQ(Run(), kRunCompleted);
  const std::vector<std::string> tail = {" ",
                                         " * TOTAL ERROR(S) : DISPLAY[  0]/OUTPUT[  0] *",
                                         " ",
                                         "*************** EXECUTION TIME ***************",
                                         "START EXECUTION TIME : 10:00:00",
                                         "END   EXECUTION TIME : 10:00:00",
                                         "**********************************************"};
  EXPECT_EQ(LastLines(Log(), 7), tail);
  EXPECT_NE(Log().find("COMMAND SEQUENCE"), std::string::npos);
  // The echo receives exactly what goes to the log file.
  EXPECT_EQ(echoed_, Log());
  // A completed run removes its VERIFY folder and its lock file but keeps the report.
  EXPECT_FALSE(ProjectHas("top._00/VERIFY"));
  EXPECT_FALSE(ProjectHas(kRunLockFileName));
  EXPECT_TRUE(ProjectHas("DRC.REP"));
}

// The engine's own flow reads the layout under DATA IN, runs to its end and commits the four result files.
TEST_F(RunEntryTest, TheEngineFlowRunsToTheEndAndCommitsTheResults) {
  ASSERT_EQ(Run(), kRunCompleted) << Log();
  const size_t data_in = Log().find("                      DATA IN\n");
  ASSERT_NE(data_in, std::string::npos) << Log();
  EXPECT_LT(Log().find("COMMAND SEQUENCE"), data_in);
  EXPECT_LT(data_in, Log().find(">> READ-IN 'TOP' cell\n"));
  EXPECT_EQ(Log().find("NOT BUILT YET"), std::string::npos);
  EXPECT_NE(Log().find(" * TOTAL ERROR(S) : DISPLAY[  0]/OUTPUT[  0] *"), std::string::npos);
  // The length is given because the bytes include zeros; without it the string would end at the
  // first one and be empty.
  EXPECT_EQ(ProjectFile("top._00/DRC_bin.1"), std::string("\0\x40\0\x41", 4));
  EXPECT_NE(ProjectFile("top._00/DRC.1").find("THE TOTAL NUMBER OF ERROR EDGE(S)  :        0\n"), std::string::npos);
  EXPECT_EQ(ProjectFile("DRC.sum"), "***** PROBLEM GEOMETRY ERROR LISTING *****\n***** END OF PROBLEM GEOMETRY LISTING *****\n");
  EXPECT_EQ(ProjectFile("RESULT.GDS").size(), 2048u);  // PRIMARY alone, padded
}

// A run that stops, fails or is aborted after the result files were opened leaves the previous ones.
TEST_F(RunEntryTest, AStoppedRunKeepsThePreviousResultsByteForByte) {
  ASSERT_EQ(Run(), kRunCompleted) << Log();
  const char* files[] = {"top._00/DRC_bin.1", "top._00/DRC.1", "DRC.sum", "RESULT.GDS"};
  // The contents are kept in memory, since the runs below work on the same paths.
  std::vector<std::string> before;
  for (const char* f : files) before.push_back(ProjectFile(f));
  // An abort asked for before the run is confirmed at the first pump (inside the flow's steps); a damaged
  // cell file fails DATA IN.
  platform::RequestAbort();
  EXPECT_THROW(Run(), CRunAborted);  // the caller turns it into its status
  // Without this the next run would be aborted too and never get as far as the damaged cell file.
  platform::ClearAbortRequest();
  WriteProject();
  WriteTempFile("proj/top._00/layout.1", "damaged");
  EXPECT_EQ(RunVerification(setup_, TempPath("proj/demo.prj"), "top", "rules.rul", 0), kRunFailed);
  // Checked once, after both the aborted and the failed run, so neither may have touched the
  // files.
  for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(ProjectFile(files[i]), before[i]) << files[i];
}

// Counts are padded to three places but never cut: 5 prints as "[  5]" and 1234 in full.
TEST_F(RunEntryTest, CountsWidenPastThreeDigits) {
  setup_.run_flow = [] {
    CurrentRun().display_count = 1234;
    CurrentRun().output_count = 5;
    return true;
  };
  ASSERT_EQ(Run(), kRunCompleted);
  EXPECT_NE(Log().find(" * TOTAL ERROR(S) : DISPLAY[1234]/OUTPUT[  5] *\n"), std::string::npos);
}

TEST_F(RunEntryTest, FailuresEndWithTheirLines) {
  // A null hook leaves the engine's own step in place. The failure mark case has a flow that
  // returns true, yet the run must fail because MarkRunFailed was called.
  struct Case {
    const char* what;
    std::function<bool()> parse, flow;
    int status;
    std::vector<std::string> tail;
    bool verify_left;
  } cases[] = {
      {"deck errors", [] { return false; }, nullptr, kRunDeckErrors,
       {"THERE ARE ERROR(S) IN RULE FILE.", kBanner[0], kBanner[1], kBanner[2]}, true},  // the reader's to remove
      {"flow fails", nullptr, [] { return false; }, kRunFailed, {kBanner[0], kBanner[1], kBanner[2]}, false},
      {"failure mark", nullptr, [] {
         MarkRunFailed();
         return true;
       }, kRunFailed, {kBanner[0], kBanner[1], kBanner[2]}, false},
  };
  for (const Case& c : cases) {
    setup_.parse_rule_file = c.parse;
    setup_.run_flow = c.flow;
    // The folder is made beforehand, so that its absence afterwards means the run removed it.
    platform::CreateFolders(TempPath("proj/top._00/VERIFY"));
    ASSERT_EQ(Run(), c.status) << c.what;
    EXPECT_EQ(LastLines(Log(), c.tail.size()), c.tail) << c.what;
    EXPECT_EQ(Log().find("TOTAL ERROR(S)"), std::string::npos) << c.what;
    EXPECT_EQ(ProjectHas("top._00/VERIFY"), c.verify_left) << c.what;
  }
}

TEST_F(RunEntryTest, ADamagedDeckStopsTheRunBeforeAnythingRuns) {
  WriteProject();
  // Two bad lines in one deck: the reader goes on after the first error, so both must be reported,
  // each with its own line number.
  WriteTempFile("proj/rules.rul", "*OPERATION\nWIDTH M9 LT 1\nFROB\n");
  std::string diagnostics;
  // Diagnostics arrive without a line end, so one is added here to keep them apart.
  setup_.diagnostics = [&diagnostics](std::string_view text) { (diagnostics += text) += '\n'; };
  bool flowed = false;
  setup_.run_flow = [&flowed] { return flowed = true; };
  ASSERT_EQ(RunVerification(setup_, TempPath("proj/demo.prj"), "top", "rules.rul", 0), kRunDeckErrors);
  EXPECT_FALSE(flowed);
  EXPECT_EQ(LastLines(Log(), 4), (std::vector<std::string>{"THERE ARE ERROR(S) IN RULE FILE.", kBanner[0], kBanner[1],
                                                            kBanner[2]}));
  EXPECT_EQ(diagnostics, "rules.rul:2: ERROR> 'M9' HAS NOT BEEN PREVIOUSLY DEFINED .\n"
                         "rules.rul:3: ERROR> UNKNOWN KEY WORD 'FROB' ...\n");
  EXPECT_NE(ProjectFile("DRC.REP").find("FROB\n--- ERROR> UNKNOWN KEY WORD 'FROB' ...\n-- TOTAL RULES    : 2\n"),
            std::string::npos);
  // The engine's own deck reader removes the folder on errors, unlike the hooked parser in the
  // test above.
  EXPECT_FALSE(ProjectHas("top._00/VERIFY"));
}

TEST_F(RunEntryTest, InputFailuresLogNoBanner) {
  ASSERT_EQ(Run("nosuch"), kRunFailed);
  // The cell name is reported in upper case, and the error itself is the last line, with no banner
  // after it.
  EXPECT_EQ(LastLines(Log(), 1), std::vector<std::string>{"ERROR> THE 'NOSUCH' CELL DOES NOT EXIST."});
  ASSERT_EQ(RunVerification(setup_, TempPath("elsewhere/none.prj"), "top", "r.rul", 0), kRunFailed);
  // This project's folder does not exist, so the message is looked for in the echoed text and not
  // in a log file.
  EXPECT_NE(echoed_.find("ERROR> THE PROJECT FOLDER"), std::string::npos);
}

TEST_F(RunEntryTest, AConfirmedAbortLeavesAtOnce) {
  // No confirm_abort hook is set, so the request counts as confirmed and the pump throws; the
  // lines after it must not be reached.
  setup_.run_flow = [] {
    platform::RequestAbort();
    PumpRunDialogMessages();
    ADD_FAILURE() << "the pump returned";
    return true;
  };
  EXPECT_THROW(Run(), CRunAborted);
  EXPECT_EQ(LastLines(Log(), 1), std::vector<std::string>{"ERROR> THE RUN WAS ABORTED."});
  EXPECT_TRUE(ProjectHas("top._00/VERIFY"));  // left for the user to look at, as the run stood
  // The lock is released even though the run is left by an exception; otherwise the project would
  // stay blocked.
  EXPECT_FALSE(ProjectHas(kRunLockFileName));
}

TEST_F(RunEntryTest, AnAbortAnsweredNoGoesOn) {
  int asked = 0;
  setup_.confirm_abort = [&asked] {
    ++asked;
    return false;
  };
  // The first pump asks and, on the answer no, drops the request. The second finds nothing
  // pending, so the question is put only once.
  setup_.run_flow = [] {
    platform::RequestAbort();
    PumpRunDialogMessages();
    PumpRunDialogMessages();
    return true;
  };
  EXPECT_EQ(Run(), kRunCompleted);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(platform::AbortRequested());
}

// Holding the lock file here plays the part of another run. The refusal has to come before the log
// is opened, or the other run's log would be overwritten; the message therefore goes to the echo
// only.
TEST_F(RunEntryTest, ASecondRunOnTheProjectIsRefused) {
  const std::string project = WriteProject();
  WriteTempFile("proj/drc.log", "the other run's log\n");
  platform::CLockFile other;
  ASSERT_EQ(other.TryLock(TempPath(std::string("proj/") + kRunLockFileName)), platform::LockResult::kLocked);
  EXPECT_EQ(RunVerification(setup_, project, "top", "rules.rul", 0), kRunFailed);
  EXPECT_EQ(Log(), "the other run's log\n");
  EXPECT_NE(echoed_.find("ANOTHER RUN"), std::string::npos);
}

TEST_F(RunEntryTest, TheDialectAndTheSpillFolderBeforeTheDeckIsRead) {
  WriteTempFile("proj/top._00/VERIFY/disks/disk[1]-0.dsk", "stale");
  int dialect = -1;
  bool spill_left = true;
  // The hook runs at the moment the deck would be read, so it sees what has been prepared by then:
  // the dialect is set and the stale spill folder is gone.
  setup_.parse_rule_file = [&] {
    dialect = CurrentRun().dialect;
    spill_left = platform::FolderExists(SpillDirectory());
    return true;
  };
  setup_.run_flow = [] { return true; };
  ASSERT_EQ(Run("top", 1), kRunCompleted);
  EXPECT_EQ(dialect, 1);
  EXPECT_FALSE(spill_left);
  // A rule type of 7 is not taken over as it stands but falls back to dialect 0.
  ASSERT_EQ(Run("top", 7), kRunCompleted);
  EXPECT_EQ(dialect, 0);
}

TEST_F(RunEntryTest, RepeatedRunsInOneProcessStartAfresh) {
  setup_.run_flow = [] {
    // Every run starts with an empty table and fresh pools.
    EXPECT_EQ(LayerCount(), 2);
    // Uses the pools heavily in each run, so that the next one has something to inherit if the
    // set-up does not start afresh.
    for (int i = 0; i < 3000; ++i) AllocShapeRecord();
    return true;
  };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Run(), kRunCompleted);
  EXPECT_EQ(CurrentRunOrNull(), nullptr);
}

// A check that runs out of memory (its tree, its interval table or its candidate list) ends the whole run
// with the failure banner and status 2, not with a clean rule; the same run without the fault completes.
TEST_F(RunEntryTest, ACheckOutOfMemoryFailsTheWholeRun) {
  namespace cf = formats::cell_file;
  auto box = [](int32_t l, int32_t b, int32_t r, int32_t t) {
    cf::Element e;
    e.kind = cf::ElementKind::kBoundary;
    // The outline is closed by repeating its first point.
    e.points = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
    e.box = {l, b, r, t};
    return e;
  };
  // Two boxes 0.2 apart, each 0.1 wide: two WIDTH errors and one EXT error when nothing fails.
  cf::CellFileModel model;
  // Coordinates are in thousandths. Each box is 100 wide, so 0.1 fails WIDTH LT 0.2 twice; the gap
  // from 100 to 300 is 0.2 and fails EXT LT 0.3 once, which gives the 3 displayed errors below.
  model.layers.push_back({"metal1", {box(0, 0, 100, 1000), box(300, 0, 400, 1000)}});
  std::string cell, error;
  ASSERT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions(), &cell, &error)) << error;
  const std::string deck =
      "*DESCRIPTION\nCHECK-MODE = FLAT\n*END\n*OPERATION\nWIDTH metal1 LT 0.2 \"W\"\n"
      "EXT metal1 LT 0.3 \"E\"\n*END\n";
  auto run = [&](CheckAllocation fault) {
    const std::string project = WriteProject();
    WriteTempFile("proj/top._00/layout.1", cell);
    WriteTempFile("proj/rules.rul", deck);
    // Armed last, right before the run, so that the fault hits an allocation of the checks.
    FailNextCheckAllocation(fault);
    const int status = RunVerification(setup_, project, "top", "rules.rul", 0);
    // A fault still pending here would mean that the run never made that allocation, and its
    // status would prove nothing about running out of memory.
    EXPECT_FALSE(CheckAllocationFails(fault)) << "the fault was not reached: " << int(fault);
    return status;
  };
  // The run without a fault comes first: it shows that the deck and cell are good, so the failures
  // below can only come from the faults.
  ASSERT_EQ(run(CheckAllocation::kNone), kRunCompleted) << Log();
  EXPECT_NE(Log().find(" * TOTAL ERROR(S) : DISPLAY[  3]/OUTPUT[  0] *"), std::string::npos) << Log();
  for (CheckAllocation fault :
       {CheckAllocation::kQuadTreeItems, CheckAllocation::kIntervalTable, CheckAllocation::kCandidateList}) {
    EXPECT_EQ(run(fault), kRunFailed) << int(fault) << Log();
    EXPECT_NE(Log().find("ERROR> NOT ENOUGH MEMORY..."), std::string::npos) << int(fault);
    EXPECT_EQ(LastLines(Log(), 3), kBanner) << int(fault);
    EXPECT_EQ(Log().find("TOTAL ERROR(S)"), std::string::npos) << int(fault);
  }
}

}  // namespace
}  // namespace engine
