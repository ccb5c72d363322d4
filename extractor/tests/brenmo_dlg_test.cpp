/*
 * Runs the extractor's dialog through its real modal loop with no user present. Each test writes
 * its project or settings first, then enters DoModal, where a hook calls a script that reads
 * fields, types, presses buttons by id and pumps Qt events while a run goes on. What the dialog
 * leaves behind (run status, pane text, netlist files, stored settings) is checked inside the
 * script or after DoModal returns. The abort request and the user's profile are shared with the
 * code under test, so the fixture clears the first around each test.
 */
#include "extractor/brenmo_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <thread>

#include "extractor/tests/extract_fixture.h"
#include "platform/base/abort_flag.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace extractor {
namespace {

using platform::ui::CDialog;

// The condition is tested before the clock, so one that already holds returns true without
// handling an event. Events are processed on the calling thread, which lets the dialog make
// progress during the wait. After 20 seconds the result is false, so a stuck run fails the test
// instead of hanging it.
bool PumpUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class BrenmoDlgTest : public testing::ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    // Qt needs its application object before the first widget is constructed, so this comes ahead
    // of any dialog.
    platform::ui::TestApplication();
    platform::ClearAbortRequest();
  }
  void TearDown() override {
    platform::ClearAbortRequest();
    ExtractTest::TearDown();
  }
  platform::CProfile Settings() const {
    return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kExtractorProfileKey);
  }
  // The hook lives as long as this call. The cast lets other modal dialogs pass without running
  // the script, which expects the main dialog's controls.
  void RunDialog(CBrenmoDlg& dlg, const std::function<void(CBrenmoDlg&)>& script) {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      if (auto* main = dynamic_cast<CBrenmoDlg*>(&d)) script(*main);
    });
    dlg.DoModal();
  }
};

TEST_F(BrenmoDlgTest, FieldsComeFromTheCommandLineTheTechnologyAndTheSettings) {
  WriteProject();
  Settings().WriteString("FILES", "INCLUDE", "stored.inc");
  Settings().WriteString("FILES", "OUTPUT", "stored.spc");
  Settings().WriteInt("OPTIONS", "PASSIVE_MODEL", 1);
  Settings().WriteString("FILES", "CELL", "nosuch");
  CBrenmoDlg dlg(TempDir());
  CBrenmoDlg::CommandLine line;
  line.project = "lay/top.prj";
  // Competes with the stored "stored.spc" and must win, while the include file has no command line
  // value and so shows the stored one.
  line.output = "given.spc";
  dlg.SetCommandLine(line);
  RunDialog(dlg, [&](CBrenmoDlg& d) {
    EXPECT_EQ(d.ProjectPath(), TempPath("lay/top.prj"));
    EXPECT_EQ(d.RulePath(), "nand2.rul");  // the technology's EXTRACTION_RULE, its case kept
    EXPECT_EQ(d.CellName(), "NAND2");       // a stored cell the project lacks: the first listed
    EXPECT_EQ(d.IncludePath(), "stored.inc");
    EXPECT_EQ(d.OutputPath(), "given.spc");
    EXPECT_EQ(d.PassiveModels(), 1);
    EXPECT_EQ(d.Shapes(), 0);
    EXPECT_TRUE(d.Item(1001)->isEnabled());
    // Typing a project that cannot be read empties the cells and the rule, and disables Run.
    d.SetItemText(1002, "lay/none.prj");
    // QLineEdit does not emit textEdited when its text is set from code, so the signal of a typing
    // user is raised by hand.
    emit d.ItemAs<QLineEdit>(1002)->textEdited("lay/none.prj");
    EXPECT_EQ(d.ItemAs<QComboBox>(1004)->count(), 0);
    EXPECT_FALSE(d.Item(1001)->isEnabled());
    d.PressButton(8);
  });
  EXPECT_EQ(dlg.RunStatus(), engine::kRunNotStarted);
  // Closing without a run still stores the fields: "given.spc" has replaced "stored.spc".
  EXPECT_EQ(Settings().GetString("FILES", "OUTPUT"), "given.spc");
  EXPECT_EQ(Settings().GetInt("OPTIONS", "PASSIVE_MODEL", -5), 1);
}

TEST_F(BrenmoDlgTest, OkRunsTheExtractionAndCloses) {
  WriteProject();
  CBrenmoDlg dlg(TempDir());
  CBrenmoDlg::CommandLine line;
  line.project = "lay/top.prj";
  line.cell = "NAND2";
  line.shapes_given = true;
  line.shapes = 1;
  line.ok = 1;
  line.autorun = 1;
  dlg.SetCommandLine(line);
  // The script presses nothing: with ok and autorun set, the dialog must start the run and end by
  // itself.
  RunDialog(dlg, [&](CBrenmoDlg& d) { ASSERT_TRUE(PumpUntil([&] { return d.Ended(); })); });
  EXPECT_EQ(dlg.RunStatus(), engine::kRunCompleted) << dlg.PaneText();
  EXPECT_NE(dlg.PaneText().find(">> CREATE OUTPUT SPICE FILE 'EXTRACT' ..."), std::string::npos);
  EXPECT_TRUE(CellHas("EXTRACT.1"));
  EXPECT_TRUE(CellHas("devshape.1"));
  EXPECT_EQ(Settings().GetString("FILES", "RULE"), "nand2.rul");
}

TEST_F(BrenmoDlgTest, TheOutputFileIsCheckedBeforeTheRun) {
  WriteProject();
  WriteTempFile("lay/old.spc", "old");
  struct Case {
    const char* output;
    int answer;  // to the overwrite question, -1 none
    bool runs;
    const char* pane;
  } cases[] = {
      {"old.spc", platform::IDNO, false, ""},
      {"missing/x.spc", -1, false, "can't find \"missing\""},
      {"old.spc", platform::IDYES, true, ""},
  };
  for (const Case& c : cases) {
    platform::testing::StrictPrompts prompts;
    platform::SetPromptHandler(&prompts);
    if (c.answer != -1) prompts.AnswerMessageBox(c.answer);
    CBrenmoDlg dlg(TempDir());
    CBrenmoDlg::CommandLine line;
    line.project = "lay/top.prj";
    line.output = c.output;
    dlg.SetCommandLine(line);
    RunDialog(dlg, [&](CBrenmoDlg& d) {
      d.PressButton(1001);
      EXPECT_EQ(d.RunStarted(), c.runs) << c.output;
      if (c.runs) {
        ASSERT_TRUE(PumpUntil([&] { return d.IsIdle(); }));
      }
      // For the cases with an empty pane text this holds trivially, as find("") returns 0.
      EXPECT_NE(d.PaneText().find(c.pane), std::string::npos) << d.PaneText();
      d.PressButton(8);
    });
    // The handler points at a local of this loop pass, so it is withdrawn before that object dies.
    // A failed ASSERT in the script leaves just the lambda, so this line is still reached.
    platform::SetPromptHandler(nullptr);
    if (c.answer != -1) {
      ASSERT_FALSE(prompts.Calls().empty());
      EXPECT_EQ(prompts.Calls()[0].text, "'Do you want to overwrite old.spc' file?");
    }
  }
  EXPECT_EQ(Project("old.spc"), Cell("EXTRACT.1"));
}

TEST_F(BrenmoDlgTest, TheDialogsLayOutSoundly) {
  WriteProject();
  CBrenmoDlg dlg(TempDir());
  RunDialog(dlg, [&](CBrenmoDlg& d) {
    platform::ui::testing::ExpectSoundLayout(&d, "the extractor's dialog");
    EXPECT_EQ(d.windowTitle().toStdString(), "Brenmo Pro 2017");
    d.hide();
    d.PressButton(8);
  });
  engine::CAboutDlg about("Brenmo Pro");
  engine::CAbortDlg abort("Brenmo Pro");
  for (CDialog* d : std::initializer_list<CDialog*>{&about, &abort}) {
    CDialog::ScopedModalHook hook([](CDialog& shown) {
      platform::ui::testing::ExpectSoundLayout(&shown, shown.windowTitle().toStdString());
      shown.hide();
    });
    d->DoModal();
  }
  EXPECT_EQ(abort.windowTitle().toStdString(), "Brenmo Pro Abort");
}

TEST_F(BrenmoDlgTest, ThePaneStartsAgainPastItsLimit) {
  CBrenmoDlg dlg(TempDir());
  RunDialog(dlg, [&](CBrenmoDlg& d) {
    const std::string line(1000, 'x');
    // Appends 30 * 1001 = 30030 characters. Two whole lines make 2002, so a size below 2000 shows
    // that the earlier text was dropped.
    for (int i = 0; i < 30; ++i) d.AppendToPane(line + "\n");
    EXPECT_LT(d.PaneText().size(), 2000u);
    d.PressButton(8);
  });
}

}  // namespace
}  // namespace extractor
