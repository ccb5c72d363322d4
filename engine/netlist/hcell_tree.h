#pragma once
// The HCELL tree of a hierarchical run, built from the top cell's placements: every HCELL placed below a
// tree cell, with no other HCELL between them, is a child of that cell's node; an HCELL met again
// anywhere keeps the node where it was found first. Placements are resolved (PlacedBody::child) by the
// layout reader; unresolved ones are passed over.

#include "engine/layers/layout_records.h"

namespace engine {

// Deeper placement paths than this are refused.
inline constexpr int kMaxHierarchyDepth = 100;

// Builds the tree into the run's storage (freed with the run) and sets *root. A cell placed 100 or more
// levels below the top, counting every level, or a cell placed inside itself fails after "ERROR> THE DEPTH
// OF HIERARCHY HAS SOME PROBLEM." with the run marked failed. Each (tree node, cell) pair is walked once.
bool BuildHcellTree(HcellTreeNode** root);

}  // namespace engine
