#pragma once
// The extractor's main dialog 102: the project, its cells, the rule file, the SPICE include and output
// files, the shapes and passive-model options, the rule dialect, Run and Close/Abort and the log pane;
// its values and position are kept under the extractor's profile key (the shapes option never is). The
// run goes on a worker thread as the checker's does: log lines reach the pane through queued calls, and
// Close/Abort only sets the abort flag, which the run's pump turns into the "Really Quit?" question here.

#include <string>

#include "engine/app/run_dialog.h"
#include "engine/layers/run_context.h"
#include "platform/base/threads.h"
#include "platform/ui/dialog.h"

namespace extractor {

// The SPICE file choosers; the text keeps its value when the user cancels.
void ChooseSpiceIncludeFile(std::string& text);
void ChooseSpiceOutputFile(std::string& text);

class CBrenmoDlg : public engine::CRunDialog {
 public:
  // Relative paths given or typed resolve against `start_folder` (the project) and the project's folder.
  explicit CBrenmoDlg(std::string start_folder);

  // Copied from the command line before the dialog runs; an option given there is not taken from the
  // stored settings.
  struct CommandLine {
    std::string project, cell, rule, include, output;
    bool shapes_given = false, passive_given = false;
    int shapes = 0, passive = 0, ok = 0, autorun = 0;
  };
  void SetCommandLine(const CommandLine& line);
  void SetRunHooks(const engine::CRunSetup& hooks) { hooks_ = hooks; }

  const std::string& ProjectPath() const { return project_; }
  const std::string& CellName() const { return cell_; }
  const std::string& RulePath() const { return rule_; }
  const std::string& IncludePath() const { return include_; }
  const std::string& OutputPath() const { return output_; }
  int Shapes() const { return shapes_; }
  int PassiveModels() const { return passive_; }
  int RuleType() const { return rule_type_; }
  // Before a piece is added, a pane holding more than 29000 characters is emptied.
  void AppendToPane(const std::string& text) { AppendPane(text); }
  void ClearMessagePane() { ClearPane(); }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void StoreSettings() override { SaveSettings(); }
  void OnCommand(int id) override;

 private:
  void OnProjectEdited();
  void OnCellSelected(int index);
  void OnRuleEdited();
  void OnBrowse(int id);
  void OnRunButton();
  bool CheckOutputFile();
  void RunFromDialog();
  void OnRunFinished(int status, bool aborted);
  void LoadSettings();
  void SaveSettings();
  void ReadProjectFile(const std::string& project, bool clear_rule);
  void ReadRuleFromTechnology(const std::string& tech, bool clear_rule);
  void SelectCell(const std::string& name);
  void UpdateRunButton();
  void ShowFields() { UpdateData(false); }
  void TakeFields() { UpdateData(true); }
  void DisableInputs();
  std::string ProjectFile() const;
  std::string InProject(const std::string& path) const;

  std::string start_folder_;
  std::string project_, tech_, cell_, include_, output_, rule_;
  int shapes_ = 0;
  int passive_ = 0;
  int ok_ = 0;
  int autorun_ = 0;
  int rule_type_ = 0;
  bool rule_from_command_line_ = false;
  bool shapes_from_command_line_ = false;
  bool passive_from_command_line_ = false;
  engine::CRunSetup hooks_;
};

}  // namespace extractor
