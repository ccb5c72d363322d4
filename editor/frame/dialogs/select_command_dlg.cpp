/*
 * Loads the command table into a sorted list and ends the dialog as soon as the current row
 * changes. A click, an arrow key and Choose all take that one path through currentItemChanged,
 * which sets chosen_ before EndDialog. The filling_ flag mutes the path while OnInitDialog
 * rebuilds the list.
 */
#include "editor/frame/dialogs/select_command_dlg.h"

#include <QListWidget>

#include "editor/commands/shortcut_manager.h"

CSelectCommandDlg::CSelectCommandDlg(QWidget* parent) : CDialog(parent, "Select Command") {}

bool CSelectCommandDlg::Build() {
  SetDialogSize(160, 200);
  auto* names = new QListWidget;
  names->setSortingEnabled(true);
  AddWidget(kNames, names, {7, 7, 146, 164});
  AddButton(platform::IDCANCEL, "Close", {103, 178, 50, 14}, true);
  // A pick by click or keys takes the name and ends the dialog.
  connect(names, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (filling_ || !item) return;
    chosen_ = item->text().toStdString();
    EndDialog(platform::IDOK);
  });
  return true;
}

bool CSelectCommandDlg::OnInitDialog() {
  chosen_.clear();
  auto* names = ItemAs<QListWidget>(kNames);
  filling_ = true;
  names->clear();
  for (const ShortcutCommand& c : CShortcutManager::CommandTable()) {
    // The first null or empty name ends the table.
    if (!c.name || !*c.name) break;
    names->addItem(QString::fromUtf8(c.name));
  }
  // With no current row, picking even the first row counts as a change.
  names->setCurrentRow(-1);
  filling_ = false;
  return true;
}

bool CSelectCommandDlg::Choose(const std::string& name) {
  auto* names = ItemAs<QListWidget>(kNames);
  const QList<QListWidgetItem*> found = names->findItems(QString::fromStdString(name), Qt::MatchExactly);
  if (found.isEmpty()) return false;
  names->setCurrentItem(found.front());
  return true;
}
