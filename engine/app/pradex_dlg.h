#pragma once
// The checker's dialogs: the main dialog 102 with its fields, stored settings, Run and Close/Abort and
// the log pane; the about box 100; the abort confirmation 130; the two file choosers. The run goes on a
// worker thread: its log lines reach the pane through queued calls, and Close/Abort, Esc and the close
// box only set the abort flag, which the run's pump turns into the "Really Quit?" question on this thread.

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

class CPradexDlg : public platform::ui::CDialog {
 public:
  // Relative project paths typed or given resolve against `start_folder`.
  explicit CPradexDlg(std::string start_folder);
  ~CPradexDlg() override;

  // Copied from the command line before the dialog runs.
  void SetCommandLine(const std::string& project, const std::string& cell, const std::string& rule,
                      int close_after_run, int run_at_start);

  // Test seam: the rule reader, run flow and clock the runs of this dialog use.
  void SetRunHooks(const CRunSetup& hooks) { hooks_ = hooks; }

  // The exit status: the run's, or 4 when no run happened.
  int RunStatus() const { return run_status_; }
  bool IsIdle() const { return idle_; }
  // Whether a run was started since the dialog opened (it stays set after the run ends).
  bool RunStarted() const { return run_started_; }
  bool Ended() const { return ended_; }
  const std::string& ProjectPath() const { return project_; }
  const std::string& CellName() const { return cell_; }
  const std::string& RulePath() const { return rule_; }
  const std::string& TechPath() const { return tech_; }
  int RuleType() const { return rule_type_; }
  std::string PaneText() const;
  // The pane rule: before a line is added, a pane whose last line starts beyond character 29000 is emptied.
  void AppendLogPaneText(const std::string& text);
  void ClearLogPane();
  void ShowAboutBox();

  static constexpr int kPaneLimit = 29000;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override {}
  void OnCancel() override { OnCloseButton(); }
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnProjectEdited();
  void OnCellSelected(int index);
  void OnRuleEdited();
  void OnBrowseProject();
  void OnBrowseRule();
  void OnRunButton();
  void OnCloseButton();
  void RunFromDialog();
  void OnRunFinished(int status, bool aborted);
  void LoadDialogSettings();
  void SaveDialogSettings();
  void ReadProjectForDialog(const std::string& project, bool clear_rule);
  void ReadRuleFromTechnology(const std::string& tech, bool clear_rule);
  void SelectCell(const std::string& name);
  void UpdateRunButton();
  void ShowFields() { UpdateData(false); }
  void TakeFields() { UpdateData(true); }
  // The fields, both Browse buttons and Run: off while a run goes, back on after it.
  void EnableInputs(bool enable);
  void CloseDialog(int result);
  bool ConfirmAbort();
  std::string ProjectFile() const;
  std::string RuleFile() const;

  std::string start_folder_;
  std::string project_;
  std::string tech_;
  std::string cell_;
  std::string rule_;
  int close_after_run_ = 0;
  int run_at_start_ = 0;
  int rule_type_ = 0;
  bool rule_from_command_line_ = false;
  bool idle_ = true;
  bool run_started_ = false;
  bool ended_ = false;
  int run_status_ = 4;
  int pane_chars_ = 0;
  std::atomic<bool> closing_{false};
  CRunSetup hooks_;
  CAbortDlg abort_dlg_;
  platform::CWorkerThread worker_;
};

}  // namespace engine
