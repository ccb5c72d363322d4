/*
 * Launches a checker as a separate process on behalf of a cell document and brings its results
 * into the view once it ends. StartRun resolves the document to its view, starts the program and
 * registers a wait that remembers the view by id. The wait's callback enters OnRunDone, which
 * finds the view again and, for exit status 0, goes on to LoadVerificationResults. That function
 * does no loading itself: it builds a load command and hands it to the command interpreter.
 */
#include "editor/verification/verifier_runs.h"

#include <QGuiApplication>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/ui/process_waiter.h"

namespace {

// One string for the whole process, built on first use; while it is empty no override is in force.
std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

}  // namespace

void SetVerifierProgramFolder(const std::string& folder) { ProgramFolderOverride() = folder; }

// Setting an empty folder therefore returns to the program's own directory.
std::string VerifierProgramFolder() {
  return ProgramFolderOverride().empty() ? platform::GetProgramDirectory() : ProgramFolderOverride();
}

bool EditorIsWindowless() {
  const QString name = QGuiApplication::platformName();
  if (name == "offscreen" || name == "minimal") return true;
  // A variable that is set but empty counts as no display, so DISPLAY="" with WAYLAND_DISPLAY
  // unset is windowless.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(display && *display) && !(wayland && *wayland);
}

CVerifierRuns::CVerifierRuns(CMainFrame* frame) : frame_(frame), waiters_(std::make_unique<platform::ui::CProcessWaiters>()) {}

CVerifierRuns::~CVerifierRuns() = default;

int CVerifierRuns::Pending() const { return waiters_->Pending(); }

int CVerifierRuns::StartRun(CCellDoc* doc, int run, const VerifierCommand& command) {
  auto* view = doc ? dynamic_cast<CCellView*>(doc->GetCellView()) : nullptr;
  if (!view) return 0;
  platform::StartOptions options;
  if (EditorIsWindowless()) options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  int pid = 0;
  std::string error;
  if (!platform::StartProcess(platform::JoinPath(VerifierProgramFolder(), command.program), command.args, options,
                              &pid, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  %s failed.\r\n", RunDisplayName(run));
    return 0;
  }
  // The id is captured rather than the pointer because the view may be destroyed while the checker
  // runs.
  const uint64_t view_id = view->ViewId();
  waiters_->Wait(pid, [this, run, view_id](int status) { OnRunDone(run, view_id, status); });
  return 1;
}

void CVerifierRuns::OnRunDone(int run, uint64_t view_id, int status) {
  // The cell windows from the active one on.
  std::vector<CCellFrame*> frames = frame_->CellFrames();
  if (CCellFrame* active = frame_->ActiveCellFrame()) {
    // Erasing before inserting keeps the active frame from being listed twice.
    std::erase(frames, active);
    frames.insert(frames.begin(), active);
  }
  CCellView* view = nullptr;
  for (CCellFrame* f : frames)
    if (f->View() && f->View()->ViewId() == view_id) view = f->View();
  // This comes before the status test, so a failed run whose window is gone is not logged either.
  if (!view) return;
  if (status != 0) {
    // A failed or aborted run leaves the previous run's file: it must not look like new results.
    platform::LogMessage(platform::kLogError, "ERROR>  %s ended with status %d; its results are not loaded.\r\n",
                         RunDisplayName(run), status);
    return;
  }
  LoadVerificationResults(view, RunResultKind(run));
}

void LoadVerificationResults(CCellView* view, int kind) {
  static const char* const kWords[] = {nullptr, "LoadResDRC", "LoadResERC", "LoadResLVS"};
  // Kind is used as an index into kWords below; entry 0 is a null filler and must not be reached.
  if (!view || kind < 1 || kind > 3) return;
  CCellDoc* doc = view->Document();
  CCell* top = doc ? doc->GetTopCell() : nullptr;
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  // Tested before the echo, so the log shows a command only when it is really passed to the
  // interpreter.
  if (!top || !interpreter) return;
  platform::LogMessage(platform::kLogNormal, "Command>  %s %s\r\n", kWords[kind], top->GetName().c_str());
  CCommand command;
  command.SetName(kWords[kind]);
  command.AddArg(top->GetName());
  interpreter->Execute(command);
}
