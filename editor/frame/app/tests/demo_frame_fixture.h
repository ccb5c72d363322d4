#pragma once
// The window tests' fixture: the editor's application started offscreen on a private copy of the demo
// project, with prompts answered from a script (an unexpected prompt fails the test).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/project.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"

class CDemoFrameTest : public platform::testing::TempDirTest {
 protected:
  // `build_dir`: the build tree the demo project was generated into.
  explicit CDemoFrameTest(std::string build_dir) : build_dir_(std::move(build_dir)) {}

  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    prompts_ = std::make_unique<platform::ScriptedPrompts>();
    prompts_->SetFailureCallback([](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
    // A copy of the demo project: opening and closing writes beside it.
    std::filesystem::copy(build_dir_ + "/demo", TempPath("demo"), std::filesystem::copy_options::recursive);
    project_ = TempPath("demo/demo.prj");
  }
  void TearDown() override {
    app_.reset();
    prompts_.reset();
    TempDirTest::TearDown();
  }
  // Starts the window on `project` (empty: none). With `errors_in_pane` level-2 lines stay in the
  // Command pane, where a test reads them, instead of opening a message box.
  CMainFrame& Start(const std::string& project = "", bool errors_in_pane = false) {
    app_ = std::make_unique<CKelvorApp>();
    StartupDecision d;
    d.project = project;
    CMainFrame& f = *app_->Start(d);
    if (errors_in_pane) f.RunWord("SShowErrorMessage", {"off"}, false);
    return f;
  }

  // How many of the open project's cell files name layer `to`; a file that still names `from` fails.
  static int CellFilesRenamed(CMainFrame& f, const std::string& from, const std::string& to) {
    int renamed = 0;
    for (CCell* c : f.GetProject()->Cells()) {
      if (!c || !c->IsPlainCell()) continue;
      CLayerUseScanReader old_name(c->GetFilePath(), [&](std::string_view n) { return n == from; });
      EXPECT_EQ(old_name.Run(), 0) << c->GetName();
      CLayerUseScanReader new_name(c->GetFilePath(), [&](std::string_view n) { return n == to; });
      renamed += new_name.Run() == 1;
    }
    return renamed;
  }

  std::unique_ptr<platform::ScriptedPrompts> prompts_;
  std::unique_ptr<CKelvorApp> app_;
  std::string project_;

 private:
  std::string build_dir_;
};
