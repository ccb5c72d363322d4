/*
 * Lists the open levels in the order given, so the chosen row's index is also the level number
 * that Ask returns.
 */
#include "editor/frame/dialogs/set_level_dlg.h"

#include "platform/base/text.h"
#include "platform/ui/controls.h"

CSetLevelDlg::CSetLevelDlg(std::vector<std::string> names, QWidget* parent)
    : CDialog(parent, "Set Level"), names_(std::move(names)) {
  // The current level is the last one open.
  selected_ = names_.empty() ? -1 : int(names_.size()) - 1;
}

// {"TOP", "INV"} gives "TOP\t[Top Level = 0]" and "INV\t[Level   = 1]".
std::vector<std::string> CSetLevelDlg::RowTexts(const std::vector<std::string>& names) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < names.size(); ++i)
    rows.push_back(i == 0 ? names[i] + "\t[Top Level = 0]" : platform::StrFormat("%s\t[Level   = %d]", names[i].c_str(), int(i)));
  return rows;
}

bool CSetLevelDlg::Build() {
  SetDialogSize(186, 110);
  auto* list = new platform::ui::CListBox(ControlParent(), 16, false);
  for (const std::string& row : RowTexts(names_)) list->AddRow(row);
  AddWidget(kList, list, {7, 7, 118, 96});
  AddButton(platform::IDOK, "OK", {129, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {129, 24, 50, 14});
  return true;
}

void CSetLevelDlg::DoDataExchange(bool save) {
  ExchangeIndex(kList, selected_, save);
  // Copied only on save, so the preselected row never counts as an answer by itself.
  if (save) result_ = selected_;
}

int CSetLevelDlg::Ask(const std::vector<std::string>& names, QWidget* parent) {
  CSetLevelDlg dlg(names, parent);
  // The caller sees -1 both for a cancelled dialog and for OK without a row.
  if (dlg.DoModal() != platform::IDOK) return -1;
  return dlg.Result();
}
