#pragma once
// The toolbars of a main window that the user may change: the standard toolbars with their default
// buttons, and a fixed number of user toolbars made, renamed and deleted by the user. Every button is a
// command of a command table; the commands offered for buttons come in named categories. The buttons of
// every bar and the user toolbars' names are kept as profile values, so the bars come back as they were
// left (their places are the main window's saved state, restored after these bars exist).

#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/profile.h"
#include "platform/ui/command_table.h"

namespace platform::ui {

class CToolbarSet {
 public:
  // How menus and bars look, offered by the customisation dialog.
  enum MenuAnimation : int { kNoAnimation = 0, kUnfold = 1, kSlide = 2, kFade = 3 };
  struct Look {
    bool menu_shadows = true;
    bool text_labels = false;  // text under the buttons' images
    bool look_2000 = false;    // buttons drawn raised, not flat
    int menu_animation = kNoAnimation;
    bool operator==(const Look&) const = default;
  };

  struct Command {
    int id;
    std::string text;  // as the button shows it, without ampersands
  };
  struct Category {
    std::string name;
    std::vector<Command> commands;
  };

  CToolbarSet(QMainWindow* window, CCommandTable* table, int user_slots);
  ~CToolbarSet();
  CToolbarSet(const CToolbarSet&) = delete;
  CToolbarSet& operator=(const CToolbarSet&) = delete;

  // A standard toolbar with its buttons as built (0: a separator); they are what Reset gives back.
  void AddStandard(QToolBar* bar);
  // The text of a command's button (the categories give the rest).
  void SetCommandText(int id, const std::string& text);
  std::string CommandText(int id) const;
  void SetCategories(std::vector<Category> categories) { categories_ = std::move(categories); }
  const std::vector<Category>& Categories() const { return categories_; }

  // Every bar: the standard ones, then the user toolbars that exist.
  std::vector<QToolBar*> Bars() const;
  bool IsStandard(const QToolBar* bar) const;
  int UserSlots() const { return int(user_.size()); }
  // Null when slot `n` has no toolbar.
  QToolBar* UserToolbar(int n) const;
  // The slot of the new toolbar, or -1 (an empty or used name, or every slot taken).
  int CreateUserToolbar(const std::string& name);
  bool RenameUserToolbar(int n, const std::string& name);
  bool DeleteUserToolbar(int n);

  // Button ids of a bar (0: a separator).
  std::vector<int> Buttons(const QToolBar* bar) const;
  // Inserts a button before `position` (-1: at the end); false for an unknown bar or command 0.
  bool AddButton(QToolBar* bar, int id, int position = -1);
  bool AddSeparator(QToolBar* bar, int position = -1);
  bool RemoveButton(QToolBar* bar, int index);
  // A standard bar gets its default buttons back; a user toolbar is emptied. Nothing else is added.
  void Reset(QToolBar* bar);
  // Moves button `index` of `from` before `position` of `to` (-1: at the end; the position counts the
  // buttons as they are before the move). A null `to` removes the button. False for an unknown bar or
  // index.
  bool MoveButton(QToolBar* from, int index, QToolBar* to, int position);

  // Quick customisation: with Alt held, a button dragged to a place on any bar of the set moves there,
  // and one dropped off the bars is removed; no dialog needed. Each bar also gets a drop-down at its end
  // listing its default buttons (a user toolbar: its own), each checked while the bar has it; choosing
  // one removes it or puts it back behind its default neighbour. Off until enabled.
  void EnableQuickCustomize(bool on);
  bool QuickCustomizeEnabled() const { return quick_ != nullptr; }
  // Where a drop at the global point lands: the bar and the position before which the button goes
  // (-1: the end); a null bar when the point is on no bar of the set.
  std::pair<QToolBar*, int> DropTarget(QPoint global) const;
  // The drop-down's menu as it is about to show.
  void FillQuickCustomizeMenu(QToolBar* bar, QMenu* menu);

  const Look& GetLook() const { return look_; }
  // Applies the look to the window's menus and to every bar.
  void SetLook(const Look& look);
  void ApplyLook();
  // The shadow setting for a menu made after the look was set (a popup made on demand).
  void ApplyLookTo(QMenu* menu) const;

  // Kept in the profile section: "UserToolbar<n>" (the name), "Buttons-<bar object name>" (the ids,
  // comma separated), "MenuShadows", "TextLabels", "Look2000" and "MenuAnimation". Unknown ids and
  // damaged values are skipped.
  void Save(CProfile& profile, const char* section) const;
  void Restore(const CProfile& profile, const char* section);

 private:
  bool CreateUserToolbarAt(int n, const std::string& name);
  QAction* MakeButton(QToolBar* bar, int id, QAction* before);
  void SetButtons(QToolBar* bar, const std::vector<int>& ids);
  static std::string UserObjectName(int n);
  void ApplyLookTo(QToolBar* bar) const;
  // A bar's actions without its drop-down.
  static QList<QAction*> ButtonActions(const QToolBar* bar);
  static QAction* DropDownAction(const QToolBar* bar);
  void ShowDropDown(QToolBar* bar, bool on);
  void ToggleDefaultButton(QToolBar* bar, int id, const std::vector<int>& defaults);
  class QuickCustomizeFilter;

  QMainWindow* window_;
  CCommandTable* table_;
  std::vector<std::pair<QToolBar*, std::vector<int>>> standard_;
  std::vector<QToolBar*> user_;
  std::vector<Category> categories_;
  std::vector<std::pair<int, std::string>> texts_;
  Look look_;
  std::unique_ptr<QuickCustomizeFilter> quick_;
};

}  // namespace platform::ui
