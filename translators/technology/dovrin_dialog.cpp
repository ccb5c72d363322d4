/*
 * Lays out the translator's window, keeps the four path edits, paths_ and the stored profile in
 * step, and starts a run. OnInitDialog fills the edits from the profile; from then on a change in
 * an edit copies them all into paths_ and decides again whether Translate is enabled. OnCommand
 * sends the buttons to OnTranslate, Browse or the closing steps, and a run reports back through
 * the tables' log sink into AppendLog. The paths are stored after a successful run and on Close.
 */
#include "translators/technology/dovrin_dialog.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"

namespace translators::technology {

namespace {

// The order must match the fields arrays in LoadPaths and SavePaths, which pair key and path by
// index. Changing a key's text leaves a path stored under the old key unread.
constexpr const char* kKeys[4] = {"CADENCE TECHNOLOGY FILE", "CADENCE DISPLAY RESOURCE FILE",
                                  "VANTRIX TECHNOLOGY FILE", "VANTRIX STIPPLE FILE"};
constexpr int kEdits[4] = {kIdcCadenceTech, kIdcDisplayResource, kIdcVantrixTech, kIdcVantrixStipple};

bool Readable(const std::string& path) { return platform::FileExists(path) && access(path.c_str(), R_OK) == 0; }

platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kDovrinProfileKey); }

}  // namespace

CDovrinDlg::CDovrinDlg(QWidget* parent) : CDialog(parent, std::string("Dovrin ") + kDovrinYear) {
  // The tables are a member of the dialog, so the captured pointer stays valid for as long as they
  // can log.
  tables_.SetLog([this](std::string_view text) { AppendLog(text); });
}

bool CDovrinDlg::Build() {
  SetDialogSize(330, 260);
  AddGroupBox(-1, "Input Cadence Technology", {7, 7, 316, 50});
  AddStatic(-1, "Technology File", {14, 20, 78, 8});
  // Each Browse button shares its edit's centre line: the edit spans 18 to 30 and the button 17 to
  // 31, both centred on 24. The output group repeats the input rows 55 units lower, so a row moved
  // in one group must move in the other to keep them alike.
  AddEdit(kIdcCadenceTech, {94, 18, 172, 12});
  AddButton(kIdcBrowseCadenceTech, "Browse...", {270, 17, 46, 14});
  AddStatic(-1, "Display Resource File", {14, 38, 78, 8});
  AddEdit(kIdcDisplayResource, {94, 36, 172, 12});
  AddButton(kIdcBrowseDisplayResource, "Browse...", {270, 35, 46, 14});
  AddGroupBox(-1, "Output Vantrix Technology", {7, 62, 316, 50});
  AddStatic(-1, "Technology File", {14, 75, 78, 8});
  AddEdit(kIdcVantrixTech, {94, 73, 172, 12});
  AddButton(kIdcBrowseVantrixTech, "Browse...", {270, 72, 46, 14});
  AddStatic(-1, "Stipple File", {14, 93, 78, 8});
  AddEdit(kIdcVantrixStipple, {94, 91, 172, 12});
  AddButton(kIdcBrowseVantrixStipple, "Browse...", {270, 90, 46, 14});
  AddMultiLineEdit(kIdcLog, {7, 118, 316, 112})->setReadOnly(true);
  AddButton(kIdcTranslate, "&Translate", {200, 238, 58, 14}, true);
  AddButton(kIdcClose, "&Close", {265, 238, 58, 14});
  return true;
}

bool CDovrinDlg::OnInitDialog() {
  // Loading comes before the connections, so filling the edits does not run the handler on
  // half-filled paths.
  LoadPaths();
  for (int id : kEdits)
    connect(ItemAs<QLineEdit>(id), &QLineEdit::textChanged, this, [this] {
      ReadEdits();
      UpdateTranslateButton();
    });
  return true;
}

void CDovrinDlg::LoadPaths() {
  platform::CProfile profile = Profile();
  std::string* fields[4] = {&paths_.cadence_technology, &paths_.display_resource, &paths_.vantrix_technology,
                            &paths_.vantrix_stipple};
  for (int i = 0; i < 4; ++i) *fields[i] = profile.GetString(kDovrinFilesSection, kKeys[i]);
  translated_ = false;
  ShowPaths();
  UpdateTranslateButton();
}

void CDovrinDlg::SavePaths() {
  ReadEdits();
  const std::string* fields[4] = {&paths_.cadence_technology, &paths_.display_resource, &paths_.vantrix_technology,
                                  &paths_.vantrix_stipple};
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < 4; ++i) values.emplace_back(kKeys[i], *fields[i]);
  platform::CProfile profile = Profile();
  // A failed write only adds a log line; closing the dialog or finishing the run goes on
  // regardless.
  if (!profile.WriteStrings(kDovrinFilesSection, values)) AppendLog("WARNING> " + profile.Error());
}

void CDovrinDlg::ReadEdits() {
  paths_.cadence_technology = ItemText(kIdcCadenceTech);
  paths_.display_resource = ItemText(kIdcDisplayResource);
  paths_.vantrix_technology = ItemText(kIdcVantrixTech);
  paths_.vantrix_stipple = ItemText(kIdcVantrixStipple);
}

void CDovrinDlg::ShowPaths() {
  const DovrinPaths p = paths_;  // setting one edit reads all four back
  SetItemText(kIdcCadenceTech, p.cadence_technology);
  SetItemText(kIdcDisplayResource, p.display_resource);
  SetItemText(kIdcVantrixTech, p.vantrix_technology);
  SetItemText(kIdcVantrixStipple, p.vantrix_stipple);
  // Restores the full set in case the handler copied half-updated edits into paths_ on the way.
  paths_ = p;
}

void CDovrinDlg::UpdateTranslateButton() {
  // The inputs must exist and be readable, while the outputs need only a name because the run
  // writes them. After a success translated_ keeps the button off.
  const bool ready = !paths_.cadence_technology.empty() && !paths_.display_resource.empty() &&
                     !paths_.vantrix_technology.empty() && !paths_.vantrix_stipple.empty() &&
                     Readable(paths_.cadence_technology) && Readable(paths_.display_resource) && !translated_;
  EnableItem(kIdcTranslate, ready);
}

void CDovrinDlg::AppendLog(std::string_view text) {
  auto* edit = ItemAs<QPlainTextEdit>(kIdcLog);
  // The text "a\r\n\nb" becomes the two lines "a" and "b": the CR is dropped, the empty piece
  // skipped, and the last piece needs no newline. log_ then holds "a\r\nb\r\n" and
  // last_line_start_ is 3.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (piece.empty()) continue;
    // A log that grew long starts again, so the box never holds more than a screenful of pages.
    if (last_line_start_ > 29000) {
      log_.clear();
      last_line_start_ = 0;
      if (edit) edit->clear();
    }
    // The size limit looks at where the newest line starts, in bytes with CR LF counted. A line
    // starting at 28990 may run past 29000 and still be followed by another; after one starting at
    // 29001 the next line empties the log first.
    last_line_start_ = log_.size();
    log_.append(piece);
    log_ += "\r\n";
    if (edit) edit->appendPlainText(QString::fromUtf8(piece.data(), int(piece.size())));
  }
}

void CDovrinDlg::OnTranslate() {
  ReadEdits();
  // RunDovrinTranslation refuses empty paths by the same test, so its ran flag need not be looked
  // at below.
  if (paths_.cadence_technology.empty() || paths_.display_resource.empty() || paths_.vantrix_technology.empty() ||
      paths_.vantrix_stipple.empty())
    return;
  EnableItem(kIdcTranslate, false);
  platform::WaitCursor wait;
  DovrinRunResult r = RunDovrinTranslation(paths_, tables_);
  // After a failure the stored paths stay as they were, and the banner in the log is what tells
  // the user.
  if (r.ok) {
    translated_ = true;
    SavePaths();
  }
}

void CDovrinDlg::Browse(int button) {
  struct Spec {
    int button, edit;
    const char* title;
    const char* filter;
    const char* extension;
  };
  // A row ties a Browse button to the edit it fills. The filter text is pairs of caption and
  // pattern split by bars, with a double bar at the end.
  static const Spec kSpecs[] = {
      {kIdcBrowseCadenceTech, kIdcCadenceTech, "Open Cadence Technology",
       "Cadence Technology File (*.tf)|*.tf|All files (*.*)|*.*||", "tf"},
      {kIdcBrowseDisplayResource, kIdcDisplayResource, "Open Cadence Display resource",
       "Cadence Display resource File (*.drf)|*.drf|All files (*.*)|*.*||", "drf"},
      {kIdcBrowseVantrixTech, kIdcVantrixTech, "Save Vantrix Technology",
       "Vantrix Technology File (*.tec)|*.tec|All files (*.*)|*.*||", "tec"},
      {kIdcBrowseVantrixStipple, kIdcVantrixStipple, "Save Vantrix Stipple",
       "Vantrix Stipple File (*.lst)|*.lst|All files (*.*)|*.*||", "lst"},
  };
  for (const Spec& s : kSpecs) {
    if (s.button != button) continue;
    platform::FileDialogRequest request;
    request.title = s.title;
    request.filter = s.filter;
    request.default_extension = s.extension;
    request.initial_name = ItemText(s.edit);
    std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
    // A cancelled choice leaves the edit and the button state alone.
    if (!chosen) return;
    SetItemText(s.edit, *chosen);
    // Choosing the path already shown emits no textChanged, yet the file may have become readable
    // since, so the state is refreshed here as well.
    ReadEdits();
    UpdateTranslateButton();
    return;
  }
}

void CDovrinDlg::OnCommand(int id) {
  switch (id) {
    case kIdcTranslate: OnTranslate(); return;
    case kIdcClose:
      // SavePaths reads the edits, so it runs before the dialog is ended.
      SavePaths();
      EndDialog(kIdcClose);
      return;
    case kIdcBrowseCadenceTech:
    case kIdcBrowseDisplayResource:
    case kIdcBrowseVantrixTech:
    case kIdcBrowseVantrixStipple: Browse(id); return;
    default: CDialog::OnCommand(id);
  }
}

void CDovrinDlg::ShowAbout() {
  platform::ShowMessageBox(std::string("Orvek Dovrin ") + kDovrinYear + "\nBuild Date: " +
                               platform::BuildDateDigits(__DATE__, "00000000"),
                           "About Dovrin");
}

void CDovrinDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction("&About Dovrin...");
  // A dismissed menu returns null, which never equals the entry. The menu owns the action, so the
  // comparison has to happen while the menu still exists.
  if (menu.exec(event->globalPos()) == about) ShowAbout();
}

}  // namespace translators::technology
