/*
 * Collects and orders cells, and builds tree items that carry a cell pointer and an image number
 * in data roles of their own. A set from SelfAndAncestors can be given to SortedPlainCells to
 * leave cells out, and the sorted list to AddCellItems, which makes its items through NewTreeItem.
 * CellOfItem and ImageOfItem read those roles back. The items hold bare pointers, so FindCellItem,
 * which reads names through them, needs the cells to be still alive.
 */
#include "editor/dialogs/instance/cell_tree.h"

#include <QImage>
#include <QTreeWidget>
#include <algorithm>
#include <string>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/frame/panes/project_pane.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

constexpr int kCellRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// Names that differ only in case are ordered by bytes, so "Via" comes before "via" whatever the
// input order.
bool NameBefore(const CCell* a, const CCell* b) {
  const int c = platform::CompareNoCase(a->GetName(), b->GetName());
  return c != 0 ? c < 0 : a->GetName() < b->GetName();
}

}  // namespace

const QIcon& CellTreeIcon(int image) {
  // Cut from the strip once, on the first call; the vector never changes afterwards, so returned
  // references stay valid.
  static const std::vector<QIcon> icons = platform::ui::IconsFromStrip(ProjectTreeStrip(), 16, Qt::white);
  return icons[size_t(std::clamp(image, 0, int(icons.size()) - 1))];
}

std::unordered_set<const CCell*> SelfAndAncestors(const CCell* cell) {
  std::unordered_set<const CCell*> set;
  if (!cell) return set;
  std::vector<const CCell*> pending{cell};
  set.insert(cell);
  while (!pending.empty()) {
    const CCell* c = pending.back();
    pending.pop_back();
    // The insert tells whether a cell is new, so one reached by two routes is queued once and the
    // walk ends.
    for (CCell* p : const_cast<CCell*>(c)->Parents())
      if (p && set.insert(p).second) pending.push_back(p);
  }
  return set;
}

std::vector<CCell*> SortedPlainCells(const CProject& project, const std::unordered_set<const CCell*>* left_out) {
  std::vector<CCell*> cells;
  cells.reserve(size_t(project.Cells().GetSize()));
  for (CCell* c : project.Cells())
    if (c && c->IsPlainCell() && !(left_out && left_out->count(c))) cells.push_back(c);
  SortCellsByName(&cells);
  return cells;
}

void SortCellsByName(std::vector<CCell*>* cells) {
  // The keys sit together in one array: comparing through the cells themselves, spread over the heap,
  // costs a cache miss per comparison and makes a sort of 100,000 names several times slower.
  struct Key {
    std::string folded;
    CCell* cell;
  };
  std::vector<Key> keys;
  keys.reserve(cells->size());
  for (CCell* c : *cells) keys.push_back({platform::ToLowerAscii(c->GetName()), c});
  // NameBefore, which reads through the cell pointers, runs only when the folded names tie.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.folded != b.folded ? a.folded < b.folded : NameBefore(a.cell, b.cell);
  });
  for (size_t i = 0; i < keys.size(); ++i) (*cells)[i] = keys[i].cell;
}

CCell* CellOfItem(const QTreeWidgetItem* item) {
  return item ? static_cast<CCell*>(item->data(0, kCellRole).value<void*>()) : nullptr;
}

// A null item gives -1, but an item whose image was never set gives 0.
int ImageOfItem(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : -1; }

void SetItemImage(QTreeWidgetItem* item, int image) {
  item->setIcon(0, CellTreeIcon(image));
  item->setData(0, kImageRole, image);
}

QTreeWidgetItem* NewTreeItem(const std::string& text, int image, CCell* cell) {
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  SetItemImage(item, image);
  // Stored as void*, the type CellOfItem asks for, so the two must change together.
  if (cell) item->setData(0, kCellRole, QVariant::fromValue(static_cast<void*>(cell)));
  return item;
}

// The parent item or the tree owns the item from here on.
QTreeWidgetItem* AddTreeItem(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* item) {
  if (parent)
    parent->addChild(item);
  else
    tree->addTopLevelItem(item);
  return item;
}

void AddCellItems(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<CCell*>& cells,
                  const std::function<int(const CCell&)>& image) {
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(cells.size()));
  for (CCell* c : cells) items.append(NewTreeItem(c->GetName(), image(*c), c));
  if (parent)
    parent->addChildren(items);
  else
    tree->addTopLevelItems(items);
}

QTreeWidgetItem* FindCellItem(QTreeWidget* tree, const std::string& name) {
  if (!tree) return nullptr;
  std::vector<QTreeWidgetItem*> pending;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) pending.push_back(tree->topLevelItem(i));
  // The last item pushed is looked at first, so of two siblings bound to cells of the same name
  // the lower one is returned.
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    if (const CCell* c = CellOfItem(item); c && c->GetName() == name) return item;
    for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
  }
  return nullptr;
}
