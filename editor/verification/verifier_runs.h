#pragma once
// The batch checkers started from a cell window. Each run is a process started by argument vector from
// the editor's own folder, and a waiter (platform/ui's process waiters) that blocks on it; when the
// process ends the waiter posts {kind, view id, exit status} to the user-interface thread, never
// touching a view or document itself. There the view is looked up by its id among the cell windows, the active one first: a window
// closed meanwhile loads nothing, a run that did not complete (exit status other than 0) says so and
// loads nothing, and a completed run echoes and runs its load word ("LoadResDRC top").
// An editor that closes never waits for a checker the user left open; the checker goes on by itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/verification/results/verification_commands.h"

class CMainFrame;
namespace platform::ui {
class CProcessWaiters;
}

class CVerifierRuns : public CVerifierStarter {
 public:
  explicit CVerifierRuns(CMainFrame* frame);
  ~CVerifierRuns() override;
  CVerifierRuns(const CVerifierRuns&) = delete;
  CVerifierRuns& operator=(const CVerifierRuns&) = delete;

  int StartRun(CCellDoc* doc, int run, const VerifierCommand& command) override;
  // On the user-interface thread, when a run ended: the view's load, or the line of a failed run.
  void OnRunDone(int run, uint64_t view_id, int status);
  // The number of runs whose waiter has not reported yet.
  int Pending() const;

 private:
  CMainFrame* frame_;
  std::unique_ptr<platform::ui::CProcessWaiters> waiters_;
};

// The view's load after a completed run: kind 1 "LoadResDRC", 2 "LoadResERC", 3 "LoadResLVS" with the
// top cell's name, echoed and run; nothing for another kind or without document, top cell or interpreter.
class CCellView;
void LoadVerificationResults(CCellView* view, int kind);

// Where the checkers are started from: the editor's own folder unless set (tests set stand-ins).
void SetVerifierProgramFolder(const std::string& folder);
std::string VerifierProgramFolder();
// Whether this editor runs without a window (Qt's "offscreen" or "minimal" platform, or no display).
bool EditorIsWindowless();
