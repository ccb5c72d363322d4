/*
 * Asks for a macro or VBS file and a sort order, and shows a progress window during a macro run.
 * The installer at the end connects both to the command layer: two dialog entries that build a new
 * modal dialog per opening, and a factory that builds a progress object per run. The progress
 * object owns its window, expects SetRange before SetPosition, and takes the window down in its
 * destructor.
 */
#include "editor/dialogs/macro_dlgs.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <algorithm>
#include <climits>
#include <string>

#include "editor/commands/command_dialogs.h"
#include "platform/base/prompts.h"

CMakeMacroDlg::CMakeMacroDlg(QWidget* parent, bool macro)
    : CDialog(parent, macro ? "Make Macro" : "Make VBS"), macro_(macro) {}

bool CMakeMacroDlg::Build() {
  SetDialogSize(248, 74);
  AddStatic(-1, "File:", {7, 9, 22, 8});
  AddEdit(kFile, {32, 7, 156, 12});
  AddButton(kBrowse, "Browse..", {193, 6, 48, 14});
  AddStatic(-1, "Sort:", {7, 29, 22, 8});
  AddRadio(kSelectedOrder, "Selected Order", {32, 28, 72, 10});
  AddRadio(kLayerType, "Layer Type", {106, 28, 62, 10});
  AddRadio(kObjectType, "Object Type", {170, 28, 70, 10});
  AddButton(platform::IDOK, "OK", {64, 52, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {134, 52, 50, 14});
  return true;
}

void CMakeMacroDlg::DoDataExchange(bool save) {
  ExchangeText(kFile, path_, save);
  ExchangeRadio({kSelectedOrder, kLayerType, kObjectType}, sort_, save);
}

void CMakeMacroDlg::OnCommand(int id) {
  if (id == kBrowse) return Browse();
  CDialog::OnCommand(id);
}

void CMakeMacroDlg::Browse() {
  // The controls are read first so that the typed path becomes the suggested name, and so that the
  // UpdateData(false) below does not put back an outdated sort choice.
  UpdateData(true);
  platform::FileDialogRequest request;
  request.save = true;
  request.filter = macro_ ? "Macro Files (*.mcr)|*.mcr|" : "VBS Files (*.vbs)|*.vbs|";
  request.default_extension = macro_ ? "mcr" : "vbs";
  request.initial_name = path_;
  request.overwrite_prompt = true;
  // With no file chosen, path_ and the edit field keep what the user typed.
  if (auto chosen = platform::Prompts().ChooseFile(request)) {
    path_ = *chosen;
    UpdateData(false);
  }
}

CRunMacroDlg::CRunMacroDlg(QWidget* parent) : CDialog(parent, "Run Macro") {}

bool CRunMacroDlg::Build() {
  SetDialogSize(186, 38);
  AddStatic(-1, "Progress", {7, 6, 60, 8});
  auto* bar = new QProgressBar();
  bar->setTextVisible(false);
  AddWidget(kProgress, bar, {7, 18, 172, 12});
  return true;
}

void CRunMacroDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    // Accepting the event here keeps it from the base class and from being passed on to the parent
    // widget.
    event->accept();
    return;
  }
  CDialog::keyPressEvent(event);
}

CRunMacroProgress::CRunMacroProgress(QWidget* parent) : dialog_(std::make_unique<CRunMacroDlg>(parent)) {
  // After a failed Create the object still exists; the bar lookups below are tested for null and
  // the destructor tests IsCreated.
  if (!dialog_->Create(parent)) return;
  if (parent) {
    const QRect frame = parent->frameGeometry();
    const QSize size = dialog_->frameGeometry().size();
    // A parent at left 100 and 800 wide with a dialog 200 wide gives 100 + 400 - 100 = 400.
    dialog_->move(frame.left() + frame.width() / 2 - size.width() / 2, frame.top() + frame.height() / 2 - size.height() / 2);
  }
}

CRunMacroProgress::~CRunMacroProgress() {
  if (dialog_->IsCreated()) dialog_->EndDialog(platform::IDCANCEL);
}

void CRunMacroProgress::SetRange(int64_t total) {
  total_ = total;
  // The shift grows until the total fits an int: 5,000,000,000 is still too large after one
  // halving (2,500,000,000) and fits after two (1,250,000,000), so shift_ is 2. Show must apply
  // the same shift, or the bar's value and range would disagree.
  shift_ = 0;
  while ((total >> shift_) > INT_MAX) ++shift_;
  if (auto* bar = dialog_->ItemAs<QProgressBar>(CRunMacroDlg::kProgress)) bar->setRange(0, int(total >> shift_));
}

void CRunMacroProgress::SetPosition(int64_t position) {
  const auto now = std::chrono::steady_clock::now();
  // The first and the last position always show; those between at most every 50 ms.
  if (position > 0 && position < total_ && now - shown_ < std::chrono::milliseconds(50)) return;
  // Skipped positions do not reach this line, so the interval runs from the last position shown,
  // not the last one reported.
  shown_ = now;
  Show(position);
}

void CRunMacroProgress::Show(int64_t position) {
  auto* bar = dialog_->ItemAs<QProgressBar>(CRunMacroDlg::kProgress);
  if (!bar) return;
  // Clamping comes before the shift, so the narrowed value stays inside the range from SetRange
  // and a position past the end shows a full bar. The clamp needs a total_ that is not negative.
  bar->setValue(int(std::clamp<int64_t>(position, 0, total_) >> shift_));
  // The run holds the event loop: paint the bar now rather than when the run has ended.
  if (dialog_->isVisible()) bar->repaint();
}

void InstallMacroDialogs(CCommandDialogs& dialogs, QWidget* parent) {
  // The entries and the factory keep a copy of the parent pointer, so the parent must outlive
  // their use.
  for (const bool macro : {true, false}) {
    dialogs.SetEntry(CommandFullWord(macro ? "makemacro" : "makevbs"),
                     [parent, macro](const std::string&, CDialogValues* values) -> DialogAnswer {
                       CMakeMacroDlg dialog(parent, macro);
                       // Cancel returns before values is touched, so the caller's arguments stay
                       // as they were.
                       if (dialog.DoModal() != platform::IDOK) return kDialogCancel;
                       // The sort mode travels as text: object type order gives "2" as the second
                       // argument.
                       if (values) values->args = {dialog.Path(), std::to_string(dialog.SortMode())};
                       return kDialogOk;
                     });
  }
  SetMacroProgressFactory([parent]() -> std::unique_ptr<CMacroProgress> {
    return std::make_unique<CRunMacroProgress>(parent);
  });
}
