/*
 * Runs the rule check from three windows: one edits, saves and compiles a rule file, one starts
 * the check and lists its errors, and one sets its options. They reach the runner, the active view
 * and each other mostly through CRtDrcHost, whose pointer may be null. The runner carries the
 * compiled flag, run state and label size between windows. Start in the editor compiles, opens the
 * error window and then closes the editor, in that order, because a closing editor deletes the
 * runner unless the error window is open. The windows delete themselves on closing, so they must
 * live on the heap.
 */
#include "editor/frame/dialogs/rt_drc_dlg.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTreeWidget>
#include <QAbstractButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "editor/frame/dialogs/rt_drc_runner.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_position.h"

namespace {

using platform::MessageButtons;
using platform::MessageIcon;

// One profile section holds the editor's position, the recent rule file and the check's options,
// so key names must not clash among the dialogs.
constexpr char kSection[] = "RDrcError";
constexpr char kEditorCaption[] = "Rule file editor";
constexpr char kRuleFilter[] = "Rule Files (*.rul)|*.rul|All Files (*.*; *)|*.*;*||";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The text ends in a line break because OnSave puts its question right behind it.
std::string NotExistText(const std::string& path) { return "Rule File " + path + " does not exist.\n"; }

void ReportEmptyPath() { platform::LogMessage(platform::kLogError, "ERROR>  Rule file name is empty.\r\n"); }

void ReportMissing(const std::string& path) {
  platform::LogMessage(platform::kLogError, "ERROR>  %s", NotExistText(path).c_str());
}

int AskOkCancel(const std::string& text) {
  return platform::ShowMessageBox(text, kEditorCaption, MessageIcon::kQuestion, MessageButtons::kOkCancel);
}

// The two tree images: a box for the cells (roots), a red cross for the errors.
QIcon TreeIcon(bool root) {
  // The size matches the icon size CRtDrcDlg::Build sets on the tree, so the images are not
  // scaled.
  QPixmap pixmap(20, 16);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  if (root) {
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 160));
    p.drawRect(3, 3, 13, 10);
  } else {
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(5, 3, 14, 12);
    p.drawLine(14, 3, 5, 12);
  }
  return QIcon(pixmap);
}

}  // namespace

// --- DRC Rule Editor ---

CDrcRuleEditorDlg::CDrcRuleEditorDlg(CRtDrcHost* host, QWidget* parent)
    : CDialog(parent, "DRC Rule Editor"), host_(host) {}

CDrcRuleEditorDlg::~CDrcRuleEditorDlg() = default;

bool CDrcRuleEditorDlg::Build() {
  SetDialogSize(330, 290);
  AddStatic(-1, "Rule File", {7, 9, 36, 8});
  AddEdit(kPath, {45, 7, 254, 12});
  AddButton(kBrowse, "...", {303, 7, 20, 12});
  AddGroupBox(-1, "DRC Rule Editor", {7, 24, 316, 150});
  AddMultiLineEdit(kRules, {13, 35, 304, 133});
  AddGroupBox(-1, "Result", {7, 178, 316, 80});
  AddMultiLineEdit(kResult, {13, 189, 304, 63});
  const struct {
    int id;
    const char* text;
  } buttons[] = {{kStart, "&Start..."}, {kCompile, "Com&pile"}, {kEdit, "&Edit"}, {kSave, "Sa&ve"},
                 {kSaveAs, "Save &as.."}, {kClose, "&Close"}, {kAreaDrc, "Area &DRC"}};
  int x = 7;
  for (const auto& b : buttons) {
    AddButton(b.id, b.text, {x, 266, 42, 14});
    // Buttons are 42 wide with a gap of 4. The seventh starts at 283 and ends at 325, just inside
    // the width of 330.
    x += 46;
  }
  // Part of the window's layout, never offered.
  ShowItem(kAreaDrc, false);
  Result()->setReadOnly(true);
  // Both change flags record the user's typing alone. Text the dialog sets itself also emits
  // textChanged, and setting_ keeps that from counting as an edit.
  connect(Rules(), &QPlainTextEdit::textChanged, this, [this] {
    if (!setting_) rules_changed_ = true;
  });
  connect(ItemAs<QLineEdit>(kPath), &QLineEdit::textChanged, this, [this] {
    if (!setting_) path_changed_ = true;
  });
  return true;
}

QPlainTextEdit* CDrcRuleEditorDlg::Rules() const { return ItemAs<QPlainTextEdit>(kRules); }
QPlainTextEdit* CDrcRuleEditorDlg::Result() const { return ItemAs<QPlainTextEdit>(kResult); }
bool CDrcRuleEditorDlg::RulesReadOnly() const { return Rules()->isReadOnly(); }

// Places the window and loads the file used last. Path and rules go in through the guarded
// setters, so a freshly opened editor counts as unchanged. A recent file that is missing still has
// its path shown, with the rules left empty.
bool CDrcRuleEditorDlg::OnInitDialog() {
  platform::CProfile profile = EditorProfile();
  // By default at the top, its right edge at the main window's client edge or the desktop's.
  int right = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) right = screen->availableGeometry().width();
  if (QWidget* main = host_ ? host_->HostWindow() : nullptr) {
    const int client_right = main->mapToGlobal(QPoint(main->width(), 0)).x();
    right = right > 0 ? std::min(right, client_right) : client_right;
  }
  // With a desktop 1920 wide, a main window whose client area ends at 1500 and a dialog 600 wide,
  // the default is x 900, y 0. A dialog wider than that edge starts at 0, so its left side stays
  // on the screen.
  platform::ui::RestorePosition(*this, profile, kSection, QPoint(std::max(0, right - width()), 0));
  Rules()->setReadOnly(true);
  const std::string recent = profile.GetString(kSection, "RecentlyUsedRule", "");
  if (recent.empty()) {
    platform::LogMessage(platform::kLogError, "ERROR>  Rule path is empty.\r\n");
    Item(kPath)->setFocus();
  } else if (platform::GetPathKind(recent) == platform::PathKind::kMissing) {
    ReportMissing(recent);
    SetPathText(recent);
    path_ = recent;
  } else {
    SetPathText(recent);
    path_ = recent;
    LoadRuleFile(recent);
  }
  return true;
}

void CDrcRuleEditorDlg::DoDataExchange(bool save) {
  ExchangeText(kPath, path_, save);
  // The rules travel in one direction here: they are taken on save, but on load the box is left
  // alone, since SetRulesText is what fills it.
  if (save) rules_ = Rules()->toPlainText().toStdString();
}

void CDrcRuleEditorDlg::SetRulesText(const std::string& text) {
  setting_ = true;
  Rules()->setPlainText(Q(text));
  setting_ = false;
}

void CDrcRuleEditorDlg::SetPathText(const std::string& text) {
  setting_ = true;
  SetItemText(kPath, text);
  setting_ = false;
}

// Clears the runner's compiled flag, so the next SaveAndCompile builds the program again even if
// the user has typed nothing.
void CDrcRuleEditorDlg::ForgetCompiled() {
  if (CRtDrcRunner* runner = host_ ? host_->RtDrcRunner() : nullptr) runner->SetCompiled(0);
}

// Reads a rule file into the box and returns 1, or returns 0 with the box as it was. The text is
// gathered completely before it is shown. The change flags are not touched, so callers that load a
// new file reset them.
int CDrcRuleEditorDlg::LoadRuleFile(const std::string& path) {
  if (path.empty()) {
    ReportEmptyPath();
    Item(kPath)->setFocus();
    return 0;
  }
  if (platform::GetPathKind(path) == platform::PathKind::kMissing) {
    ReportMissing(path);
    return 0;
  }
  platform::CLineReader reader;
  if (!reader.Open(path)) return 0;
  // Lines are taken whole: a long line stays one line when it is saved again.
  std::string text, line;
  while (reader.ReadLine(&line)) {
    // Rules are shown in upper case, and a later save writes them so: "width m1" becomes "WIDTH
    // M1". Bytes outside a to z pass unchanged, which keeps multi-byte characters whole.
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    text += line;
    text += '\n';
  }
  // The loop ends on a read error as well as at the end of the file. Without this test a partial
  // text would reach the box and could be saved over the full file.
  if (reader.Failed()) return 0;
  SetRulesText(text);
  rules_ = text;
  return 1;
}

// Writes the box to the given path and returns 1, or tells the user and returns 0. A missing last
// line break is added, while an empty box gives an empty file. After a success path_ and rules_
// are taken from the controls, which is how Save as passes on its new path.
int CDrcRuleEditorDlg::WriteRuleFile(const std::string& path) {
  const std::string text = Rules()->toPlainText().toStdString();
  std::string bytes = text;
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  // A file the user made read-only stays as it is, although its folder would let a new one replace it.
  const bool refused = platform::GetPathKind(path) == platform::PathKind::kFile && ::access(path.c_str(), W_OK) != 0;
  if (refused || !platform::AtomicWriteFile(path, bytes)) {
    platform::ShowMessageBox(
        "This RTDRC file is used by other program or read-only. So can't save. \r\nPlease check other program or "
        "file properties.",
        "", MessageIcon::kStop, MessageButtons::kOk);
    return 0;
  }
  UpdateData(true);
  return 1;
}

void CDrcRuleEditorDlg::AppendResult(const std::string& line) {
  Result()->appendPlainText(Q(line));
  // Compilation runs within one call and does not return to the event loop in between, so each
  // line is painted at once to show progress.
  Result()->repaint();
}

// Reads the file named in the path box again and marks the editor unchanged. The compiled program
// is dropped too, since the text on disk may no longer be the one it was built from.
void CDrcRuleEditorDlg::ReloadUnchanged() {
  rules_changed_ = false;
  path_changed_ = false;
  ForgetCompiled();
  LoadRuleFile(ItemText(kPath));
  rules_changed_ = false;
}

void CDrcRuleEditorDlg::OnCommand(int id) {
  switch (id) {
    case kBrowse: OnBrowse(); return;
    case kSave: OnSave(); return;
    case kSaveAs: OnSaveAs(); return;
    case kEdit: OnEdit(); return;
    case kCompile: OnCompile(); return;
    case kStart: OnStart(); return;
    case kClose: OnClose(); return;
    default: return;  // Enter and Esc press nothing
  }
}

// Loads the file the user picks; cancelling changes nothing. The old messages and the compiled
// flag belong to the former file and are cleared, and the final exchange brings path_ in line with
// the box.
void CDrcRuleEditorDlg::OnBrowse() {
  platform::FileDialogRequest request;
  request.title = "Rule file open";
  request.filter = kRuleFilter;
  request.default_extension = "rul";
  request.must_exist = true;
  const auto chosen = platform::Prompts().ChooseFile(request, nullptr);
  if (!chosen) return;
  SetPathText(*chosen);
  LoadRuleFile(*chosen);
  rules_changed_ = false;
  path_changed_ = false;
  Result()->clear();
  ForgetCompiled();
  UpdateData(true);
}

// Saves after asking, with a further question when the file is missing or another file would be
// replaced. Cancelling the first question still reaches the reload at the end, so typed changes
// give way to the text on disk. An empty path or a failed write returns early and keeps them.
void CDrcRuleEditorDlg::OnSave() {
  if (!UpdateData(true)) return;
  if (!rules_changed_ && !path_changed_) {
    platform::ShowMessageBox("Rule editor is not modified.\nRule file is not saved.", kEditorCaption,
                             MessageIcon::kInformation, MessageButtons::kOk);
    return;
  }
  if (AskOkCancel("Save the Rule file " + path_ + " ?") == platform::IDOK) {
    if (path_.empty()) {
      ReportEmptyPath();
      Item(kPath)->setFocus();
      return;
    }
    switch (platform::GetPathKind(path_)) {
      case platform::PathKind::kMissing:
        if (AskOkCancel(NotExistText(path_) + "Do you want make a new rule file? \n") == platform::IDOK &&
            !WriteRuleFile(path_))
          return;
        break;
      case platform::PathKind::kFolder:
        platform::LogMessage(platform::kLogError, "ERROR>  Path is directory.\r\n");
        break;
      default:
        // With the path untouched this is the file already being edited, so one question is
        // enough. A typed path that names an existing file asks again before replacing it.
        if (!path_changed_ || AskOkCancel("Rule File " + path_ + " does exist.\nDo you want replace? \n") ==
                                  platform::IDOK) {
          if (!WriteRuleFile(path_)) return;
        }
        break;
    }
  }
  // Written or not, the boxes show the file as it is on disk.
  ReloadUnchanged();
}

void CDrcRuleEditorDlg::OnSaveAs() {
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "Save as";
  request.filter = kRuleFilter;
  request.default_extension = "rul";
  request.initial_name = ItemText(kPath);
  // The file dialog asks about replacing a file, so the write below needs no question of its own.
  request.overwrite_prompt = true;
  const auto chosen = platform::Prompts().ChooseFile(request, nullptr);
  if (!chosen) return;
  SetPathText(*chosen);
  if (WriteRuleFile(*chosen)) ReloadUnchanged();
}

void CDrcRuleEditorDlg::OnEdit() {
  // The new state is the opposite of the present one, and the button then names the state the next
  // click leads to.
  const bool editable = RulesReadOnly();
  Rules()->setReadOnly(!editable);
  SetItemText(kEdit, editable ? "&ReadOnly" : "&Edit");
}

// Returns 1 once the runner holds a compiled program for path_, and 0 after a cancel, an empty or
// missing path, a failed write or a failed compile. Changes are saved first because the compiler
// reads the file and not the box.
int CDrcRuleEditorDlg::SaveAndCompile() {
  if (!UpdateData(true)) return 0;
  const bool changed = rules_changed_ || path_changed_;
  if (changed) {
    if (AskOkCancel("Save and compile the Rule file(" + path_ + ") ?") != platform::IDOK) return 0;
    if (path_.empty()) {
      ReportEmptyPath();
      Item(kPath)->setFocus();
      return 0;
    }
    if (platform::GetPathKind(path_) != platform::PathKind::kFolder && !WriteRuleFile(path_)) return 0;
  } else if (path_.empty()) {
    ReportEmptyPath();
    Item(kPath)->setFocus();
    return 0;
  } else if (platform::GetPathKind(path_) == platform::PathKind::kMissing) {
    ReportMissing(path_);
    return 0;
  }
  CRtDrcRunner* runner = host_ ? host_->RtDrcRunner() : nullptr;
  CRtDrcCompiler* compiler = runner ? runner->Compiler() : nullptr;
  // A compiler implies a runner and a runner implies a host, so host_ needs no test from here on.
  if (!compiler) return 0;
  compiler->ResetSymbols(host_->TechLayerNames());
  compiler->ResetLineNumber();
  Result()->clear();
  // The program of an unchanged, compiled file is kept.
  if (runner->Compiled() == 0 || changed) {
    const int ok = compiler->Compile(path_, [this](const std::string& line) { AppendResult(line); });
    runner->SetCompiled(ok ? 1 : 0);
    // Leaving here keeps the change flags as they were and does not record the path as the recent
    // one.
    if (!ok) return 0;
  }
  rules_changed_ = false;
  path_changed_ = false;
  // Shows the file as it was stored, in upper case; the setter's guard keeps this from counting as
  // an edit.
  LoadRuleFile(path_);
  rules_changed_ = false;
  EditorProfile().WriteString(kSection, "RecentlyUsedRule", path_);
  return 1;
}

void CDrcRuleEditorDlg::ShowResultEnd() {
  QPlainTextEdit* result = Result();
  QTextCursor cursor = result->textCursor();
  cursor.movePosition(QTextCursor::End);
  // Stepping back one character puts the cursor on the last line with text when the result ends in
  // a line break. An empty result has no character to step over.
  if (!result->document()->isEmpty()) cursor.movePosition(QTextCursor::PreviousCharacter);
  result->setTextCursor(cursor);
  result->ensureCursorVisible();
  result->setFocus();
}

void CDrcRuleEditorDlg::OnCompile() {
  SaveAndCompile();
  ShowResultEnd();
}

// Opens the check window once the rules are compiled. That window has to be open before OnClose
// runs, since OnClose would otherwise delete the runner the check needs. A result of 1 from
// SaveAndCompile also proves that host_ is set.
void CDrcRuleEditorDlg::OnStart() {
  if (!SaveAndCompile()) {
    ShowResultEnd();
    return;
  }
  host_->ShowRtDrcDialog();
  if (CRtDrcRunner* runner = host_->RtDrcRunner()) runner->DeleteCompiler();
  OnClose();
}

// Ends the editor from any path. The position is saved while the window still stands, and the host
// is told before the object goes. deleteLater is used because this runs inside the window's own
// event handling, where a direct delete would pull the object from under its callers.
void CDrcRuleEditorDlg::OnClose() {
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  if (host_) {
    host_->RuleEditorClosed();
    // The runner goes with the editor unless the check it was started for is open.
    if (!host_->RtDrcDialog()) host_->DeleteRtDrcRunner();
  }
  EndDialog(platform::IDCANCEL);
  deleteLater();
}

// Loads the file whose path was typed; Enter on an untouched path does nothing, so it cannot throw
// away edits to the rules.
void CDrcRuleEditorDlg::OnPathEnter() {
  if (!path_changed_) return;
  UpdateData(true);
  LoadRuleFile(path_);
  rules_changed_ = false;
  Result()->clear();
  ForgetCompiled();
}

// Stops Enter and Esc from reaching the base dialog. An editable text box takes Enter for itself,
// so line breaks in the rules do not come through here.
void CDrcRuleEditorDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    if (focusWidget() == Item(kPath)) OnPathEnter();
    return;
  }
  CDialog::keyPressEvent(event);
}

// --- Real Time DRC ---

CRtDrcDlg::CRtDrcDlg(CRtDrcHost* host, QWidget* parent) : CDialog(parent, "Real Time DRC"), host_(host) {}

CRtDrcDlg::~CRtDrcDlg() { delete option_; }

QTreeWidget* CRtDrcDlg::Tree() const { return ItemAs<QTreeWidget>(kTree); }

bool CRtDrcDlg::Build() {
  SetDialogSize(200, 250);
  AddGroupBox(-1, "Error list", {7, 7, 186, 150});
  auto* tree = new QTreeWidget;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setIconSize(QSize(20, 16));
  AddWidget(kTree, tree, {13, 18, 174, 133});
  connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OnTreeClick(item); });
  AddCheckBox(kScrollToError, "S&croll to error", {7, 162, 80, 10});
  AddStatic(-1, "&Font size", {100, 163, 40, 8});
  auto* font = new platform::ui::CScrollBarControl(Qt::Vertical);
  // The bar serves as a pair of step buttons: its handler receives the step, and the position in
  // the middle of the range is not read.
  font->setRange(0, 100);
  font->setValue(50);
  font->SetOnScroll([this](int step) { OnFontSizeStep(step); });
  AddWidget(kFontSize, font, {142, 160, 10, 14});
  AddStatic(-1, "Errors :", {7, 180, 30, 8});
  AddEdit(kErrors, {40, 178, 50, 12});
  AddStatic(-1, "State:", {100, 180, 30, 8});
  AddEdit(kState, {130, 178, 60, 12});
  ItemAs<QLineEdit>(kErrors)->setReadOnly(true);
  ItemAs<QLineEdit>(kState)->setReadOnly(true);
  AddButton(kRun, "&Run", {7, 196, 58, 14});
  AddButton(kShowAll, "Show &All", {71, 196, 58, 14});
  AddButton(kHide, "&Hide", {135, 196, 58, 14});
  AddButton(kOption, "&Option..", {7, 214, 58, 14});
  AddButton(kClose, "&Close", {71, 214, 58, 14});
  AddButton(kCloseToEditor, "Close to &Editor", {135, 214, 58, 14});
  return true;
}

bool CRtDrcDlg::OnInitDialog() {
  // Opens offset from the editor, so an editor at (300, 0) puts this window at (350, 50) and both
  // captions stay visible.
  if (CDrcRuleEditorDlg* editor = host_ ? host_->RuleEditor() : nullptr) move(editor->pos() + QPoint(50, 50));
  ItemAs<QAbstractButton>(kScrollToError)->setChecked(true);
  SetErrorCount(0);
  SetStateText(CRtDrcRunner::kStopped);
  return true;
}

// Appends a cell at level 0 or an error at level 1, and ignores other levels. An error goes under
// the latest cell, so the caller must add each cell before its errors; without a cell the error
// stands at the top. A negative error number is not stored, and ErrorNumberOf then counts
// positions instead.
void CRtDrcDlg::AddTreeItem(const std::string& text, int level, int error) {
  if (level == 0) {
    last_root_ = new QTreeWidgetItem(Tree(), QStringList{Q(text)});
    last_root_->setIcon(0, TreeIcon(true));
  } else if (level == 1) {
    auto* item = last_root_ ? new QTreeWidgetItem(last_root_, QStringList{Q(text)})
                            : new QTreeWidgetItem(Tree(), QStringList{Q(text)});
    item->setIcon(0, TreeIcon(false));
    if (error >= 0) item->setData(0, Qt::UserRole, error);
  }
}

void CRtDrcDlg::SetErrorCount(int count) {
  // The longest int, -2147483648, needs 12 bytes with its terminator, so it fits.
  char text[16];
  std::snprintf(text, sizeof text, "%d", count);
  SetItemText(kErrors, text);
}

// A state other than running or stopped leaves the text as it is.
void CRtDrcDlg::SetStateText(int state) {
  if (state == CRtDrcRunner::kRunning) SetItemText(kState, "Start");
  else if (state == CRtDrcRunner::kStopped) SetItemText(kState, "Stop");
}

void CRtDrcDlg::ClearAllErrors() {
  if (host_) host_->ClearRtDrcErrors();
  Tree()->clear();
  // Clearing the tree deletes its items, so a kept pointer would make the next error attach to a
  // dead root.
  last_root_ = nullptr;
  SetStateText(CRtDrcRunner::kStopped);
  SetErrorCount(0);
}

// Gives the error number behind an item, or -1 for null and for a cell. A stored number wins;
// otherwise the errors are counted from 0 across all cells. With three errors under the first
// cell, the second error of the next cell is 3 + 1 = 4.
int CRtDrcDlg::ErrorNumberOf(const QTreeWidgetItem* item) const {
  if (!item) return -1;
  const QVariant error = item->data(0, Qt::UserRole);
  if (error.isValid()) return error.toInt();
  if (!item->parent()) return -1;
  int number = 0;
  QTreeWidget* tree = Tree();
  for (int r = 0; r < tree->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* root = tree->topLevelItem(r);
    for (int c = 0; c < root->childCount(); ++c, ++number)
      if (root->child(c) == item) return number;
  }
  return -1;
}

void CRtDrcDlg::OnTreeClick(QTreeWidgetItem* item) {
  const int number = ErrorNumberOf(item);
  if (number < 0 || !host_) return;
  const bool scroll = ItemAs<QAbstractButton>(kScrollToError)->isChecked();
  // A redraw is requested here just for a selection made without scrolling.
  if (host_->SelectRtDrcError(number, scroll) && !scroll) host_->RedrawActiveView();
}

void CRtDrcDlg::OnFontSizeStep(int step) {
  CRtDrcRunner* runner = host_ ? host_->RtDrcRunner() : nullptr;
  // A negative count stops the step, whereas a count of zero still changes the size for errors
  // found later.
  if (!runner || step == 0 || host_->ActiveRtDrcErrorCount() < 0) return;
  runner->SetLabelSize(CRtDrcRunner::SteppedLabelSize(runner->LabelSize(), step));
  // The size is read back from the runner, so the labels get the value it actually holds.
  host_->RelabelRtDrcErrors(runner->LabelSize());
  host_->RedrawActiveView();
}

void CRtDrcDlg::OnCommand(int id) {
  switch (id) {
    case kRun: OnRun(); return;
    case kShowAll:
    case kHide:
      if (host_ && host_->HasActiveCellDoc()) host_->ShowRtDrcErrors(id == kShowAll);
      return;
    case kOption: OnOption(); return;
    case kClose: OnClose(); return;
    case kCloseToEditor: {
      // OnClose sets host_ to null, so the pointer is copied first. The object itself survives the
      // call because its deletion is deferred.
      CRtDrcHost* host = host_;
      OnClose();
      if (host) host->PostRuleFileLoad();
      return;
    }
    default: return;
  }
}

// Toggles the check. Stopping also clears the errors found so far, and starting needs an active
// cell document.
void CRtDrcDlg::OnRun() {
  CRtDrcRunner* runner = host_ ? host_->RtDrcRunner() : nullptr;
  if (!runner) return;
  if (runner->State() == CRtDrcRunner::kRunning) {
    runner->Stop();
    SetItemText(kRun, "&Run");
    SetStateText(CRtDrcRunner::kStopped);
    ClearAllErrors();
    return;
  }
  if (!host_->HasActiveCellDoc()) {
    platform::ShowMessageBox("No active window exist.", "RealTime DRC ", MessageIcon::kStop, MessageButtons::kOk);
    return;
  }
  // Set before Start so that code called from there already sees a running check; a failed start
  // takes it back.
  runner->SetState(CRtDrcRunner::kRunning);
  if (!runner->Start()) {
    runner->SetState(CRtDrcRunner::kStopped);
    return;
  }
  SetItemText(kRun, "&Stop");
  // Stays until SetStateText reports a running or stopped check.
  SetItemText(kState, "Ready");
}

// Keeps at most one option window: a second request brings the open one to the front. A window
// that cannot be created is deleted at once, so option_ does not point to an unusable one.
void CRtDrcDlg::OnOption() {
  if (option_) {
    option_->raise();
    option_->activateWindow();
    return;
  }
  option_ = new CRtDrcOptionDlg(host_, this);
  if (!option_->Create(this)) {
    delete option_;
    option_ = nullptr;
  }
}

// Takes down the check in a fixed order. The option window goes first because it refers to this
// one, the label size is stored before its runner is deleted, and the errors are cleared while
// host_ can still be reached.
void CRtDrcDlg::OnClose() {
  CRtDrcHost* host = host_;
  if (host) host->RtDrcDialogClosed();
  delete option_;
  option_ = nullptr;
  if (CRtDrcRunner* runner = host ? host->RtDrcRunner() : nullptr) {
    // The next runner starts with the size the user left.
    runner->StoreLabelSize();
    host->DeleteRtDrcRunner();
  }
  ClearAllErrors();
  host_ = nullptr;
  EndDialog(platform::IDCANCEL);
  deleteLater();
}

void CRtDrcDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    return;
  }
  CDialog::keyPressEvent(event);
}

// --- Real Time DRC Option ---

CRtDrcOptionDlg::CRtDrcOptionDlg(CRtDrcHost* host, CRtDrcDlg* owner)
    : CDialog(nullptr, "Real Time DRC Option"), host_(host), owner_(owner) {}

CRtDrcOptionDlg::~CRtDrcOptionDlg() {
  // After a normal close owner_ is already null, so the owner is told once, whichever way the
  // window ends.
  if (owner_) owner_->OptionDialogClosed();
}

bool CRtDrcOptionDlg::Build() {
  SetDialogSize(170, 160);
  AddCheckBox(kSetMaxErrors, "Set Ma&x Errors", {7, 9, 70, 10});
  AddEdit(kMaxErrors, {80, 7, 50, 12});
  auto* spin = new platform::ui::CScrollBarControl(Qt::Vertical);
  spin->setRange(0, 100);
  spin->setValue(50);
  spin->SetOnScroll([this](int step) { OnNumberStep(step); });
  AddWidget(kMaxErrorsSpin, spin, {131, 6, 10, 14});
  AddCheckBox(kShowMessages, "Show &Msg", {7, 25, 70, 10});
  AddCheckBox(kCheckInStart, "Rule Check in &Start", {80, 25, 80, 10});
  AddGroupBox(-1, "Verify Instance", {7, 40, 156, 76});
  const struct {
    int id;
    const char* text;
  } radios[] = {{kNoChange, "No change"}, {kAllDetail, "All Detail"}, {kMoreDetail, "More Detail"},
                {kLessDetail, "Less Detail"}, {kTopLevel, "Top Level"}};
  int y = 52;
  for (const auto& r : radios) {
    AddRadio(r.id, r.text, {15, y, 80, 10});
    y += 12;
  }
  AddButton(kOk, "&OK", {7, 124, 48, 14});
  AddButton(kApply, "&Apply", {61, 124, 48, 14});
  AddButton(kClose, "&Close", {115, 124, 48, 14});
  connect(ItemAs<QAbstractButton>(kSetMaxErrors), &QAbstractButton::toggled, this, [this] { UpdateNumberBox(); });
  return true;
}

// Opens beside the Option button with the host's current settings. The number box is updated by
// hand at the end, because filling the check box emits no toggle when its state does not change.
bool CRtDrcOptionDlg::OnInitDialog() {
  if (owner_) {
    if (QWidget* button = owner_->Item(CRtDrcDlg::kOption)) move(button->mapToGlobal(QPoint(button->width(), 0)));
  }
  if (host_) {
    const RtDrcOptions& options = host_->RtDrcSettings();
    set_max_ = options.check_max_errors;
    max_errors_ = options.max_errors;
    show_messages_ = options.show_messages;
  }
  // "No change" each time the dialog opens.
  instance_type_ = 0;
  if (!UpdateData(false)) return false;
  UpdateNumberBox();
  return true;
}

void CRtDrcOptionDlg::DoDataExchange(bool save) {
  ExchangeCheck(kSetMaxErrors, set_max_, save);
  ExchangeInt(kMaxErrors, max_errors_, save, 5, 10000);
  ExchangeCheck(kShowMessages, show_messages_, save);
  ExchangeCheck(kCheckInStart, check_in_start_, save);
  // The order of the ids gives instance_type_ its meaning: 0 is no change, and 1 to 4 index the
  // command words in Apply.
  ExchangeRadio({kNoChange, kAllDetail, kMoreDetail, kLessDetail, kTopLevel}, instance_type_, save);
}

void CRtDrcOptionDlg::UpdateNumberBox() {
  // Read-only rather than disabled, so the limit remains readable while it is switched off.
  ItemAs<QLineEdit>(kMaxErrors)->setReadOnly(!ItemAs<QAbstractButton>(kSetMaxErrors)->isChecked());
}

void CRtDrcOptionDlg::OnNumberStep(int step) {
  if (step == 0) return;
  // The range is enforced when the fields are taken, as typing is.
  const long long value = std::atoll(ItemText(kMaxErrors).c_str());
  // A downward step is positive and lowers the number: 500 becomes 490, and an upward step makes
  // it 510. An empty box counts as 0.
  SetItemText(kMaxErrors, std::to_string(step > 0 ? value - 10 : value + 10));
}

// Puts the fields into the host's settings and updates the open document, returning 1 when all of
// it was done. Without an active document the settings are already changed, but the profile is not
// written and 0 is returned, so OK leaves the window open.
int CRtDrcOptionDlg::Apply() {
  if (!UpdateData(true)) return 0;
  if (!host_) {
    platform::ShowMessageBox("No MainFrame exist.", "RealTime DRC Option", MessageIcon::kStop, MessageButtons::kOk);
    return 0;
  }
  RtDrcOptions& options = host_->RtDrcSettings();
  options.show_messages = show_messages_;
  options.check_max_errors = set_max_;
  options.max_errors = max_errors_;
  if (!host_->HasActiveCellDoc()) {
    platform::ShowMessageBox("No active window exist.", "RealTime DRC Option", MessageIcon::kStop,
                             MessageButtons::kOk);
    return 0;
  }
  const int count = host_->ActiveRtDrcErrorCount();
  if (count > max_errors_) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Be cautions! Some of these errors could not be shown.\nMax errors : %d ; Current errors : %d.",
                  max_errors_, count);
    platform::ShowMessageBox(text, "Real Time DRC infomation", MessageIcon::kInformation, MessageButtons::kOk);
  }
  // The tree is refilled after the new settings are in place, so that the refill can follow them.
  if (owner_) host_->RefillRtDrcTree(*owner_);
  host_->RedrawActiveView();
  static const char* const kDetailWords[] = {nullptr, "AllDetail", "MoreDetail", "LessDetail", "TopLevel"};
  // Index 0 has no command word, and the test keeps its null from being passed on. Choosing More
  // Detail gives 2 and runs "MoreDetail".
  if (instance_type_ > 0 && instance_type_ < 5) host_->RunViewCommand(kDetailWords[instance_type_]);
  platform::CProfile profile = EditorProfile();
  profile.WriteInt(kSection, "CheckMaxErrors", set_max_);
  profile.WriteInt(kSection, "NumberOfMaxErrors", max_errors_);
  profile.WriteInt(kSection, "ShowRDRCMsg", show_messages_);
  profile.WriteInt(kSection, "InstanceType", instance_type_);
  return 1;
}

void CRtDrcOptionDlg::OnCommand(int id) {
  switch (id) {
    case kApply: Apply(); return;
    case kOk:
      if (Apply()) OnClose();
      return;
    case kClose: OnClose(); return;
    default: return;
  }
}

void CRtDrcOptionDlg::OnClose() {
  if (owner_) owner_->OptionDialogClosed();
  // Cleared so that the destructor, which runs later, does not notify the owner again or touch one
  // that has gone by then.
  owner_ = nullptr;
  EndDialog(platform::IDCANCEL);
  deleteLater();
}

void CRtDrcOptionDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    // Enter in the number box takes and checks the fields but does not apply them; that needs OK
    // or Apply.
    if (focusWidget() == Item(kMaxErrors)) UpdateData(true);
    return;
  }
  if (key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  CDialog::keyPressEvent(event);
}
