#pragma once
// The checker's dialogs: the main dialog 102 with its fields, stored settings, Run and Close/Abort and
// the log pane; the about box 100; the abort confirmation 130; the two file choosers. The run goes on a
// worker thread: its log lines reach the pane through queued calls, and Close/Abort, Esc and the close
// box only set the abort flag, which the run's pump turns into the "Really Quit?" question on this thread.

#include <string>

#include "engine/app/run_dialog.h"
#include "engine/layers/run_context.h"

namespace engine {

class CPradexDlg : public CRunDialog {
 public:
  // Relative project paths typed or given resolve against `start_folder`.
  explicit CPradexDlg(std::string start_folder);

  // Copied from the command line before the dialog runs.
  void SetCommandLine(const std::string& project, const std::string& cell, const std::string& rule,
                      int close_after_run, int run_at_start);

  // Test seam: the rule reader, run flow and clock the runs of this dialog use.
  void SetRunHooks(const CRunSetup& hooks) { hooks_ = hooks; }

  const std::string& ProjectPath() const { return project_; }
  const std::string& CellName() const { return cell_; }
  const std::string& RulePath() const { return rule_; }
  const std::string& TechPath() const { return tech_; }
  int RuleType() const { return rule_type_; }
  // The pane rule: before a line is added, a pane whose last line starts beyond character 29000 is emptied.
  void AppendLogPaneText(const std::string& text) { AppendPane(text); }
  void ClearLogPane() { ClearPane(); }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void StoreSettings() override { SaveDialogSettings(); }
  void OnCommand(int id) override;

 private:
  void OnProjectEdited();
  void OnCellSelected(int index);
  void OnRuleEdited();
  void OnBrowseProject();
  void OnBrowseRule();
  void OnRunButton();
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
  CRunSetup hooks_;
};

}  // namespace engine
