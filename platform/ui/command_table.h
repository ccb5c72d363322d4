#pragma once
// Command ids with a handler and enable and check predicates. Menus and toolbars take their state from
// the table when they are about to show (and when UpdateActions runs at idle), not on every change, so
// predicates that walk the selection cost nothing until someone looks. Tests ask the table directly.

#include <QAction>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class QMenu;

namespace platform::ui {

class CCommandTable {
 public:
  using Handler = std::function<void()>;
  using Predicate = std::function<bool()>;

  // Adds or replaces a command. Without an enable predicate it is always enabled; without a check
  // predicate it is never checked.
  void Add(int id, Handler handler, Predicate enabled = {}, Predicate checked = {});
  bool Has(int id) const { return commands_.count(id) != 0; }
  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  // Runs the handler when the command exists and is enabled; false otherwise.
  bool Execute(int id);

  // Binds an action: triggering it executes `id`; its enabled and checked state follow the table.
  // Several actions may share an id (a menu item and a toolbar button).
  void Bind(int id, QAction* action);
  // Updates the bound actions of `menu` each time it is about to show.
  void AttachMenu(QMenu* menu);
  // Updates every bound action (call at idle, or after a change toolbars must show at once).
  void UpdateActions();

 private:
  struct Command {
    Handler handler;
    Predicate enabled;
    Predicate checked;
  };
  void UpdateAction(int id, QAction* action) const;

  std::map<int, Command> commands_;
  std::vector<std::pair<int, QPointer<QAction>>> actions_;
};

}  // namespace platform::ui
