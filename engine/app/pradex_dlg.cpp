/*
 * Drives the checker's main window, from choosing the inputs to the end of a run. The working
 * values are project_, cell_, rule_ and rule_type_; DoDataExchange moves all but the cell between
 * members and controls, while the cell passes through SelectCell and OnCellSelected. A readable
 * project fills the cell list and tech_, and the technology in turn may supply the rule. A run
 * goes from OnRunButton through RunFromDialog to the worker thread, and its status comes back to
 * OnRunFinished on the dialog's thread.
 */
#include "engine/app/pradex_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>

#include "engine/app/checker_inputs.h"
#include "engine/app/dialog_run.h"
#include "engine/layers/engine_helpers.h"
#include "engine/rules/run_entry.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace engine {
namespace {

enum : int {
  kRunButton = 1001,
  kProjectEdit = 1002,
  kRuleEdit = 1003,
  kProjectBrowse = 1006,
  kRuleBrowse = 1007,
  kOwnRules = 1010,
  kDraculaRules = 1011,
  kRuleTypeGroup = 1012,
};

constexpr char kRelease[] = "2017";
constexpr char kFiles[] = "FILES";

platform::CProfile Settings() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kCheckerProfileKey);
}

bool Readable(const std::string& path) { return !path.empty() && platform::FileExists(path); }

}  // namespace

CPradexDlg::CPradexDlg(std::string start_folder) : CRunDialog("Pradex Pro"), start_folder_(std::move(start_folder)) {}

// An empty project or cell is kept empty on purpose, since LoadDialogSettings fills in the stored
// value only then.
void CPradexDlg::SetCommandLine(const std::string& project, const std::string& cell, const std::string& rule,
                                int close_after_run, int run_at_start) {
  // Command-line paths are taken against the starting folder, once; typed ones later against the project's.
  project_ = project.empty() ? project : ResolveNamedFile(start_folder_, project);
  cell_ = cell;
  if (!rule.empty()) {
    rule_ = ResolveNamedFile(start_folder_, rule);
    // While this is set, neither the stored rule nor the technology's can replace the one given
    // here.
    rule_from_command_line_ = true;
  }
  close_after_run_ = close_after_run;
  run_at_start_ = run_at_start;
}

bool CPradexDlg::Build() {
  SetDialogSize(300, 220);
  AddStatic(2002, "&Project", {7, 7, 40, 10});
  AddEdit(kProjectEdit, {50, 5, 190, 12});
  AddButton(kProjectBrowse, "&Browse", {245, 4, 50, 14});
  AddStatic(2004, "&Cell", {7, 25, 40, 10});
  auto* cells = AddComboBox(kCellList, {50, 23, 190, 100}, false);
  AddStatic(2003, "&Rule", {7, 43, 40, 10});
  AddEdit(kRuleEdit, {50, 41, 190, 12});
  AddButton(kRuleBrowse, "&Browse", {245, 40, 50, 14});
  AddGroupBox(kRuleTypeGroup, "Rule Type", {7, 58, 150, 26});
  AddRadio(kOwnRules, "Vantrix", {15, 69, 60, 10});
  AddRadio(kDraculaRules, "DRACULA", {85, 69, 60, 10});
  AddButton(kRunButton, "&Run", {190, 64, 50, 14}, true);
  AddButton(kCloseButton, "&Close", {245, 64, 50, 14});
  auto* pane = AddMultiLineEdit(kLogPane, {7, 90, 288, 125});
  pane->setReadOnly(true);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The run's listings (the command sequence, the error table) line up in columns.
  pane->setFont(platform::ui::FixedPitchFont());
  // User edits only: showing the fields must not re-read the project.
  QObject::connect(ItemAs<QLineEdit>(kProjectEdit), &QLineEdit::textEdited, this, [this] { OnProjectEdited(); });
  QObject::connect(ItemAs<QLineEdit>(kRuleEdit), &QLineEdit::textEdited, this, [this] { OnRuleEdited(); });
  // The activated signal comes from a user's choice only, so the setCurrentIndex calls in
  // SelectCell do not lead back into OnCellSelected.
  QObject::connect(cells, &QComboBox::activated, this, [this](int index) { OnCellSelected(index); });
  return true;
}

void CPradexDlg::DoDataExchange(bool save) {
  ExchangeText(kProjectEdit, project_, save);
  ExchangeText(kRuleEdit, rule_, save);
  ExchangeRadio({kOwnRules, kDraculaRules}, rule_type_, save);
  // A negative value means that neither radio button is checked; it becomes 0, the type of
  // kOwnRules.
  if (save && rule_type_ < 0) rule_type_ = 0;
}

bool CPradexDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return false;
  SetCaption(std::string("Pradex Pro ") + kRelease);
  platform::ClearAbortRequest();
  idle_ = true;
  // The settings come first because they may supply the project that is read next and the cell
  // selected in it.
  LoadDialogSettings();
  // With false a stored rule survives if the technology names none; a DRC_RULE line still replaces
  // it.
  ReadProjectForDialog(project_, false);
  // Dropped only after the project was read: the command line's rule holds for the opening, and a
  // project chosen later brings its own.
  rule_from_command_line_ = false;
  ShowFields();
  UpdateRunButton();
  // The start is queued, so it happens from the event loop after this function has returned. If
  // the inputs are not ready nothing starts and the window stays open, even when a close after the
  // run was asked for.
  if ((close_after_run_ == 1 || run_at_start_ == 1) && Item(kRunButton)->isEnabled())
    QMetaObject::invokeMethod(this, [this] { OnRunButton(); }, Qt::QueuedConnection);
  return true;
}

void CPradexDlg::OnCommand(int id) {
  switch (id) {
    case kProjectBrowse: OnBrowseProject(); break;
    case kRuleBrowse: OnBrowseRule(); break;
    case kOwnRules:
    case kDraculaRules:
      TakeFields();
      // Set after TakeFields, so that the clicked button decides the type whatever was read from
      // the controls.
      rule_type_ = id == kOwnRules ? 0 : 1;
      break;
    case kRunButton: OnRunButton(); break;
    case kCloseButton: OnCloseButton(); break;
    default: CDialog::OnCommand(id); break;
  }
}

void CPradexDlg::LoadDialogSettings() {
  platform::CProfile settings = Settings();
  if (project_.empty()) project_ = settings.GetString(kFiles, "PROJECT");
  if (cell_.empty()) cell_ = settings.GetString(kFiles, "CELL");
  // An empty stored rule does not overwrite rule_.
  if (!rule_from_command_line_) {
    const std::string stored = settings.GetString(kFiles, "RULE");
    if (!stored.empty()) rule_ = stored;
  }
  // A stored number other than 1 is read as 0, which keeps rule_type_ to the two radio buttons.
  rule_type_ = settings.GetInt(kFiles, "RULE_TYPE", 0) == 1 ? 1 : 0;
  RestoreWindowPlacement(settings, this);
  ShowFields();
}

void CPradexDlg::SaveDialogSettings() {
  TakeFields();
  platform::CProfile settings = Settings();
  // The paths are stored as they stand in the fields, not resolved, so a relative rule still
  // counts from the project's folder next time.
  settings.WriteString(kFiles, "PROJECT", project_);
  settings.WriteString(kFiles, "CELL", cell_);
  settings.WriteString(kFiles, "RULE", rule_);
  settings.WriteInt(kFiles, "RULE_TYPE", rule_type_);
  SaveWindowPlacement(settings, *this);
}

std::string CPradexDlg::ProjectFile() const { return ResolveNamedFile(start_folder_, project_); }

std::string CPradexDlg::RuleFile() const {
  // An empty rule gives an empty path, which Readable rejects, instead of being resolved to a
  // folder.
  return rule_.empty() ? std::string() : ResolveNamedFile(platform::PathFolder(ProjectFile()), rule_);
}

void CPradexDlg::ReadProjectForDialog(const std::string& project, bool clear_rule) {
  // On failure the cell list and tech_ are already emptied, while cell_ and rule_ keep their
  // values. This early return also skips the refresh below, which is why callers refresh the
  // fields and the button themselves.
  if (!FillProjectCells(start_folder_, project, ItemAs<QComboBox>(kCellList), &tech_)) return;
  SelectCell(cell_);
  ReadRuleFromTechnology(tech_, clear_rule);
  ShowFields();
  UpdateRunButton();
}

void CPradexDlg::ReadRuleFromTechnology(const std::string& tech, bool clear_rule) {
  if (rule_from_command_line_) return;
  // Callers pass true after a change of project, so that the old project's rule does not carry
  // over when the new technology names none.
  if (clear_rule) rule_.clear();
  std::string rule;
  if (ReadDrcRuleFromTechnology(tech, &rule)) rule_ = rule;
  ShowFields();
  UpdateRunButton();
}

// With the list "INV", "NAND", the name "nand" selects the second entry and cell_ keeps its
// spelling; "xor" matches nothing, so the first entry is selected and cell_ becomes "INV". With an
// empty list cell_ is unchanged. The argument may be cell_ itself, so it must not be read after
// the assignment at the end.
void CPradexDlg::SelectCell(const std::string& name) {
  auto* cells = ItemAs<QComboBox>(kCellList);
  for (int i = 0; i < cells->count(); ++i) {
    if (platform::EqualsNoCase(cells->itemText(i).toStdString(), name)) {
      cells->setCurrentIndex(i);
      return;
    }
  }
  if (cells->count() == 0) return;
  cells->setCurrentIndex(0);
  cell_ = cells->itemText(0).toStdString();
}

void CPradexDlg::UpdateRunButton() {
  // The tests for empty members come first, so no path is resolved or looked up on disk while an
  // input is missing.
  const bool ready = !project_.empty() && !cell_.empty() && !rule_.empty() && Readable(ProjectFile()) &&
                     Readable(RuleFile());
  EnableItem(kRunButton, ready && idle_);
}

void CPradexDlg::OnProjectEdited() {
  TakeFields();
  // This runs at each edit, so a half-typed path usually fails to read; the list is then empty,
  // and the rule is cleared only once a project can be read.
  ReadProjectForDialog(project_, true);
  ShowFields();
  UpdateRunButton();
}

void CPradexDlg::OnCellSelected(int index) {
  auto* cells = ItemAs<QComboBox>(kCellList);
  if (index < 0) {
    cell_.clear();
    return;
  }
  cell_ = cells->itemText(index).toStdString();
  TakeFields();
  UpdateRunButton();
}

void CPradexDlg::OnRuleEdited() {
  TakeFields();
  UpdateRunButton();
}

void CPradexDlg::OnBrowseProject() {
  TakeFields();
  std::string path = project_;
  ChooseProjectFile(path);
  // An unchanged path ends here, because reading the project again would clear a rule the user has
  // typed.
  if (path == project_) return;
  project_ = path;
  ReadProjectForDialog(project_, true);
  ShowFields();
  UpdateRunButton();
}

void CPradexDlg::OnBrowseRule() {
  TakeFields();
  std::string path = rule_;
  ChooseRuleFile(path);
  if (path == rule_) return;
  rule_ = path;
  ShowFields();
  UpdateRunButton();
}

// The close button is left out because it serves as the abort button during a run. The rule type
// buttons are not in the list either; a click on them affects the next run only, as the current
// one holds a copy.
void CPradexDlg::EnableInputs(bool enable) {
  const int ids[] = {kProjectEdit, kRuleEdit, kCellList, kProjectBrowse, kRuleBrowse, kRunButton};
  for (int id : ids) EnableItem(id, enable);
}

void CPradexDlg::OnRunButton() {
  // Both the button and the start queued by OnInitDialog arrive here, so the idle state is tested
  // instead of relying on the disabled button.
  if (!idle_) return;
  TakeFields();
  EnableItem(kRunButton, false);
  if (!platform::AbortRequested()) SetItemText(kCloseButton, "Abort");
  RunFromDialog();
}

void CPradexDlg::RunFromDialog() {
  if (project_.empty() || cell_.empty() || rule_.empty()) {
    // OnRunButton may already have changed the caption to "Abort", so it is put back when no run
    // follows.
    SetItemText(kCloseButton, "&Close");
    return;
  }
  EnableInputs(false);
  // The worker gets copies of these values and never reads the dialog's members, which the user
  // can change while the run is going on.
  const std::string project = ProjectFile(), rule = RuleFile(), cell = cell_;
  const int rule_type = rule_type_;
  const CRunSetup setup = BeginRun(hooks_);
  StartDialogRun<CPradexDlg>(
      worker_, this,
      [setup, project, cell, rule, rule_type] { return RunVerification(setup, project, cell, rule, rule_type); },
      &CPradexDlg::OnRunFinished);
}

void CPradexDlg::OnRunFinished(int status, bool aborted) {
  // When EndRun returns true, nothing more is done with the controls here.
  if (EndRun(status, aborted)) return;
  // The window closes whatever the status was; InitInstance then returns it through RunStatus.
  if (close_after_run_ == 1) {
    OnCloseButton();
    return;
  }
  // The run is over: the fields are the user's again, for the next run without a restart.
  EnableInputs(true);
  // This has to follow EnableInputs, which switches the run button on without a test; here it goes
  // off again if, say, the rule file has disappeared during the run.
  UpdateRunButton();
}

}  // namespace engine
