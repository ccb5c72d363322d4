/*
 * Edits a process definition as a table of text cells and converts between that table and the
 * steps in def_. Reading a file fills def_ and then the table; after that, edits change only cells
 * until BuildStepsFromList turns them back into steps, which has to happen before anything is
 * written. A click or an arrow key leads to EditCell, which puts one control over the cell, and
 * that control's callback passes the final text to CommitCell. modified_ records that cells differ
 * from the file and decides the star in the title and whether closing asks to save.
 */
#include "editor/verification/process_editor_dlg.h"

#include <QHeaderView>
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "editor/commands/command_host.h"
#include "geometry/file_dialog.h"
#include "platform/base/files.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/desktop.h"
#include "platform/ui/chk_combo_box.h"

namespace {

// The mask cell's in-place chooser. It commits its ticked terms when the focus leaves it for anything
// but its own open list, and once only; Escape ends it leaving the cell as it was.
class MaskChooser : public platform::ui::CChkComboBox {
 public:
  MaskChooser(QWidget* parent, std::function<void(std::optional<std::string>)> done)
      : CChkComboBox(parent), done_(std::move(done)) {}

  // ended_ is set before the widget is hidden because hiding a focused widget takes its focus
  // away, which calls End(true) again from focusOutEvent; the flag turns that second call into a
  // no-op.
  void End(bool commit) {
    if (ended_) return;
    ended_ = true;
    hidePopup();
    hide();
    auto done = std::move(done_);
    if (done) done(commit ? std::optional<std::string>(CheckedText()) : std::nullopt);
    // Deletion is deferred because End may be running inside this object's own event handler, and
    // Qt still uses the object after the handler returns.
    deleteLater();
  }

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    CChkComboBox::focusOutEvent(event);
    // Opening the drop-down list also takes the focus, so a popup reason or a visible list does
    // not count as leaving the cell.
    if (event->reason() != Qt::PopupFocusReason && !view()->isVisible()) End(true);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Returning without the base call leaves the event accepted, so it does not travel on to the
    // dialog, where Enter or Escape would act on the dialog itself.
    if (event->key() == Qt::Key_Escape) return End(false);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return End(true);
    CChkComboBox::keyPressEvent(event);
  }

 private:
  std::function<void(std::optional<std::string>)> done_;
  bool ended_ = false;
};

}  // namespace

namespace {

constexpr const char* kFilter = "Process Definition Files (*.csp)|*.csp|All files (*.*)|*.*||";
constexpr const char* kChanged = "You have changed the current Process Definition.\nDo you want to save it?";
constexpr const char* kKeepEditing = "Failed to define Process Step and cannot save it. \nDo you want to keep on editing.";

// Text that yields no number counts as 0.0, so the positive-depth test in CheckStepTable also
// rejects a depth that is not numeric.
double Real(const std::string& text) {
  size_t used = 0;
  return platform::ParseDoublePrefix(text, &used).value_or(0.0);
}

// Takes the word from an Operation cell and tells whether the Mask, Angle and Undercut cells of
// that row are in use.
bool Angled(const std::string& operation) {
  const int32_t code = ProcessOperationCode(operation);
  return code == kProcessEtch || code == kProcessImplant;
}

// The order must follow the Column enum, since cells are later addressed by index. "/" marks a
// cell the operation does not use: step 3, a deposit of depth 0.5, gives "  3", its layer, its
// word, "/", " 0.50", "/", "/". The leading blanks are why readers of the cells trim them.
std::vector<std::string> StepCells(const ProcessStep& s) {
  const bool angled = s.operation == kProcessEtch || s.operation == kProcessImplant;
  return {platform::StrFormat("  %d", s.number),
          s.layer,
          ProcessOperationWord(s.operation),
          angled ? s.mask : "/",
          s.operation == kProcessRelease ? "/" : platform::StrFormat(" %.2lf", double(s.depth)),
          angled ? platform::StrFormat(" %.2lf", double(s.angle)) : "/",
          angled ? platform::StrFormat(" %.2lf", double(s.undercut)) : "/"};
}

}  // namespace

CProcessEditorDlg::CProcessEditorDlg(std::string path, LayerLookup is_layer, QWidget* parent)
    : CDialog(parent, "Process Editor"), path_(std::move(path)), is_layer_(std::move(is_layer)) {}

CProcessEditorDlg::~CProcessEditorDlg() = default;

bool CProcessEditorDlg::Build() {
  SetDialogSize(426, 219);
  table_ = new platform::ui::CReportList(nullptr, {{"Step No.", 70}, {"Layer", 70}, {"Operation", 100}, {"Mask", 150},
                                                   {"Depth", 55}, {"Angle", 55}, {"Undercut", 65}});
  AddWidget(kTable, table_, {7, 7, 340, 205});
  table_->SetGridLines(true);
  // Several rows can be selected at once; Delete takes them all, while Insert, Up and Down go by
  // the topmost one.
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->SetColumnAlignment(kNumber, Qt::AlignHCenter);
  for (int c : {kDepth, kAngle, kUndercut}) table_->SetColumnAlignment(c, Qt::AlignRight);
  // Column 0 is left out because the step numbers are kept by Renumber, not typed.
  table_->SetOnClick([this](int row, int column) {
    if (row >= 0 && column >= 1) EditCell(row, column);
  });
  const int x = 354;
  AddButton(kOpen, "&Open", {x, 7, 65, 14});
  AddButton(kAsText, "As &Text", {x, 25, 65, 14});
  AddButton(kUp, "&Up", {x, 50, 65, 14});
  AddButton(kDown, "&Down", {x, 68, 65, 14});
  AddButton(kInsert, "&Insert", {x, 93, 65, 14});
  AddButton(kDelete, "&Delete", {x, 111, 65, 14});
  AddButton(kSave, "&Save", {x, 136, 65, 14});
  AddButton(kSaveAs, "Save &As..", {x, 154, 65, 14});
  AddButton(kOk, "Ok", {x, 180, 65, 14}, true);
  AddButton(2, "Cancel", {x, 198, 65, 14});
  return true;
}

bool CProcessEditorDlg::OnInitDialog() {
  def_.ClearSteps();
  // These two choices are offered even when there is no layer pane to supply names.
  layer_choices_ = {"~", "substrate"};
  mask_choices_.clear();
  CCommandHost* host = CommandHost();
  if (CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr)
    for (int i = 0; i < std::min(pane->LayerSlots(), 256); ++i) {
      const std::string name = pane->LayerName(i);
      if (name.empty()) continue;
      layer_choices_.push_back(name);
      mask_choices_.push_back(name);
      // A layer "M1" adds "M1" and "NotM1" side by side; unlike the layer choices this list is not
      // sorted, so the pairs stay together.
      mask_choices_.push_back("Not" + name);
    }
  std::sort(layer_choices_.begin(), layer_choices_.end());
  if (!path_.empty()) {
    if (!def_.ReadProcessDefinitionFile(path_, is_layer_)) platform::ShowMessageBox("Can't read '" + path_ + "' file.");
    // The path stays set even when the read fails, so a later Save writes to that same name.
    def_.SetPath(path_);
    FillTable();
  }
  modified_ = false;
  UpdateTitle();
  return true;
}

// The null test allows a call before Build has made the table; Cell has no such test and needs the
// table to exist.
int CProcessEditorDlg::Rows() const { return table_ ? table_->topLevelItemCount() : 0; }
std::string CProcessEditorDlg::Cell(int row, int column) const { return table_->CellText(row, column); }
std::vector<std::string> CProcessEditorDlg::Row(int row) const {
  std::vector<std::string> cells;
  for (int c = 0; c < kColumns; ++c) cells.push_back(Cell(row, c));
  return cells;
}

// Leaves modified_ alone, so a caller that has just loaded a file resets it itself.
void CProcessEditorDlg::FillTable() {
  table_->clear();
  for (const auto& s : def_.Steps()) table_->AddRow(StepCells(*s));
}

// cells must hold at least kColumns entries. An index equal to Rows() appends, and the table takes
// ownership of the new item.
void CProcessEditorDlg::AddStepRow(int at, const std::vector<std::string>& cells) {
  auto* item = new QTreeWidgetItem();
  for (int c = 0; c < kColumns; ++c) item->setText(c, QString::fromStdString(cells[size_t(c)]));
  table_->insertTopLevelItem(at, item);
}

// Keeps each number equal to its row index plus one, which CheckStepTable insists on. Starting at
// the first row that moved is enough, as the rows above it keep their places.
void CProcessEditorDlg::Renumber(int from) {
  for (int r = std::max(0, from); r < Rows(); ++r) table_->SetCellText(r, kNumber, platform::StrFormat("  %d", r + 1));
}

void CProcessEditorDlg::SetModified() {
  modified_ = true;
  UpdateTitle();
}

// The result is in ascending order; callers rely on front() being the topmost row and on a reverse
// walk going from the bottom up.
std::vector<int> CProcessEditorDlg::SelectedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < Rows(); ++r)
    if (table_->topLevelItem(r)->isSelected()) rows.push_back(r);
  return rows;
}

void CProcessEditorDlg::SelectRows(const std::vector<int>& rows) {
  table_->clearSelection();
  for (int r : rows)
    if (r >= 0 && r < Rows()) table_->topLevelItem(r)->setSelected(true);
}

void CProcessEditorDlg::Insert() {
  const std::vector<int> selected = SelectedRows();
  // The new row goes above the topmost selected one, or to the end without a selection. With row
  // indices 2 and 4 selected it lands at index 2 as step 3, and the rows below are renumbered.
  const int at = selected.empty() ? Rows() : selected.front();
  std::vector<std::string> cells(kColumns);
  cells[kNumber] = platform::StrFormat("  %d", at + 1);
  // The first step has to be a deposit, so a row at the top starts as one, with "/" in the cells a
  // deposit does not use so that they do not count as empty.
  if (at == 0) {
    cells[kOperation] = "Deposit";
    cells[kMask] = "/";
    cells[kAngle] = "/";
    cells[kUndercut] = "/";
  }
  AddStepRow(at, cells);
  Renumber(at);
  SetModified();
}

void CProcessEditorDlg::Delete() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  // Removing from the bottom up keeps the remaining indices valid. takeTopLevelItem hands
  // ownership to the caller, hence the delete.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) delete table_->takeTopLevelItem(*it);
  Renumber(selected.front());
  SetModified();
}

void CProcessEditorDlg::SwapRows(int a, int b) {
  // Column 0 is skipped because the number belongs to the position, not to the step that moves.
  for (int c = 1; c < kColumns; ++c) {
    const std::string t = Cell(a, c);
    table_->SetCellText(a, c, Cell(b, c));
    table_->SetCellText(b, c, t);
  }
  // The selection follows the step to its new row, so repeated Up or Down keeps moving the same
  // step.
  SelectRows({b});
  SetModified();
}

void CProcessEditorDlg::Up() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  if (selected.front() == 0) {
    platform::ShowMessageBox("Can't up the first line!");
    return;
  }
  SwapRows(selected.front(), selected.front() - 1);
}

void CProcessEditorDlg::Down() {
  const std::vector<int> selected = SelectedRows();
  // At the last row this does nothing, without the message that Up shows at the first.
  if (selected.empty() || selected.front() + 1 >= Rows()) return;
  SwapRows(selected.front(), selected.front() + 1);
}

// A new operation also resets the cells that depend on it, numbers are compared by value, and
// layer and mask are compared as text. An index out of range or column 0 is ignored.
void CProcessEditorDlg::CommitCell(int row, int column, const std::string& text) {
  if (row < 0 || row >= Rows() || column < 1 || column >= kColumns) return;
  const std::string old = Cell(row, column);
  if (column == kOperation) {
    const int32_t code = ProcessOperationCode(text);
    auto set = [&](int c, const std::string& t) { table_->SetCellText(row, c, t); };
    if (code == kProcessDeposit) {
      set(kMask, "/"), set(kAngle, "/"), set(kUndercut, "/");
      // Only the "/" left by a release is cleared; a depth already entered survives the change to
      // a deposit.
      if (Cell(row, kDepth) == "/") set(kDepth, "");
    } else if (code == kProcessRelease) {
      set(kMask, "/"), set(kDepth, "/"), set(kAngle, "/"), set(kUndercut, "/");
    } else if (code == kProcessEtch || code == kProcessImplant) {
      // Just the "/" marks become empty, so entered values are kept. Turning a deposit of depth
      // 0.50 into an etch empties Mask, Angle and Undercut and leaves the depth; the empty cells
      // must then be filled before the table passes its check.
      for (int c : {kMask, kDepth, kAngle, kUndercut})
        if (Cell(row, c) == "/") set(c, "");
    }
    if (text != old) {
      table_->SetCellText(row, column, text);
      modified_ = true;
    }
  } else if (column >= kDepth) {
    const std::string now(platform::TrimBlanks(text));
    const std::string before(platform::TrimBlanks(old));
    // " 0.50" and "0.5" count as the same value, so the cell is left alone. The second test is
    // needed because an empty cell and "0" both read as 0.0 and yet differ.
    if (std::fabs(Real(now) - Real(before)) >= 0.0001 || now.empty() != before.empty()) {
      // A cleared cell stays empty instead of turning into "0.00", so the check can still report
      // it as missing.
      table_->SetCellText(row, column, now.empty() ? std::string() : platform::StrFormat("%.2f", Real(now)));
      modified_ = true;
    }
  } else if (text != old) {
    table_->SetCellText(row, column, text);
    modified_ = true;
  }
  UpdateTitle();
}

QWidget* CProcessEditorDlg::EditCell(int row, int column) {
  // The open control is committed before the operation is read, because that commit may change
  // this very row's operation and with it which cells can be edited.
  EndEditor(true);
  if (row < 0 || row >= Rows() || column < 1 || column >= kColumns) return nullptr;
  const std::string operation = Cell(row, kOperation);
  // These refusals come before edit_row_ and edit_column_ are set, so the two keep naming the last
  // cell that really opened.
  if (column == kMask && !Angled(operation)) return nullptr;
  if (column == kDepth && ProcessOperationCode(operation) == kProcessRelease) return nullptr;
  if ((column == kAngle || column == kUndercut) && !Angled(operation)) return nullptr;
  edit_row_ = row;
  edit_column_ = column;
  if (column == kLayer || column == kOperation) {
    const std::vector<std::string> choices =
        column == kLayer ? layer_choices_ : std::vector<std::string>{"Deposit", "Etch", "Implant/Diffuse", "Release"};
    // choices, row and column are captured by value because the callback runs after this method
    // has returned.
    auto* combo = new platform::ui::CInPlaceCombo(table_->viewport(), [this, choices, row, column](std::optional<int> i) {
      editor_ = nullptr;
      if (i && *i >= 0 && size_t(*i) < choices.size()) CommitCell(row, column, choices[size_t(*i)]);
    });
    for (const std::string& c : choices) combo->addItem(QString::fromStdString(c));
    const auto found = std::find(choices.begin(), choices.end(), Cell(row, column));
    // Text that is not among the choices, such as the empty cell of a new row, starts on the first
    // choice.
    combo->setCurrentIndex(found == choices.end() ? 0 : int(found - choices.begin()));
    const QRect cell = table_->visualItemRect(table_->topLevelItem(row));
    combo->setGeometry(table_->header()->sectionPosition(column), cell.top(), table_->columnWidth(column), cell.height() + 2);
    combo->show();
    combo->setFocus();
    editor_ = combo;
    return combo;
  }
  if (column == kMask) {
    // The mask chooser: every layer and its "Not" form as check boxes, the cell's terms ticked. A term
    // that is no choice (typed into a file by hand) stays as a ticked item of its own, so nothing is lost.
    auto* chooser = new MaskChooser(table_->viewport(), [this, row](std::optional<std::string> text) {
      editor_ = nullptr;
      // No value means Escape and leaves the cell alone; a value is committed even when it is
      // empty.
      if (text) CommitCell(row, kMask, *text);
    });
    for (const std::string& c : mask_choices_) chooser->addItem(QString::fromStdString(c));
    const std::string cell_text = Cell(row, kMask);
    if (!platform::TrimBlanks(cell_text).empty() && platform::TrimBlanks(cell_text) != "/")
      for (size_t from = 0; from <= cell_text.size();) {
        // When no bar is left, find gives npos and min turns it into the text's length. "M1|NotM2"
        // gives "M1" from 0 to 2, then "NotM2" from 3 to 8, and from becomes 9, which ends the
        // loop. An empty term, as after a closing bar, is skipped below.
        const size_t bar = std::min(cell_text.find('|', from), cell_text.size());
        const std::string t(platform::TrimBlanks(std::string_view(cell_text).substr(from, bar - from)));
        from = bar + 1;
        const auto found = std::find(mask_choices_.begin(), mask_choices_.end(), t);
        if (found != mask_choices_.end())
          chooser->SetCheck(int(found - mask_choices_.begin()), true);
        else if (!t.empty())
          chooser->AddCheckedItems(t);
      }
    const QRect cell = table_->visualItemRect(table_->topLevelItem(row));
    chooser->setGeometry(table_->header()->sectionPosition(column), cell.top(), table_->columnWidth(column),
                         cell.height() + 2);
    chooser->show();
    chooser->setFocus();
    editor_ = chooser;
    return chooser;
  }
  // The numbers: a text editor over the cell.
  editor_ = table_->EditCell(row, column, 0, [this](int r, int c, std::optional<std::string> text, bool) {
    editor_ = nullptr;
    if (text) CommitCell(r, c, *text);
  });
  return editor_;
}

void CProcessEditorDlg::EndEditor(bool commit) {
  if (!editor_) return;
  // The callbacks set editor_ to null while the control is being ended, so the widget is held in a
  // local.
  QWidget* e = editor_;
  if (auto* chooser = dynamic_cast<MaskChooser*>(e)) {
    chooser->End(commit);
  } else if (auto* combo = dynamic_cast<platform::ui::CInPlaceCombo*>(e)) {
    // An index of -1 fails the range test in the combo's callback, so nothing is committed.
    if (!commit) combo->setCurrentIndex(-1);
    combo->EndEdit();
  } else if (auto* edit = dynamic_cast<platform::ui::CListItemEdit*>(e)) {
    // With the cell's own text put back, CommitCell finds no difference and changes nothing. This
    // needs edit_row_ and edit_column_ to still name the open cell.
    if (!commit) edit->setText(QString::fromStdString(Cell(edit_row_, edit_column_)));
    edit->EndEdit();
  }
  editor_ = nullptr;
}

void CProcessEditorDlg::CancelEdit() { EndEditor(false); }

// Returns 1 when the table can become steps; otherwise shows a message for the first problem found
// and returns 0. It reads only the cells and leaves def_ alone.
int CProcessEditorDlg::CheckStepTable() {
  auto fail = [](const std::string& text) {
    platform::ShowMessageBox(text);
    return 0;
  };
  if (Rows() == 0 || ProcessOperationCode(Cell(0, kOperation)) != kProcessDeposit)
    return fail("\nThe operation of the first step that must be \"Deposit\".");
  for (int r = 0; r < Rows(); ++r) {
    const int n = r + 1;
    const std::string empty = platform::StrFormat("The propertys cannot be empty. \nPlease input the property of step %d.", n);
    const std::string number(platform::TrimBlanks(Cell(r, kNumber)));
    if (number.empty()) return fail(empty);
    // A number that cannot be read becomes -1, which never equals a step number, as those start at
    // 1.
    if (platform::ParseInt32(number).value_or(-1) != n)
      return fail(platform::StrFormat("\nThe step no. must be the nonrepeated and increasing number. \nPlease check the step %d.", n));
    // Mask and Depth are tested in each row because an unused one holds "/" and so is not empty.
    for (int c : {kLayer, kOperation, kMask, kDepth})
      if (platform::TrimBlanks(Cell(r, c)).empty()) return fail(empty);
    const int32_t op = ProcessOperationCode(Cell(r, kOperation));
    // Written as a negation so that a NaN fails too; the angle test below has the same form. Its
    // bounds are exclusive: 90 passes, 0 and 180 do not.
    if (op != kProcessRelease && !(Real(Cell(r, kDepth)) > 0))
      return fail(platform::StrFormat("The Value of Depth must be a positive number. \nPlease check the Depth/Thickness of step %d.", n));
    if (op == kProcessEtch || op == kProcessImplant) {
      if (platform::TrimBlanks(Cell(r, kAngle)).empty()) return fail(empty);
      const double a = Real(Cell(r, kAngle));
      if (!(a > 0 && a < 180))
        return fail(platform::StrFormat("The Value of Angle must be bettwen 0 and 180. \nPlease check the Angle of step %d.", n));
    }
  }
  return 1;
}

// def_ is untouched if the check fails, but it is cleared before the rows are converted, so it is
// complete only when this returns 1.
int CProcessEditorDlg::BuildStepsFromList() {
  if (!CheckStepTable()) return 0;
  def_.ClearSteps();
  for (int r = 0; r < Rows(); ++r) {
    // After CheckStepTable, what this can still find is an empty Undercut, or an empty Angle in a
    // row that is neither etch nor implant.
    for (int c = 0; c < kColumns; ++c)
      if (platform::TrimBlanks(Cell(r, c)).empty()) {
        platform::ShowMessageBox(platform::StrFormat("Please input the property of step %d", r + 1));
        return 0;
      }
    auto s = std::make_unique<ProcessStep>();
    s->number = platform::ParseInt32(std::string(platform::TrimBlanks(Cell(r, kNumber)))).value_or(0);
    s->layer = std::string(platform::TrimBlanks(Cell(r, kLayer)));
    s->operation = ProcessOperationCode(Cell(r, kOperation));
    s->mask = std::string(platform::TrimBlanks(Cell(r, kMask)));
    s->depth = float(Real(Cell(r, kDepth)));
    // A "/" holds no number, so an unused angle, undercut or depth is stored as 0.
    s->angle = float(Real(Cell(r, kAngle)));
    s->undercut = float(Real(Cell(r, kUndercut)));
    def_.Steps().push_back(std::move(s));
  }
  def_.Recount();
  return 1;
}

void CProcessEditorDlg::UpdateTitle() {
  // Without a path the caption is plain and shows no star, even when the table has been changed.
  if (path_.empty()) return SetCaption("Process Editor");
  SetCaption("Process Editor - [" + ProcessFileName(path_) + (modified_ ? " *]" : "]"));
}

bool CProcessEditorDlg::ReadInto(const std::string& path) {
  table_->clear();
  const bool ok = def_.ReadProcessDefinitionFile(path, is_layer_);
  // The table is refilled even after a failed read, so it shows whatever def_ holds at that point.
  FillTable();
  return ok;
}

void CProcessEditorDlg::Save() {
  // The steps are built first because WriteToPath writes def_, not the table. SaveAs builds them
  // again since it is also a command of its own.
  if (!BuildStepsFromList()) {
    platform::ShowMessageBox("Failed to define Process Step.");
    return;
  }
  if (path_.empty()) return SaveAs();
  WriteToPath();
}

void CProcessEditorDlg::SaveAs() {
  if (!BuildStepsFromList()) {
    platform::ShowMessageBox("Failed to define Process Step");
    return;
  }
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "Select Process Definition File";
  request.filter = kFilter;
  request.default_extension = "CSP";
  request.initial_name = path_;
  // Replacing a file is asked for, as every other save of the editor does.
  request.overwrite_prompt = true;
  std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  // Without a chosen file, path_ and modified_ stay as they were.
  if (!chosen) return UpdateTitle();
  path_ = platform::WithDefaultExtension(*chosen, "csp");
  WriteToPath();
}

// Expects def_ to be freshly built by the caller. A failed write leaves modified_ as it was, so
// unsaved changes keep their star.
void CProcessEditorDlg::WriteToPath() {
  if (def_.WriteProcessDefinition(path_, is_layer_))
    modified_ = false;
  else
    platform::ShowMessageBox("Can't save '" + path_ + "' file.");
  def_.SetPath(path_);
  UpdateTitle();
}

// Returns 1 when the caller may go on and 0 when the user wants to keep editing. A table that has
// rows but no path is asked about even if nothing was changed.
int CProcessEditorDlg::AskToSave() {
  if (Rows() == 0) return 1;
  if (!modified_ && !path_.empty()) return 1;
  if (platform::ShowMessageBox(kChanged, "Process Editor", platform::MessageIcon::kQuestion,
                               platform::MessageButtons::kYesNo) != platform::IDYES)
    return 1;
  if (BuildStepsFromList()) {
    Save();
    return 1;
  }
  return platform::ShowMessageBox(kKeepEditing, "Process Editor", platform::MessageIcon::kQuestion,
                                  platform::MessageButtons::kYesNo) == platform::IDYES
             ? 0
             : 1;
}

void CProcessEditorDlg::Open() {
  if (!AskToSave()) return;
  const std::string chosen = RunFileDialog("Select Process Definition File", kFilter, "CSP", path_);
  if (chosen.empty()) return;
  path_ = chosen;
  if (!ReadInto(chosen)) {
    platform::ShowMessageBox("Can't read '" + ProcessFileName(chosen) + "' file.");
    // With the path cleared, a later Save asks for a name instead of writing over the file that
    // could not be read.
    path_.clear();
  }
  def_.SetPath(path_);
  modified_ = false;
  UpdateTitle();
}

void CProcessEditorDlg::AsText() {
  if (path_.empty()) {
    const std::string chosen = RunFileDialog("Select Process Definition File", kFilter, "CSP", "");
    if (chosen.empty()) return;
    path_ = chosen;
    if (!ReadInto(chosen)) {
      platform::ShowMessageBox("Can't read '" + chosen + "' file.");
      path_.clear();
      return;
    }
    def_.SetPath(path_);
    modified_ = false;
    UpdateTitle();
  }
  // A separate definition tries the file, so def_ and the table keep their state. What opens is
  // the file on disk, without edits not yet saved.
  CProcessDefinition check;
  if (check.ReadProcessDefinitionFile(path_, is_layer_))
    platform::ui::OpenDocument(path_);
  else
    platform::ShowMessageBox("Can't read '" + path_ + "' file.");
}

void CProcessEditorDlg::OnOK() {
  // Must come first: committing the open cell may set modified_, which the next line tests.
  EndEditor(true);
  if (Rows() == 0 || (!path_.empty() && !modified_)) return EndDialog(platform::IDOK);
  const int answer = platform::ShowMessageBox(kChanged, "Process Editor", platform::MessageIcon::kQuestion,
                                              platform::MessageButtons::kYesNo);
  if (answer == platform::IDYES) {
    if (BuildStepsFromList()) {
      Save();
      return EndDialog(platform::IDOK);
    }
    if (platform::ShowMessageBox(kKeepEditing, "Process Editor", platform::MessageIcon::kQuestion,
                                 platform::MessageButtons::kYesNo) != platform::IDYES)
      EndDialog(platform::IDOK);
    return;
  }
  // Declining to save still builds the steps, because the caller takes the edited definition from
  // def_. If the table fails, the dialog stays open.
  if (BuildStepsFromList()) return EndDialog(platform::IDOK);
  platform::ShowMessageBox("Failed to define Process Step.\nPlease complete the process definition.");
}

void CProcessEditorDlg::OnCancel() {
  // While a control is open, cancelling ends just that control; the dialog closes only on a
  // further cancel.
  if (editor_) return CancelEdit();
  if (!AskToSave()) return;
  // A caller that looks at the definition after a cancel finds no steps.
  def_.ClearSteps();
  EndDialog(platform::IDCANCEL);
}

void CProcessEditorDlg::OnCommand(int id) {
  switch (id) {
    case kOpen: return Open();
    case kAsText: return AsText();
    case kUp: return Up();
    case kDown: return Down();
    case kInsert: return Insert();
    case kDelete: return Delete();
    case kSave: return Save();
    case kSaveAs: return SaveAs();
    case kOk: return OnOK();
    default: return CDialog::OnCommand(id);
  }
}

void CProcessEditorDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (editor_) return EndEditor(true);
      return OnOK();
    case Qt::Key_Escape:
      if (editor_) return CancelEdit();
      return OnCancel();
    case Qt::Key_PageUp: return Up();
    case Qt::Key_PageDown: return Down();
    case Qt::Key_Insert: return Insert();
    case Qt::Key_Delete: return Delete();
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Arrow keys move from the last opened cell, so they do nothing until one has been opened.
      if (edit_row_ < 0) return;
      const int dr = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
      const int dc = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
      // The position stops at the table's edges and never enters column 0. The inner max keeps
      // clamp's upper bound from falling below its lower one in an empty table, where EditCell
      // then refuses row 0.
      EditCell(std::clamp(edit_row_ + dr, 0, std::max(0, Rows() - 1)), std::clamp(edit_column_ + dc, 1, kColumns - 1));
      return;
    }
    default: CDialog::keyPressEvent(event);
  }
}
