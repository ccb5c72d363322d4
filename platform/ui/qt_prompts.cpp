/*
 * Answers prompts with modal Qt dialogs: a call builds a dialog owned by the active window, runs
 * it to its end and turns the outcome into the plain values of PromptHandler. A cancelled file,
 * folder or colour choice comes back as nullopt, while the button dialogs return the code of a
 * button. The object registers itself as the handler when constructed and puts the former one back
 * when destroyed, so nested instances must go in reverse order. Between calls it keeps just that
 * former handler and the depth of open wait-cursor requests.
 */
#include "platform/ui/qt_prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace platform::ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Null when no window of the application is active; the dialogs then open without a parent.
QWidget* Owner() { return QApplication::activeWindow(); }

}  // namespace

// Gives one filter per parsed entry in the same order, because ChooseFile uses positions in this
// list as filter numbers.
QStringList QtNameFilters(const std::string& filter) {
  QStringList out;
  for (const FileFilter& entry : ParseFileFilter(filter)) {
    QStringList patterns;
    for (const std::string& p : entry.patterns) {
      if (!patterns.contains(Q(p))) patterns << Q(p);
      if (p == "*.*" && !patterns.contains("*")) patterns << "*";
    }
    // Qt reads the patterns from the parentheses at the end of a filter: put ours there, in place of
    // whatever the title showed.
    QString title = Q(entry.title);
    // Cuts at the last opening parenthesis, so "Text (old) (*.txt)" keeps "Text (old)".
    if (title.endsWith(')') && title.lastIndexOf('(') >= 0) title = title.left(title.lastIndexOf('(')).trimmed();
    if (title.isEmpty()) title = "Files";
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the title is
    // not replaced by the patterns.
    out << QString("%1 (%2)").arg(title, patterns.join(' '));
  }
  if (out.isEmpty()) out << "All Files (*)";
  return out;
}

CQtPrompts::CQtPrompts() : previous_(SetPromptHandler(this)) {}

// Open wait-cursor requests are unwound first, since an override cursor left on the application's
// stack would outlive this object.
CQtPrompts::~CQtPrompts() {
  while (wait_depth_ > 0) SetWaitCursor(false);
  SetPromptHandler(previous_);
}

int CQtPrompts::MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) {
  QMessageBox box(Owner());
  box.setText(Q(text));
  box.setWindowTitle(caption.empty() ? QApplication::applicationName() : Q(caption));
  switch (icon) {
    case MessageIcon::kNone: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::kStop: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::kExclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::kInformation: box.setIcon(QMessageBox::Information); break;
  }
  // The order within a choice list carries meaning: the first entry becomes the default button,
  // except for kYesNoDefaultNo, and the last one answers Esc. Where a button appears on screen
  // follows from its role and the platform.
  struct Choice {
    const char* label;
    int answer;
    QMessageBox::ButtonRole role;
  };
  std::vector<Choice> choices;
  switch (buttons) {
    case MessageButtons::kOk: choices = {{"OK", IDOK, QMessageBox::AcceptRole}}; break;
    case MessageButtons::kOkCancel:
      choices = {{"OK", IDOK, QMessageBox::AcceptRole}, {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
      break;
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoDefaultNo:
      choices = {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole}};
      break;
    case MessageButtons::kYesNoCancel:
      choices = {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole},
                 {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
      break;
    case MessageButtons::kYesYesAllNoNoAllCancel:
      choices = {{"&Yes", IDYES, QMessageBox::YesRole}, {"Yes to &All", IDYESTOALL, QMessageBox::YesRole},
                 {"&No", IDNO, QMessageBox::NoRole}, {"No to A&ll", IDNOTOALL, QMessageBox::NoRole},
                 {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
      break;
    case MessageButtons::kIgnoreStopSelectCancel:
      // The doubled ampersand shows as a plain one; the single one marks the shortcut letter.
      choices = {{"&Ignore", IDIGNORE, QMessageBox::AcceptRole}, {"&Stop && Select", IDSTOPSELECT, QMessageBox::ActionRole},
                 {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
      break;
  }
  std::vector<QAbstractButton*> made;
  for (const Choice& c : choices) made.push_back(box.addButton(c.label, c.role));
  box.setDefaultButton(static_cast<QPushButton*>(buttons == MessageButtons::kYesNoDefaultNo ? made.back() : made.front()));
  // The close box counts as Cancel where there is one, else as the only button.
  box.setEscapeButton(made.back());
  box.exec();
  // The buttons are custom ones, so the result is found by comparing pointers; made and choices
  // run in parallel.
  for (size_t i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return choices[i].answer;
  return choices.back().answer;
}

// Sets *chosen_filter on acceptance alone; after a cancel the caller's value is unchanged.
std::optional<std::string> CQtPrompts::ChooseFile(const FileDialogRequest& request, int* chosen_filter) {
  QFileDialog dialog(Owner(), Q(request.title));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                  : (request.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  if (!request.overwrite_prompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = QtNameFilters(request.filter);
  dialog.setNameFilters(filters);
  // Filter numbers count from 1; a number outside the list leaves Qt's own initial selection.
  if (request.filter_index >= 1 && request.filter_index <= filters.size())
    dialog.selectNameFilter(filters[request.filter_index - 1]);
  // Leading dots go, so ".lst" and "lst" act alike both in the dialog and in WithDefaultExtension
  // below.
  std::string ext = request.default_extension;
  while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  if (!ext.empty()) dialog.setDefaultSuffix(Q(ext));
  // The folder is set before the name, so that a relative name is looked up in that folder.
  if (!request.initial_folder.empty()) dialog.setDirectory(Q(request.initial_folder));
  if (!request.initial_name.empty()) dialog.selectFile(Q(request.initial_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // indexOf() gives -1 for a filter that is not in the list, which reports as 0.
  if (chosen_filter) *chosen_filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return WithDefaultExtension(dialog.selectedFiles().front().toStdString(), ext);
}

std::optional<std::string> CQtPrompts::ChooseFolder(const std::string& title, const std::string& initial) {
  const QString folder = QFileDialog::getExistingDirectory(Owner(), Q(title), Q(initial));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

// Colours are packed with red in the low byte: 0xff8000 is red 0, green 128, blue 255. A cancelled
// dialog returns an invalid QColor.
std::optional<uint32_t> CQtPrompts::ChooseColor(uint32_t initial) {
  const QColor chosen = QColorDialog::getColor(QColor(initial & 0xff, (initial >> 8) & 0xff, (initial >> 16) & 0xff), Owner());
  if (!chosen.isValid()) return std::nullopt;
  return static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
         (static_cast<uint32_t>(chosen.blue()) << 16);
}

int CQtPrompts::AskSaveCell(const std::string& text) {
  QDialog dialog(Owner());
  dialog.setWindowTitle("Save Cell");
  auto* icon = new QLabel(&dialog);
  icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* label = new QLabel(Q(text), &dialog);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addWidget(label, 1);
  auto* row = new QHBoxLayout;
  const char* labels[] = {"&Yes", "Yes &All", "&No", "N&o All", "Cancel"};
  // Labels are found at answer - 1, so the codes must run without gaps from kSaveYes = 1 in the
  // order of the labels.
  for (int answer = kSaveYes; answer <= kSaveCancel; ++answer) {
    auto* b = new QPushButton(labels[answer - 1], &dialog);
    if (answer == kSaveYes) b->setDefault(true);
    // The answer is captured by value because the loop changes it; done() makes it the result of
    // exec().
    QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, answer] { dialog.done(answer); });
    row->addWidget(b);
  }
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addLayout(row);
  const int result = dialog.exec();
  // Esc and the close box reject with 0: that is Cancel.
  return result >= kSaveYes && result <= kSaveCancel ? result : kSaveCancel;
}

// Requests nest: on, on, off, off sets the cursor at the first call and restores it at the last. A
// surplus off is ignored, so the depth never drops below zero.
void CQtPrompts::SetWaitCursor(bool on) {
  if (on) {
    if (wait_depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (wait_depth_ > 0) {
    if (--wait_depth_ == 0) QApplication::restoreOverrideCursor();
  }
}

}  // namespace platform::ui
