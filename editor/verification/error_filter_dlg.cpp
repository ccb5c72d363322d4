/*
 * Shows the messages of a stored DRC or ERC result with check boxes and saves the checks to the
 * project's filter file. Opening builds rows_ from the result, then lays the filter file's checks
 * over it. The list takes its texts from rows_ by index, but holds the checks itself until OK
 * copies them back, so both must keep the same length and order.
 */
#include "editor/verification/error_filter_dlg.h"

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/verification/results/result_reader.h"
#include "platform/ui/striped_list.h"

namespace {
enum : int { kIdList = 1407, kIdAllSelect = 1405, kIdAllClear = 1406 };
}

CErrorFilterDlg::CErrorFilterDlg(CCellDoc* doc, int kind, QWidget* parent)
    : CDialog(parent, "Error Filter"), doc_(doc), kind_(kind) {}

std::string CErrorFilterDlg::GetFilterFilePath() const {
  CCommandHost* host = CommandHost();
  return ErrorFilterFilePath(host ? host->GetProject() : nullptr);
}

bool CErrorFilterDlg::Build() {
  SetDialogSize(257, 203);
  AddStatic(-1, "Error list", {7, 7, 60, 8});
  list_ = new platform::ui::CStripedListCtrl;
  AddWidget(kIdList, list_, {7, 18, 243, 158});
  list_->SetCheckBoxes(true);
  list_->SetColumns({{"Message", 470}});
  AddButton(kIdAllSelect, "All &Select", {7, 182, 50, 14});
  AddButton(kIdAllClear, "All C&lear", {61, 182, 50, 14});
  AddButton(1, "OK", {146, 182, 50, 14}, true);
  AddButton(2, "Cancel", {200, 182, 50, 14});
  return true;
}

bool CErrorFilterDlg::OnInitDialog() {
  ReadFilterFile();
  return true;
}

void CErrorFilterDlg::ReadFilterFile() {
  rows_.clear();
  CCommandHost* host = CommandHost();
  CCell* top = doc_ ? doc_->GetTopCell() : nullptr;
  if (!top || !host || !host->GetProject()) return;
  ResultReader reader;
  std::unique_ptr<CErrorList> list = reader.ReadBinResult(kind_, top->GetFolderPath(), "*");
  if (list) {
    rows_ = ErrorFilterRows(*list);
    CheckRowsFromFilterFile(GetFilterFilePath(), kind_, &rows_);
  }
  // The callback reads rows_ whenever the list asks for a text, so a later change of rows_ needs a
  // new SetRows.
  list_->SetRows(int(rows_.size()), [this](int row, int) { return rows_[size_t(row)].text; });
  for (size_t i = 0; i < rows_.size(); ++i) list_->SetChecked(int(i), rows_[i].checked);
}

void CErrorFilterDlg::OnCommand(int id) {
  if (id == kIdAllSelect || id == kIdAllClear) {
    // Only the list's boxes change here; rows_ keeps the old checks until OK, so Cancel writes
    // nothing.
    list_->SetAllChecked(id == kIdAllSelect);
    return;
  }
  CDialog::OnCommand(id);
}

void CErrorFilterDlg::OnOK() {
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].checked = list_->IsChecked(int(i));
  // The dialog closes whatever the write gave; a failure has said so.
  WriteFilterFile(GetFilterFilePath(), kind_, rows_);
  CDialog::OnOK();
}
