#pragma once
// The menu bar's items beyond the project words' ones: the cell window's commands from the view command
// table (Cell, Edit, Create, Operation, Instance and View, with the Rulers, Snap Mode and Gravity
// submenus), the main window's own commands (Save and Read-only Project, Cell Operations, Find Cell,
// Read-only Cell, Replace Instance, the Option toolbar's setting toggles, Help, About, the colour map
// editor, unloading every cell), and the cell window's context menus. Every item runs its word echoed,
// as typing it would; its enabled and checked state come from one state snapshot of the active window.

#include <functional>
#include <string>

#include "editor/frame/view/view_commands.h"

class CMainFrame;
class CCellView;
class QMenu;
class QMenuBar;

class CViewMenus {
 public:
  explicit CViewMenus(CMainFrame& frame);
  ~CViewMenus();

  // The menus, in their places on the bar (called while the frame builds its menus).
  void AddProjectItems(QMenu* project);
  void AddCellItems(QMenu* cell);
  void AddEditingMenus(QMenuBar* bar);  // Edit, Create, Operation, Instance
  void FillViewMenu(QMenu* view);
  void AddHelpMenu(QMenuBar* bar);
  // Every view row and main-window command into the frame's command table (after the frame's own).
  void AddCommands();

  // The rules' snapshot of the active window.
  const CViewCommandState& State();
  void InvalidateState() { cache_.Invalidate(); }
  const CViewCommandStateCache& StateCache() const { return cache_; }
  // Runs a row on the active window: its echo and word, or its own handler.
  void RunRow(const ViewCommandRow& row);

  // A context menu of the view at its client pixel; returns when it closed. Tests install a hook that
  // receives the menu instead of showing it (`menu` is destroyed after the call).
  void ShowContextMenu(CCellView* view, int menu_id, int x, int y);
  using ContextMenuHook = std::function<void(QMenu& menu, int menu_id, int x, int y)>;
  static ContextMenuHook SetContextMenuHook(ContextMenuHook hook);
  // Fills `menu` with a context menu's items, bound to the command table.
  void FillContextMenu(QMenu* menu, int menu_id);

  // The bar's menus and the ten context menus as indented "id<TAB>text<TAB>enabled<TAB>checked" lines
  // (text without its key; a submenu's line has id 0, a separator is "-").
  std::string Listing();

 private:
  CMainFrame& frame_;
  CViewCommandStateCache cache_;
};

