/*
 * Drives the checker's dialog without a user: a modal hook receives the dialog, and a script reads
 * its fields, presses buttons by number and pumps Qt events until an awaited state is reached. A
 * typical test writes a project into the temporary folder, hands the dialog a command line, runs
 * the script inside DoModal and then checks the run status, the saved settings or the log. Some
 * tests put small functions in place of the rule reader and the run flow, so that the run fails or
 * waits on demand. The abort flag outlives a dialog, so the fixture clears it before and after a
 * test.
 */
#include "engine/app/pradex_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/layers/tests/project_fixture.h"
#include "engine/rules/run_entry.h"
#include "platform/base/abort_flag.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace engine {
namespace {

using platform::ui::CDialog;

// Runs the Qt events until `done` holds (or five seconds pass).
bool PumpUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The condition is tested before the clock, so one that already holds returns true without
  // handling an event. On a timeout the result is false, and callers that need the state wrap the
  // call in ASSERT_TRUE.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A run flow that waits for the abort flag, then asks the pump, as an engine loop does.
bool WaitForAbort() {
  // The result of the wait is dropped: after five seconds without a request the flow still pumps
  // and returns true, so a lost abort shows up as a wrong status or question count, not as a hang.
  PumpUntil([] { return platform::AbortRequested(); });
  PumpRunDialogMessages();
  return true;
}

class PradexDlgTest : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    platform::ui::TestApplication();
    // A request left set would make WaitForAbort return at once, before the test has pressed
    // anything.
    platform::ClearAbortRequest();
  }
  void TearDown() override {
    platform::ClearAbortRequest();
    ProjectTest::TearDown();
  }
  platform::CProfile Settings() const {
    return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kCheckerProfileKey);
  }
  // Runs the dialog modally through the hook: `script` drives the main dialog, `abort_answer` answers
  // the "Really Quit?" question (IDOK yes, IDCANCEL no).
  void RunDialog(CPradexDlg& dlg, const std::function<void(CPradexDlg&)>& script, int abort_answer = -1) {
    // The hook sees the main dialog and also the abort question raised while the main dialog runs,
    // so it tells them apart by type. It lives until RunDialog returns and thus covers the whole
    // DoModal call.
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      if (dynamic_cast<CAbortDlg*>(&d)) {
        ++abort_questions_;
        // The default of -1 means that no question may come up. ASSERT_NE leaves only this lambda,
        // so the rest of the test still runs after a failure here.
        ASSERT_NE(abort_answer, -1) << "the abort question was not expected";
        d.PressButton(abort_answer);
        return;
      }
      if (auto* main = dynamic_cast<CPradexDlg*>(&d)) script(*main);
    });
    dlg.DoModal();
  }

  // Counted over all dialogs of a test; a test that loops over cases resets it for each case.
  int abort_questions_ = 0;
};

TEST_F(PradexDlgTest, FieldsComeFromTheCommandLineTheTechnologyAndTheSettings) {
  WriteProject();
  WriteTempFile("proj/other.rul", "x");
  // The arguments and the stored values go in, the last two fields are what the dialog must show.
  // A leading <dir> in the expected rule stands for the temporary folder, whose path is known only
  // at run time.
  struct Case {
    const char* what;
    std::string cell_arg, rule_arg, tech_rule_section, stored_rule;
    std::string cell, rule;
  } cases[] = {
      {"-r wins", "via", "proj/other.rul", "%\trule\nDRC_RULE\trules.rul\n", "stored.rul", "via", "<dir>/proj/other.rul"},
      {"the technology's rule wins over the stored one", "VIA", "", "%\trule\nDRC_RULE\trules.rul\n", "stored.rul",
       "VIA", "rules.rul"},  // found without case, kept as given
      {"the stored rule without one in the technology", "", "", "%\trule\n", "stored.rul", "stored_cell",
       "stored.rul"},
      {"a cell the project does not list: the first listed", "nosuch", "", "", "", "top", "rules.rul"},
  };
  for (const Case& c : cases) {
    testing::ProjectSpec spec;
    // The last case is about the cell alone, so it gets a working rule section here although its
    // own tech_rule_section is empty.
    spec.rule_section = c.what == std::string("a cell the project does not list: the first listed")
                            ? "%\trule\nDRC_RULE\trules.rul\n"
                            : c.tech_rule_section;
    WriteProject(spec);
    Settings().WriteString("FILES", "RULE", c.stored_rule);
    Settings().WriteString("FILES", "CELL", "stored_cell");
    // The command line below passes 0 in its last two places, yet the dialog must report rule type
    // 1, which shows that the stored value is taken.
    Settings().WriteInt("FILES", "RULE_TYPE", 1);
    CPradexDlg dlg(TempDir());
    dlg.SetCommandLine("proj/demo.prj", c.cell_arg, c.rule_arg, 0, 0);
    RunDialog(dlg, [&](CPradexDlg& d) {
      EXPECT_EQ(d.ProjectPath(), TempPath("proj/demo.prj")) << c.what;
      std::string rule = c.rule;
      // Replaces the five characters of <dir>, so <dir>/proj/other.rul becomes the temporary
      // folder followed by /proj/other.rul.
      if (rule.rfind("<dir>", 0) == 0) rule = TempDir() + rule.substr(5);
      EXPECT_EQ(d.RulePath(), rule) << c.what;
      EXPECT_EQ(d.TechPath(), TempPath("proj/demo.tec")) << c.what;
      EXPECT_EQ(d.RuleType(), 1) << c.what;
      // The third case names the stored cell only as a mark: neither cell check is made for it.
      if (c.cell != "stored_cell") {
        EXPECT_EQ(d.CellName(), c.cell) << c.what;
        EXPECT_TRUE(platform::EqualsNoCase(d.ItemText(1004), c.cell)) << c.what;
      }
      EXPECT_FALSE(d.RunStarted()) << c.what;
    });
  }
}

TEST_F(PradexDlgTest, RunIsEnabledOnlyWithReadableInputs) {
  WriteProject();
  CPradexDlg dlg(TempDir());
  dlg.SetCommandLine("proj/demo.prj", "top", "proj/missing.rul", 1, 1);
  RunDialog(dlg, [&](CPradexDlg& d) {
    // Gives a run that might have been queued at opening the chance to start, so that the check
    // for no run means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.Item(1001)->isEnabled());
    EXPECT_FALSE(d.RunStarted());  // -ok with an unreadable rule waits for the user
    WriteTempFile("proj/missing.rul", "*DESCRIPTION\n");
    d.SetItemText(1003, "missing.rul");  // typed: against the project's folder
    // Qt sends textEdited for typing but not for a text set by code, so the test raises the signal
    // itself to make the dialog look at the field again.
    emit d.ItemAs<QLineEdit>(1003)->textEdited("missing.rul");
    EXPECT_TRUE(d.Item(1001)->isEnabled());
    d.SetItemText(1003, "");
    emit d.ItemAs<QLineEdit>(1003)->textEdited("");
    EXPECT_FALSE(d.Item(1001)->isEnabled());
    d.PressButton(8);
  });
  // The dialog was closed by button 8 without a run, although the command line asked for one.
  EXPECT_EQ(dlg.RunStatus(), kRunNotStarted);
}

TEST_F(PradexDlgTest, AutorunRunsAndStaysOpen) {
  WriteProject();
  CPradexDlg dlg(TempDir());
  dlg.SetCommandLine(TempPath("proj/demo.prj"), "top", "", 0, 1);
  RunDialog(dlg, [&](CPradexDlg& d) {
    // Both conditions are needed: an idle dialog alone could also be one whose run has not begun.
    ASSERT_TRUE(PumpUntil([&] { return d.RunStarted() && d.IsIdle(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.ItemText(8), "&Close");
    // The layout is read and the flow runs to its end.
    EXPECT_NE(d.PaneText().find(">> READ-IN 'TOP' cell"), std::string::npos);
    EXPECT_NE(d.PaneText().find("TOTAL ERROR(S) : DISPLAY[  0]/OUTPUT[  0]"), std::string::npos);
    // After the run the fields are the user's again, and Run runs once more without a restart.
    for (int id : {1001, 1002, 1003, 1004, 1006, 1007}) EXPECT_TRUE(d.Item(id)->isEnabled()) << id;
    d.PressButton(1001);
    // Checked straight after the press, with no events pumped in between: the fields must be
    // locked and the button renamed before PressButton returns.
    for (int id : {1001, 1002, 1003, 1004, 1006, 1007}) EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
    EXPECT_EQ(d.ItemText(8), "Abort");
    // Waiting for idle is enough this time, because the checks above have already seen the dialog
    // in its running state.
    ASSERT_TRUE(PumpUntil([&] { return d.IsIdle(); }));
    QCoreApplication::processEvents();
    EXPECT_NE(d.PaneText().find("TOTAL ERROR(S) : DISPLAY[  0]/OUTPUT[  0]"), std::string::npos);
    EXPECT_TRUE(d.Item(1001)->isEnabled());
    d.PressButton(8);
    EXPECT_TRUE(d.Ended());
  });
  EXPECT_EQ(dlg.RunStatus(), kRunCompleted);
  // Settings are written as the dialog closes.
  EXPECT_EQ(Settings().GetString("FILES", "PROJECT"), TempPath("proj/demo.prj"));
  EXPECT_EQ(Settings().GetString("FILES", "CELL"), "top");
  EXPECT_EQ(Settings().GetString("FILES", "RULE"), "rules.rul");
  // The default of -5 separates a missing entry from a stored 0; the window position below is
  // tested the same way.
  EXPECT_EQ(Settings().GetInt("FILES", "RULE_TYPE", -5), 0);
  EXPECT_NE(Settings().GetInt("NormalPosition", "RIGHT", -5), -5);
}

TEST_F(PradexDlgTest, OkClosesWithTheRunsStatus) {
  WriteProject();
  CPradexDlg dlg(TempDir());
  CRunSetup hooks;
  // A flow that returns false is a failed run. With 1 in both last places of the command line the
  // dialog starts by itself and also ends by itself, so the script presses nothing.
  hooks.run_flow = [] { return false; };
  dlg.SetRunHooks(hooks);
  dlg.SetCommandLine("proj/demo.prj", "top", "", 1, 1);
  RunDialog(dlg, [&](CPradexDlg& d) { ASSERT_TRUE(PumpUntil([&] { return d.Ended(); })); });
  EXPECT_EQ(dlg.RunStatus(), kRunFailed);
  EXPECT_NE(dlg.PaneText().find("* DESIGN RULE CHCEKING HAS FAILED. *"), std::string::npos);
}

TEST_F(PradexDlgTest, AbortAsksAndYesEndsTheDialog) {
  WriteProject();
  // Each way of interrupting a run is paired with the answer given to the question and the status
  // that must follow. No leads to a completed run because WaitForAbort then returns true.
  struct Case {
    const char* what;
    std::function<void(CPradexDlg&)> press;
    int answer;
    int status;
  } cases[] = {
      {"Abort, then No", [](CPradexDlg& d) { d.PressButton(8); }, platform::IDCANCEL, kRunCompleted},
      {"Abort, then Yes", [](CPradexDlg& d) { d.PressButton(8); }, platform::IDOK, kRunAborted},
      {"Esc", [](CPradexDlg& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }, platform::IDOK, kRunAborted},
      {"the close box", [](CPradexDlg& d) {
         QCloseEvent close;
         QApplication::sendEvent(&d, &close);
       }, platform::IDOK, kRunAborted},
  };
  for (const Case& c : cases) {
    abort_questions_ = 0;
    CPradexDlg dlg(TempDir());
    CRunSetup hooks;
    // The rule reader pumps too; the abort must reach the flow, which waits for it.
    hooks.parse_rule_file = [] { return true; };
    hooks.run_flow = WaitForAbort;
    dlg.SetRunHooks(hooks);
    dlg.SetCommandLine("proj/demo.prj", "top", "", 0, 1);
    RunDialog(dlg, [&](CPradexDlg& d) {
      ASSERT_TRUE(PumpUntil([&] { return d.RunStarted(); })) << c.what;
      EXPECT_EQ(d.ItemText(8), "Abort");
      EXPECT_FALSE(d.Ended()) << c.what;  // Esc and the close box do not end a running dialog
      c.press(d);
      // The press by itself must not end the dialog; that waits until the flow has met the request
      // and the question is answered.
      EXPECT_FALSE(d.Ended()) << c.what;
      // Yes ends the dialog, while No lets the flow finish and leaves the dialog idle, so the wait
      // accepts either state.
      ASSERT_TRUE(PumpUntil([&] { return d.Ended() || d.IsIdle(); })) << c.what;
      if (!d.Ended()) {
        EXPECT_EQ(d.ItemText(8), "&Close");
        // After No the dialog is still open, and the script has to close it or DoModal would be
        // left with a live dialog.
        d.PressButton(8);
      }
    }, c.answer);
    EXPECT_EQ(abort_questions_, 1) << c.what;
    EXPECT_EQ(dlg.RunStatus(), c.status) << c.what;
    const std::string log = ProjectFile("drc.log");
    // Compares two truth values: the total line must be missing from the log exactly when the run
    // was aborted.
    EXPECT_EQ(log.find("TOTAL ERROR(S)") == std::string::npos, c.status == kRunAborted) << c.what;
  }
}

TEST_F(PradexDlgTest, TheAbortQuestionTakesEnterAsYesAndEscOrTheCloseBoxAsNo) {
  struct Case {
    const char* what;
    std::function<void(CDialog&)> answer;
    int result;
  } cases[] = {
      {"Enter", [](CDialog& d) {
         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QApplication::sendEvent(&d, &enter);
       }, platform::IDOK},
      {"Esc", [](CDialog& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }, platform::IDCANCEL},
      {"the close box", [](CDialog& d) {
         QCloseEvent close;
         QApplication::sendEvent(&d, &close);
       }, platform::IDCANCEL},
      {"&No", [](CDialog& d) { d.PressButton(platform::IDCANCEL); }, platform::IDCANCEL},
  };
  // Reused for all cases on purpose: a result left over from the previous answer would show as a
  // wrong return value in the next one.
  CAbortDlg question;
  for (const Case& c : cases) {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), "Pradex Pro Abort");
      EXPECT_EQ(d.ItemText(1000), "Really Quit?");
      EXPECT_EQ(d.ItemText(platform::IDOK), "&Yes");
      EXPECT_EQ(d.ItemText(platform::IDCANCEL), "&No");
      d.show();  // keys reach only a shown dialog's default button
      c.answer(d);
      d.hide();
    });
    // One object serves every question.
    EXPECT_EQ(question.DoModal(), c.result) << c.what;
  }
}

TEST_F(PradexDlgTest, AbortAfterNoAsksAgain) {
  WriteProject();
  // RunDialog gives the same answer to every question, so this test installs its own hook and
  // takes the answers from a list: first No, then Yes.
  std::vector<int> answers = {platform::IDCANCEL, platform::IDOK};
  size_t asked = 0;
  CPradexDlg dlg(TempDir());
  CRunSetup hooks;
  hooks.parse_rule_file = [] { return true; };
  // The second wait is reached because the first returns true. It keeps the run alive after No, so
  // there is still something to abort.
  hooks.run_flow = [] { return WaitForAbort() && WaitForAbort(); };
  dlg.SetRunHooks(hooks);
  dlg.SetCommandLine("proj/demo.prj", "top", "", 0, 1);
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    if (dynamic_cast<CAbortDlg*>(&d)) {
      // Stops a third question from reading past the end of the answers.
      ASSERT_LT(asked, answers.size());
      d.PressButton(answers[asked++]);
      return;
    }
    ASSERT_TRUE(PumpUntil([&] { return dlg.RunStarted(); }));
    d.PressButton(8);
    // The flag must be clear again before the second press; otherwise that press would fall
    // together with the first request and the second question might never be raised.
    ASSERT_TRUE(PumpUntil([&] { return asked == 1 && !platform::AbortRequested(); }));
    EXPECT_FALSE(dlg.Ended());
    EXPECT_EQ(d.ItemText(8), "Abort");  // the run goes on
    d.PressButton(8);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Ended(); }));
  });
  dlg.DoModal();
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(dlg.RunStatus(), kRunAborted);
}

TEST_F(PradexDlgTest, ACancelledBrowseKeepsTheField) {
  WriteProject();
  platform::testing::StrictPrompts prompts;
  // The file answers are used up in order by the three browse presses below: two cancelled, then a
  // chosen project.
  prompts.AnswerFile(std::nullopt);
  prompts.AnswerFile(std::nullopt);
  prompts.AnswerFile(TempPath("proj/demo.prj"));
  CPradexDlg dlg(TempDir());
  dlg.SetCommandLine("proj/typed.prj", "", "kept.rul", 0, 0);
  RunDialog(dlg, [&](CPradexDlg& d) {
    d.PressButton(1006);
    EXPECT_EQ(d.ItemText(1002), TempPath("proj/typed.prj"));
    d.PressButton(1007);
    EXPECT_EQ(d.ItemText(1003), TempPath("kept.rul"));
    d.PressButton(1006);  // a chosen project fills the cells and takes its technology's rule
    EXPECT_EQ(d.ItemText(1002), TempPath("proj/demo.prj"));
    EXPECT_EQ(d.ItemAs<QComboBox>(1004)->count(), 2);
    // The chosen project's rule replaces kept.rul, even though that one was given on the command
    // line.
    EXPECT_EQ(d.ItemText(1003), "rules.rul");
    d.PressButton(8);
  });
  // Asserted before the calls are indexed, so a missing prompt ends the test instead of reading
  // outside the list.
  ASSERT_EQ(prompts.Calls().size(), 3u);
  EXPECT_EQ(prompts.Calls()[0].file.title, "Open Project");
  EXPECT_EQ(prompts.Calls()[1].file.title, "Open Rule File");
  EXPECT_EQ(prompts.Calls()[1].file.default_extension, "rul");
  EXPECT_EQ(prompts.Calls()[0].file.filter, "Projects (*.prj)|*.prj||");
  EXPECT_EQ(prompts.Calls()[0].file.default_extension, "prj");
  EXPECT_EQ(prompts.Calls()[1].file.filter, "Rule files (*.rul)|*.rul|All files (*.*)|*.*||");
  for (const auto& call : prompts.Calls()) EXPECT_TRUE(call.file.must_exist && !call.file.save);
}

TEST_F(PradexDlgTest, ThePaneEmptiesPastItsLimit) {
  CPradexDlg dlg(TempDir());
  RunDialog(dlg, [&](CPradexDlg& d) {
    d.AppendLogPaneText("a\n\nb\n");  // empty pieces add nothing
    EXPECT_EQ(d.PaneText(), "a\nb");
    d.ClearLogPane();
    // The two long texts differ by one character and straddle the limit: after this one the next
    // line is still appended, after the longer one the pane is emptied first and holds the new
    // line alone.
    d.AppendLogPaneText(std::string(CPradexDlg::kPaneLimit - 2, 'x'));  // the next line starts at 29000
    d.AppendLogPaneText("kept");
    // The last five characters are the line break and the four letters of the new line, which
    // shows that it was added to the old text.
    EXPECT_EQ(d.PaneText().substr(d.PaneText().size() - 5), "\nkept");
    d.ClearLogPane();
    d.AppendLogPaneText(std::string(CPradexDlg::kPaneLimit - 1, 'x'));  // the next line starts at 29001
    d.AppendLogPaneText("alone");
    EXPECT_EQ(d.PaneText(), "alone");
    d.PressButton(8);
  });
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(PradexDlgTest, TheDialogsLayOutSoundlyAndTheLogIsFixedPitch) {
  WriteProject();
  CPradexDlg dlg(TempDir());
  dlg.SetCommandLine("proj/demo.prj", "top", "", 0, 0);
  RunDialog(dlg, [&](CPradexDlg& d) {
    platform::ui::testing::ExpectSoundLayout(&d, "the checker's dialog");
    // QFontInfo describes the font really used on this machine, where QFont would only repeat what
    // was requested.
    EXPECT_TRUE(QFontInfo(d.Item(1008)->font()).fixedPitch());
    d.hide();
    d.PressButton(8);
  });
  CAboutDlg about;
  CAbortDlg abort;
  platform::ui::testing::ExpectSoundModalLayouts({&about, &abort});
}

}  // namespace
}  // namespace engine
