#include "engine/netlist/hcell_tree.h"

#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/netlist/nodal_table.h"

namespace engine {
namespace {

struct TreeBuild {
  std::deque<HcellTreeNode>* nodes;
  std::unordered_map<const CellRecord*, HcellTreeNode*> node_of_cell;
  std::set<std::pair<const HcellTreeNode*, const CellRecord*>> walked;
};

bool IsPlacement(const ShapeRecord* s) { return s->kind == kShapeInstance || s->kind == kShapeArray; }

// The longest placement path below `cell` (in levels), memoised; -1 for a cell placed inside itself.
int Depth(const CellRecord* cell, std::unordered_map<const CellRecord*, int>* memo) {
  const auto found = memo->find(cell);
  if (found != memo->end()) return found->second;
  (*memo)[cell] = -1;  // on the path: meeting it again is a cycle
  int deepest = 0;
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    if (!IsPlacement(s) || !s->placed.child) continue;
    const int below = Depth(s->placed.child, memo);
    if (below < 0) return -1;
    deepest = std::max(deepest, below + 1);
    if (deepest > kMaxHierarchyDepth) break;
  }
  (*memo)[cell] = deepest;
  return deepest;
}

HcellTreeNode* FindOrAddTreeChild(TreeBuild& b, HcellTreeNode* parent, CellRecord* cell) {
  for (HcellTreeNode* c = parent->child; c; c = c->sibling)
    if (c->cell == cell) return c;
  const auto found = b.node_of_cell.find(cell);
  if (found != b.node_of_cell.end()) return found->second;
  b.nodes->push_back(HcellTreeNode{cell, nullptr, parent->child});
  HcellTreeNode* node = &b.nodes->back();
  parent->child = node;
  b.node_of_cell.emplace(cell, node);
  return node;
}

// Iterative, so that the walk needs no stack as deep as the hierarchy; a placed HCELL gets its node when
// the walk reaches it, in the order the recursive walk would give.
void AddHcellTreeChildren(TreeBuild& b, HcellTreeNode* root, CellRecord* top) {
  struct Item {
    HcellTreeNode* parent;
    CellRecord* cell;
  };
  std::vector<Item> pending = {{nullptr, top}};
  std::vector<Item> next;
  while (!pending.empty()) {
    const Item item = pending.back();
    pending.pop_back();
    HcellTreeNode* node = !item.parent ? root : item.cell->hcell ? FindOrAddTreeChild(b, item.parent, item.cell) : item.parent;
    if (!b.walked.emplace(node, item.cell).second) continue;
    next.clear();
    for (const ShapeRecord* s = item.cell->placements; s; s = s->next)
      if (IsPlacement(s) && s->placed.child) next.push_back({node, s->placed.child});
    pending.insert(pending.end(), next.rbegin(), next.rend());
  }
}

}  // namespace

bool BuildHcellTree(HcellTreeNode** root) {
  *root = nullptr;
  CRunContext& run = CurrentRun();
  CellRecord* top = run.top_cell;
  if (!top) return false;
  std::unordered_map<const CellRecord*, int> memo;
  const int depth = Depth(top, &memo);
  if (depth < 0 || depth >= kMaxHierarchyDepth) {
    LogRunMessage("ERROR> THE DEPTH OF HIERARCHY HAS SOME PROBLEM.");
    MarkRunFailed();
    return false;
  }
  CNetState& state = NetState();
  state.tree_nodes.clear();
  state.tree_nodes.push_back(HcellTreeNode{top, nullptr, nullptr});
  TreeBuild b{&state.tree_nodes, {}, {}};
  b.node_of_cell.emplace(top, &state.tree_nodes.front());
  AddHcellTreeChildren(b, &state.tree_nodes.front(), top);
  *root = &state.tree_nodes.front();
  return true;
}

}  // namespace engine
