// demo_verification: verification results in the editor's own main frame without a display.
//   demo_verification drc PROJECT CELL OUT              runs "Drc" on the cell and waits for its load
//                                                       (600 s at most)
//   demo_verification load drc|erc|lvs PROJECT CELL OUT runs "LoadResDRC", "LoadResERC" or "LoadResLVS"
// The project's folder is copied to OUT/project first, and the editor runs with a private profile, so
// neither the project nor the user's settings change. Both write into OUT:
//   errors.txt   one error a line: "number<TAB>message<TAB>left,bottom,right,top"
//   view.png     the view's back buffer with the errors drawn
//   dialog.png   the Verification Errors dialog
//   steps.txt    the view area after each of three NextError and one PreviousError
// The command window's lines and the texts of message boxes (answered with their default button) go to
// standard output, which ends with "loaded N errors of KIND for CELL". Exit status 0 when the errors were
// loaded, 1 when the run or the load was refused, failed or unreadable, 2 for a bad command line.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTextEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo/demo_project.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/frame_tools.h"
#include "editor/tools/tool_factory.h"
#include "editor/verification/verification_errors_dlg.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_pane.h"

namespace {

// Message boxes answered with their default button, their texts printed.
class CDefaultAnswers : public platform::PromptHandler {
 public:
  int MessageBox(const std::string& text, const std::string&, platform::MessageIcon,
                 platform::MessageButtons buttons) override {
    std::printf("MessageBox>  %s\n", text.c_str());
    switch (buttons) {
      case platform::MessageButtons::kYesNo:
      case platform::MessageButtons::kYesNoCancel:
      case platform::MessageButtons::kYesYesAllNoNoAllCancel: return platform::IDYES;
      case platform::MessageButtons::kYesNoDefaultNo: return platform::IDNO;
      default: return platform::IDOK;
    }
  }
  std::optional<std::string> ChooseFile(const platform::FileDialogRequest&, int*) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return platform::kSaveNo; }
  void SetWaitCursor(bool) override {}
};

int Usage() {
  std::fprintf(stderr,
               "usage: demo_verification drc PROJECT CELL OUT\n"
               "       demo_verification load drc|erc|lvs PROJECT CELL OUT\n");
  return 2;
}

std::string AreaText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.bottom) + "," + std::to_string(r.right) + "," +
         std::to_string(r.top);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  std::string kind, project, cell, out;
  if (mode == "drc" && argc == 5) {
    kind = "drc", project = argv[2], cell = argv[3], out = argv[4];
  } else if (mode == "load" && argc == 6 && (std::string(argv[2]) == "drc" || std::string(argv[2]) == "erc" ||
                                             std::string(argv[2]) == "lvs")) {
    kind = argv[2], project = argv[3], cell = argv[4], out = argv[5];
  } else {
    return Usage();
  }
  const std::string project_copy = CopyDemoProject("demo_verification", project, out);
  if (project_copy.empty()) return 1;

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/demo_verification_XXXXXX";
  const char* profile = mkdtemp(pattern);
  if (profile) setenv(platform::kProfileDirEnv, profile, 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, kApplicationName);
  CDefaultAnswers answers;
  platform::PromptHandler* previous = platform::SetPromptHandler(&answers);
  int status = 1;
  {
    InstallMouseToolFactory();
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start({});
    auto tools = std::make_unique<CFrameTools>(*frame);
    CCellView* view = nullptr;
    if (frame->RunWord("OpenProject", {project_copy}) && frame->RunWord("OpenCell", {cell}))
      view = frame->ActiveCellView();
    CCellDoc* doc = view ? view->Document() : nullptr;
    bool loaded = false;
    if (doc) {
      view->OnSize(0, 1000, 800);
      frame->RunWord("ZoomFit");
      if (mode == "drc") {
        if (frame->RunWord("Drc")) {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(600);
          while (std::chrono::steady_clock::now() < end && doc->GetLoadedErrorKind() == 0) {
            QApplication::processEvents();
            bool ended = false;
            for (const auto& [level, text] : frame->LastMessages())
              ended = ended || text.find("its results are not loaded") != std::string::npos;
            if (ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }
      } else {
        const char* word = kind == "drc" ? "LoadResDRC" : kind == "erc" ? "LoadResERC" : "LoadResLVS";
        frame->RunWord(word, {cell});
      }
      QApplication::processEvents();
      loaded = doc->GetLoadedErrorKind() != 0 && doc->GetErrorList();
    }
    if (loaded) {
      const CErrorList& list = *doc->GetErrorList();
      std::string rows;
      for (const ErrorRecord& r : list.Records())
        rows += std::to_string(r.number) + "\t" + list.MessageText(r) + "\t" + AreaText(r.box) + "\n";
      platform::WriteWholeFile(out + "/errors.txt", rows);
      view->Redraw(false);
      view->Paint({0, 0, 1000, 800});
      if (CCellFrame* f = frame->ActiveCellFrame(); f && f->ViewWidget() && f->ViewWidget()->BackBufferImage())
        f->ViewWidget()->BackBufferImage()->save(QString::fromStdString(out + "/view.png"));
      if (CVerificationErrorsDlg* dialog = CVerificationErrorsDlg::ForDocument(doc); dialog && dialog->IsCreated())
        dialog->grab().save(QString::fromStdString(out + "/dialog.png"));
      std::string steps;
      for (const char* word : {"NextError", "NextError", "NextError", "PreviousError"}) {
        frame->RunWord(word);
        steps += std::string(word) + "\t" + AreaText(view->ViewArea()) + "\n";
      }
      platform::WriteWholeFile(out + "/steps.txt", steps);
      status = 0;
    }
    frame->FlushMessages();
    std::printf("%s", frame->CommandPane()->Output()->toPlainText().toStdString().c_str());
    std::printf("\nloaded %d errors of %s for %s\n", loaded ? int(doc->GetErrorList()->Size()) : 0, kind.c_str(),
                cell.c_str());
    tools.reset();
    kelvor.Shutdown();
  }
  platform::SetPromptHandler(previous);
  if (profile) platform::RemoveFolderTree("/tmp", profile);
  return status;
}
