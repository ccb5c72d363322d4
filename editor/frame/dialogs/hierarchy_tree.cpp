/*
 * Nodes live in one vector and refer to each other by index, and expanding a node appends its
 * children, so the tree grows on demand. A search goes down only where Holds finds the name in or
 * below a cell. Holds judges cells, while the tree also cuts off repeated ancestors, so a descent
 * can still come back empty and the search moves on to the next child. PrepareMemo must run before
 * Holds or SearchChildren, because the memo serves one name at a time.
 */
#include "editor/frame/dialogs/hierarchy_tree.h"

#include <algorithm>
#include <unordered_set>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "platform/base/text.h"

namespace {

void SortByName(std::vector<CCell*>* cells) {
  std::stable_sort(cells->begin(), cells->end(), [](const CCell* a, const CCell* b) {
    return platform::CompareNoCase(a->GetName(), b->GetName()) < 0;
  });
}

}  // namespace

CHierarchyTree::CHierarchyTree(const CProject* project) {
  if (!project) return;
  root_text_ = project->GetBaseName();
  const auto& top = project->TopCells();
  for (int i = 0; i < top.GetSize(); ++i)
    if (CCell* c = top.GetAt(i)) top_.push_back(c);
  SortByName(&top_);
  nodes_.push_back(Node{});
}

const std::string& CHierarchyTree::Text(int node) const {
  const CCell* cell = nodes_[size_t(node)].cell;
  return cell ? cell->GetName() : root_text_;
}

// The walk starts at the parent, so a node does not count as its own ancestor.
bool CHierarchyTree::OnOwnPath(int node, const CCell* cell) const {
  for (int n = Parent(node); n != kNone; n = Parent(n))
    if (nodes_[size_t(n)].cell == cell) return true;
  return false;
}

std::vector<CCell*> CHierarchyTree::OrderedChildren(CCell* cell) const {
  std::vector<CCell*> out;
  std::unordered_set<const CCell*> seen;
  auto& links = cell->Children();
  for (int i = 0; i < links.GetSize(); ++i)
    if (CCell* c = links.GetAt(i); c && seen.insert(c).second) out.push_back(c);
  SortByName(&out);
  return out;
}

bool CHierarchyTree::HasChildren(int node) const {
  const Node& n = nodes_[size_t(node)];
  if (n.filled) return !n.children.empty();
  if (!n.cell) return !top_.empty();
  if (OnOwnPath(node, n.cell)) return false;
  auto& links = n.cell->Children();
  for (int i = 0; i < links.GetSize(); ++i)
    if (links.GetAt(i)) return true;
  return false;
}

const std::vector<int>& CHierarchyTree::Children(int node) {
  if (!nodes_[size_t(node)].filled) {
    nodes_[size_t(node)].filled = true;
    CCell* cell = nodes_[size_t(node)].cell;
    std::vector<CCell*> cells;
    if (!cell)
      cells = top_;
    else if (!OnOwnPath(node, cell))
      cells = OrderedChildren(cell);
    // New indices are gathered in a local list and the node is looked up again by index, because
    // push_back may move all nodes. For the same reason a reference returned by an earlier call
    // does not outlive the making of other nodes.
    std::vector<int> made;
    for (CCell* c : cells) {
      made.push_back(int(nodes_.size()));
      nodes_.push_back(Node{c, node, false, {}});
    }
    nodes_[size_t(node)].children = std::move(made);
  }
  return nodes_[size_t(node)].children;
}

void CHierarchyTree::PrepareMemo(const std::string& name) {
  if (memo_valid_ && memo_name_ == name) return;
  memo_.clear();
  memo_name_ = name;
  memo_valid_ = true;
}

// Whether the cell or a cell below it bears the name. A cell met again on the walk below itself adds
// nothing there (the tree ends such a path before it repeats); a "no" that leaned on such a meeting is
// not kept, since the same cell reached from elsewhere may see more.
bool CHierarchyTree::Holds(CCell* cell, const std::string& name) {
  uint8_t& state = memo_[cell];
  if (state >= 2) return state == 2;
  if (state == 1) {
    cycle_seen_ = true;
    return false;
  }
  state = 1;
  // The flag is cleared so that this cell's verdict rests only on meetings below it, then joined
  // with the saved value for the callers above. If A places B and B places A, a failed walk from A
  // leaves both at 0.
  const bool outer_cycle = cycle_seen_;
  cycle_seen_ = false;
  bool holds = platform::EqualsNoCase(cell->GetName(), name);
  auto& links = cell->Children();
  for (int i = 0; !holds && i < links.GetSize(); ++i)
    if (CCell* c = links.GetAt(i)) holds = Holds(c, name);
  memo_[cell] = holds ? 2 : cycle_seen_ ? 0 : 3;
  cycle_seen_ = cycle_seen_ || outer_cycle;
  return holds;
}

int CHierarchyTree::SearchChildren(int node, const std::string& name, size_t first_child) {
  if (!HasChildren(node)) return kNone;
  for (size_t i = first_child; i < Children(node).size(); ++i) {
    const int child = Children(node)[i];
    if (!Holds(Cell(child), name)) continue;
    const int found = FindInSubtree(child, name);
    // On the path A, B, A a search for "B" below the first B enters the second A, which holds the
    // name but has no children here, and gets kNone.
    if (found != kNone) return found;
  }
  return kNone;
}

int CHierarchyTree::FindInSubtree(int from, const std::string& name) {
  if (IsEmpty()) return kNone;
  PrepareMemo(name);
  if (CCell* cell = Cell(from)) {
    if (platform::EqualsNoCase(cell->GetName(), name)) return from;
    if (!Holds(cell, name)) return kNone;
  }
  return SearchChildren(from, name, 0);
}

int CHierarchyTree::FindNext(int from, const std::string& name) {
  if (IsEmpty()) return kNone;
  PrepareMemo(name);
  int found = SearchChildren(from, name, 0);
  // Each turn climbs one level and starts after the node just left, since that node and its
  // earlier siblings precede the current position.
  for (int node = from; found == kNone && Parent(node) != kNone; node = Parent(node)) {
    const std::vector<int>& siblings = Children(Parent(node));
    const size_t at = size_t(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
    found = SearchChildren(Parent(node), name, at + 1);
  }
  return found;
}
