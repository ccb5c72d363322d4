#include "converter/app/selection_dialogs.h"

#include <QTreeWidget>

#include "formats/project_file.h"
#include "platform/base/files.h"
#include "platform/ui/controls.h"

namespace converter {

std::vector<std::string> ReadProjectCells(const std::string& project_path) {
  std::string text;
  formats::project_file::ProjectFileData data;
  if (!platform::ReadWholeFile(project_path, &text)) return {};
  formats::project_file::ParseProjectFile(text, formats::project_file::ParseOptions::Converter(), &data, false);
  std::set<std::string> names;
  for (const auto& c : data.cells) names.insert(c.name);
  return {names.begin(), names.end()};
}

CTopCellDlg::CTopCellDlg(std::vector<std::string> cells, std::string& name)
    : CDialog(nullptr, "Top Cell"), cells_(std::move(cells)), name_(name) {}

QTreeWidget* CTopCellDlg::List() const { return ItemAs<QTreeWidget>(1044); }

bool CTopCellDlg::Build() {
  SetDialogSize(170, 180);
  auto* list = new platform::ui::CReportList(nullptr, {{"Cell Name", 225}});
  AddWidget(1044, list, {5, 5, 160, 150});
  list->setAllColumnsShowFocus(true);
  {
    platform::ui::RedrawSuspender quiet(list);
    for (size_t i = 0; i < cells_.size(); ++i) {
      const int row = list->AddRow({cells_[i]});
      QTreeWidgetItem* item = list->topLevelItem(row);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, i == 0 ? Qt::Checked : Qt::Unchecked);
    }
  }
  // A click clears every other mark, so the clicked cell ends as the only one checked.
  QObject::connect(list, &QTreeWidget::itemChanged, this, [this, list](QTreeWidgetItem* changed, int) {
    if (adjusting_ || changed->checkState(0) != Qt::Checked) return;
    adjusting_ = true;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i) != changed) list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    adjusting_ = false;
  });
  AddButton(platform::IDOK, "OK", {30, 162, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {90, 162, 50, 14});
  return true;
}

void CTopCellDlg::OnOK() {
  QTreeWidget* list = List();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->checkState(0) == Qt::Checked) name_ = list->topLevelItem(i)->text(0).toStdString();
  EndDialog(platform::IDOK);
}

}  // namespace converter
