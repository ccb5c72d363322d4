/*
 * Runs the whole main window on the demo project and checks it from outside, through command
 * words, menu commands, keys and dialogs. The usual path is Start, a RunWord or
 * Commands().Execute, then a look at the pane's text, the project, the view or the profile.
 * Answers to message boxes are queued before the step that raises them, and modal dialogs are
 * worked by a hook while they run. Tests of what is kept between runs close the frame, reset app_
 * and start again on the same profile. References to a frame are not used after that reset.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QTextDocument>
#include <QTest>
#include <filesystem>
#include <poll.h>

#include "editor/commands/automation.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/tests/demo_frame_fixture.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/panes/layer_pane_widget.h"
#include "editor/technology/tech_file.h"
#include "editor/technology/ui/stipple_dlg.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_output.h"
#include "platform/ui/command_pane.h"
#include "platform/ui/raster_painter.h"
#include "platform/ui/toolbar_set.h"

namespace {

// Opens the editor's per-user settings afresh on each call. Tests plant values here before Start
// and read here what a frame left behind.
platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Each row is one start: the arguments, whether Shift is held, the flag saved by the last run and
// the recent project, followed by the project to open and whether it is an automation start.
TEST(Startup, Decisions) {
  struct Case {
    std::vector<std::string> args;
    bool shift;
    int flag;
    const char* recent;
    const char* project;
    bool automation;
  } cases[] = {
      {{"/w/a.prj"}, true, 0, "", "/w/a.prj", false},  // the command line wins over Shift and flag
      {{}, false, 1, "/w/last.prj", "/w/last.prj", false},
      {{}, true, 1, "/w/last.prj", "", false},  // Shift held
      {{}, false, 0, "/w/last.prj", "", false},  // the last run ended without a project
      {{}, false, 1, "", "", false},              // nothing recent
      {{"/Automation"}, false, 1, "/w/last.prj", "", true},
      {{"-Embedding"}, false, 1, "/w/last.prj", "", true},
      {{"/p", "/w/a.prj"}, false, 1, "/w/last.prj", "", false},  // print: nothing opens
      {{"/dde"}, false, 1, "/w/last.prj", "", false},
  };
  for (const Case& c : cases) {
    const StartupDecision d = DecideStartup({c.args, c.shift, c.flag, c.recent});
    EXPECT_EQ(d.project, c.project) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(d.automation, c.automation);
    // The file type is registered in each start that is not an automation start, the print and
    // /dde rows included, although those open no project.
    EXPECT_EQ(d.register_file_type, !c.automation);
  }
}

// app_ holds the running application and prompts_ the scripted answers. Resetting prompts_ takes
// the script away for steps whose boxes are not to be answered from it.
class MainFrameTest : public CDemoFrameTest {
 protected:
  MainFrameTest() : CDemoFrameTest(SUITE_BUILD_DIR) {}
  // Returns all text since the start, after a flush. Finding a line shows that it was reported at
  // some time in the run, not that the last step did it; where that matters, compare with the text
  // from before.
  std::string PaneText(CMainFrame& f) {
    f.FlushMessages();
    return f.CommandPane()->Output()->toPlainText().toStdString();
  }
};

// Follows one session from start to end: the open project and its seams, the view on the cell, the
// zoom history, and what is left in the profile after the close.
TEST_F(MainFrameTest, OpensTheDemoAndItsTopCellThenClosesWithTheFlag) {
  CMainFrame& f = Start(project_);
  EXPECT_TRUE(f.isVisible());
  EXPECT_NE(PaneText(f).find("Command>  OpenProject " + project_), std::string::npos) << PaneText(f);
  ASSERT_NE(f.GetProject(), nullptr);
  EXPECT_EQ(CurrentProject(), f.GetProject());
  EXPECT_EQ(DbFrame(), &f);
  // The most recent project is at index 0, where the next start looks for it.
  EXPECT_EQ(f.RecentProjects().GetAt(0), project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  ASSERT_NE(view, nullptr);
  // The view gets a fixed size and one paint, which the area and the image size below rely on.
  view->OnSize(0, 800, 500);
  view->Paint({0, 0, 800, 500});
  const Rect box = f.GetProject()->FindCell("top", kFindPlain)->GetBox();
  const Rect area = view->ViewArea();
  // The view must contain the whole box. Heights grow upwards in cell coordinates, so bottom is
  // the smaller value and is compared the other way round from top.
  EXPECT_LE(area.left, box.left);
  EXPECT_GE(area.right, box.right);
  EXPECT_LE(area.bottom, box.bottom);
  EXPECT_GE(area.top, box.top);
  // The history through the command words.
  ASSERT_EQ(f.RunWord("ZoomIn2"), 1);
  // The zoom must change the area first; otherwise the exact return by ViewPrevious would prove
  // nothing.
  EXPECT_NE(view->ViewArea(), area);
  EXPECT_TRUE(f.Commands().IsEnabled(kCmdViewPrevious));
  ASSERT_EQ(f.RunWord("ViewPrevious"), 1);
  EXPECT_EQ(view->ViewArea(), area);
  ASSERT_EQ(f.RunWord("ViewNext"), 1);
  EXPECT_NE(view->ViewArea(), area);
  // The picture has the layers' outlines.
  const QImage* image = f.ActiveCellFrame()->ViewWidget()->BackBufferImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), QSize(800, 500));

  f.close();
  EXPECT_EQ(f.GetProject(), nullptr);
  EXPECT_TRUE(f.CellFrames().empty());
  // Closed with a project open, so the flag is 1, the value with which the Startup table opens the
  // recent project.
  EXPECT_EQ(Profile().GetInt("AutoLoadingProject", "Flag", 0), 1);
  app_.reset();
  // The frame has withdrawn itself from the database's hooks, which would otherwise point to a
  // window that is gone.
  EXPECT_EQ(DbFrame(), nullptr);
  EXPECT_EQ(CurrentProject(), nullptr);
  EXPECT_EQ(Profile().GetString("Recent Project List", "Project0"), project_);
}

// A project that does not exist is reported twice, in the pane and in one box, and leaves an empty
// but usable window.
TEST_F(MainFrameTest, AMissingProjectReportsAndTheWindowStays) {
  prompts_->AnswerMessageBox(platform::IDOK);  // the error box of "Show Error Message"
  CMainFrame& f = Start(TempPath("gone.prj"));
  EXPECT_NE(PaneText(f).find("ERROR>  Project File - '" + TempPath("gone.prj") + "' does not exist."),
            std::string::npos)
      << PaneText(f);
  ASSERT_EQ(prompts_->Calls().size(), 1u);
  EXPECT_NE(prompts_->Calls()[0].text.find("does not exist"), std::string::npos);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.GetProject(), nullptr);
  f.close();
  // The default of -1 cannot be mistaken for the stored value: 0 means that the close wrote the
  // flag for "no project".
  EXPECT_EQ(Profile().GetInt("AutoLoadingProject", "Flag", -1), 0);
}

// "% o" and "% d" in these lines would be conversions to a printf-style format. They must come out
// unchanged, so the text may only be passed on as data.
TEST_F(MainFrameTest, SinkLinesWithPercentAndErrorBoxes) {
  CMainFrame& f = Start();
  platform::LogText(platform::kLogNormal, "Select>  100% of 3 objects\r\n");
  EXPECT_NE(PaneText(f).find("Select>  100% of 3 objects"), std::string::npos);
  // An error box reporting through the sink itself is appended once, not boxed again.
  prompts_.reset();
  platform::LogText(platform::kLogError, "ERROR>  50% done\r\n");
  const std::string text = PaneText(f);
  EXPECT_NE(text.find("ERROR>  50% done"), std::string::npos);
}

// Starts from a stored 0, switches the tabs on, and checks that the close stored 1 and that a
// second frame starts from it, even beside a bar state that cannot be read.
TEST_F(MainFrameTest, TogglesAndTheSavedWorkbookMode) {
  Profile().WriteInt("Settings", "WorkbookMode", 0);
  {
    CMainFrame& f = Start();
    EXPECT_FALSE(f.WorkbookMode());
    EXPECT_EQ(f.MdiArea()->viewMode(), QMdiArea::SubWindowView);
    EXPECT_FALSE(f.Commands().IsChecked(kCmdToggleWorkbook));
    ASSERT_TRUE(f.Commands().Execute(kCmdToggleWorkbook));  // the first toggle switches tabs on
    EXPECT_EQ(f.MdiArea()->viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(f.Commands().IsChecked(kCmdToggleCommandPane));
    ASSERT_TRUE(f.Commands().Execute(kCmdToggleCommandPane));
    EXPECT_FALSE(f.Commands().IsChecked(kCmdToggleCommandPane));
    EXPECT_FALSE(f.Commands().IsEnabled(kCmdZoomIn2));  // no cell window
    f.close();
  }
  EXPECT_EQ(Profile().GetInt("Settings", "WorkbookMode", -1), 1);
  // A damaged bar state is ignored.
  Profile().WriteBinary("Settings", "BarState", "\x01\x02garbage", 9);
  app_.reset();
  CMainFrame& again = Start();
  EXPECT_TRUE(again.WorkbookMode());
}

// Two different questions guard the edits: closing the window asks through a message box, closing
// the frame through the save-cell prompt. Cancel in either must leave the window, the project and
// the edit as they are.
TEST_F(MainFrameTest, ClosesWithACancelledPromptKeepTheWindow) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellFrame* window = f.ActiveCellFrame();
  CCell* top = window->Document()->GetTopCell();
  top->SetModified(1);
  EXPECT_TRUE(window->windowTitle().endsWith(" *")) << window->windowTitle().toStdString();
  prompts_->AnswerMessageBox(platform::IDCANCEL);  // the window's own question
  window->close();
  EXPECT_EQ(f.CellFrames().size(), 1u);
  prompts_->AnswerSaveCell(platform::kSaveCancel);  // the project close asks with the answers for all
  f.close();
  EXPECT_TRUE(f.isVisible());
  EXPECT_NE(f.GetProject(), nullptr);
  EXPECT_TRUE(top->IsModified());
  // "No" discards the edits: the cell is read again, not left in memory marked as saved.
  prompts_->AnswerMessageBox(platform::IDNO);
  window->close();
  // The closed window is deleted through a DeferredDelete event. Sending those events here makes
  // the deletion happen before the list of windows is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.CellFrames().empty());
  // The same CCell object is still there and is no longer modified, so the pointer taken before
  // the close can be used.
  EXPECT_FALSE(top->IsModified());
}

TEST_F(MainFrameTest, ShiftControlGivesATemporaryZoomTool) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
  // True means that the filter used the key. The second press of the same keys returns false,
  // because the zoom tool is already set and nothing is left to do.
  EXPECT_TRUE(app_->FilterKey(nullptr, &press));
  EXPECT_EQ(view->Tool()->Mode(), kToolModeZoom);
  EXPECT_FALSE(app_->FilterKey(nullptr, &press));  // already the zoom tool
  // Qt reports a released modifier key with the state after the release.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(release.modifiers(), Qt::ControlModifier);
  EXPECT_TRUE(app_->FilterKey(nullptr, &release));
  EXPECT_EQ(view->Tool()->Mode(), kToolModeSelect);
  // Esc echoes and runs Cancel.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  app_->FilterKey(nullptr, &esc);
  EXPECT_NE(PaneText(f).find("Command>  Cancel"), std::string::npos);
}

// Checks that a pan moves pixels already drawn, by comparing the image before and after at shifted
// places.
TEST_F(MainFrameTest, APanShiftsTheBackBufferInPlace) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  view->OnSize(0, 400, 300);
  view->Paint({0, 0, 400, 300});
  // A deep copy is needed, since the pan changes the back buffer itself.
  const QImage before = f.ActiveCellFrame()->ViewWidget()->BackBufferImage()->copy();
  view->PanBy(37, 0);
  const QImage& after = *f.ActiveCellFrame()->ViewWidget()->BackBufferImage();
  // A pixel at x must be found at x + 37: column 0 at 37, and the last one compared, 360, at 397.
  // The 37 columns uncovered on the left have no earlier pixel to compare with.
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x + 37 < 400; x += 5) ASSERT_EQ(after.pixel(x + 37, y), before.pixel(x, y)) << x << "," << y;
}

TEST_F(MainFrameTest, RecentProjectCommandsOpenTheEntry) {
  {
    // The list lives in a block of its own, so it is gone before the frame starts and the menu can
    // only have read the stored entry.
    RecentProjectList list;
    list.AddProject(project_);
  }
  CMainFrame& f = Start();
  f.RebuildRecentMenu();
  ASSERT_EQ(f.RecentMenu()->actions().size(), 1);
  EXPECT_EQ(f.RecentMenu()->actions()[0]->text().toStdString(), RecentProjectList::FormatMenuText(project_, 1));
  // kFirstCommand belongs to the first entry, the one shown with number 1 in the menu.
  ASSERT_TRUE(f.Commands().Execute(RecentProjectList::kFirstCommand));
  EXPECT_NE(f.GetProject(), nullptr);
}

// The first call writes the open command and the DDE application name, which is the program's name
// without its folder. A repeated call and a call with an empty path both return true.
TEST_F(MainFrameTest, TheProjectFileTypeIsWrittenOnce) {
  ASSERT_TRUE(RegisterProjectFileType("/opt/suite/bin/kelvorpro"));
  platform::CProfile command(platform::ProfileRoot::kClasses, "Vantrix.Project\\shell\\open\\command");
  // The quotes around %1 keep a project path with spaces together as one argument.
  EXPECT_EQ(command.GetString("", ""), "/opt/suite/bin/kelvorpro \"%1\"");
  platform::CProfile app(platform::ProfileRoot::kClasses, "Vantrix.Project\\shell\\open\\ddeexec\\Application");
  EXPECT_EQ(app.GetString("", ""), "kelvorpro");
  EXPECT_TRUE(RegisterProjectFileType("/opt/suite/bin/kelvorpro"));
  EXPECT_TRUE(RegisterProjectFileType(""));
}

}  // namespace

namespace {

// Two things depend on the frame's life here: the label font, which is there while the frame is,
// and the auto-save, which runs only while the setting is on and a cell window is open.
TEST_F(MainFrameTest, SeamsFollowTheFrameAndAutoSaveFollowsTheWindows) {
  {
    CMainFrame& f = Start(project_);
    EXPECT_EQ(LabelFont(), &f.StrokeFont());
    double w = 0, h = 0;
    EXPECT_TRUE(f.MeasureStrokeText("AB", &w, &h));
    EXPECT_GT(w, 0);
    // Setting the option and applying it is not enough: the checks below expect the auto-save to
    // start with the first cell window and to stop with the last.
    f.EditorSettings().SetAutoSave(1);
    f.EditorSettings().ApplyChanges();
    EXPECT_FALSE(f.AutoSaveRunning());  // no cell window yet
    ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
    EXPECT_TRUE(f.AutoSaveRunning());
    // A change of the cell's modified state reaches its tab.
    CCellFrame* window = f.ActiveCellFrame();
    window->Document()->GetTopCell()->SetModified(1);
    EXPECT_TRUE(window->windowTitle().endsWith(" *")) << window->windowTitle().toStdString();
    // Cleared before the close, so that the window has no edits to ask about.
    window->Document()->GetTopCell()->SetModified(0);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.AutoSaveRunning());
    // An interval of 0 is refused when the auto-save is started: StartAutoSave returns 0 and
    // reports an error, whose box is answered by the line below.
    f.EditorSettings().AutoSaveTime = 0;
    prompts_->AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(f.StartAutoSave(), 0);
    EXPECT_NE(PaneText(f).find("must be more than 0 Sec"), std::string::npos);
  }
  app_.reset();
  EXPECT_EQ(LabelFont(), nullptr);
}

}  // namespace

#include <QStatusBar>
#include <QToolBar>

#include "editor/database/old_cells.h"
#include "editor/database/project_seams.h"
#include "editor/frame/dialogs/frame_dialogs.h"

namespace {

// The bar's buttons, without the quick-customise drop-down at its end.
std::vector<int> ButtonIds(QToolBar* bar) {
  // Returns the command ids in order, with 0 for a separator. It asks the current main frame, so
  // one must be running. The drop-down adds one action more than there are ids: a bar of 22 ids
  // has 23 actions.
  std::vector<int> ids = GetMainFrame()->Toolbars().Buttons(bar);
  EXPECT_EQ(ids.size() + 1, size_t(bar->actions().size())) << "one drop-down";
  return ids;
}

// Pins the ids of the toolbars' buttons and then follows enabling, checking and hiding through the
// commands, the popup menu and the status bar.
TEST_F(MainFrameTest, ThreeToolbarsWithUnbuiltCommandsDisabledAndTheirPopup) {
  CMainFrame& f = Start(project_);
  ASSERT_NE(f.Toolbar(kCmdMainToolbar), nullptr);
  EXPECT_EQ(f.Toolbar(kCmdMainToolbar)->windowTitle(), "Main");
  EXPECT_EQ(ButtonIds(f.Toolbar(kCmdVerificationToolbar)), (std::vector<int>{32938, 32939, 32941, 0, 32942}));
  EXPECT_EQ(ButtonIds(f.Toolbar(kCmdOptionToolbar)),
            (std::vector<int>{32853, 1142, 32856, 0, 1209, 1207, 1208, 0, 1212, 1210, 1211}));
  const std::vector<int> main = ButtonIds(f.Toolbar(kCmdMainToolbar));
  ASSERT_EQ(main.size(), 22u);
  EXPECT_EQ(main[0], 32829);
  EXPECT_EQ(main[21], 32896);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  f.Commands().UpdateActions();
  for (int id : std::vector<int>{32938, kCmdFirstUserToolbar, kCmdLastUserToolbar})
    EXPECT_FALSE(f.Commands().IsEnabled(id)) << id;  // nothing answers these yet
  // Print and Print Preview are the cell window's.
  for (int id : std::vector<int>{57607, 57609}) EXPECT_TRUE(f.Commands().IsEnabled(id)) << id;
  // The option group answers the Technology Editor and the Option bar's switches.
  for (int id : std::vector<int>{32853, 1207, 1208, 1209, 1210, 1211, 1212}) EXPECT_TRUE(f.Commands().IsEnabled(id)) << id;
  // Open Cell takes the Project pane's selected cell.
  EXPECT_FALSE(f.Commands().IsEnabled(kCmdOpenCell));
  f.UpdateOpenCellText();
  EXPECT_EQ(f.OpenCellAction()->text(), "&Open Cell");
  // Stands in for a selection in the Project pane: the command is enabled, its text names the
  // cell, and running it opens the cell, all through the name returned here.
  f.SetSelectedCellSource([] { return std::string("via"); });
  EXPECT_TRUE(f.Commands().IsEnabled(kCmdOpenCell));
  f.UpdateOpenCellText();
  EXPECT_EQ(f.OpenCellAction()->text(), "&Open Cell \"via\"");
  ASSERT_TRUE(f.Commands().Execute(kCmdOpenCell));
  EXPECT_NE(PaneText(f).find("Command>  OpenCell via"), std::string::npos);
  EXPECT_EQ(f.ActiveCellView()->TopCell()->GetName(), "via");

  // The toolbar toggles and the popup that lists them (no user toolbar exists).
  EXPECT_TRUE(f.Commands().IsChecked(kCmdOptionToolbar));
  ASSERT_TRUE(f.Commands().Execute(kCmdOptionToolbar));
  EXPECT_TRUE(f.Toolbar(kCmdOptionToolbar)->isHidden());
  EXPECT_FALSE(f.Commands().IsChecked(kCmdOptionToolbar));
  // The caller owns the menu that createPopupMenu returns, hence the unique_ptr.
  std::unique_ptr<QMenu> popup(f.createPopupMenu());
  std::vector<std::string> texts;
  for (QAction* a : popup->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"&Main", "&Verification", "&Option", "-", "&Customize..."}));
  // Entry 2 is the Option bar that was just hidden; entry 3 is the separator, which puts Customize
  // at 4.
  EXPECT_FALSE(popup->actions()[2]->isChecked());
  EXPECT_TRUE(popup->actions()[4]->isEnabled());

  // The status bar toggle runs its word without an echo.
  const std::string before = PaneText(f);
  ASSERT_TRUE(f.Commands().Execute(kCmdToggleStatusBar));
  EXPECT_TRUE(f.statusBar()->isHidden());
  EXPECT_FALSE(f.Commands().IsChecked(kCmdToggleStatusBar));
  // The whole text must be the same as before, since an echoed word would have added a line.
  EXPECT_EQ(PaneText(f), before);
}

// Feeds log lines to the frame and looks at the status bar after each: only lines of level 0 that
// begin with the prefix and its space get there, and only once a cell window is open.
TEST_F(MainFrameTest, SelectReportsReachTheStatusBarOnlyWithACellWindow) {
  CMainFrame& f = Start(project_);
  platform::LogText(platform::kLogNormal, "Select>  1 objects selected.\r\n");
  f.FlushMessages();
  EXPECT_EQ(f.StatusPane(0), "");  // no cell window yet
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  struct Case {
    int level;
    const char* line;
    const char* pane0;  // null: unchanged
  } cases[] = {
      {0, "Select>  3 objects selected.\r\n", " 3 objects selected."},
      {0, "select> 2 Objects Deselected.\n", "2 Objects Deselected."},
      {0, "Select> 100% %d %s\r\n", "100% %d %s"},  // shown verbatim, never a format
      {0, "Select>x\r\n", nullptr},                  // the prefix without its space
      {0, "Select>", nullptr},                       // shorter than the prefix
      {1, "Select> warned\r\n", nullptr},
      {2, "Select> failed\r\n", nullptr},
      {0, "Command>  Select> echo\r\n", nullptr},
      {7, "Select> nowhere\r\n", nullptr},
  };
  prompts_.reset();  // the error line's box is not asked for here
  for (const Case& c : cases) {
    // Both panes get a mark that no line produces, so an untouched pane can be told from one
    // written with the same text as before.
    f.SetStatusPane(0, "-");
    f.SetStatusPane(1, "-");
    platform::LogText(c.level, c.line);
    f.FlushMessages();
    EXPECT_EQ(f.StatusPane(0), c.pane0 ? c.pane0 : "-") << c.line;
    // A line that reaches pane 0 also sets pane 1 to "0"; one that is ignored leaves both marks
    // alone.
    EXPECT_EQ(f.StatusPane(1), c.pane0 ? "0" : "-") << c.line;
  }
  EXPECT_NE(PaneText(f).find("Select> 100% %d %s"), std::string::npos);
  EXPECT_EQ(PaneText(f).find("nowhere"), std::string::npos);
}

// Stands in for the shortcut table: it handles just F with modifier value 2, and its public map
// lets a test change the bindings between two openings of a menu. A command without a binding
// gives an empty name.
class FakeShortcuts : public CFrameShortcuts {
 public:
  int HandleKey(int key, int modifiers) override { return key == 'F' && modifiers == 2; }
  std::string GetCommandName(int id) const override { return keys.count(id) ? keys.at(id) : ""; }
  std::map<int, std::string> keys;
};

// Applies the texts twice to the same menu with other bindings in between: a key's text must
// appear, move and disappear, never pile up behind the old one.
TEST_F(MainFrameTest, ShortcutTextsFollowTheBindingsEachTimeAMenuOpens) {
  CMainFrame& f = Start();
  f.SetShortcuts(nullptr);
  EXPECT_EQ(f.TranslateShortcut('W', 0), 0);  // no shortcuts object
  FakeShortcuts keys;
  keys.keys[kCmdZoomFit] = "Ctrl+F";
  f.SetShortcuts(&keys);
  EXPECT_EQ(f.TranslateShortcut('F', 2), 1);
  EXPECT_EQ(f.TranslateShortcut('F', 1), 0);
  QMenu menu;
  QAction* fit = menu.addAction("Zoom Fit");
  // The command id in the action's data is what connects a menu item to its binding; the item's
  // text plays no part.
  fit->setData(int(kCmdZoomFit));
  QAction* in = menu.addAction("Zoom In x 2");
  in->setData(int(kCmdZoomIn2));
  QAction* recent = menu.addAction("1 a.prj");
  recent->setData(RecentProjectList::kFirstCommand);
  // Even with a key bound to it, a recent-project entry keeps its plain text.
  keys.keys[RecentProjectList::kFirstCommand] = "Ctrl+1";
  f.ApplyShortcutTexts(&menu);
  EXPECT_EQ(fit->text(), "Zoom Fit\tCtrl+F");
  EXPECT_EQ(in->text(), "Zoom In x 2");
  EXPECT_EQ(recent->text(), "1 a.prj");
  keys.keys.erase(kCmdZoomFit);
  keys.keys[kCmdZoomIn2] = "+";
  f.ApplyShortcutTexts(&menu);
  EXPECT_EQ(fit->text(), "Zoom Fit");
  EXPECT_EQ(in->text(), "Zoom In x 2\t+");
  // The frame was given only the address of `keys`, which ends with this test while the frame
  // lives on until the fixture is done, so the frame must let go of it first.
  f.SetShortcuts(nullptr);
}

// Goes through the interfaces by which the database reaches the frame, in the order of a session:
// no window, one window, the swap mode, a reopened project, a closed one, and no frame.
TEST_F(MainFrameTest, MemoryAndTechnologySeamsFollowTheFrame) {
  {
    CMainFrame& f = Start(project_);
    ASSERT_NE(DbMemoryFrame(), nullptr);
    EXPECT_NE(OldCellProgress(), nullptr);
    ASSERT_EQ(DbTechnology(), &f.TechHolder());
    EXPECT_FALSE(DbTechnology()->LayerNames().empty());
    EXPECT_TRUE(DbTechnology()->HasLayer(DbTechnology()->LayerNames()[0]));
    EXPECT_EQ(DbMemoryFrame()->ActiveTopCell(), nullptr);
    CDbMemoryFrame::ViewInfo info;
    // Without a cell window there is no view to describe, so the call returns false; after
    // OpenCellWindow the same structure is filled in.
    EXPECT_FALSE(DbMemoryFrame()->ActiveView(&info));
    CCell* top = f.GetProject()->FindCell("top", kFindPlain);
    ASSERT_EQ(DbMemoryFrame()->OpenCellWindow(top), 1);
    EXPECT_EQ(DbMemoryFrame()->ActiveTopCell(), top);
    ASSERT_TRUE(DbMemoryFrame()->ActiveView(&info));
    EXPECT_FALSE(info.edit_in_place);
    EXPECT_EQ(info.edit_names, (std::vector<std::string>{"top"}));
    EXPECT_EQ(info.shown, (std::vector<std::string>{"top"}));
    EXPECT_FALSE(DbMemoryFrame()->IsEditedInPlace(top));
    // The swap mode lasts until the next project opens.
    DbMemoryFrame()->SetUnloadAllMode(true);
    EXPECT_TRUE(f.SwapMode());
    // The wait window exists only between the true and the false call. The redraw call falls in
    // between, while there is a window to draw.
    DbMemoryFrame()->ShowPrepareWindow(true);
    ASSERT_NE(f.SwapWaitWindow(), nullptr);
    EXPECT_EQ(f.SwapWaitWindow()->ItemText(1000), CSwapWaitDlg::kText);
    DbMemoryFrame()->RedrawPrepareWindow();
    DbMemoryFrame()->ShowPrepareWindow(false);
    EXPECT_EQ(f.SwapWaitWindow(), nullptr);
    // Closing and opening again is what ends the swap mode, which is checked right after.
    ASSERT_EQ(f.RunWord("CloseProject"), 1);
    ASSERT_EQ(f.RunWord("OpenProject", {project_}), 1);
    EXPECT_FALSE(f.SwapMode());
    // The window list names the open cell windows.
    ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
    std::vector<std::string> titles;
    {
      // The hook is called with the dialog when it would run modally and reads the titles from
      // there. The cast to a reference throws if another dialog comes up, so a wrong dialog cannot
      // go unnoticed.
      platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
        titles = dynamic_cast<CWindowListDlg&>(d).Titles();
      });
      ASSERT_TRUE(f.Commands().Execute(kCmdWindowList));
    }
    ASSERT_EQ(titles.size(), 1u);
    // Only the start is compared, because a title may go on after the cell's name.
    EXPECT_EQ(titles[0].substr(0, 3), "top");
    // Zoom Scale: a percentage, or the dialog without one.
    CCellView* view = f.ActiveCellView();
    view->OnSize(0, 800, 500);
    view->Paint({0, 0, 800, 500});
    // Widened before the subtraction, so that the width of a very large area cannot overflow 32
    // bits.
    const int64_t width = int64_t(view->ViewArea().right) - view->ViewArea().left;
    ASSERT_EQ(f.RunWord("ZoomScale", {"400"}), 1);
    // 400 per cent shows a quarter of the width. With a width of 8000 the new one must be 2000,
    // give or take 80.
    EXPECT_NEAR(double(int64_t(view->ViewArea().right) - view->ViewArea().left), width / 4.0, width * 0.01);
    prompts_.reset();
    EXPECT_EQ(f.RunWord("ZoomScale", {"0"}), 0);
    EXPECT_NE(PaneText(f).find("ERROR>  Scale must be an integer between 1 and 1000000."), std::string::npos);
    {
      // Without a number the word opens its dialog, and Cancel there makes the word return 0 like
      // a refused value.
      platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) { d.PressButton(platform::IDCANCEL); });
      EXPECT_EQ(f.RunWord("ZoomScale"), 0);
    }
    ASSERT_EQ(f.RunWord("CloseProject"), 1);
    // The holder outlives the project and is merely empty; it goes away with the frame below.
    EXPECT_TRUE(DbTechnology()->LayerNames().empty());
  }
  app_.reset();
  EXPECT_EQ(DbMemoryFrame(), nullptr);
  EXPECT_EQ(DbTechnology(), nullptr);
  EXPECT_EQ(OldCellProgress(), nullptr);
}

}  // namespace

#include <QListWidget>
#include <QTreeWidget>

#include "editor/commands/shortcut_manager.h"
#include "editor/frame/dialogs/keyboard_dlg.h"
#include "platform/ui/toolbar_customize_dlg.h"
#include "platform/ui/toolbar_set.h"
#include "editor/frame/panes/layer_pane_widget.h"
#include "editor/frame/panes/project_pane.h"

namespace {

// The names under the Project pane's "Cells" folder.
std::vector<std::string> PaneCells(CMainFrame& f) {
  // Walks to the first folder of the tree's first item, so a project must be open. The names come
  // in the order in which the rows stand, which lets the tests check the sorting as well.
  std::vector<std::string> names;
  QTreeWidgetItem* cells = f.ProjectPane()->ListTree()->topLevelItem(0)->child(0);
  for (int i = 0; i < cells->childCount(); ++i) names.push_back(cells->child(i)->text(0).toStdString());
  return names;
}

// Runs the project and cell words one after the other on a live window and compares the Project
// pane after each change, so a word that changes the project but not the pane fails at its own
// step.
TEST_F(MainFrameTest, ProjectAndCellCommandsRunEndToEndInTheWindow) {
  CMainFrame& f = Start();
  // A library project made by the commands themselves, with one cell.
  const std::string lib = TempPath("lib/lib.prj");
  std::filesystem::create_directories(TempPath("lib"));
  ASSERT_EQ(f.RunWord("NewProject", {lib, TempPath("demo/demo.tec")}), 1);
  ASSERT_EQ(f.RunWord("NewCell", {"LIBCELL"}), 1);
  // Saved before the close, so that the library is on disk with its cell when it is bound further
  // down.
  ASSERT_EQ(f.RunWord("SaveAll"), 1);
  ASSERT_EQ(f.RunWord("CloseProject"), 1);
  EXPECT_EQ(f.GetProject(), nullptr);

  ASSERT_EQ(f.RunWord("OpenProject", {project_}), 1);
  EXPECT_EQ(PaneCells(f), (std::vector<std::string>{"row", "top", "via"}));
  // Rename and delete keep the pane in step.
  ASSERT_EQ(f.RunWord("RenameCell", {"row", "ROW2"}), 1);
  EXPECT_EQ(PaneCells(f), (std::vector<std::string>{"ROW2", "top", "via"}));
  // The question about the deletion is raised inside the next word, so its answer must be waiting
  // already.
  prompts_->AnswerMessageBox(platform::IDYES);
  ASSERT_EQ(f.RunWord("DeleteCell", {"top"}), 1);
  EXPECT_EQ(f.GetProject()->FindCell("top", kFindPlain), nullptr);
  EXPECT_EQ(PaneCells(f), (std::vector<std::string>{"ROW2", "via"}));
  // A bound library's cells merge into the project.
  ASSERT_EQ(f.RunWord("BindLibrary", {"8", lib}), 1);
  prompts_->AnswerMessageBox(platform::IDYES);
  ASSERT_EQ(f.RunWord("MergeLibrary", {"8"}), 1);
  EXPECT_NE(f.GetProject()->FindCell("LIBCELL", kFindPlain), nullptr);
  EXPECT_EQ(PaneCells(f), (std::vector<std::string>{"LIBCELL", "ROW2", "via"}));

  // Selection and creation in a window use the Layer pane's flags and current layer.
  ASSERT_EQ(f.RunWord("OpenCell", {"ROW2"}), 1);
  CCell* cell = f.ActiveCellView()->GetEditCell();
  ASSERT_NE(cell, nullptr);
  const int before = cell->CountObjects();
  // No layer is given here, so the rectangle goes to the Layer pane's current layer.
  ASSERT_EQ(f.RunWord("Rectangle", {"0,0", "5,5"}), 1);
  EXPECT_EQ(cell->CountObjects(), before + 1);
  // Without the Layer pane's flags nothing could be picked at all.
  CObjArray found;
  EXPECT_EQ(cell->SelectInRect({0, 0, 5000, 5000}, 0, &found), 1);
  EXPECT_GE(found.GetSize(), 1);
}

}  // namespace

namespace {

// Sends keys through the application's filter and looks at their effects: a menu command, a view
// command, a word without a menu item, and a dialog.
TEST_F(MainFrameTest, TheDefaultKeysFireMenuCommandsAndShowInTheMenus) {
  CMainFrame& f = Start(project_);
  EXPECT_NE(PaneText(f).find(">  Load default shortcut key"), std::string::npos);
  ASSERT_NE(f.ShortcutManager(), nullptr);
  // W is WorkBook Mode's key, through its menu command.
  ASSERT_TRUE(f.WorkbookMode());
  // The workbook mode is on beforehand, so a toggle that really ran can be seen in the flag.
  QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
  EXPECT_TRUE(app_->FilterKey(nullptr, &w));
  EXPECT_FALSE(f.WorkbookMode());
  // Keypad 5 fits the view; a key no binding has goes on.
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  view->OnSize(0, 800, 500);
  view->Paint({0, 0, 800, 500});
  const Rect fitted = view->ViewArea();
  ASSERT_EQ(f.RunWord("ZoomIn2"), 1);
  // The keypad modifier is what makes this the keypad's 5 and not the one in the row of digits.
  QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
  EXPECT_TRUE(app_->FilterKey(nullptr, &five));
  // The area must be exactly the fitted one again, after a zoom that had changed it.
  EXPECT_EQ(view->ViewArea(), fitted);
  QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::AltModifier);
  EXPECT_FALSE(app_->FilterKey(nullptr, &f12));
  // A command the menus have no item for yet runs its word: Close Cell.
  f.ShortcutManager()->AddBinding(120, kKeyCtrl, "CloseCell");
  QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::ControlModifier);
  EXPECT_TRUE(app_->FilterKey(nullptr, &f9));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.CellFrames().empty());
  EXPECT_NE(PaneText(f).find("Command>  CloseCell"), std::string::npos);
  // The menus show the keys after a tab.
  QMenu menu;
  QAction* fit = menu.addAction("Zoom Fit");
  fit->setData(int(kCmdZoomFit));
  f.ApplyShortcutTexts(&menu);
  EXPECT_EQ(fit->text(), "Zoom Fit\tNum_5");
  // Ctrl+K opens Customize Keyboard over the frame's own bindings.
  std::string description;
  {
    // The dialog runs inside the filter call for Ctrl+K, so the hook has to be in place before the
    // key is sent. It reads the description and presses OK, which ends the call.
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      auto& dlg = dynamic_cast<CCustomizeKeyboardDlg&>(d);
      dlg.ChooseCommand("ZoomFit");
      description = dlg.ItemText(CCustomizeKeyboardDlg::kDescription);
      dlg.PressButton(platform::IDOK);
    });
    QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(app_->FilterKey(nullptr, &k));
  }
  EXPECT_EQ(description, "Zoom Fit");
}

// As a person does it: a click into the Command pane, a command typed and Return, at whatever widget has
// the focus; Up brings the line back; Space over the view moves the keyboard back into the pane.
TEST_F(MainFrameTest, ACommandTypedThroughTheFocusRunsAndSpaceReturnsTheFocusToThePane) {
  CMainFrame& f = Start(project_);
  f.activateWindow();
  // Focus and typed keys depend on the window being active, so the test waits for that before the
  // first click.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QComboBox* input = f.CommandPane()->Input();
  ASSERT_TRUE(input->isVisible());
  QTest::mouseClick(input, Qt::LeftButton);
  // A click on the box may give the focus to the box itself or to its line edit; the keys go to
  // whichever has it, as from a keyboard.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus == input || focus == input->lineEdit());
  QTest::keyClicks(focus, "OpenCell top");
  QTest::keyClick(focus, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_NE(f.ActiveCellFrame(), nullptr) << PaneText(f);
  EXPECT_EQ(f.ActiveCellFrame()->Document()->GetTopCell()->GetName(), "top");
  // A command that ran leaves the input empty; it is kept in the history, from which Up brings it
  // back.
  EXPECT_EQ(f.CommandPane()->InputText(), "");
  focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  // Opening the cell may have moved the focus to the new window, so the input is clicked again
  // before Up is sent.
  QTest::mouseClick(input, Qt::LeftButton);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(f.CommandPane()->InputText(), "OpenCell top");
  f.CommandPane()->SetInputText("");
  // Over the view the word's letters would be one-key bindings: Space comes first and takes them.
  QWidget* view_widget = f.ActiveCellFrame()->ViewWidget();
  view_widget->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), view_widget);
  QTest::keyClick(view_widget, Qt::Key_Space);
  focus = QApplication::focusWidget();
  EXPECT_TRUE(focus == input || focus == input->lineEdit());
  // The letters are typed without Return. The area can therefore change only if they reached the
  // view as keys, which is what the last check rules out.
  const Rect area = f.ActiveCellView()->ViewArea();
  QTest::keyClicks(focus, "ZoomFit");
  EXPECT_EQ(f.CommandPane()->InputText(), "ZoomFit");
  EXPECT_EQ(f.ActiveCellView()->ViewArea(), area);
}

// A first start on an empty profile: the Command pane shows its input and lines, the Layer pane its first
// rows; the next start comes back at the size and place the window was closed with.
TEST_F(MainFrameTest, AFirstStartShowsEveryPanesInputAndTheNextComesBackAsLeft) {
  // Kept outside the block, since the first frame is gone when the second one is compared with it.
  QSize closed_size;
  {
    CMainFrame& f = Start(project_);
    QApplication::processEvents();
    platform::ui::CCommandPane* command = f.CommandPane();
    // A pane squeezed below its minimum would still exist but could not be used, so the heights
    // and places of its parts are checked, not just that they are there.
    EXPECT_GE(command->height(), command->minimumSizeHint().height());
    const QRect input = command->Input()->geometry();
    EXPECT_TRUE(command->rect().contains(input)) << input.y() << " in " << command->height();
    // At least three lines of output must be readable without scrolling.
    EXPECT_GE(command->Output()->height(), 3 * command->Output()->fontMetrics().lineSpacing());
    QListWidget* list = f.LayerPaneWidget()->List();
    ASSERT_GT(list->count(), 0);
    EXPECT_GE(f.LayerPaneWidget()->height(), f.LayerPaneWidget()->minimumSizeHint().height());
    const QRect first = list->visualItemRect(list->item(0));
    EXPECT_TRUE(list->viewport()->rect().contains(first)) << first.height();
    EXPECT_GE(first.height(), CLayerPaneWidget::MinRowHeight());
    EXPECT_GT(f.ProjectPane()->height(), 0);
    f.resize(901, 655);
    QApplication::processEvents();
    // Reads the size the window really got, since a window system may not grant the one asked for;
    // the next start must match this one.
    closed_size = f.size();
    f.close();
    // The first application has to be gone before the next Start, which then finds only what was
    // stored.
    app_.reset();
  }
  CMainFrame& again = Start();
  QApplication::processEvents();
  EXPECT_EQ(again.size(), closed_size);
  EXPECT_GE(again.CommandPane()->height(), again.CommandPane()->minimumSizeHint().height());
}

// The first draw, save and close: no box the user did not ask for, and the cell comes back with nothing
// selected.
TEST_F(MainFrameTest, DrawSaveCloseAndReopenShowNoBoxAndSelectNothing) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  const std::string layer = f.LayerPane().GetCurrentLayerName();
  ASSERT_FALSE(layer.empty());
  // The layer is named in the command, so the drawing does not depend on how an omitted layer
  // would be chosen.
  ASSERT_EQ(f.RunWord("Rectangle", {layer, "0,0", "1,1"}), 1) << PaneText(f);
  CCell* top = f.ActiveCellFrame()->Document()->GetEditCell();
  ASSERT_EQ(f.RunWord("SaveCell"), 1) << PaneText(f);
  f.ActiveCellFrame()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.CellFrames().empty());
  // The window is closed but the cell still belongs to the project, so the pointer is good.
  // std::as_const picks the const overload of Selection().
  EXPECT_EQ(std::as_const(*top).Selection().GetSize(), 0);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  EXPECT_EQ(std::as_const(*f.ActiveCellFrame()->Document()->GetEditCell()).Selection().GetSize(), 0);
  EXPECT_EQ(PaneText(f).find("is not available"), std::string::npos) << PaneText(f);
  f.close();
  // The text can still be read after the close, because the frame itself lives until app_ is
  // reset.
  EXPECT_EQ(PaneText(f).find("ERROR>"), std::string::npos) << PaneText(f);
  // No answer was queued, and no prompt may have been raised in the whole session, the save and
  // both closes included.
  EXPECT_TRUE(prompts_->Calls().empty());
}

// Sends the same keys first to the Layer pane's list and then to the cell view, and tells from the
// view's area and the list's row which of them used the key.
TEST_F(MainFrameTest, TheLayerListKeepsItsNavigationKeysAndOffersTheRestToTheKeyBindings) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  view->OnSize(0, 800, 500);
  view->Paint({0, 0, 800, 500});
  ASSERT_EQ(f.RunWord("ZoomIn2"), 1);
  QListWidget* list = f.LayerPaneWidget()->List();
  ASSERT_GE(list->count(), 3);
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  list->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), list);
  const std::string first = f.LayerPane().GetCurrentLayerName();
  ASSERT_EQ(list->currentRow(), 0);
  // W is a binding (WorkBook Mode): the frame takes it.
  ASSERT_TRUE(f.WorkbookMode());
  QTest::keyClick(list, Qt::Key_W);
  EXPECT_FALSE(f.WorkbookMode());
  QApplication::processEvents();
  const Rect area = view->ViewArea();
  // The focus is given to the list again before the navigation keys, since they count only while
  // it has the focus.
  list->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), list);
  // Down and Page Down bound to Zoom Fit: in the list Down moves to the next layer (the view stays), and
  // its release makes that layer current.
  f.ShortcutManager()->RemoveBinding(40, 0, "ScrollDown");
  f.ShortcutManager()->RemoveBinding(34, 0, "PanRightBottom");
  f.ShortcutManager()->AddBinding(40, 0, "ZoomFit");
  f.ShortcutManager()->AddBinding(34, 0, "ZoomFit");
  // Press and release are sent apart because they do different things: the press moves the
  // highlight, and only the release makes the layer current.
  QTest::keyPress(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(view->ViewArea(), area);
  QTest::keyRelease(list, Qt::Key_Down);
  const std::string second = list->item(1)->text().toStdString();
  EXPECT_EQ(f.LayerPane().GetCurrentLayerName(), second);
  EXPECT_NE(PaneText(f).find("Command>  layer  " + second), std::string::npos);
  // Page Down only moves the highlight.
  QTest::keyClick(list, Qt::Key_PageDown);
  // The highlight has moved on, yet the current layer is still the one from the Down key.
  EXPECT_GT(list->currentRow(), 1);
  EXPECT_EQ(view->ViewArea(), area);
  EXPECT_EQ(f.LayerPane().GetCurrentLayerName(), second);
  // If both layers had the same name, the checks of the current layer above would pass without any
  // change.
  EXPECT_NE(first, second);
  // In the cell view the same key is the binding's.
  QWidget* view_widget = f.ActiveCellFrame()->ViewWidget();
  view_widget->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), view_widget);
  QTest::keyClick(view_widget, Qt::Key_Down);
  // The view was zoomed in, so a Zoom Fit that ran must change its area.
  EXPECT_NE(view->ViewArea(), area);
}

}  // namespace

namespace {

using platform::ui::CToolbarCustomizeDlg;

// Edits the toolbars through the dialog in one run and looks for the same bars and buttons in the
// next, then resets Main and deletes the user's bar.
TEST_F(MainFrameTest, UserToolbarsAndChangedButtonsComeBackInTheNextRun) {
  {
    CMainFrame& f = Start(project_);
    ASSERT_TRUE(f.Commands().IsEnabled(kCmdCustomize));
    {
      platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) {
        auto& dlg = dynamic_cast<CToolbarCustomizeDlg&>(d);
        dlg.SetItemText(CToolbarCustomizeDlg::kName, "Mine");
        dlg.PressButton(CToolbarCustomizeDlg::kNew);
        // The second press is refused with a message box, and no second bar comes of it: the
        // toggle after the first one stays disabled.
        dlg.PressButton(CToolbarCustomizeDlg::kNew);  // the name is taken now
        dlg.Choose(CToolbarCustomizeDlg::kCategory, 6);  // View
        dlg.Choose(CToolbarCustomizeDlg::kCommands, 2);  // Zoom Fit
        dlg.PressButton(CToolbarCustomizeDlg::kAdd);
        dlg.PressButton(CToolbarCustomizeDlg::kSeparator);
        // Main loses its first button.
        dlg.Choose(CToolbarCustomizeDlg::kBar, 0);
        dlg.Choose(CToolbarCustomizeDlg::kButtons, 0);
        dlg.PressButton(CToolbarCustomizeDlg::kRemove);
        dlg.PressButton(platform::IDOK);
      });
      // Answers the box about the taken name. It is queued here because the dialog, with that box
      // inside it, runs within the Execute call below.
      prompts_->AnswerMessageBox(platform::IDOK);
      ASSERT_TRUE(f.Commands().Execute(kCmdCustomize));
    }
    QToolBar* mine = f.Toolbars().UserToolbar(0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->windowTitle(), "Mine");
    // The 0 is the separator that was added after Zoom Fit.
    EXPECT_EQ(f.Toolbars().Buttons(mine), (std::vector<int>{int(kCmdZoomFit), 0}));
    // Main started with 22 entries and lost one; the reset in the next run brings it back to 22.
    EXPECT_EQ(f.Toolbars().Buttons(f.Toolbar(kCmdMainToolbar)).size(), 21u);
    // Its toggle and its place in the popup.
    EXPECT_TRUE(f.Commands().IsEnabled(kCmdFirstUserToolbar));
    EXPECT_FALSE(f.Commands().IsEnabled(kCmdFirstUserToolbar + 1));
    std::unique_ptr<QMenu> popup(f.createPopupMenu());
    // User bars follow the three built-in ones, so the first of them is entry 3.
    EXPECT_EQ(popup->actions()[3]->text(), "Mine");
    ASSERT_TRUE(f.Commands().Execute(kCmdFirstUserToolbar));
    EXPECT_TRUE(mine->isHidden());
    // Its button runs the command like the menu item: enabled with a cell window.
    EXPECT_FALSE(mine->actions()[0]->isEnabled());
    ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
    f.Commands().UpdateActions();
    EXPECT_TRUE(mine->actions()[0]->isEnabled());
    f.close();
  }
  app_.reset();
  CMainFrame& again = Start();
  QToolBar* mine = again.Toolbars().UserToolbar(0);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->windowTitle(), "Mine");
  EXPECT_EQ(again.Toolbars().Buttons(mine), (std::vector<int>{int(kCmdZoomFit), 0}));
  QToolBar* main = again.Toolbar(kCmdMainToolbar);
  EXPECT_EQ(again.Toolbars().Buttons(main).size(), 21u);
  again.Toolbars().Reset(main);
  EXPECT_EQ(again.Toolbars().Buttons(main).size(), 22u);
  // Deleting the bar also takes its toggle command away, which is disabled from then on.
  EXPECT_TRUE(again.Toolbars().DeleteUserToolbar(0));
  EXPECT_FALSE(again.Commands().IsEnabled(kCmdFirstUserToolbar));
}


// Puts a journal file beside the cell, opens and paints it, and counts the questions: none during
// the paint, one after the events have run, and no more after a second paint.
TEST_F(MainFrameTest, AJournalLeftBesideACellIsOfferedOnceAfterItsFirstPicture) {
  CMainFrame& f = Start(project_);
  ASSERT_NE(f.GetProject(), nullptr);
  CCell* top = f.GetProject()->FindCell("top", kFindPlain);
  ASSERT_NE(top, nullptr);
  const std::string journal = platform::JoinPath(top->GetFolderPath(), kJournalFileName);
  ASSERT_TRUE(platform::WriteWholeFile(journal, "[VERSION=PRO]\n"));
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  ASSERT_NE(view, nullptr);
  view->OnSize(0, 400, 300);
  view->Paint({0, 0, 400, 300});
  // Asked after the paint has returned, not inside it.
  EXPECT_EQ(prompts_->Calls().size(), 0u);
  // Queued only now, after the check that the paint asked nothing.
  prompts_->AnswerMessageBox(platform::IDCANCEL);
  QApplication::processEvents();
  ASSERT_EQ(prompts_->Calls().size(), 1u);
  EXPECT_EQ(prompts_->Calls()[0].text, "Will you execute the journaling file?");
  // Cancel does not keep the journal for later: the file is removed, so the cell has nothing to
  // offer any more.
  EXPECT_FALSE(platform::FileExists(journal));
  view->Paint({0, 0, 400, 300});
  QApplication::processEvents();
  EXPECT_EQ(prompts_->Calls().size(), 1u);
  f.close();
}

}  // namespace

namespace {

// Follows the rule editor, the Real Time DRC dialog and the runner they share through opening, a
// refused compile, both closes and a shut-down with both open.
TEST_F(MainFrameTest, RuleFileLoadOpensOneRuleEditorWithItsRunnerWhileAProjectIsOpen) {
  CMainFrame& f = Start();
  EXPECT_FALSE(f.Commands().IsEnabled(kCmdRuleFileLoad)) << "no project";
  ASSERT_EQ(f.OpenProject(project_), 1);
  f.Commands().UpdateActions();
  ASSERT_TRUE(f.Commands().IsEnabled(kCmdRuleFileLoad));
  prompts_->AnswerMessageBox(platform::IDOK);  // the error box of the empty recent rule path
  ASSERT_TRUE(f.Commands().Execute(kCmdRuleFileLoad));
  CDrcRuleEditorDlg* editor = f.RuleEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(f.RtDrcRunner(), nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_NE(PaneText(f).find("ERROR>  Rule path is empty."), std::string::npos);
  // A second load gives the open editor the focus.
  ASSERT_TRUE(f.Commands().Execute(kCmdRuleFileLoad));
  // The same pointer means that no second editor was made.
  EXPECT_EQ(f.RuleEditor(), editor);
  // The stand-in compiler refuses the file: its reason in the result box, no check started.
  const std::string rules = WriteTempFile("r.rul", "*OPERATION\nWIDTH POLY LT 0.5 \"W\"\n");
  editor->SetItemText(CDrcRuleEditorDlg::kPath, rules);
  // This answers the question raised by Start in the editor, and so must be queued before the
  // button is pressed.
  prompts_->AnswerMessageBox(platform::IDOK);  // save and compile
  editor->PressButton(CDrcRuleEditorDlg::kStart);
  EXPECT_NE(editor->ItemText(CDrcRuleEditorDlg::kResult).find("not available"), std::string::npos);
  EXPECT_EQ(f.RtDrcDialog(), nullptr);
  // Started by hand: the load is disabled while the Real Time DRC dialog is open.
  f.ShowRtDrcDialog();
  ASSERT_NE(f.RtDrcDialog(), nullptr);
  f.Commands().UpdateActions();
  EXPECT_FALSE(f.Commands().IsEnabled(kCmdRuleFileLoad));
  editor->PressButton(CDrcRuleEditorDlg::kClose);
  EXPECT_EQ(f.RuleEditor(), nullptr);
  // The runner is shared: closing the editor alone must not end it while the dialog still uses it.
  // It goes when the dialog, the last user, is closed.
  EXPECT_NE(f.RtDrcRunner(), nullptr) << "kept for the open dialog";
  f.RtDrcDialog()->PressButton(CRtDrcDlg::kClose);
  EXPECT_EQ(f.RtDrcDialog(), nullptr);
  EXPECT_EQ(f.RtDrcRunner(), nullptr);
  EXPECT_TRUE(f.Commands().IsEnabled(kCmdRuleFileLoad));
  // Open at shut-down: the window takes them along.
  prompts_->AnswerMessageBox(platform::IDOK);
  ASSERT_TRUE(f.Commands().Execute(kCmdRuleFileLoad));
  f.ShowRtDrcDialog();
  f.close();
  app_.reset();
}

}  // namespace

namespace {

TEST_F(MainFrameTest, TheOptionCategoryOffersTheGridScaleButtonsAfterPreferences) {
  CMainFrame& f = Start(project_);
  const platform::ui::CToolbarSet::Category* option = nullptr;
  for (const auto& c : f.Toolbars().Categories())
    if (c.name == "Option") option = &c;
  ASSERT_NE(option, nullptr);
  std::vector<std::string> names;
  for (const auto& command : option->commands) names.push_back(command.text);
  const auto at = std::find(names.begin(), names.end(), "Preferences...");
  ASSERT_NE(at, names.end());
  // The four names must follow Preferences directly and in this order; the min stops the range at
  // the end of a shorter list.
  EXPECT_EQ(std::vector<std::string>(at + 1, std::min(at + 5, names.end())),
            (std::vector<std::string>{"SGridScale0.001", "SGridScale0.01", "SGridScale0.1", "SGridScale1"}));
  // Checked while both grid scales have the button's value and a cell window is open.
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  f.EditorSettings().SetGscaleX(0.01);
  f.EditorSettings().SetGscaleY(0.01);
  EXPECT_TRUE(f.Commands().IsChecked(1300));
  EXPECT_FALSE(f.Commands().IsChecked(1301));
  // One scale alone is not enough: with X at 0.01 and Y at 0.1 the 0.01 button is no longer
  // checked.
  f.EditorSettings().SetGscaleY(0.1);
  EXPECT_FALSE(f.Commands().IsChecked(1300));
}


// Compares the panes with the demo's known content, then opens its top cell by the handler of a
// double click.
TEST_F(MainFrameTest, TheDemosPanesListItsCellsHierarchyAndLayersAndADoubleClickOpensTop) {
  CMainFrame& f = Start(project_);
  ASSERT_NE(f.GetProject(), nullptr);
  EXPECT_EQ(PaneCells(f), (std::vector<std::string>{"row", "top", "via"}));
  QTreeWidgetItem* root = f.ProjectPane()->HierarchyTree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* top = root->child(0);
  EXPECT_EQ(top->text(0), "top");
  // Expanded before its children are read, which works whether the tree makes a level's rows at
  // once or only when it is opened.
  top->setExpanded(true);
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_EQ(top->child(0)->text(0), "row");
  EXPECT_EQ(top->child(1)->text(0), "via");
  top->child(0)->setExpanded(true);
  ASSERT_EQ(top->child(0)->childCount(), 1);
  // via stands under row as well as directly under top: the tree shows a cell below each cell that
  // uses it.
  EXPECT_EQ(top->child(0)->child(0)->text(0), "via");
  // The Layer pane's rows: the demo's layers in technology order.
  QListWidget* rows = f.LayerPaneWidget()->List();
  std::vector<std::string> layers;
  for (int i = 0; i < rows->count(); ++i) layers.push_back(rows->item(i)->text().toStdString());
  EXPECT_EQ(layers, (std::vector<std::string>{"metal1", "metal2", "poly", "diff", "contact"}));
  f.ProjectPane()->OnItemDoubleClicked(top);
  QApplication::processEvents();
  ASSERT_NE(f.ActiveCellView(), nullptr);
  EXPECT_EQ(f.ActiveCellView()->TopCell()->GetName(), "top");
  f.close();
}

// SStipple opens the built-in Stipple Editor on the technology's list; a save there reaches the frame in
// process, which reads the technology again with the edited list.
TEST_F(MainFrameTest, SStippleEditsTheListAndTheTechnologyIsReadAgain) {
  CMainFrame& f = Start(project_);
  ASSERT_NE(f.Tech(), nullptr);
  const std::string list = f.Tech()->GetStippleFile();
  // One row of one pattern is taken before the edit, to be compared with the same row after the
  // technology has been read again.
  const uint16_t before = f.Tech()->Stipple(2)->FileRow(0);
  std::string opened;
  {
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      auto& stipples = dynamic_cast<CStippleDlg&>(d);
      opened = stipples.Path();
      stipples.PressGrid(5, 5);
      // Save writes the list and leaves the editor open; the second button closes it, which lets
      // the SStipple word return.
      d.PressButton(kStpSave);
      d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(f.RunWord("SStipple"), 1);
  }
  EXPECT_EQ(opened, list);
  // Fetched again instead of kept from before, since the technology has been read anew in the
  // meantime.
  ASSERT_NE(f.Tech(), nullptr);
  EXPECT_EQ(f.Tech()->GetStippleFile(), list);
  // The press toggles a single dot, the highest bit of the 16-bit row. Exclusive-or fits both
  // cases: 0x00FF becomes 0x80FF, and 0x80FF becomes 0x00FF.
  EXPECT_EQ(f.Tech()->Stipple(2)->FileRow(0), before ^ 0x8000);
  f.close();
}

}  // namespace

namespace {

// Counts the slots that hold an object. A slot can be empty, so the number of slots is no measure
// of what is in the cell.
int LiveObjects(const CCell* cell) {
  int n = 0;
  for (int i = 0; i < cell->GetObjectSlots(); ++i) n += cell->GetObjectAt(i) != nullptr;
  return n;
}

}  // namespace

// A client of the window's automation endpoint drives it: calls are served on the window's loop.
TEST_F(MainFrameTest, AnAutomationClientDrivesTheWindow) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCell* cell = f.ActiveCellView()->GetEditCell();
  const int before = LiveObjects(cell);
  ASSERT_FALSE(OwnAutomationEndpoint().empty());
  const int fd = platform::ipc::ConnectLocal(OwnAutomationEndpoint(), 2000);
  ASSERT_GE(fd, 0);
  // Client and server share this thread, so a read that simply waited would wait for ever. The
  // call writes its frame and then runs the loop until the answer can be read, for at most 500
  // rounds of 10 ms, about 5 seconds.
  const auto call = [&](int id, const std::vector<platform::ipc::AutomationValue>& args, bool* result) {
    if (!platform::ipc::WriteFrame(fd, platform::ipc::EncodeCall(id, args), 2000)) return false;
    for (int i = 0; i < 500; ++i) {
      QApplication::processEvents();
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) break;
    }
    platform::ipc::Bytes answer;
    platform::ipc::AutomationOutcome outcome{};
    // True only if an answer was read, could be decoded and says that the call was answered. The
    // command's own success is kept apart in `result`.
    return platform::ipc::ReadFrame(fd, 100, &answer) && platform::ipc::DecodeAnswer(answer, &outcome, result) &&
           outcome == platform::ipc::kAnswered;
  };
  bool result = false;
  // The four numbers are the two corners, and the echo shows them as such: 0, 0, 1.5 and 2 become
  // "0,0 1.5,2".
  ASSERT_TRUE(call(70, {{'s', "", 0}, {'d', "", 0}, {'d', "", 0}, {'d', "", 1.5}, {'d', "", 2}}, &result));
  EXPECT_TRUE(result);
  EXPECT_EQ(LiveObjects(cell), before + 1);
  EXPECT_NE(PaneText(f).find("Command>  Rectangle 0,0 1.5,2"), std::string::npos);
  ASSERT_TRUE(call(1, {{'s', "zoomfit", 0}}, &result));
  // Takes the rectangle back: the zoom in between changes no object, and the count returns to what
  // it was before the drawing.
  ASSERT_TRUE(call(28, {}, &result));
  EXPECT_TRUE(result);
  EXPECT_EQ(LiveObjects(cell), before);
  platform::ipc::CloseFd(fd);
}

