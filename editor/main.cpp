// kelvorpro: the layout editor.

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/recent_project_list.h"
#include "editor/tools/frame_tools.h"
#include "editor/tools/tool_factory.h"
#include "platform/base/display.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort with advice about reinstalling; the editor says what it needs.
  if (!platform::WindowSystemAvailable()) {
    std::fputs("kelvorpro: the layout editor needs a display (DISPLAY or WAYLAND_DISPLAY is not set); "
               "demo_render draws a cell of a project to an image without one.\n",
               stderr);
    return 1;
  }
  auto app = platform::ui::StartApplication(argc, argv, kApplicationName);
  platform::ui::CQtPrompts prompts;
  // The handler lives on this stack frame, so the previous one is put back before main returns.
  platform::PromptHandler* previous_prompts = platform::SetPromptHandler(&prompts);

  StartupInput input;
  for (int i = 1; i < argc; ++i) input.args.emplace_back(argv[i]);
  // The keyboard can be asked only once the application object exists.
  input.shift_held = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  input.auto_loading_flag = profile.GetInt("AutoLoadingProject", "Flag", 0);
  {
    // The list is needed only for its first entry and is closed before the editor starts.
    RecentProjectList recent;
    input.most_recent = recent.GetAt(0);
  }
  const StartupDecision decision = DecideStartup(input);
  if (decision.register_file_type) RegisterProjectFileType(platform::GetProgramPath());

  int status = 0;
  {
    InstallMouseToolFactory();
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start(decision);
    auto tools = std::make_unique<CFrameTools>(*frame);
    status = app->exec();
    // Shutdown runs while the frame tools still exist. They hold a reference to the frame, so they
    // are deleted next, before kelvor goes out of scope.
    kelvor.Shutdown();
    tools.reset();
  }
  platform::SetPromptHandler(previous_prompts);
  return status;
}
