#pragma once
// The cell window's context menus: which of the ten the select tool's right-button release opens for
// the edit cell's selection, their names and top popups, and what each holds. Qt-free; the frame shows
// them as menus of the view's commands (view_commands.h), each item keeping its rule.

#include <string>
#include <vector>

class CCell;

// Menu resource ids.
enum ContextMenuId : int {
  kMenuOnePolygon = 374,
  kMenuOnePath = 375,
  kMenuOneInstance = 376,
  kMenuOneText = 377,
  kMenuManyObjects = 378,
  kMenuNoObject = 379,
  kMenuManyPolygons = 381,
  kMenuManyPaths = 382,
  kMenuManyInstances = 383,
  kMenuManyTexts = 384,
};

struct ContextMenuDef {
  int id;
  const char* name;   // the name the menu is registered under ("One Polygon")
  const char* popup;  // its top popup ("Polygon")
};

// The ten menus in the order they are registered.
const std::vector<ContextMenuDef>& ContextMenus();
const ContextMenuDef* FindContextMenu(int id);

// The menu for a selection given by its size and the kinds it holds (a mask of ObjKind bits); every
// rectangle, polygon, circle or ellipse counts as a polygon.
int ContextMenuForKinds(int selected, int kinds);
// The menu for the edit cell's selection (one pass over it); 0 without a cell.
int ContextMenuForSelection(const CCell* edit_cell);

// The command ids of a menu, 0 for a separator, in menu order.
const std::vector<int>& ContextMenuItems(int id);
