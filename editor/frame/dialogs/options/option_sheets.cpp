// The two option sheets: one implementation, the two forms as data.

#include "editor/frame/dialogs/options/option_sheets.h"

#include <QPushButton>
#include <QTabWidget>

#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

constexpr int kFocusTimer = 1;
constexpr int kApply = 3;

// The entries are positional, so their order must follow Form. Many are plain strings, and two of
// them swapped would still compile: the import filter stands before the extension, the export
// filter after it.
const COptionSheet::Form kPreferencesForm = {
    "Preferences",
    kPrefTabs,
    "Preferences",
    {" Display", " Edit"},
    kPrefImport,
    kPrefExport,
    kPrefSwitch,
    "Import Preferences...",
    "Export Preferences...",
    "Project Options...",
    "Preferences are modified.\nDo you want to save?",
    false,
    "Preferences Files (*.opt)|*.opt|",
    "opt",
    "Preferences Files (*.opt)|*.opt|",
    false,
};

const COptionSheet::Form kProjectForm = {
    "Project Options",
    kProjTabs,
    "ProjectOptions",
    {" Grid", " Object"},
    kProjImport,
    kProjExport,
    kProjSwitch,
    "Import Options...",
    "Export Options...",
    "Preferences...",
    "Prject options are modified.\nDo you want to save?",
    true,
    "Project Options Files (*.opt;*.ini)|*.opt;*.ini|",
    "ini",
    "Project Options Files (*.ini)|*.ini|",
    true,
};

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

void StopBox(const std::string& text) { platform::ShowMessageBox(text, "", platform::MessageIcon::kStop); }

}  // namespace

COptionSheet::COptionSheet(QWidget* parent, CEditorSettings* settings, const Form& form)
    : CDialog(parent, form.caption), settings_(settings), form_(form) {
  // Any nonzero stored number counts as page 1, so a stray 7 still gives a valid index.
  latest_page_ = EditorProfile().GetInt(form_.profile_section, "LatestPage", 0) != 0 ? 1 : 0;
  // This has to come before Build, where the pages are made from the settings.
  if (settings_ && !settings_->PreferencesLoaded) settings_->ReadPreferences("");
}

COptionSheet::~COptionSheet() {
  // The pages are children of the tabs: they go with the sheet's widgets, not twice.
  for (auto& p : pages_)
    if (p) p->setParent(nullptr);
}

bool COptionSheet::Build() {
  const bool project = form_.project;
  SetDialogSize(project ? 300 : 290, project ? 337 : 228);
  tabs_ = AddTabs(form_.tabs_id, project ? platform::ui::DlgRect{4, 4, 292, 276} : platform::ui::DlgRect{4, 4, 282, 182});
  for (int i = 0; i < 2; ++i) {
    pages_[size_t(i)] = MakePage(i);
    COptionPage* page = pages_[size_t(i)].get();
    if (!page->CreateChild(tabs_, {0, 0})) return false;
    // The callbacks are set after CreateChild, so a change that a page reports while its controls
    // are being made does not mark the sheet modified.
    page->on_modified = [this] { SetModified(1); };
    page->on_ok = [this] { OnOK(); };
    page->on_cancel = [this] { OnCancel(); };
    tabs_->addTab(page, form_.tab_titles[i]);
  }
  // Connected after both tabs are in, because QTabWidget already emits currentChanged when the
  // first tab is added to an empty widget.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { ShowPage(index); });
  if (project) {
    AddButton(form_.import_id, form_.import_text, {112, 287, 86, 20});
    AddButton(form_.export_id, form_.export_text, {210, 287, 86, 20});
    AddButton(form_.switch_id, form_.switch_text, {4, 296, 72, 29});
    AddButton(platform::IDOK, "OK", {112, 313, 50, 20}, true);
    AddButton(platform::IDCANCEL, "Cancel", {179, 313, 50, 20});
    AddButton(kApply, "&Apply", {246, 313, 50, 20});
  } else {
    AddButton(form_.import_id, form_.import_text, {113, 190, 86, 14});
    AddButton(form_.export_id, form_.export_text, {203, 190, 86, 14});
    AddButton(form_.switch_id, form_.switch_text, {15, 194, 71, 23});
    AddButton(platform::IDOK, "OK", {113, 209, 50, 14}, true);
    AddButton(platform::IDCANCEL, "Cancel", {174, 209, 50, 14});
    AddButton(kApply, "&Apply", {236, 209, 50, 14});
  }
  return true;
}

bool COptionSheet::OnInitDialog() {
  switch_requested_ = 0;
  // With -1 requested and 1 remembered the sheet opens on page 1; a requested 0 wins over the
  // remembered page.
  const int first = initial_page_ == 0 || initial_page_ == 1 ? initial_page_ : latest_page_;
  tabs_->setCurrentIndex(first);
  // Tab 0 is already current after Build, so selecting it emits no currentChanged and ShowPage
  // does not run. The timer gives the focus instead.
  if (form_.project && first == 0) SetTimer(kFocusTimer, 100);
  // Comes last, so that changes reported while the sheet was being set up do not count.
  SetModified(0);
  return true;
}

void COptionSheet::OnTimer(int id) {
  if (id != kFocusTimer) return;
  // Killed at the first tick: the focus is given once and not taken back from the user later.
  KillTimer(kFocusTimer);
  if (COptionPage* p = Page(CurrentPage()))
    if (QWidget* w = p->FirstFocus()) w->setFocus();
}

void COptionSheet::ShowPage(int index) {
  COptionPage* p = Page(index);
  if (QWidget* w = p ? p->FirstFocus() : nullptr) w->setFocus();
}

int COptionSheet::CurrentPage() const { return tabs_ ? tabs_->currentIndex() : latest_page_; }

void COptionSheet::SelectPage(int index) {
  if (tabs_ && (index == 0 || index == 1)) tabs_->setCurrentIndex(index);
}

int COptionSheet::SetModified(int modified) {
  const int previous = modified_;
  modified_ = modified ? 1 : 0;
  EnableItem(kApply, modified_ != 0);
  return previous;
}

// Returns 1 only when the values passed, were stored and were written. After a failed write the
// settings already hold the new values, but the modified flag stays as it was, so Apply can be
// pressed again.
int COptionSheet::Apply() {
  // Every page is checked before any value is stored: a refused value leaves the settings untouched.
  for (auto& p : pages_)
    if (!p->CheckValues()) return 0;
  for (auto& p : pages_) p->StoreValues();
  settings_->ApplyChanges();
  if (!WriteFile("")) {
    StopBox(form_.project ? "The project options cannot be written to the project's option file."
                          : "The preferences cannot be written to \"preference.opt\".");
    return 0;
  }
  SetModified(0);
  return 1;
}

void COptionSheet::StoreLatestPage() {
  latest_page_ = CurrentPage();
  EditorProfile().WriteInt(form_.profile_section, "LatestPage", latest_page_);
}

// A failed Apply keeps the sheet open, and the remembered page is then not updated either.
void COptionSheet::OnOK() {
  if (!Apply()) return;
  StoreLatestPage();
  EndDialog(platform::IDOK);
}

void COptionSheet::OnCancel() {
  StoreLatestPage();
  EndDialog(platform::IDCANCEL);
}

// The ids are compared through the form because the two sheets share numbers: 1291 is the import
// button in Preferences but the switch button in Project Options.
void COptionSheet::OnCommand(int id) {
  if (id == kApply) {
    Apply();
  } else if (id == form_.switch_id) {
    Switch();
  } else if (id == form_.import_id) {
    Import();
  } else if (id == form_.export_id) {
    Export();
  } else {
    CDialog::OnCommand(id);
  }
}

void COptionSheet::Switch() {
  if (modified_) {
    const int answer = platform::ShowMessageBox(form_.modified_question, form_.caption, platform::MessageIcon::kQuestion,
                                                platform::MessageButtons::kYesNoCancel);
    // No goes on without applying; Cancel, or the box closed without a choice, keeps the sheet
    // open.
    if (answer != platform::IDYES && answer != platform::IDNO) return;
    // The forms differ here: after a failed Apply, Project Options stays open while Preferences
    // closes and switches all the same.
    if (answer == platform::IDYES && !Apply() && form_.stay_when_switch_apply_fails) return;
  }
  // Set before the sheet ends, since RunSheet reads it once DoModal has returned IDCANCEL.
  switch_requested_ = 1;
  OnCancel();
}

int COptionSheet::ReadFile(const std::string& path) {
  return form_.project ? settings_->ReadProjectOptions(path) : settings_->ReadPreferences(path);
}

int COptionSheet::WriteFile(const std::string& path) const {
  return form_.project ? settings_->WriteProjectOptions(path) : settings_->WritePreferences(path);
}

// The file is read straight into the settings and then written to the sheet's own option file, so
// a later Cancel does not undo an import.
void COptionSheet::Import() {
  platform::FileDialogRequest request;
  request.filter = form_.import_filter;
  request.must_exist = true;
  const std::optional<std::string> path = platform::Prompts().ChooseFile(request);
  if (!path || path->empty()) return;
  if (!ReadFile(*path)) {
    StopBox(platform::StrFormat(form_.project ? "The project options cannot be read from '%s'."
                                              : "The preferences cannot be read from '%s'.",
                                path->c_str()));
    return;
  }
  // Both pages are reloaded, which replaces edits that were not yet applied.
  for (auto& p : pages_) p->LoadFromSettings();
  if (!WriteFile(""))
    StopBox(form_.project ? "The imported options cannot be written to the project's option file."
                          : "The imported preferences cannot be written to \"preference.opt\".");
  SetModified(0);
}

// Writes what the settings hold, so edits still waiting in the pages are not exported, and the
// modified flag is left alone.
void COptionSheet::Export() {
  platform::FileDialogRequest request;
  request.save = true;
  request.filter = form_.export_filter;
  request.default_extension = form_.export_extension;
  request.overwrite_prompt = true;
  const std::optional<std::string> path = platform::Prompts().ChooseFile(request);
  if (!path || path->empty()) return;
  if (!WriteFile(*path))
    StopBox(platform::StrFormat(form_.project ? "The project options cannot be written to '%s'."
                                              : "The preferences cannot be written to '%s'.",
                                path->c_str()));
}

CPreferencesSheet::CPreferencesSheet(QWidget* parent, CEditorSettings* settings)
    : COptionSheet(parent, settings, kPreferencesForm) {}

// Index 0 and 1 must stay in the order of the form's tab_titles, which Build pairs with the pages.
std::unique_ptr<COptionPage> CPreferencesSheet::MakePage(int index) {
  CEditorSettings* s = settings();
  if (index == 0) return std::make_unique<CPreferencesDisplayPage>(s);
  return std::make_unique<CPreferencesEditPage>(s);
}

CProjectOptionsSheet::CProjectOptionsSheet(QWidget* parent, CEditorSettings* settings)
    : COptionSheet(parent, settings, kProjectForm) {}

std::unique_ptr<COptionPage> CProjectOptionsSheet::MakePage(int index) {
  CEditorSettings* s = settings();
  if (index == 0) return std::make_unique<CProjectOptionsGridPage>(s);
  return std::make_unique<CProjectOptionsObjectPage>(s);
}
