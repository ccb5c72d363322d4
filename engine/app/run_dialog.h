#pragma once
// The part of the batch programs' main dialogs that lies around a run: the run on a worker thread, the
// Close/Abort button that only sets the abort flag while a run goes, the "Really Quit?" question asked
// on the dialog's thread for the run's pump, the log pane emptied past its limit, the about box behind
// the right button, and the settings written when the dialog ends. The checker's and the extractor's
// dialogs add their own fields, settings and run on top.

#include <atomic>
#include <string>

#include "engine/layers/run_context.h"
#include "platform/base/threads.h"
#include "platform/ui/dialog.h"

namespace engine {

// The programs' about box and abort question; `product` is "Pradex Pro" or "Brenmo Pro".
class CAboutDlg : public platform::ui::CDialog {
 public:
  explicit CAboutDlg(const std::string& product = "Pradex Pro");

 protected:
  bool Build() override;

 private:
  std::string product_;
};

class CAbortDlg : public platform::ui::CDialog {
 public:
  explicit CAbortDlg(const std::string& product = "Pradex Pro");

 protected:
  bool Build() override;
};

// The open-file choosers; the text keeps its value when the user cancels.
void ChooseProjectFile(std::string& text);
void ChooseRuleFile(std::string& text);

class CRunDialog : public platform::ui::CDialog {
 public:
  ~CRunDialog() override;

  // The exit status: the run's, or 4 when no run happened.
  int RunStatus() const { return run_status_; }
  bool IsIdle() const { return idle_; }
  // Whether a run was started since the dialog opened (it stays set after the run ends).
  bool RunStarted() const { return run_started_; }
  bool Ended() const { return ended_; }
  std::string PaneText() const;
  void ShowAboutBox();

  // A pane whose last line starts beyond this character is emptied before the next line.
  static constexpr int kPaneLimit = 29000;

 protected:
  // The ids both dialogs give these controls.
  static constexpr int kCellList = 1004;
  static constexpr int kLogPane = 1008;
  static constexpr int kCloseButton = 8;

  // `product` is the program's name in the about box, the abort question and the context menu.
  explicit CRunDialog(const std::string& product);

  void OnOK() override {}
  void OnCancel() override { OnCloseButton(); }
  void contextMenuEvent(QContextMenuEvent* event) override;

  // The dialog's settings, written as the dialog ends.
  virtual void StoreSettings() = 0;

  void ClearPane();
  void AppendPane(const std::string& text);
  // Idle: ends the dialog with OK; during a run: asks the run to stop.
  void OnCloseButton();
  void CloseDialog(int result);
  // The run's question, asked on the dialog's thread while the worker waits; a closing window stops
  // without asking.
  bool ConfirmAbort();
  // Marks the run started, empties the pane and gives `hooks` with the pane's echo and the abort question.
  CRunSetup BeginRun(const CRunSetup& hooks);
  // The worker is done: keeps its status; an aborted run ends the dialog (true). Otherwise the dialog is
  // idle again with its button reading "&Close".
  bool EndRun(int status, bool aborted);

  bool idle_ = true;
  bool run_started_ = false;
  platform::CWorkerThread worker_;

 private:
  std::string product_;
  bool ended_ = false;
  int run_status_ = 4;
  int pane_chars_ = 0;
  std::atomic<bool> closing_{false};
  CAbortDlg abort_dlg_;
};

}  // namespace engine
