/*
 * Gathers and checks the settings for converting layout files, and starts the conversions of a
 * batch import. The import, export and batch dialogs load their members into the controls when
 * they open and store the controls back only after OK's checks pass, so a cancelled or refused
 * dialog keeps its earlier values. A format is a number from 0 to 2 that indexes the word and
 * extension tables, with -1 for no choice. The export dialog passes its path through one of three
 * extension rules, depending on whether the user browsed, chose a format or pressed OK.
 * RunBatchGdsiiImport works apart from the dialogs, on plain arguments.
 */
#include "editor/dialogs/project/convert_dlgs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "editor/commands/document_commands.h"
#include "editor/dialogs/project/dialog_helpers.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Both tables are indexed by the format number and must keep the same order, which the radio
// buttons' mapping to 0, 1 and 2 also follows.
constexpr const char* kWords[] = {"GDS", "CIF", "DXF"};
// Each extension must stay four characters long, point included: ExtensionFormat compares the last
// four characters and the export path rules cut off exactly four.
constexpr const char* kExtensions[] = {".gds", ".cif", ".dxf"};


// Removes spaces and tabs at the end only; leading ones stay, and a text of nothing but blanks
// becomes empty.
std::string TrimTrailing(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end);
}

// The index of the format whose extension ends `path`, -1 for none.
int ExtensionFormat(const std::string& path) {
  // Letter case is ignored: "chip.GDS" gives 0 and "chip.dxf" gives 2, while "chip.txt" and
  // anything shorter than four characters give -1.
  for (int i = 0; i < 3; ++i)
    if (path.size() >= 4 && platform::EqualsNoCase(path.substr(path.size() - 4), kExtensions[i])) return i;
  return -1;
}

constexpr char kLayoutFilter[] = "CIF/DXF/GDSII Files (*.cif;*.dxf;*.gds)|*.cif;*.dxf;*.gds||";
constexpr char kTechFilter[] = "Technology Files (*.tec)|*.tec||";

}  // namespace

const char* FormatWordOf(int format) { return format >= 0 && format < 3 ? kWords[format] : ""; }
// An index out of range, such as the -1 of no chosen format, gives an empty string, so appending
// the result leaves a path unchanged.
const char* FormatExtensionOf(int format) { return format >= 0 && format < 3 ? kExtensions[format] : ""; }

// ---------------------------------------------------------------- import

CImportDlg::CImportDlg(QWidget* parent) : CDialog(parent, "Import CIF/DXF/GDSII") {}

// The input's folder is dropped and everything from the first point on is cut, so "chip.v2.gds"
// gives "chip.prj". A name without a point is kept whole, because find then returns npos and
// substr takes all of it.
std::string CImportDlg::ProposedProject(const std::string& input) {
  if (input.empty()) return std::string();
  const std::string name = platform::PathFileName(input);
  return name.substr(0, name.find('.')) + ".prj";
}

bool CImportDlg::Build() {
  SetDialogSize(300, 130);
  // Three rows of label, edit and Browse button, 19 units apart. The edit and button sit 2 units
  // above the label's position, so label_y 28 puts them at 26.
  const struct {
    int label_y, edit, browse;
    const char* label;
  } rows[] = {{9, kInput, kBrowseInput, "Import File :"},
              {28, kTech, kBrowseTech, "Technology :"},
              {47, kProject, kBrowseProject, "Project File :"}};
  for (const auto& r : rows) {
    AddStatic(-1, r.label, {7, r.label_y, 52, 10});
    AddEdit(r.edit, {60, r.label_y - 2, 180, 13});
    AddButton(r.browse, "Browse", {244, r.label_y - 2, 50, 14});
  }
  AddGroupBox(-1, "Format", {7, 64, 160, 26});
  AddRadio(kGds, "GDSII", {14, 75, 45, 10});
  AddRadio(kCif, "CIF", {64, 75, 40, 10});
  AddRadio(kDxf, "DXF", {110, 75, 40, 10});
  AddCheckBox(kRunNow, "Run Immediately", {7, 96, 90, 10});
  AddCheckBox(kNoTech, "Use a default techfile", {100, 96, 100, 10});
  AddButton(platform::IDOK, "OK", {190, 110, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {244, 110, 50, 14});
  return true;
}

bool CImportDlg::OnInitDialog() {
  SetItemText(kInput, input_);
  SetItemText(kTech, tech_);
  SetItemText(kProject, project_);
  SetButtonChecked(*this, kGds, format_ == 0);
  SetButtonChecked(*this, kCif, format_ == 1);
  SetButtonChecked(*this, kDxf, format_ == 2);
  SetButtonChecked(*this, kRunNow, run_now_);
  SetButtonChecked(*this, kNoTech, no_tech_);
  // Must follow the setting of the check box, because it reads the box itself and not no_tech_.
  ApplyNoTech();
  return true;
}

// Ticking the box empties the technology edit as well as disabling it, so OK then stores an empty
// path. Unticking enables the edit again but does not bring the old text back.
void CImportDlg::ApplyNoTech() {
  const bool none = IsButtonChecked(*this, kNoTech);
  if (none) SetItemText(kTech, "");
  EnableItem(kTech, !none);
  EnableItem(kBrowseTech, !none);
}

void CImportDlg::OnCommand(int id) {
  switch (id) {
    case kBrowseInput: {
      const std::string path = ChooseFilePath("Select Input File", kLayoutFilter, "gds", ItemText(kInput), false);
      // An empty result leaves the typed path alone; the other Browse buttons follow the same
      // rule.
      if (!path.empty()) SetItemText(kInput, path);
      return;
    }
    case kBrowseTech: {
      const std::string path = ChooseFilePath("Select Technology File", kTechFilter, "tec", ItemText(kTech), false);
      if (!path.empty()) SetItemText(kTech, path);
      return;
    }
    // The proposal is worked out from the input edit's present text, so it follows a path just
    // typed or browsed and not the one stored at the last OK.
    case kBrowseProject: {
      const std::string path = ChooseFilePath("Select Project File", "Project Files (*.prj)|*.prj||", "prj",
                                          ProposedProject(ItemText(kInput)), true);
      if (!path.empty()) SetItemText(kProject, path);
      return;
    }
    case kNoTech: ApplyNoTech(); return;
    default: CDialog::OnCommand(id);
  }
}

void CImportDlg::OnOK() {
  // The controls are read into locals and the members are assigned only after the last check, so a
  // refusal changes nothing that the accessors return.
  const std::string input = ItemText(kInput), tech = ItemText(kTech), project = ItemText(kProject);
  const bool no_tech = IsButtonChecked(*this, kNoTech);
  const int format = IsButtonChecked(*this, kGds) ? 0 : IsButtonChecked(*this, kCif) ? 1 : IsButtonChecked(*this, kDxf) ? 2 : -1;
  if (input.empty()) return SayInBox("Import file must be specified.");
  // An empty technology passes only with the default techfile box ticked.
  if (tech.empty() && !no_tech) return SayInBox("Technology file must be specified.");
  if (project.empty()) return SayInBox("Project file must be specified.");
  if (format < 0) return SayInBox("Input format must be specified.");
  input_ = input;
  tech_ = tech;
  project_ = project;
  format_ = format;
  no_tech_ = no_tech;
  run_now_ = IsButtonChecked(*this, kRunNow);
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- export

CExportDlg::CExportDlg(QWidget* parent) : CDialog(parent, "Export CIF/DXF/GDSII") {}

// Replaces a known extension whatever it is: "out.cif" with format 0 becomes "out.gds". An unknown
// one counts as part of the name, so "out.txt" becomes "out.txt.gds".
std::string CExportDlg::BrowsedPath(const std::string& path, int format) {
  std::string text = TrimTrailing(path);
  if (ExtensionFormat(text) >= 0) text.resize(text.size() - 4);
  return text + FormatExtensionOf(format);
}

std::string CExportDlg::PathForFormat(const std::string& path, int format) {
  // An empty edit stays empty when a format is clicked; otherwise a bare ".gds" would appear in it
  // and get past OK's test for an empty path.
  if (path.empty()) return path;
  std::string text = TrimTrailing(path);
  const int ends = ExtensionFormat(text);
  // A matching extension is returned as typed, so "out.GDS" keeps its capitals with format 0,
  // where BrowsedPath would write ".gds".
  if (ends == format) return text;
  if (ends >= 0) text.resize(text.size() - 4);
  return text + FormatExtensionOf(format);
}

// A known extension is kept even when it belongs to another format: "out.cif" with format 0 stays
// "out.cif", while "out" becomes "out.gds". The chosen format number is stored separately and is
// not changed by the path.
std::string CExportDlg::PathAtOk(const std::string& path, int format) {
  std::string text = TrimTrailing(path);
  return ExtensionFormat(text) >= 0 ? text : text + FormatExtensionOf(format);
}

bool CExportDlg::Build() {
  SetDialogSize(300, 92);
  AddStatic(-1, "Export File :", {7, 9, 52, 10});
  AddEdit(kOutput, {60, 7, 180, 13});
  AddButton(kBrowse, "Browse", {244, 7, 50, 14});
  AddGroupBox(-1, "Format", {7, 24, 160, 26});
  AddRadio(kGds, "GDSII", {14, 35, 45, 10});
  AddRadio(kCif, "CIF", {64, 35, 40, 10});
  AddRadio(kDxf, "DXF", {110, 35, 40, 10});
  AddCheckBox(kPreserveCase, "Preserve case of cell names", {7, 56, 120, 10});
  AddCheckBox(kRunNow, "Run Immediately", {130, 56, 90, 10});
  AddButton(platform::IDOK, "OK", {190, 72, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {244, 72, 50, 14});
  return true;
}

bool CExportDlg::OnInitDialog() {
  SetItemText(kOutput, output_);
  SetButtonChecked(*this, kGds, format_ == 0);
  SetButtonChecked(*this, kCif, format_ == 1);
  SetButtonChecked(*this, kDxf, format_ == 2);
  SetButtonChecked(*this, kPreserveCase, preserve_case_);
  SetButtonChecked(*this, kRunNow, run_now_);
  // Run Immediately is offered for GDSII and CIF but not for DXF. OnCommand applies the same
  // condition when a format is clicked, so the two must be kept in step.
  EnableItem(kRunNow, format_ != 2);
  return true;
}

// Reads the radio buttons and not format_, which keeps its old value until OK. Gives -1 when none
// is checked.
int CExportDlg::ChosenFormat() const {
  return IsButtonChecked(*this, kGds) ? 0 : IsButtonChecked(*this, kCif) ? 1 : IsButtonChecked(*this, kDxf) ? 2 : -1;
}

void CExportDlg::OnCommand(int id) {
  switch (id) {
    case kBrowse: {
      const std::string path = ChooseFilePath("Select Output File", kLayoutFilter, "gds", ItemText(kOutput), true);
      // With no format chosen, the -1 is raised to 0 and the browsed path gets ".gds"; the radio
      // buttons stay unchecked, so OK still asks for a format.
      if (!path.empty()) SetItemText(kOutput, BrowsedPath(path, std::max(ChosenFormat(), 0)));
      return;
    }
    case kGds:
    case kCif:
    case kDxf: {
      const int format = id == kGds ? 0 : id == kCif ? 1 : 2;
      // Rewrites the path at once, so the edit shows the name that goes with the new format:
      // "out.gds" turns into "out.dxf" on a click on DXF.
      SetItemText(kOutput, PathForFormat(ItemText(kOutput), format));
      EnableItem(kRunNow, format != 2);
      return;
    }
    default: CDialog::OnCommand(id);
  }
}

void CExportDlg::OnOK() {
  const std::string output = ItemText(kOutput);
  const int format = ChosenFormat();
  if (output.empty()) return SayInBox("Output file must be specified.");
  if (format < 0) return SayInBox("Output format must be specified.");
  // The completed path is stored and also put back in the edit, so both hold the same text when
  // the dialog closes.
  output_ = PathAtOk(output, format);
  SetItemText(kOutput, output_);
  format_ = format;
  preserve_case_ = IsButtonChecked(*this, kPreserveCase);
  run_now_ = IsButtonChecked(*this, kRunNow);
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- batch import

CBatchGdsiiImportDlg::CBatchGdsiiImportDlg(QWidget* parent) : CDialog(parent, "Batch GDSII Import") {}

bool CBatchGdsiiImportDlg::Build() {
  SetDialogSize(300, 96);
  AddStatic(-1, "Folder :", {7, 9, 50, 10});
  AddEdit(kFolder, {60, 7, 180, 13});
  AddButton(kBrowseFolder, "Browse", {244, 7, 50, 14});
  AddStatic(-1, "Technology :", {7, 28, 50, 10});
  AddEdit(kTech, {60, 26, 180, 13});
  AddButton(kBrowseTech, "Browse", {244, 26, 50, 14});
  AddCheckBox(kNoTech, "Use a default techfile", {7, 46, 100, 10});
  AddCheckBox(kAutoClose, "TolvanePro auto close", {110, 46, 100, 10});
  AddCheckBox(kCloseLast, "The last project close", {7, 60, 100, 10});
  AddButton(platform::IDOK, "OK", {190, 76, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {244, 76, 50, 14});
  return true;
}

bool CBatchGdsiiImportDlg::OnInitDialog() {
  SetItemText(kFolder, folder_);
  SetItemText(kTech, tech_);
  SetButtonChecked(*this, kNoTech, no_tech_);
  SetButtonChecked(*this, kAutoClose, auto_close_);
  SetButtonChecked(*this, kCloseLast, true);
  ShowItem(kCloseLast, false);
  // Runs last because it reads the check box set above; with the box ticked it also clears the
  // technology text just shown.
  ApplyNoTech();
  return true;
}

void CBatchGdsiiImportDlg::ApplyNoTech() {
  const bool none = IsButtonChecked(*this, kNoTech);
  if (none) SetItemText(kTech, "");
  EnableItem(kTech, !none);
  EnableItem(kBrowseTech, !none);
}

void CBatchGdsiiImportDlg::OnCommand(int id) {
  switch (id) {
    case kBrowseFolder: {
      auto folder = platform::Prompts().ChooseFolder("Select folder for importing GDSII files", ItemText(kFolder));
      // Both no result and an empty folder name leave the edit unchanged.
      if (folder && !folder->empty()) SetItemText(kFolder, *folder);
      return;
    }
    case kBrowseTech: {
      const std::string path = ChooseFilePath("Select Technology File", kTechFilter, "tec", ItemText(kTech), false);
      if (!path.empty()) SetItemText(kTech, path);
      return;
    }
    case kNoTech: ApplyNoTech(); return;
    default: CDialog::OnCommand(id);
  }
}

void CBatchGdsiiImportDlg::OnOK() {
  const std::string folder = ItemText(kFolder), tech = ItemText(kTech);
  const bool no_tech = IsButtonChecked(*this, kNoTech);
  if (folder.empty()) return SayInBox("Folder for Importing GDSII files must be specified.");
  if (tech.empty() && !no_tech) return SayInBox("Technology file must be specified.");
  // Reached only when both checks pass, so the four accessors change together.
  folder_ = folder;
  tech_ = tech;
  no_tech_ = no_tech;
  auto_close_ = IsButtonChecked(*this, kAutoClose);
  EndDialog(platform::IDOK);
}

// Works in two passes over one listing taken at the start: the first only checks, the second makes
// folders and starts imports. A problem with one file in the second pass is logged and the loop
// goes on, so the result can be lower than the number of GDSII files.
int RunBatchGdsiiImport(const std::string& folder, const std::string& tech, bool no_tech, bool auto_close) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder, "*", &entries)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot read the folder '%s'.\r\n", folder.c_str());
    return 0;
  }
  // This check has to finish before the first import, since the loop below makes project folders
  // in this same folder. Because of those folders, a later run on the folder is refused while they
  // are still there.
  for (const platform::FolderEntry& e : entries)
    if (e.kind == platform::PathKind::kFolder) {
      platform::ShowMessageBox(platform::StrFormat("You must put the GDS files only on %s\nFolders are not permitted.",
                                                   folder.c_str()),
                               "", platform::MessageIcon::kStop);
      return 0;
    }
  int started = 0;
  for (const platform::FolderEntry& e : entries) {
    // The length test leaves out a file named just ".gds", whose title would be empty. Other files
    // are passed over without a message, and "chip.GDS" is accepted with the title "chip".
    if (e.name.size() <= 4 || !platform::EqualsNoCase(e.name.substr(e.name.size() - 4), ".gds")) continue;
    const std::string title = e.name.substr(0, e.name.size() - 4);
    const std::string project_folder = platform::JoinPath(folder, title);
    // For "chip.gds" the project folder is "chip", and a plain file of that name, without an
    // extension, would stand in its way.
    if (platform::GetPathKind(project_folder) != platform::PathKind::kMissing && !platform::FolderExists(project_folder)) {
      platform::LogMessage(platform::kLogError, "ERROR>  '%s' is not a folder: '%s' is not imported.\r\n",
                           project_folder.c_str(), e.name.c_str());
      continue;
    }
    std::string error;
    // A folder that already exists by now is used as it is; otherwise any result but kCreated
    // skips the file.
    if (!platform::FolderExists(project_folder) &&
        platform::CreateFolder(project_folder, &error) != platform::CreateResult::kCreated) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cannot make the folder '%s'.\r\n", project_folder.c_str());
      continue;
    }
    // The default techfile is asked for by an empty technology path together with a final 1,
    // whatever tech holds. The argument after "GDS" is 2 for auto close and 1 without it. Each
    // call's return value is added to the count.
    started += ImportLayout(platform::JoinPath(folder, e.name), no_tech ? std::string() : tech,
                            platform::JoinPath(project_folder, title + ".prj"), "GDS", auto_close ? 2 : 1,
                            no_tech ? 1 : 0);
  }
  return started;
}
