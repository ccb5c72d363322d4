/*
 * Lays out and runs three dialogs that work on a project as a whole. Build makes the controls,
 * then OnInitDialog fills them from members, fixed defaults or the user's profile. The new-project
 * and backup dialogs only check the entries on OK and copy them into members for the caller to
 * read, so a refused OK leaves those members unchanged and the dialog open. The hierarchy dialog
 * gets its cells through the callbacks of its source, writes the text file itself and stays open
 * afterwards.
 */
#include "editor/dialogs/project/project_dlgs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/project/dialog_helpers.h"
#include "editor/frame/panes/project_tree.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

// Reading and writing the last backup folder both go through this name; if they differed, the
// stored folder would not be found again.
constexpr char kBackupSection[] = "Backup Project";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The last separator ("/" or "\"), npos without one.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

// ---------------------------------------------------------------- new project

CNewProjectDlg::CNewProjectDlg(QWidget* parent) : CDialog(parent, "New Project") {}

// The order of the tests decides which message shows, and the empty test must come first because
// path[0] is read further down.
std::string CNewProjectDlg::Check(const std::string& path, const std::string& tech) {
  if (path.empty()) return "Project path is empty.";
  // Anything found at the path counts, a folder as well as a file.
  if (platform::GetPathKind(path) != platform::PathKind::kMissing) return "Can't overwrite existing project.";
  const size_t last = LastSeparator(path);
  // "work/a.prj" gives "work", and "/a.prj" gives "/" because cutting at position 0 would leave
  // nothing.
  const std::string folder = last == std::string::npos ? std::string() : last == 0 ? "/" : path.substr(0, last);
  // A bare name such as "a.prj" stops here. The search starts at 1, so "/a.prj" passes only
  // through the tests of path[0].
  if (path.find_first_of("/\\", 1) == std::string::npos && path[0] != '/' && path[0] != '\\')
    return "Project path is not valid.";
  if (folder.empty() || !platform::FolderExists(folder)) return "Project path is not valid.";
  // The technology path is tested for being empty and nothing more; a missing file is not noticed
  // here.
  if (tech.empty()) return "Technology path is empty.";
  return std::string();
}

bool CNewProjectDlg::Build() {
  SetDialogSize(300, 72);
  AddStatic(-1, "Project :", {7, 9, 50, 10});
  AddEdit(kPath, {60, 7, 180, 13});
  AddButton(kBrowsePath, "Browse", {244, 7, 50, 14});
  AddStatic(-1, "Technology :", {7, 28, 50, 10});
  AddEdit(kTech, {60, 26, 180, 13});
  AddButton(kBrowseTech, "Browse", {244, 26, 50, 14});
  AddButton(platform::IDOK, "OK", {190, 52, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {244, 52, 50, 14});
  return true;
}

bool CNewProjectDlg::OnInitDialog() {
  SetItemText(kPath, path_);
  SetItemText(kTech, tech_);
  return true;
}

void CNewProjectDlg::OnCommand(int id) {
  if (id == kBrowsePath) {
    const std::string path = ChooseFilePath("New Project", "Project files (*.prj)|*.prj||", "prj", ItemText(kPath), true);
    // An empty answer keeps what was typed.
    if (!path.empty()) SetItemText(kPath, path);
    return;
  }
  if (id == kBrowseTech) {
    const std::string path = ChooseFilePath("Technology file", "Technology files (*.tec)|*.tec||", "tec", ItemText(kTech), false);
    if (!path.empty()) SetItemText(kTech, path);
    return;
  }
  CDialog::OnCommand(id);
}

void CNewProjectDlg::OnOK() {
  const std::string path = ItemText(kPath), tech = ItemText(kTech);
  if (const std::string message = Check(path, tech); !message.empty()) {
    SayInBox(message);
    return;
  }
  // Reached only when both paths pass, so the two members change together.
  path_ = path;
  tech_ = tech;
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- backup

CBackupProjectDlg::CBackupProjectDlg(QWidget* parent) : CDialog(parent, "Backup Project") {}

// Trailing separators go first, or "/work/chip/" would yield the project folder itself; stripped,
// it yields "/work". "/chip" yields "/", and a name without any separator comes back as it is.
std::string CBackupProjectDlg::ProposedFolder(const std::string& project_folder) {
  const std::string folder = platform::StripTrailingSeparators(project_folder);
  const size_t last = LastSeparator(folder);
  if (last == std::string::npos) return folder;
  return last == 0 ? "/" : folder.substr(0, last);
}

bool CBackupProjectDlg::Build() {
  SetDialogSize(290, 92);
  AddStatic(-1, "Backup Folder :", {7, 9, 56, 10});
  AddEdit(kFolder, {64, 7, 166, 13});
  AddButton(kBrowse, "Browse", {234, 7, 50, 14});
  AddCheckBox(kTech, "Backup Technology", {7, 28, 100, 10});
  AddCheckBox(kVerification, "Backup Verification", {20, 42, 100, 10});
  AddStatic(kDrcLabel, "DRC Verification file", {32, 54, 100, 10});
  AddStatic(kErcLabel, "ERC Verification file", {32, 64, 100, 10});
  AddButton(platform::IDOK, "OK", {180, 72, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {234, 72, 50, 14});
  return true;
}

bool CBackupProjectDlg::OnInitDialog() {
  std::string folder = EditorProfile().GetString(kBackupSection, "Path");
  // The folder of the last accepted backup wins over the project's parent; with neither a stored
  // folder nor a project the field starts empty.
  if (folder.empty() && project_) folder = ProposedFolder(project_->GetFolder());
  SetItemText(kFolder, folder);
  SetButtonChecked(*this, kTech, with_tech_);
  SetButtonChecked(*this, kVerification, with_verification_);
  // Must follow the setting of the check boxes, since it reads the technology box.
  EnableVerification();
  return true;
}

// Only greys the verification items; a check mark left in the box is dealt with in OnOK.
void CBackupProjectDlg::EnableVerification() {
  const bool on = IsButtonChecked(*this, kTech);
  for (int id : {int(kVerification), int(kDrcLabel), int(kErcLabel)}) EnableItem(id, on);
}

void CBackupProjectDlg::OnCommand(int id) {
  if (id == kTech) return EnableVerification();
  if (id == kBrowse) {
    auto folder = platform::Prompts().ChooseFolder("Select Folder to Backup", ItemText(kFolder));
    if (folder && !folder->empty()) SetItemText(kFolder, *folder);
    return;
  }
  CDialog::OnCommand(id);
}

void CBackupProjectDlg::OnOK() {
  const std::string folder = ItemText(kFolder);
  // An empty folder is refused without a message, unlike the refusals below.
  if (folder.empty()) return;
  if (!platform::FolderExists(folder)) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Path!\r\n");
    return;
  }
  // With base name "chip" and file name "chip.prj", the folder "/bak" is refused if
  // "/bak/chip/chip.prj" exists. Without a project this test is skipped.
  if (project_ &&
      platform::GetPathKind(platform::JoinPath(folder, project_->GetBaseName(), project_->GetFileName())) !=
          platform::PathKind::kMissing) {
    platform::LogText(platform::kLogError, "ERROR>  Can't overwrite existing project.\r\n");
    return;
  }
  with_tech_ = IsButtonChecked(*this, kTech);
  // A verification box that is checked but greyed counts as off.
  with_verification_ = with_tech_ && IsButtonChecked(*this, kVerification);
  if (!with_tech_) SetButtonChecked(*this, kVerification, false);
  folder_ = folder;
  // Stored only after the checks, so a refused folder is not proposed next time.
  EditorProfile().WriteString(kBackupSection, "Path", folder);
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- hierarchy file

CMakeHierarchyFileDlg::CMakeHierarchyFileDlg(QWidget* parent) : CDialog(parent, "Make Hierarchy File") {}

bool CMakeHierarchyFileDlg::Build() {
  SetDialogSize(250, 118);
  AddStatic(-1, "File :", {7, 9, 30, 10});
  AddEdit(kOutput, {38, 7, 150, 13});
  AddButton(kBrowse, "&Browse", {193, 7, 50, 14});
  AddRadio(kFromRoot, "From &Root", {7, 28, 70, 10});
  AddRadio(kFromCurrent, "From Curre&nt Cell", {80, 28, 80, 10});
  AddButton(kFindCell, "&Find Cell", {193, 26, 50, 14});
  AddCheckBox(kShowLine, "Show &Line", {7, 44, 70, 10});
  AddStatic(-1, "Tab Size :", {80, 46, 40, 10});
  AddEdit(kTab, {122, 44, 30, 13});
  auto* tab_spin = new platform::ui::CSpinControl();
  // The same limits are tested again in Make, because the edit field takes typed text.
  tab_spin->SetRangeAndStep(3, 8, 1);
  AddWidget(kTabSpin, tab_spin, {153, 44, 12, 13});
  AddCheckBox(kSetLevel, "&Set Level", {7, 62, 70, 10});
  AddStatic(kLevelLabel, "Level :", {80, 64, 40, 10});
  AddEdit(kLevel, {122, 62, 30, 13});
  auto* level_spin = new platform::ui::CSpinControl();
  level_spin->SetRangeAndStep(1, 32767, 1);
  AddWidget(kLevelSpin, level_spin, {153, 62, 12, 13});
  // The link runs one way, from the spin control to its edit field. Make reads the edit fields, so
  // a step of the spin counts only once it is copied there.
  for (auto [spin, edit] : {std::pair{tab_spin, int(kTab)}, std::pair{level_spin, int(kLevel)}}) {
    const int id = edit;
    connect(spin, &QSpinBox::valueChanged, this, [this, id](int v) { SetItemText(id, std::to_string(v)); });
  }
  // The buttons must already exist here. toggled also fires when code changes a button, not just
  // on a click.
  for (int id : {int(kFromRoot), int(kFromCurrent), int(kSetLevel)})
    connect(ItemAs<QAbstractButton>(id), &QAbstractButton::toggled, this, [this] { EnableControls(); });
  AddButton(kMake, "&Make", {139, 98, 50, 14}, true);
  AddButton(platform::IDCANCEL, "&Close", {193, 98, 50, 14});
  return true;
}

bool CMakeHierarchyFileDlg::OnInitDialog() {
  SetItemText(kOutput, output_);
  SetItemText(kTab, "4");
  SetItemText(kLevel, "1");
  if (auto* spin = ItemAs<QSpinBox>(kTabSpin)) spin->setValue(4);
  // The spin already stands at its minimum of 1, so this sends no valueChanged; the edit field
  // gets its "1" from the explicit call above.
  if (auto* spin = ItemAs<QSpinBox>(kLevelSpin)) spin->setValue(1);
  SetButtonChecked(*this, kFromRoot, true);
  SetButtonChecked(*this, kShowLine, true);
  SetButtonChecked(*this, kSetLevel, false);
  // Needed because unchecking a box that is already unchecked sends no toggled signal.
  EnableControls();
  return true;
}

void CMakeHierarchyFileDlg::EnableControls() {
  EnableItem(kFindCell, IsButtonChecked(*this, kFromCurrent));
  const bool level = IsButtonChecked(*this, kSetLevel);
  for (int id : {int(kLevelLabel), int(kLevel), int(kLevelSpin)}) EnableItem(id, level);
}

void CMakeHierarchyFileDlg::OnCommand(int id) {
  switch (id) {
    case kBrowse: {
      const std::string path =
          ChooseFilePath("Make Hierarchy File", "Text files (*.txt)|*.txt||", "txt", ItemText(kOutput), true);
      if (!path.empty()) SetItemText(kOutput, path);
      return;
    }
    case kFindCell:
      // The callbacks of the source may be unset, so they are tested before use here and in Make.
      if (source_.find_cell) source_.find_cell();
      return;
    case kMake: Make(); return;
    default: CDialog::OnCommand(id);
  }
}

// Runs every field check before touching the disk. Each failure logs a line and returns false,
// leaving the dialog open for a correction.
bool CMakeHierarchyFileDlg::Make() {
  // The level is checked even while Set Level is off, so its greyed field must still hold a
  // positive number.
  const auto level = platform::ParseInt32(std::string(platform::TrimBlanks(ItemText(kLevel))));
  const auto tab = platform::ParseInt32(std::string(platform::TrimBlanks(ItemText(kTab))));
  if (!level || *level <= 0) {
    platform::LogText(platform::kLogError, "ERROR>  The level should be larger than 0.\r\n");
    return false;
  }
  if (!tab || *tab < 3 || *tab > 8) {
    platform::LogText(platform::kLogError, "ERROR>  The tab size is limited between 3 and 8.\r\n");
    return false;
  }
  std::string root;
  std::vector<CCell*> cells;
  if (IsButtonChecked(*this, kFromCurrent)) {
    // An unset callback is treated like having no cell selected.
    CCell* start = source_.selected_cell ? source_.selected_cell() : nullptr;
    if (!start) {
      platform::LogText(platform::kLogError, "ERROR>  Select the start cell in the Project pane.\r\n");
      return false;
    }
    root = start->GetName();
    cells = ShownChildren(start, {});
  } else {
    root = source_.root_text ? source_.root_text() : std::string();
    if (source_.root_cells) cells = source_.root_cells();
  }
  const std::string output = ItemText(kOutput);
  int cut_below = 0;
  // With Set Level off the level passed is -1, a value the check above keeps the user from
  // entering.
  const std::string text = WriteHierarchyText(root, cells, IsButtonChecked(*this, kShowLine),
                                              IsButtonChecked(*this, kSetLevel) ? *level : -1, *tab, "", "", &cut_below);
  // Only a warning: the file is still written, without the deeper levels.
  if (cut_below > 0)
    platform::LogMessage(platform::kLogWarning, "WARNING>  Levels below %d are not written.\r\n", cut_below);
  std::string error;
  // An empty name fails before any write is tried and gives the same message as a failed write.
  if (output.empty() || !platform::AtomicWriteFile(output, text, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot write the hierarchy file '%s'.\r\n", output.c_str());
    return false;
  }
  // Kept only after a successful write, so the next opening of this object shows the last file
  // written.
  output_ = output;
  return true;
}
