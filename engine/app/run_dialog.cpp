/*
 * Carries a batch run behind a dialog window. BeginRun gives the run a setup whose log echo and
 * abort question come back to the dialog's thread, and EndRun joins the worker, then either ends
 * the dialog or makes it idle again. Log lines are queued without waiting, while the abort
 * question holds the worker until it is answered. The idle flag decides whether the close button
 * ends the dialog or only requests an abort.
 */
#include "engine/app/run_dialog.h"

#include <QContextMenuEvent>
#include <QComboBox>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>

#include "engine/app/dialog_run.h"
#include "platform/base/abort_flag.h"
#include "platform/base/clock.h"
#include "platform/base/install.h"
#include "platform/base/prompts.h"

namespace engine {
namespace {

constexpr char kRelease[] = "2017";

void Choose(std::string& text, const char* title, const char* filter, const char* extension) {
  platform::FileDialogRequest request;
  request.title = title;
  request.filter = filter;
  request.default_extension = extension;
  request.must_exist = true;
  if (auto path = platform::Prompts().ChooseFile(request)) text = *path;
}

}  // namespace

CAboutDlg::CAboutDlg(const std::string& product) : CDialog(nullptr, "About " + product), product_(product) {}

bool CAboutDlg::Build() {
  SetDialogSize(220, 60);
  AddStatic(1000, "Vantrix Station " + product_ + " " + kRelease, {40, 10, 170, 10});
  AddStatic(1004, platform::BuildDateDigits(__DATE__, "00000000"), {40, 24, 170, 10});
  AddButton(platform::IDOK, "OK", {165, 40, 45, 14}, true);
  return true;
}

CAbortDlg::CAbortDlg(const std::string& product) : CDialog(nullptr, product + " Abort") {}

bool CAbortDlg::Build() {
  SetDialogSize(99, 42);
  AddStatic(1000, "Really Quit?", {25, 10, 50, 8});
  AddButton(platform::IDOK, "&Yes", {6, 29, 41, 10}, true);
  AddButton(platform::IDCANCEL, "&No", {52, 29, 41, 10});
  return true;
}

void ChooseProjectFile(std::string& text) { Choose(text, "Open Project", "Projects (*.prj)|*.prj||", "prj"); }

void ChooseRuleFile(std::string& text) {
  Choose(text, "Open Rule File", "Rule files (*.rul)|*.rul|All files (*.*)|*.*||", "rul");
}

CRunDialog::CRunDialog(const std::string& product)
    : CDialog(nullptr, "VERIFICATION"), product_(product), abort_dlg_(product) {}

CRunDialog::~CRunDialog() {
  // A run still going when the window goes (the program is ending) stops without asking.
  closing_ = true;
  // The request has to precede Join, which would otherwise wait for the run to reach its own end.
  // With closing_ already set, ConfirmAbort answers yes at once instead of posting a question to
  // this thread, which is blocked in Join.
  if (worker_.IsRunning()) platform::RequestAbort();
  worker_.Join();
}

std::string CRunDialog::PaneText() const { return ItemAs<QPlainTextEdit>(kLogPane)->toPlainText().toStdString(); }

void CRunDialog::ClearPane() {
  ItemAs<QPlainTextEdit>(kLogPane)->clear();
  pane_chars_ = 0;
}

void CRunDialog::AppendPane(const std::string& text) {
  AppendRunPaneLines(ItemAs<QPlainTextEdit>(kLogPane), &pane_chars_, kPaneLimit, text);
}

void CRunDialog::ShowAboutBox() {
  CAboutDlg about(product_);
  about.DoModal();
}

void CRunDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromStdString("&About " + product_ + "..."));
  if (menu.exec(event->globalPos()) == about) ShowAboutBox();
}

void CRunDialog::OnCloseButton() {
  // Takes the fields first, so that the settings CloseDialog stores are the ones now shown.
  UpdateData(true);
  if (idle_) {
    CloseDialog(platform::IDOK);
    return;
  }
  platform::RequestAbort();
}

void CRunDialog::CloseDialog(int result) {
  ItemAs<QComboBox>(kCellList)->clear();
  StoreSettings();
  ended_ = true;
  EndDialog(result);
}

bool CRunDialog::ConfirmAbort() {
  if (closing_) return true;
  int answer = platform::IDCANCEL;
  // The blocking call returns only after the lambda has run, so capturing `answer` by reference is
  // sound. It must come from the worker: Qt deadlocks when the receiver lives in the calling
  // thread.
  QMetaObject::invokeMethod(this, [this, &answer] { answer = abort_dlg_.DoModal(); }, Qt::BlockingQueuedConnection);
  return answer == platform::IDOK;
}

CRunSetup CRunDialog::BeginRun(const CRunSetup& hooks) {
  ClearPane();
  idle_ = false;
  run_started_ = true;
  CRunSetup setup = hooks;
  QPointer<CRunDialog> self(this);
  // The view is copied into a string because the queued call runs later, when the caller's buffer
  // may be gone.
  setup.echo = [self](std::string_view text) {
    QMetaObject::invokeMethod(self, [self, line = std::string(text)] {
      if (self) self->AppendPane(line);
    }, Qt::QueuedConnection);
  };
  setup.confirm_abort = [this] { return ConfirmAbort(); };
  return setup;
}

bool CRunDialog::EndRun(int status, bool aborted) {
  worker_.Join();
  run_status_ = status;
  if (aborted) {
    CloseDialog(platform::IDCANCEL);
    return true;
  }
  idle_ = true;
  // A request the user answered with No, or one that came too late, would otherwise still be set
  // when the next run starts.
  platform::ClearAbortRequest();
  SetItemText(kCloseButton, "&Close");
  return false;
}

}  // namespace engine
