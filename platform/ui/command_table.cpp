#include "platform/ui/command_table.h"

#include <QMenu>

namespace platform::ui {

void CCommandTable::Add(int id, Handler handler, Predicate enabled, Predicate checked) {
  commands_[id] = Command{std::move(handler), std::move(enabled), std::move(checked)};
}

bool CCommandTable::IsEnabled(int id) const {
  const auto it = commands_.find(id);
  if (it == commands_.end()) return false;
  return !it->second.enabled || it->second.enabled();
}

bool CCommandTable::IsChecked(int id) const {
  const auto it = commands_.find(id);
  return it != commands_.end() && it->second.checked && it->second.checked();
}

bool CCommandTable::Execute(int id) {
  if (!IsEnabled(id)) return false;
  // A copy: the handler may replace its own entry.
  Handler handler = commands_[id].handler;
  if (handler) handler();
  return true;
}

void CCommandTable::UpdateAction(int id, QAction* action) const {
  action->setEnabled(IsEnabled(id));
  const auto it = commands_.find(id);
  const bool checkable = it != commands_.end() && static_cast<bool>(it->second.checked);
  action->setCheckable(checkable);
  if (checkable) action->setChecked(IsChecked(id));
}

void CCommandTable::Bind(int id, QAction* action) {
  // Menus made for one showing (context menus) leave their actions behind when they go.
  std::erase_if(actions_, [](const auto& entry) { return entry.second.isNull(); });
  actions_.emplace_back(id, action);
  QObject::connect(action, &QAction::triggered, action, [this, id, action] {
    Execute(id);
    // A checkable action toggles itself on a click; the table has the last word.
    UpdateAction(id, action);
  });
  UpdateAction(id, action);
}

void CCommandTable::AttachMenu(QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
    for (auto& [id, action] : actions_)
      if (action && menu->actions().contains(action.data())) UpdateAction(id, action);
  });
}

void CCommandTable::UpdateActions() {
  std::erase_if(actions_, [](const auto& entry) { return entry.second.isNull(); });
  for (auto& [id, action] : actions_) UpdateAction(id, action);
}

}  // namespace platform::ui
