/*
 * Turns a dialog's fields into one synchronous run of RunSkarvel and shows its progress. Build
 * creates the controls and OnInitDialog fills and connects them, both by control id; commands then
 * arrive in OnCommand, which hands them to the translate, browse or close step. The list path is
 * mirrored in list_path_, and an empty one keeps Translate disabled. During a run the progress
 * callbacks drive the bar and the status line and let Qt handle events, so the dialog repaints
 * although the run holds the thread.
 */
#include "translators/release/skarvel_dialog.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>

#include "platform/base/clock.h"
#include "platform/base/prompts.h"
#include "platform/ui/controls.h"
#include "translators/release/release_project.h"

namespace translators::release {

CSkarvelDlg::CSkarvelDlg(QWidget* parent) : CDialog(parent, kSkarvelCaption) {}

bool CSkarvelDlg::Build() {
  SetDialogSize(290, 110);
  AddStatic(-1, "Project List File", {7, 9, 60, 8});
  AddEdit(kIdcListFile, {70, 7, 160, 12});
  AddButton(kIdcBrowse, "Browse...", {236, 6, 46, 14}, true);
  AddStatic(-1, "Version", {7, 28, 60, 8});
  AddComboBox(kIdcVersion, {70, 26, 160, 60}, false);
  AddCheckBox(kIdcOverwrite, "Overwrite on current cells", {70, 44, 160, 10});
  AddButton(kIdcTranslate, "Translate", {236, 26, 46, 14});
  AddButton(kIdcClose, "Close", {236, 44, 46, 14});
  auto* bar = new QProgressBar();
  bar->setTextVisible(false);
  AddWidget(kIdcProgress, bar, {7, 66, 275, 10});
  AddStatic(kIdcStatus, "Ready", {7, 82, 275, 20});
  return true;
}

bool CSkarvelDlg::OnInitDialog() {
  EnableItem(kIdcTranslate, false);
  // The range equals the run's own scale, so positions reach the bar unscaled, and 1,000,000 fits
  // the bar's int.
  ItemAs<QProgressBar>(kIdcProgress)->setRange(0, int(kProgressMax));
  auto* versions = ItemAs<QComboBox>(kIdcVersion);
  // The entries stay in array order because OnTranslate passes the bare index to
  // ReleaseForVersionEntry.
  for (const char* v : kVersionEntries) versions->addItem(v);
  versions->setCurrentIndex(0);
  connect(ItemAs<QLineEdit>(kIdcListFile), &QLineEdit::textChanged, this, [this] {
    list_path_ = ItemText(kIdcListFile);
    EnableItem(kIdcTranslate, !list_path_.empty());
  });
  return true;
}

int CSkarvelDlg::ProgressPosition() const { return ItemAs<QProgressBar>(kIdcProgress)->value(); }

void CSkarvelDlg::SetRunControls(bool on) {
  for (int id : {kIdcBrowse, kIdcTranslate, kIdcClose}) EnableItem(id, on);
  SetItemText(kIdcStatus, on ? "Completed" : "Ready");
}

// The inputs are read once, before the run starts, so events handled during the run cannot change
// its settings.
void CSkarvelDlg::OnTranslate() {
  list_path_ = ItemText(kIdcListFile);
  const bool overwrite = ItemAs<platform::ui::CCheckBox>(kIdcOverwrite)->State() == 1;
  const int32_t release = ReleaseForVersionEntry(ItemAs<QComboBox>(kIdcVersion)->currentIndex());
  auto* bar = ItemAs<QProgressBar>(kIdcProgress);
  ReleaseProgress progress;
  progress.set_position = [bar](int64_t p) {
    bar->setValue(int(p));
    // Handling events here repaints the bar, but it also delivers clicks; that is why Translate
    // and Close are disabled while a run is going.
    QCoreApplication::processEvents();
  };
  progress.set_status = [this](const std::string& text) { SetItemText(kIdcStatus, text); };
  // The list is opened first: a missing one leaves the controls as they are.
  bool started = false;
  ReleaseProgress run = progress;
  // The first status text is the sign that the list was opened, and only then are the buttons
  // disabled. The wrapper sits in a copy because it calls the original set_status; put into
  // `progress` itself, it would call itself without end.
  run.set_status = [&](const std::string& text) {
    if (!started) {
      started = true;
      SetRunControls(false);
    }
    progress.set_status(text);
  };
  platform::WaitCursor wait;
  RunSkarvel(list_path_, release, overwrite, run);
  if (started) SetRunControls(true);
}

void CSkarvelDlg::OnBrowse() {
  platform::FileDialogRequest request;
  request.title = "Open";
  request.initial_name = ItemText(kIdcListFile);
  std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  // Cancelling keeps the earlier path and the button's state.
  if (!chosen) return;
  list_path_ = *chosen;
  SetItemText(kIdcListFile, list_path_);
  EnableItem(kIdcTranslate, !list_path_.empty());
}

void CSkarvelDlg::OnCommand(int id) {
  switch (id) {
    case kIdcTranslate: OnTranslate(); return;
    case kIdcBrowse: OnBrowse(); return;
    case kIdcClose: EndDialog(kIdcClose); return;
    default: CDialog::OnCommand(id);
  }
}

void CSkarvelDlg::ShowAbout() {
  platform::ShowMessageBox(std::string(kSkarvelCaption) + "\nBuild Date: " +
                               platform::BuildDateDigits(__DATE__, "Build Date"),
                           std::string("About ") + kSkarvelCaption);
}

void CSkarvelDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction("&About Skarvel...");
  // exec returns null when the menu is dismissed, which never equals `about`.
  if (menu.exec(event->globalPos()) == about) ShowAbout();
}

}  // namespace translators::release
