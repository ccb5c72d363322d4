/*
 * Finds which HCELLs are placed under which, and where. BuildHcellTree must run first: it refuses
 * cyclic or too deep placements, and the recursive walks after it rely on that to end. Its tree
 * then drives ForEachTreeCellChildrenFirst, which hands cells to WriteInstanceTables and names
 * those that need a history in WritePlacementHistories. Both writers take coordinates from the
 * placements themselves, composing one placement into the next on the way down. Collect stops at
 * the first HCELL on a path, while RecordPlacements goes on through it. CHcellBelow prunes both
 * walks.
 */
#include "engine/netlist/hcell_tree.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/layers/instance_tables.h"
#include "engine/layers/placed_elements.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/nodal_table.h"

namespace engine {
namespace {

// Working state of one tree build. The nodes sit in a deque because the tree and the map keep
// pointers to them, which push_back on a deque leaves valid; a vector would move them.
struct TreeBuild {
  std::deque<HcellTreeNode>* nodes;
  std::unordered_map<const CellRecord*, HcellTreeNode*> node_of_cell;
  // Keyed by node and cell together: a plain cell placed under two HCELLs must be walked for each
  // of them, since its HCELLs are looked up under both nodes, but repeated placements under one
  // node add nothing.
  std::set<std::pair<const HcellTreeNode*, const CellRecord*>> walked;
};

bool IsPlacement(const ShapeRecord* s) { return s->kind == kShapeInstance || s->kind == kShapeArray; }

// The longest placement path below `cell` (in levels), memoised; -1 for a cell placed inside itself.
int Depth(const CellRecord* cell, std::unordered_map<const CellRecord*, int>* memo) {
  // A finished cell answers from the memo, so a cell placed many times is measured once. A leaf
  // has depth 0, and a top placing A, which places B, has depth 2.
  const auto found = memo->find(cell);
  if (found != memo->end()) return found->second;
  (*memo)[cell] = -1;  // on the path: meeting it again is a cycle
  int deepest = 0;
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    if (!IsPlacement(s) || !s->placed.child) continue;
    const int below = Depth(s->placed.child, memo);
    // The cells on the path keep their -1 in the memo, so the failure reaches the top cell
    // whichever way they are met again.
    if (below < 0) return -1;
    deepest = std::max(deepest, below + 1);
    // Past the limit the exact depth no longer matters, because BuildHcellTree refuses it anyway.
    if (deepest > kMaxHierarchyDepth) break;
  }
  (*memo)[cell] = deepest;
  return deepest;
}

HcellTreeNode* FindOrAddTreeChild(TreeBuild& b, HcellTreeNode* parent, CellRecord* cell) {
  for (HcellTreeNode* c = parent->child; c; c = c->sibling)
    if (c->cell == cell) return c;
  // A cell that already has a node elsewhere is returned without being linked under this parent,
  // so the structure stays a tree and each cell has one node.
  const auto found = b.node_of_cell.find(cell);
  if (found != b.node_of_cell.end()) return found->second;
  // The new node goes in front of its siblings, so a child list runs from the last found to the
  // first found.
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
    // A cell that is no HCELL gets no node: its placements count for the nearest HCELL above it,
    // or for the top.
    HcellTreeNode* node = !item.parent ? root : item.cell->hcell ? FindOrAddTreeChild(b, item.parent, item.cell) : item.parent;
    if (!b.walked.emplace(node, item.cell).second) continue;
    next.clear();
    for (const ShapeRecord* s = item.cell->placements; s; s = s->next)
      if (IsPlacement(s) && s->placed.child) next.push_back({node, s->placed.child});
    // Pushed in reverse because the stack pops from its end: placements A, B go on as B, A, so A
    // and all below it are walked before B.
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
  // A depth of 99 passes and 100 is refused. This has to come before the walks below, which have
  // no depth limit.
  if (depth < 0 || depth >= kMaxHierarchyDepth) {
    LogRunMessage("ERROR> THE DEPTH OF HIERARCHY HAS SOME PROBLEM.");
    MarkRunFailed();
    return false;
  }
  CNetState& state = NetState();
  // Discards the nodes of an earlier tree, so pointers into that one are invalid from here on.
  state.tree_nodes.clear();
  state.tree_nodes.push_back(HcellTreeNode{top, nullptr, nullptr});
  TreeBuild b{&state.tree_nodes, {}, {}};
  // With the top registered, it can never get a second node.
  b.node_of_cell.emplace(top, &state.tree_nodes.front());
  AddHcellTreeChildren(b, &state.tree_nodes.front(), top);
  *root = &state.tree_nodes.front();
  return true;
}

}  // namespace engine

namespace engine {
namespace {

// Whether an HCELL is placed anywhere below the cell, memoised over the cell graph, so that the walks
// below never enter a subtree that cannot give a record.
class CHcellBelow {
 public:
  // Stops at the first HCELL found. Placements without a child or a placement count for nothing,
  // as in the walks that ask.
  bool Below(const CellRecord* cell) {
    const auto found = memo_.find(cell);
    if (found != memo_.end()) return found->second;
    memo_[cell] = false;  // a cycle was refused with the tree
    bool below = false;
    for (const ShapeRecord* s = cell->placements; s && !below; s = s->next)
      if (IsPlacement(s) && s->placed.child && s->placed.placement)
        below = s->placed.child->hcell || Below(s->placed.child);
    memo_[cell] = below;
    return below;
  }

 private:
  std::unordered_map<const CellRecord*, bool> memo_;
};

// Adds one record for each HCELL placement reached through plain cells only. A 3 by 2 array of an
// HCELL gives one record with 3 columns and 2 rows; the same array of a plain cell holding one
// HCELL gives 6 records, because plain arrays are expanded element by element.
bool Collect(const CellRecord* cell, const PlacementRecord& so_far, CHcellBelow* below,
             std::vector<InstanceRecord>* records) {
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    if (!IsPlacement(s)) continue;
    const PlacedBody& p = s->placed;
    const CellRecord* child = p.child;
    if (!child || !p.placement || (!child->hcell && !below->Below(child))) continue;
    // A 1 by 1 array is recorded as a single placement, with the columns and rows of the record
    // left at 0.
    const bool array = s->kind == kShapeArray && (p.columns > 1 || p.rows > 1);
    if (child->hcell) {
      InstanceRecord r{};
      r.child_id = child->id;
      // The record starts zeroed and its last byte is never copied over, so a long name is cut but
      // still terminated.
      std::memcpy(r.child_name, child->name, strnlen(child->name, sizeof r.child_name - 1));
      PlacementRecord composed = *p.placement;
      if (!ComposePlacement(&composed, &so_far)) return false;
      // A box whose low corner lies above its high corner marks a cell without extent.
      // Transforming it would give a meaningless box, so the record gets a point at the
      // placement's offset.
      const bool empty = child->box[0] > child->box[2] || child->box[1] > child->box[3];
      bool boxed = true;
      if (array) {
        r.columns = p.columns;
        r.rows = p.rows;
        r.column_step = p.column_step;
        r.row_step = p.row_step;
        // The array's box already covers all elements in the coordinates of the placing cell, so
        // it takes the outer placement, not the composed one.
        boxed = TransformBox(p.box, r.box, so_far.m);
      } else if (!empty) {
        boxed = TransformBox(child->box, r.box, composed.m);
      } else {
        r.box[0] = r.box[2] = composed.offset_x;
        r.box[1] = r.box[3] = composed.offset_y;
      }
      if (!boxed) return false;
      StorePlacementInRecord(composed, &r);
      records->push_back(r);
      continue;
    }
    if (!ForEachPlacedElement(s, so_far, [&](const PlacementRecord& placement) {
          return Collect(child, placement, below, records);
        }))
      return false;
  }
  return true;
}

// Goes down the child list before visiting the node itself and loops over siblings, so recursion
// is only as deep as the tree. A false from visit ends the whole walk.
bool VisitChildrenFirst(const HcellTreeNode* node, std::unordered_map<const CellRecord*, bool>* seen,
                        const std::function<bool(const CellRecord*)>& visit) {
  for (; node; node = node->sibling) {
    if (node->child && !VisitChildrenFirst(node->child, seen, visit)) return false;
    if (!node->cell || !seen->emplace(node->cell, true).second) continue;
    if (!visit(node->cell)) return false;
  }
  return true;
}

// Unlike Collect, this goes on below an HCELL and expands HCELL arrays too, so an HCELL placed
// twice inside another that is itself placed 3 times gets 6 records.
bool RecordPlacements(const CellRecord* cell, const PlacementRecord& so_far, CHcellBelow* below,
                      std::unordered_map<const CellRecord*, std::vector<PlacementHistoryRecord>>* histories) {
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    if (!IsPlacement(s)) continue;
    const PlacedBody& p = s->placed;
    const CellRecord* child = p.child;
    if (!child || !p.placement || (!child->hcell && !below->Below(child))) continue;
    const auto one = [&](const PlacementRecord& placement) {
      if (child->hcell) {
        // Starts as a point at the offset, which stays the box when the child has no extent.
        int32_t box[4] = {placement.offset_x, placement.offset_y, placement.offset_x, placement.offset_y};
        if (child->box[0] <= child->box[2] && child->box[1] <= child->box[3] &&
            !TransformBox(child->box, box, placement.m))
          return false;
        PlacementHistoryRecord r;
        StorePlacementInHistory(box, placement, &r);
        (*histories)[child].push_back(r);
      }
      return RecordPlacements(child, placement, below, histories);
    };
    if (!ForEachPlacedElement(s, so_far, one)) return false;
  }
  return true;
}

}  // namespace

bool ForEachTreeCellChildrenFirst(const HcellTreeNode* root, const std::function<bool(const CellRecord*)>& visit) {
  std::unordered_map<const CellRecord*, bool> seen;
  return VisitChildrenFirst(root, &seen, visit);
}

bool CollectHcellPlacements(const CellRecord* cell, const PlacementRecord& so_far,
                            std::vector<InstanceRecord>* records) {
  CHcellBelow below;
  return cell && Collect(cell, so_far, &below, records);
}

bool WriteInstanceTables(const HcellTreeNode* root) {
  std::vector<InstanceRecord> records;
  // Shared by all cells of the run, so each subtree is searched for HCELLs once.
  CHcellBelow below;
  return ForEachTreeCellChildrenFirst(root, [&](const CellRecord* cell) {
    records.clear();
    PlacementRecord identity{};
    InitIdentityPlacement(&identity);
    if (!Collect(cell, identity, &below, &records)) {
      MarkRunFailed();
      return false;
    }
    // Keeps the table's size in bytes within a signed 32-bit integer, which also makes the
    // narrowing of the count below exact.
    if (records.size() > size_t(INT32_MAX / kInstanceRecordBytes)) {
      LogRunMessage("ERROR> NOT ENOUGH MEMORY...");
      MarkRunFailed();
      return false;
    }
    SortInstanceRecords(records.data(), int64_t(records.size()));
    // Selects the cell's work folder for as long as it lives, so it must be created before the
    // table is written.
    CCellWorkFolder folder(cell);
    if (!WriteCellInstanceTable("9INST", records.data(), int32_t(records.size()))) {
      MarkRunFailed();
      return false;
    }
    return true;
  });
}

bool WritePlacementHistories(const HcellTreeNode* root) {
  if (!root || !root->cell) return false;
  std::unordered_map<const CellRecord*, std::vector<PlacementHistoryRecord>> histories;
  ForEachTreeCellChildrenFirst(root, [&](const CellRecord* cell) {
    // Creates an empty list for each HCELL of the tree, so one that gets no record still has its
    // history written. The top cell has none.
    if (cell != root->cell) histories[cell];
    return true;
  });
  PlacementRecord identity{};
  InitIdentityPlacement(&identity);
  CHcellBelow below;
  if (!RecordPlacements(root->cell, identity, &below, &histories)) {
    MarkRunFailed();
    return false;
  }
  for (const auto& [cell, records] : histories)
    if (!WritePlacementHistory(cell, records)) return false;
  return true;
}

}  // namespace engine
