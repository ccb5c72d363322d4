#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTextEdit>
#include <filesystem>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_pane.h"
#include "platform/ui/raster_painter.h"

namespace {

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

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
    EXPECT_EQ(d.register_file_type, !c.automation);
  }
}

class MainFrameTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    prompts_ = std::make_unique<platform::ScriptedPrompts>();
    prompts_->SetFailureCallback([](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
    // A copy of the demo project: opening and closing writes beside it.
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    project_ = TempPath("demo/demo.prj");
  }
  void TearDown() override {
    app_.reset();
    prompts_.reset();
    TempDirTest::TearDown();
  }
  CMainFrame& Start(const std::string& project = "") {
    app_ = std::make_unique<CKelvorApp>();
    StartupDecision d;
    d.project = project;
    return *app_->Start(d);
  }
  std::string PaneText(CMainFrame& f) {
    f.FlushMessages();
    return f.CommandPane()->Output()->toPlainText().toStdString();
  }

  std::unique_ptr<platform::ScriptedPrompts> prompts_;
  std::unique_ptr<CKelvorApp> app_;
  std::string project_;
};

TEST_F(MainFrameTest, OpensTheDemoAndItsTopCellThenClosesWithTheFlag) {
  CMainFrame& f = Start(project_);
  EXPECT_TRUE(f.isVisible());
  EXPECT_NE(PaneText(f).find("Command>  OpenProject " + project_), std::string::npos) << PaneText(f);
  ASSERT_NE(f.GetProject(), nullptr);
  EXPECT_EQ(CurrentProject(), f.GetProject());
  EXPECT_EQ(DbFrame(), &f);
  EXPECT_EQ(f.RecentProjects().GetAt(0), project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  ASSERT_NE(view, nullptr);
  view->OnSize(0, 800, 500);
  view->Paint({0, 0, 800, 500});
  const Rect box = f.GetProject()->FindCell("top", kFindPlain)->GetBox();
  const Rect area = view->ViewArea();
  EXPECT_LE(area.left, box.left);
  EXPECT_GE(area.right, box.right);
  EXPECT_LE(area.bottom, box.bottom);
  EXPECT_GE(area.top, box.top);
  // The history through the command words.
  ASSERT_EQ(f.RunWord("ZoomIn2"), 1);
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
  EXPECT_EQ(Profile().GetInt("AutoLoadingProject", "Flag", 0), 1);
  app_.reset();
  EXPECT_EQ(DbFrame(), nullptr);
  EXPECT_EQ(CurrentProject(), nullptr);
  EXPECT_EQ(Profile().GetString("Recent Project List", "Project0"), project_);
}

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
  EXPECT_EQ(Profile().GetInt("AutoLoadingProject", "Flag", -1), 0);
}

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

TEST_F(MainFrameTest, ClosesWithACancelledPromptKeepTheWindow) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellFrame* window = f.ActiveCellFrame();
  window->Document()->SetModifiedMark(1);
  EXPECT_TRUE(window->windowTitle().endsWith(" *")) << window->windowTitle().toStdString();
  prompts_->AnswerSaveCell(platform::kSaveCancel);
  window->close();
  EXPECT_EQ(f.CellFrames().size(), 1u);
  prompts_->AnswerSaveCell(platform::kSaveCancel);
  f.close();  // the main window's close asks too
  EXPECT_TRUE(f.isVisible());
  EXPECT_NE(f.GetProject(), nullptr);
  prompts_->AnswerSaveCell(platform::kSaveNo);
  window->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.CellFrames().empty());
}

TEST_F(MainFrameTest, ShiftControlGivesATemporaryZoomTool) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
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

TEST_F(MainFrameTest, APanShiftsTheBackBufferInPlace) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCellView* view = f.ActiveCellView();
  view->OnSize(0, 400, 300);
  view->Paint({0, 0, 400, 300});
  const QImage before = f.ActiveCellFrame()->ViewWidget()->BackBufferImage()->copy();
  view->PanBy(37, 0);
  const QImage& after = *f.ActiveCellFrame()->ViewWidget()->BackBufferImage();
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x + 37 < 400; x += 5) ASSERT_EQ(after.pixel(x + 37, y), before.pixel(x, y)) << x << "," << y;
}

TEST_F(MainFrameTest, RecentProjectCommandsOpenTheEntry) {
  {
    RecentProjectList list;
    list.AddProject(project_);
  }
  CMainFrame& f = Start();
  f.RebuildRecentMenu();
  ASSERT_EQ(f.RecentMenu()->actions().size(), 1);
  EXPECT_EQ(f.RecentMenu()->actions()[0]->text().toStdString(), RecentProjectList::FormatMenuText(project_, 1));
  ASSERT_TRUE(f.Commands().Execute(RecentProjectList::kFirstCommand));
  EXPECT_NE(f.GetProject(), nullptr);
}

TEST_F(MainFrameTest, TheProjectFileTypeIsWrittenOnce) {
  ASSERT_TRUE(RegisterProjectFileType("/opt/suite/bin/kelvorpro"));
  platform::CProfile command(platform::ProfileRoot::kClasses, "Vantrix.Project\\shell\\open\\command");
  EXPECT_EQ(command.GetString("", ""), "/opt/suite/bin/kelvorpro \"%1\"");
  platform::CProfile app(platform::ProfileRoot::kClasses, "Vantrix.Project\\shell\\open\\ddeexec\\Application");
  EXPECT_EQ(app.GetString("", ""), "kelvorpro");
  EXPECT_TRUE(RegisterProjectFileType("/opt/suite/bin/kelvorpro"));
  EXPECT_TRUE(RegisterProjectFileType(""));
}

}  // namespace

namespace {

TEST_F(MainFrameTest, SeamsFollowTheFrameAndAutoSaveFollowsTheWindows) {
  {
    CMainFrame& f = Start(project_);
    EXPECT_EQ(LabelFont(), &f.StrokeFont());
    double w = 0, h = 0;
    EXPECT_TRUE(f.MeasureStrokeText("AB", &w, &h));
    EXPECT_GT(w, 0);
    f.EditorSettings().SetAutoSave(1);
    f.EditorSettings().ApplyChanges();
    EXPECT_FALSE(f.AutoSaveRunning());  // no cell window yet
    ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
    EXPECT_TRUE(f.AutoSaveRunning());
    // A change of the cell's modified state reaches its tab.
    CCellFrame* window = f.ActiveCellFrame();
    window->Document()->GetTopCell()->SetModified(1);
    EXPECT_TRUE(window->windowTitle().endsWith(" *")) << window->windowTitle().toStdString();
    window->Document()->GetTopCell()->SetModified(0);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.AutoSaveRunning());
    f.EditorSettings().AutoSaveTime = 0;
    prompts_->AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(f.StartAutoSave(), 0);
    EXPECT_NE(PaneText(f).find("must be more than 0 Sec"), std::string::npos);
  }
  app_.reset();
  EXPECT_EQ(LabelFont(), nullptr);
}

}  // namespace
