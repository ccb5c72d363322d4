#pragma once
// The HCELL tree of a hierarchical run, built from the top cell's placements: every HCELL placed below a
// tree cell, with no other HCELL between them, is a child of that cell's node; an HCELL met again
// anywhere keeps the node where it was found first. Placements are resolved (PlacedBody::child) by the
// layout reader; unresolved ones are passed over.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_sorts.h"

namespace engine {

// Deeper placement paths than this are refused.
inline constexpr int kMaxHierarchyDepth = 100;

// Builds the tree into the run's storage (freed with the run) and sets *root. A cell placed 100 or more
// levels below the top, counting every level, or a cell placed inside itself fails after "ERROR> THE DEPTH
// OF HIERARCHY HAS SOME PROBLEM." with the run marked failed. Each (tree node, cell) pair is walked once.
bool BuildHcellTree(HcellTreeNode** root);

// Calls visit for every cell of the tree once, children before their parents; stops at the first false.
bool ForEachTreeCellChildrenFirst(const HcellTreeNode* root, const std::function<bool(const CellRecord*)>& visit);

// Every tree cell's instance table "9INST" (the top cell's in the run work folder, an HCELL's in its own):
// one record per HCELL placed below the cell with no other HCELL between, in the cell's coordinates, an
// HCELL array as one record, sorted by child id, then x1^2 + y1^2 of the box, then x1. Children first,
// each cell once.
bool WriteInstanceTables(const HcellTreeNode* root);
// The records of `cell`'s table, placements composed from `so_far` (the identity for the cell itself).
bool CollectHcellPlacements(const CellRecord* cell, const PlacementRecord& so_far,
                            std::vector<InstanceRecord>* records);
// The placement history of every HCELL of the tree: each placement below the top, arrays element by
// element, with its box and placement in top-cell coordinates. A tree HCELL without placements gets an
// empty history.
bool WritePlacementHistories(const HcellTreeNode* root);

}  // namespace engine
