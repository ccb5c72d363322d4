/*
 * Maps a selection to one of a fixed set of context menus and works out which commands each menu
 * holds. Apart from the empty-selection menu, whose list is fixed, the contents come from running
 * the view command rows' own enabling rule against sample selections, so a change to a rule also
 * changes the menus. Lists are built on first request and kept by menu id.
 */
#include "editor/frame/view/context_menus.h"

#include <map>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/frame/view/view_commands.h"

namespace {

constexpr int kAreas = kKindBox | kKindBoundary | kKindCircle | kKindEllipse;

const std::vector<ContextMenuDef> kMenus = {
    {kMenuOnePolygon, "One Polygon", "Polygon"},      {kMenuManyPolygons, "Many Polygons", "Polygon Many"},
    {kMenuOnePath, "One Path", "Path"},               {kMenuManyPaths, "Many Paths", "Path Many"},
    {kMenuOneInstance, "One Instance", "Instance"},   {kMenuManyInstances, "Many Instances", "Instance Many"},
    {kMenuOneText, "One Text", "Text"},               {kMenuManyTexts, "Many Texts", "Text Many"},
    {kMenuManyObjects, "Many Objects", "Many"},       {kMenuNoObject, "No Object", "None"},
};

// Selections that stand for a menu's class: a row belongs to the menu when its rule admits one of them.
struct Sample {
  int kinds[3];  // up to three selected objects (0: none)
};
// Order within a sample matters because the first kind is passed to the rule separately: box then
// path and path then box are both tried.
std::vector<Sample> SamplesOf(int menu) {
  switch (menu) {
    case kMenuOnePolygon: return {{{kKindBox}}, {{kKindBoundary}}, {{kKindCircle}}, {{kKindEllipse}}};
    case kMenuManyPolygons:
      return {{{kKindBox, kKindBox}}, {{kKindBoundary, kKindBox}}, {{kKindCircle, kKindEllipse}},
              {{kKindCircle, kKindBox}}};
    case kMenuOnePath: return {{{kKindPath}}};
    case kMenuManyPaths: return {{{kKindPath, kKindPath}}};
    case kMenuOneInstance: return {{{kKindInstance}}};
    case kMenuManyInstances: return {{{kKindInstance, kKindInstance}}};
    case kMenuOneText: return {{{kKindText}}};
    case kMenuManyTexts: return {{{kKindText, kKindText}}};
    case kMenuManyObjects:
      return {{{kKindBox, kKindPath}},     {{kKindPath, kKindBox}},     {{kKindBox, kKindText}},
              {{kKindInstance, kKindBox}}, {{kKindText, kKindInstance}}, {{kKindCircle, kKindPath, kKindText}}};
    default: return {};
  }
}

// Everything but the selection is set favourably, so the selection decides. For {box, path} the
// rule sees selected 2, first_kind box and one count for each kind.
bool Admits(const ViewCommandRow& row, const Sample& sample) {
  CViewCommandState s;
  s.has_view = s.has_edit_cell = s.project_open = true;
  s.clipboard_layout = true;
  for (int kind : sample.kinds) {
    if (!kind) continue;
    if (s.selected == 0) s.first_kind = kind;
    ++s.selected;
    // Slot i counts the kind whose value is 1 << i, so each sample entry must be a single bit.
    for (int i = 0; i < 7; ++i)
      if (kind == (1 << i)) ++s.kind_count[i];
  }
  return IsViewCommandEnabled(row, s);
}

std::vector<int> BuildItems(int menu) {
  std::vector<int> items;
  if (menu == kMenuNoObject) {
    // Select All, Enhanced Select, Paste, Paste with Coords, Layer Operation, then the point and levels.
    return {57642, 1308, 57637, 32857, 1331, 0, 1173, 0, 32930, 32931};
  }
  const std::vector<Sample> samples = SamplesOf(menu);
  ViewGroup group = kGroupSelection;
  for (const ViewCommandRow& row : ViewCommandRows()) {
    if (row.group != kGroupSelection && row.group != kGroupOperations && row.group != kGroupInstances) continue;
    // 32861 is skipped here because the fixed tail below adds it; otherwise it could appear twice.
    if (!row.reads_selection || row.id == 32861) continue;
    bool admitted = false;
    for (const Sample& sample : samples) admitted = admitted || Admits(row, sample);
    if (!admitted) continue;
    // Compares with the group of the last admitted row, so a group with no admitted rows leaves no
    // doubled separator.
    if (!items.empty() && row.group != group) items.push_back(0);
    group = row.group;
    items.push_back(row.id);
  }
  items.push_back(0);
  for (int id : {1173, 32879, 32861}) items.push_back(id);
  return items;
}

}  // namespace

const std::vector<ContextMenuDef>& ContextMenus() { return kMenus; }

const ContextMenuDef* FindContextMenu(int id) {
  for (const ContextMenuDef& m : kMenus)
    if (m.id == id) return &m;
  return nullptr;
}

int ContextMenuForKinds(int selected, int kinds) {
  if (selected <= 0) return kMenuNoObject;
  const bool many = selected > 1;
  // No bit outside the area kinds: box plus circle gives Many Polygons, while box plus path fails
  // this and each equality below, ending at Many Objects.
  if ((kinds & ~kAreas) == 0) return many ? kMenuManyPolygons : kMenuOnePolygon;
  if (kinds == kKindPath) return many ? kMenuManyPaths : kMenuOnePath;
  if (kinds == kKindInstance) return many ? kMenuManyInstances : kMenuOneInstance;
  if (kinds == kKindText) return many ? kMenuManyTexts : kMenuOneText;
  return kMenuManyObjects;
}

int ContextMenuForSelection(const CCell* edit_cell) {
  if (!edit_cell) return 0;
  int selected = 0, kinds = 0;
  // Null entries are not counted, so a selection of only nulls gives the No Object menu.
  for (CObj* o : edit_cell->Selection()) {
    if (!o) continue;
    ++selected;
    kinds |= o->GetKind();
  }
  return ContextMenuForKinds(selected, kinds);
}

// The returned reference stays valid as more menus are built, since std::map insertion does not
// move existing elements. An unknown id is checked first and gets an empty list; BuildItems would
// still give it the tail.
const std::vector<int>& ContextMenuItems(int id) {
  static std::map<int, std::vector<int>> built;
  auto it = built.find(id);
  if (it == built.end()) it = built.emplace(id, FindContextMenu(id) ? BuildItems(id) : std::vector<int>()).first;
  return it->second;
}
