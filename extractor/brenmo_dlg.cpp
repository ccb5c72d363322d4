/*
 * Runs the extractor's main dialog: it gathers the inputs, enables Run once they can be used, and
 * starts the extraction on a worker. Values live in members; TakeFields copies the controls into
 * them and ShowFields copies them back, so a handler takes the fields before it tests or changes a
 * member. At the start the command line comes first, stored settings fill the gaps, and the
 * project's technology may then supply the rule. Run checks the output file, locks the inputs and
 * hands copies of the values to the worker, whose result returns through OnRunFinished.
 */
#include "extractor/brenmo_dlg.h"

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
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace extractor {
namespace {

// Build, DoDataExchange and OnCommand reach the same control through its number, so a number may
// not be used twice in the dialog.
enum : int {
  kShapesCheck = 1000,
  kRunButton = 1001,
  kProjectEdit = 1002,
  kRuleEdit = 1003,
  kIncludeEdit = 1005,
  kProjectBrowse = 1006,
  kRuleBrowse = 1007,
  kOutputEdit = 1009,
  kIncludeBrowse = 1010,
  kOutputBrowse = 1011,
  kPassiveCheck = 1012,
  kRuleTypeGroup = 1014,
  kOwnRules = 1015,
  kDraculaRules = 1016,
};

constexpr char kProduct[] = "Brenmo Pro";
constexpr char kRelease[] = "2017";
constexpr char kFiles[] = "FILES";
constexpr char kOptions[] = "OPTIONS";

platform::CProfile Settings() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kExtractorProfileKey);
}

bool Readable(const std::string& path) { return !path.empty() && platform::FileExists(path); }

void Choose(std::string& text, bool save, const char* title, const char* filter, const char* extension) {
  platform::FileDialogRequest request;
  request.save = save;
  request.title = title;
  request.filter = filter;
  request.default_extension = extension;
  // A file to open has to exist, while a file to save may be new.
  request.must_exist = !save;
  if (auto path = platform::Prompts().ChooseFile(request)) text = *path;
}

}  // namespace

void ChooseSpiceIncludeFile(std::string& text) {
  Choose(text, false, "Open SPICE Include File", "SPICE Include files (*.inc)|*.inc|All files (*.*)|*.*||", "inc");
}

void ChooseSpiceOutputFile(std::string& text) {
  Choose(text, true, "Save SPICE Output File", "SPICE Output files (*.spc)|*.spc|All files (*.*)|*.*||", "spc");
}

CBrenmoDlg::CBrenmoDlg(std::string start_folder) : CRunDialog(kProduct), start_folder_(std::move(start_folder)) {}

// Paths left empty stay empty, which is how LoadSettings knows to fill them from the stored
// values. The output is kept as given and resolved later against the project's folder, unlike the
// other paths, which resolve against the start folder here.
void CBrenmoDlg::SetCommandLine(const CommandLine& line) {
  auto resolve = [this](const std::string& path) {
    return path.empty() ? path : engine::ResolveNamedFile(start_folder_, path);
  };
  project_ = resolve(line.project);
  cell_ = line.cell;
  if (!line.rule.empty()) {
    rule_ = resolve(line.rule);
    rule_from_command_line_ = true;
  }
  include_ = resolve(line.include);
  output_ = line.output;
  shapes_from_command_line_ = line.shapes_given;
  if (line.shapes_given) shapes_ = line.shapes;
  passive_from_command_line_ = line.passive_given;
  if (line.passive_given) passive_ = line.passive;
  ok_ = line.ok;
  autorun_ = line.autorun;
}

bool CBrenmoDlg::Build() {
  SetDialogSize(290, 269);
  AddStatic(2002, "&Project", {7, 7, 40, 10});
  AddEdit(kProjectEdit, {50, 5, 180, 12});
  AddButton(kProjectBrowse, "&Browse", {235, 4, 48, 14});
  AddStatic(2004, "&Cell", {7, 25, 40, 10});
  auto* cells = AddComboBox(kCellList, {50, 23, 180, 100}, false);
  AddStatic(2003, "&Rule", {7, 43, 40, 10});
  AddEdit(kRuleEdit, {50, 41, 180, 12});
  AddButton(kRuleBrowse, "&Browse", {235, 40, 48, 14});
  AddStatic(2005, "&Include", {7, 61, 40, 10});
  AddEdit(kIncludeEdit, {50, 59, 180, 12});
  AddButton(kIncludeBrowse, "&Browse", {235, 58, 48, 14});
  AddStatic(2009, "&Output", {7, 79, 40, 10});
  AddEdit(kOutputEdit, {50, 77, 180, 12});
  AddButton(kOutputBrowse, "&Browse", {235, 76, 48, 14});
  AddCheckBox(kShapesCheck, "Generate net and device shapes", {7, 95, 140, 10});
  AddCheckBox(kPassiveCheck, "Passive device model name", {150, 95, 133, 10});
  AddGroupBox(kRuleTypeGroup, "Rule Type", {7, 108, 150, 26});
  AddRadio(kOwnRules, "Vantrix", {15, 119, 60, 10});
  AddRadio(kDraculaRules, "DRACULA", {85, 119, 60, 10});
  AddButton(kRunButton, "&Run", {180, 114, 48, 14}, true);
  AddButton(kCloseButton, "&Close", {235, 114, 48, 14});
  auto* pane = AddMultiLineEdit(kLogPane, {7, 140, 276, 122});
  pane->setReadOnly(true);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The run's listings (the command sequence, the netlist counts) line up in columns.
  pane->setFont(platform::ui::FixedPitchFont());
  // User edits only: showing the fields must not re-read the project.
  QObject::connect(ItemAs<QLineEdit>(kProjectEdit), &QLineEdit::textEdited, this, [this] { OnProjectEdited(); });
  QObject::connect(ItemAs<QLineEdit>(kRuleEdit), &QLineEdit::textEdited, this, [this] { OnRuleEdited(); });
  // The activated signal comes from a user's choice, so setCurrentIndex in SelectCell does not
  // call back into OnCellSelected.
  QObject::connect(cells, &QComboBox::activated, this, [this](int index) { OnCellSelected(index); });
  return true;
}

// With save true the controls are read into the members, otherwise the members are shown. The cell
// is not exchanged here: SelectCell and OnCellSelected keep cell_ in step with the list.
void CBrenmoDlg::DoDataExchange(bool save) {
  ExchangeText(kProjectEdit, project_, save);
  ExchangeText(kIncludeEdit, include_, save);
  ExchangeText(kOutputEdit, output_, save);
  ExchangeText(kRuleEdit, rule_, save);
  ExchangeCheck(kShapesCheck, shapes_, save);
  ExchangeCheck(kPassiveCheck, passive_, save);
  ExchangeRadio({kOwnRules, kDraculaRules}, rule_type_, save);
  // A negative index means neither radio button is set; it becomes 0, the kOwnRules dialect.
  if (save && rule_type_ < 0) rule_type_ = 0;
}

bool CBrenmoDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return false;
  SetCaption(std::string(kProduct) + " " + kRelease);
  platform::ClearAbortRequest();
  idle_ = true;
  // This must precede reading the project, since the project path and the wanted cell may come
  // from the stored settings.
  LoadSettings();
  ReadProjectFile(project_, false);
  // The command line's rule outranks the technology's for this first read only; a project picked
  // later may bring its own rule.
  rule_from_command_line_ = false;
  ShowFields();
  UpdateRunButton();
  // Queued, so the run starts from the event loop after initialisation has returned. If an input
  // is missing, Run is disabled and the dialog just stays open, even under -ok.
  if ((ok_ == 1 || autorun_ == 1) && Item(kRunButton)->isEnabled())
    QMetaObject::invokeMethod(this, [this] { OnRunButton(); }, Qt::QueuedConnection);
  return true;
}

void CBrenmoDlg::OnCommand(int id) {
  switch (id) {
    case kProjectBrowse:
    case kRuleBrowse:
    case kIncludeBrowse:
    case kOutputBrowse: OnBrowse(id); break;
    case kOwnRules:
    case kDraculaRules:
      // Taking the fields also rewrites rule_type_ from the radio buttons, so the clicked id is
      // applied after it.
      TakeFields();
      rule_type_ = id == kOwnRules ? 0 : 1;
      break;
    case kRunButton: OnRunButton(); break;
    case kCloseButton: OnCloseButton(); break;
    default: CDialog::OnCommand(id); break;
  }
}

void CBrenmoDlg::LoadSettings() {
  platform::CProfile settings = Settings();
  if (project_.empty()) project_ = settings.GetString(kFiles, "PROJECT");
  if (cell_.empty()) cell_ = settings.GetString(kFiles, "CELL");
  if (!rule_from_command_line_) {
    const std::string stored = settings.GetString(kFiles, "RULE");
    // An empty stored rule leaves the member as it was.
    if (!stored.empty()) rule_ = stored;
  }
  if (include_.empty()) include_ = settings.GetString(kFiles, "INCLUDE");
  if (output_.empty()) output_ = settings.GetString(kFiles, "OUTPUT");
  rule_type_ = settings.GetInt(kFiles, "RULE_TYPE", 0) == 1 ? 1 : 0;
  // The default -1 and all other values but 1 turn into 0, so the check box gets 0 or 1.
  if (!passive_from_command_line_) passive_ = settings.GetInt(kOptions, "PASSIVE_MODEL", -1) == 1 ? 1 : 0;
  engine::RestoreWindowPlacement(settings, this);
  ShowFields();
}

void CBrenmoDlg::SaveSettings() {
  // Picks up text still in the controls, so that what is stored matches what the user sees.
  TakeFields();
  platform::CProfile settings = Settings();
  settings.WriteString(kFiles, "PROJECT", project_);
  settings.WriteString(kFiles, "CELL", cell_);
  settings.WriteString(kFiles, "RULE", rule_);
  settings.WriteString(kFiles, "INCLUDE", include_);
  settings.WriteString(kFiles, "OUTPUT", output_);
  settings.WriteInt(kFiles, "RULE_TYPE", rule_type_);
  settings.WriteInt(kOptions, "PASSIVE_MODEL", passive_);
  engine::SaveWindowPlacement(settings, *this);
}

std::string CBrenmoDlg::ProjectFile() const { return engine::ResolveNamedFile(start_folder_, project_); }

// Resolves a path against the folder that holds the project file: with the project /w/lay/a.prj,
// r.rul means /w/lay/r.rul. An empty path stays empty, so an unset include or output is not
// mistaken for the folder itself.
std::string CBrenmoDlg::InProject(const std::string& path) const {
  return path.empty() ? std::string() : engine::ResolveNamedFile(platform::PathFolder(ProjectFile()), path);
}

void CBrenmoDlg::ReadProjectFile(const std::string& project, bool clear_rule) {
  // On failure the cell and the rule stay as they are, and neither the fields nor the Run button
  // are refreshed here.
  if (!engine::FillProjectCells(start_folder_, project, ItemAs<QComboBox>(kCellList), &tech_)) return;
  SelectCell(cell_);
  ReadRuleFromTechnology(tech_, clear_rule);
  ShowFields();
  UpdateRunButton();
}

void CBrenmoDlg::ReadRuleFromTechnology(const std::string& tech, bool clear_rule) {
  if (rule_from_command_line_) return;
  // Drops the former project's rule, so it does not remain when the new technology names none. At
  // the start clear_rule is false, and the stored rule serves as the fallback.
  if (clear_rule) rule_.clear();
  std::string rule;
  // The value keeps its case.
  if (engine::ReadRuleFromTechnology(tech, "EXTRACTION_RULE", &rule)) rule_ = rule;
  ShowFields();
  UpdateRunButton();
}

// Prefers an exact match, then the first entry that begins with the name in either case, then the
// first entry. With NAND2X and NAND2 listed, the name NAND2 notes entry 0 as a prefix match but
// still selects entry 1; nand selects entry 0.
void CBrenmoDlg::SelectCell(const std::string& name) {
  auto* cells = ItemAs<QComboBox>(kCellList);
  int prefix = -1;
  for (int i = 0; i < cells->count(); ++i) {
    const std::string entry = cells->itemText(i).toStdString();
    if (entry == name) {
      cells->setCurrentIndex(i);
      return;
    }
    if (prefix < 0 && !name.empty() && platform::StartsWithNoCase(entry, name)) prefix = i;
  }
  if (cells->count() == 0) return;
  cells->setCurrentIndex(prefix >= 0 ? prefix : 0);
  // The name may be a reference to cell_ itself, as in ReadProjectFile, so cell_ is assigned only
  // after the search has finished with it.
  cell_ = cells->currentText().toStdString();
}

void CBrenmoDlg::UpdateRunButton() {
  // Tests the members, not the controls, so typed text counts only after TakeFields. The include
  // and output files do not hold Run back.
  const bool ready = !project_.empty() && !cell_.empty() && !rule_.empty() && Readable(ProjectFile()) &&
                     Readable(InProject(rule_));
  EnableItem(kRunButton, ready && idle_ && !run_started_);
}

void CBrenmoDlg::OnProjectEdited() {
  TakeFields();
  ReadProjectFile(project_, true);
  ShowFields();
  // Needed even though ReadProjectFile does the same on success: a half-typed path can make it
  // return early, and Run must then be turned off.
  UpdateRunButton();
}

void CBrenmoDlg::OnCellSelected(int index) {
  cell_.clear();
  if (index < 0) return;
  cell_ = ItemAs<QComboBox>(kCellList)->itemText(index).toStdString();
  TakeFields();
  UpdateRunButton();
}

void CBrenmoDlg::OnRuleEdited() {
  TakeFields();
  UpdateRunButton();
}

// A chooser does not read the fields first: text typed and not yet read gives way to the member's value.
void CBrenmoDlg::OnBrowse(int id) {
  switch (id) {
    case kProjectBrowse: {
      std::string path = project_;
      engine::ChooseProjectFile(path);
      // Cancelling or choosing the same project again leaves the rule and the cell untouched.
      if (path == project_) return;
      project_ = path;
      ReadProjectFile(project_, true);
      break;
    }
    case kRuleBrowse: engine::ChooseRuleFile(rule_); break;
    case kIncludeBrowse: ChooseSpiceIncludeFile(include_); break;
    case kOutputBrowse: ChooseSpiceOutputFile(output_); break;
    default: return;
  }
  ShowFields();
  UpdateRunButton();
}

bool CBrenmoDlg::CheckOutputFile() {
  if (output_.empty()) return true;
  const std::string path = InProject(output_);
  if (platform::FileExists(path) &&
      platform::ShowMessageBox(platform::StrFormat("'Do you want to overwrite %s' file?", output_.c_str()),
                               "BrenmoPro", platform::MessageIcon::kQuestion,
                               platform::MessageButtons::kYesNoDefaultNo) != platform::IDYES)
    return false;
  // A bare name lies in the project's folder; the folder must exist.
  const std::string folder = platform::PathFolderOrDot(path);
  if (!platform::FolderExists(folder)) {
    // Shows the folder as the user wrote it, not the resolved path that was tested.
    AppendToPane("can't find \"" + platform::PathFolderOrDot(platform::NormalizeSeparators(output_)) + "\"\n");
    return false;
  }
  return true;
}

void CBrenmoDlg::DisableInputs() {
  // The Close button is left out because it serves as Abort during the run.
  const int ids[] = {kProjectEdit,   kCellList,     kRuleEdit,      kRunButton,    kIncludeEdit, kOutputEdit,
                     kProjectBrowse, kRuleBrowse,   kIncludeBrowse, kOutputBrowse, kShapesCheck, kPassiveCheck};
  for (int id : ids) EnableItem(id, false);
}

void CBrenmoDlg::OnRunButton() {
  if (run_started_) return;
  // The output check below reads output_, so the fields are taken first.
  TakeFields();
  if (!CheckOutputFile()) return;
  EnableItem(kRunButton, false);
  if (!platform::AbortRequested()) SetItemText(kCloseButton, "Abort");
  RunFromDialog();
}

void CBrenmoDlg::RunFromDialog() {
  if (project_.empty() || cell_.empty() || rule_.empty()) {
    SetItemText(kCloseButton, "&Close");
    return;
  }
  DisableInputs();
  // The worker gets copies, so later changes to the members, such as a click on a rule type, do
  // not reach a run in progress.
  const std::string project = ProjectFile(), rule = InProject(rule_), cell = cell_;
  const int rule_type = rule_type_;
  engine::CRunSetup setup = BeginRun(hooks_);
  setup.program = engine::ExtractorProgram();
  setup.program.include_path = InProject(include_);
  setup.program.output_path = InProject(output_);
  setup.program.shapes = shapes_ == 1;
  setup.program.passive_models = passive_ == 1;
  engine::StartDialogRun<CBrenmoDlg>(
      worker_, this,
      [setup, project, cell, rule, rule_type] { return engine::RunExtraction(setup, project, cell, rule, rule_type); },
      &CBrenmoDlg::OnRunFinished);
}

void CBrenmoDlg::OnRunFinished(int status, bool aborted) {
  if (EndRun(status, aborted)) return;
  // Only -ok closes the dialog here; after -autorun it stays open with its log.
  if (ok_ == 1) OnCloseButton();
}

}  // namespace extractor
