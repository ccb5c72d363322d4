/*
 * Runs the checker without a window on small projects in a temporary folder and checks what it
 * leaves behind: the exit status, the log file, the error stream and the cell's result files. Two
 * temporary streams stand in for standard output and standard error. The failure cases go through
 * one table, where a hook can replace the run flow to force a failure or raise a signal. Further
 * tests cover a damaged deck, incomplete command lines and a project locked by another holder.
 */
#include "engine/app/batch_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "engine/layers/run_messages.h"
#include "engine/layers/tests/project_fixture.h"
#include "engine/rules/run_entry.h"
#include "platform/base/abort_flag.h"
#include "platform/base/lock_file.h"

namespace engine {
namespace {

using testing::LastLines;

// Rewinds first, since the run's writes leave the position at the end of the stream.
std::string ReadStream(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

class BatchRunTest : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    out_ = std::tmpfile();
    err_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out_);
    std::fclose(err_);
    ProjectTest::TearDown();
  }
  // The temporary folder is passed as the start folder, so a relative path such as "proj/demo.prj"
  // finds the project written by the test.
  int Run(const std::vector<std::string>& args, const CRunSetup& hooks = {}) {
    return RunCheckerWithoutWindow(args, TempDir(), out_, err_, hooks);
  }

  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

const std::vector<std::string> kBanner = {"************************************", "* DESIGN RULE CHCEKING HAS FAILED. *",
                                          "************************************"};

// The layout is read, the flow runs to its end and the run's log is printed.
TEST_F(BatchRunTest, ACompleteCommandLineRunsAndPrintsTheLog) {
  WriteProject();
  ASSERT_EQ(Run({"-ok", "-p", "proj/demo.prj", "-s", "top"}), kRunCompleted);
  const std::string log = ProjectFile("drc.log");
  // The printed text must equal the log file in full, not just contain its main lines.
  EXPECT_EQ(ReadStream(out_), log);
  EXPECT_NE(log.find("COMMAND SEQUENCE"), std::string::npos);
  EXPECT_NE(log.find(">> READ-IN 'TOP' cell\n"), std::string::npos);
  EXPECT_EQ(log.find("NOT BUILT YET"), std::string::npos);
  EXPECT_NE(log.find(" * TOTAL ERROR(S) : DISPLAY[  0]/OUTPUT[  0] *"), std::string::npos);
  EXPECT_TRUE(ProjectHas("top._00/DRC_bin.1"));
  EXPECT_EQ(ReadStream(err_), "");
  EXPECT_FALSE(ProjectHas("top._00/VERIFY"));
}

TEST_F(BatchRunTest, WindowlessRunsEndWithTheirStatusAndLines) {
  // An empty `flow` leaves the run_flow hook unset. `tail` also sets how many log lines are
  // compared, so a row with one line checks just the last one.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    testing::ProjectSpec spec;
    std::function<bool()> flow;
    int status;
    std::vector<std::string> tail;  // the log's last lines
  };
  // The folder column of this cell line leads out of the project folder, which has to fail the
  // run.
  testing::ProjectSpec escaping;
  escaping.cells = "CELL\ttop\t../x\n";
  testing::ProjectSpec no_rule;
  no_rule.write_rule = false;
  const std::vector<std::string> base = {"-ok", "-p", "proj/demo.prj", "-s"};
  // The base arguments end with "-s", so the first word given here becomes the cell name:
  // with({"top", "-r", "proj"}) selects cell top and rule path proj.
  auto with = [&base](std::initializer_list<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more);
    return args;
  };
  const Case cases[] = {
      {"unknown cell", with({"X"}), {}, nullptr, kRunFailed, {"ERROR> THE 'X' CELL DOES NOT EXIST."}},
      {"rule missing", with({"top"}), no_rule, nullptr, kRunFailed,
       {"ERROR> THE '" + TempPath("proj/rules.rul") + "' RULE FILE DOES NOT EXIST."}},
      {"rule unreadable", with({"top", "-r", "proj"}), {}, nullptr, kRunDeckErrors,
       {"ERROR> CAN NOT OPEN THE RULE FILE.", "THERE ARE ERROR(S) IN RULE FILE.", kBanner[0], kBanner[1], kBanner[2]}},
      {"flow fails", with({"top"}), {}, [] { return false; }, kRunFailed, kBanner},
      {"failure mark", with({"top"}), {}, [] {
         // The flow still returns true, so this row shows that the mark alone is enough to turn
         // the run into a failed one.
         MarkRunFailed();
         return true;
       }, kRunFailed, kBanner},
      {"SIGINT", with({"top"}), {}, [] {
         // raise returns after the handler has run, and the pump then acts on the abort request.
         // The flow's true result must not hide the abort. Without the run's handler the default
         // action would end the test process.
         std::raise(SIGINT);
         PumpRunDialogMessages();
         return true;
       }, kRunAborted, {"ERROR> THE RUN WAS ABORTED."}},
      {"SIGTERM", with({"top"}), {}, [] {
         std::raise(SIGTERM);
         PumpRunDialogMessages();
         return true;
       }, kRunAborted, {"ERROR> THE RUN WAS ABORTED."}},
      {"cell folder leaves the project", with({"top"}), escaping, nullptr, kRunFailed,
       {"ERROR> The cell folder '../x' does not lie inside the project folder."}},
  };
  for (const Case& c : cases) {
    WriteProject(c.spec);
    CRunSetup hooks;
    hooks.run_flow = c.flow;
    EXPECT_EQ(Run(c.args, hooks), c.status) << c.what;
    const std::string log = ProjectFile("drc.log");
    EXPECT_EQ(LastLines(log, c.tail.size()), c.tail) << c.what;
    EXPECT_EQ(log.find("TOTAL ERROR(S)"), std::string::npos) << c.what;
    // Rows that fail before the flow, such as an unknown cell or a missing rule file, end with
    // their message and no banner. Failures inside the flow and deck errors do print it.
    if (c.status == kRunFailed && !c.flow) {
      EXPECT_EQ(log.find(kBanner[1]), std::string::npos) << c.what;
    }
    // The abort flag outlives a single run, so one left set by a signal row would reach the rows
    // after it.
    EXPECT_FALSE(platform::AbortRequested()) << c.what;
  }
  // The handlers are gone after the run: the default action is back.
  struct sigaction now {};
  // A null new action makes sigaction report the current handler without changing it.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(BatchRunTest, ADamagedDeckEndsWithItsErrorsOnStandardError) {
  WriteProject();
  // The undefined name stands on the deck's second line, which is where the ":2:" in the expected
  // message comes from.
  WriteTempFile("proj/bad.rul", "*OPERATION\nWIDTH NOPE LT 1\n");
  ASSERT_EQ(Run({"-ok", "-p", "proj/demo.prj", "-s", "top", "-r", "proj/bad.rul"}), kRunDeckErrors);
  EXPECT_EQ(LastLines(ProjectFile("drc.log"), 4),
            (std::vector<std::string>{"THERE ARE ERROR(S) IN RULE FILE.", kBanner[0], kBanner[1], kBanner[2]}));
  EXPECT_EQ(ReadStream(err_), TempPath("proj/bad.rul") + ":2: ERROR> 'NOPE' HAS NOT BEEN PREVIOUSLY DEFINED .\n");
  // The report repeats the deck line and puts the error directly below it.
  EXPECT_NE(ProjectFile("DRC.REP").find("WIDTH NOPE LT 1\n--- ERROR> 'NOPE' HAS NOT BEEN PREVIOUSLY DEFINED .\n"),
            std::string::npos);
}

TEST_F(BatchRunTest, IncompleteCommandLinesPrintTheUsage) {
  WriteProject();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-ok", "-p", "proj/demo.prj"}, {"-p", "proj/demo.prj", "-s", "top"}, {}, {"-ok", "-s", "top"}}) {
    std::rewind(err_);
    EXPECT_EQ(Run(args), kRunNotStarted);
    EXPECT_NE(ReadStream(err_).find("usage: pradexpro"), std::string::npos);
  }
  EXPECT_FALSE(ProjectHas("drc.log"));
  EXPECT_EQ(ReadStream(out_), "");
}

TEST_F(BatchRunTest, ALockedProjectIsLeftAlone) {
  WriteProject();
  // These two files play the part of another run's log and work data, and their contents must
  // survive unchanged.
  WriteTempFile("proj/drc.log", "busy\n");
  WriteTempFile("proj/top._00/VERIFY/M1.DAT", "theirs");
  platform::CLockFile other;
  // `other` keeps the lock until the test ends, so the run has to give up before it opens the log
  // or clears the work folder.
  ASSERT_EQ(other.TryLock(TempPath(std::string("proj/") + kRunLockFileName)), platform::LockResult::kLocked);
  EXPECT_EQ(Run({"-ok", "-p", "proj/demo.prj", "-s", "top"}), kRunFailed);
  EXPECT_EQ(ProjectFile("drc.log"), "busy\n");
  EXPECT_EQ(ProjectFile("top._00/VERIFY/M1.DAT"), "theirs");
}

}  // namespace
}  // namespace engine
