#pragma once
// The body of a run once the deck is compiled: the layout read, the result files opened, the edge files,
// the hierarchy prepared by the deck's CHECK-MODE, the step list run once (FLAT, COMP) or once per HCELL
// (CELL, HIER), and the result files closed. The result files are committed only when the flow reaches
// its end; a stage that fails, a failed operation and an abort leave the previous results as they were.

#include "engine/layers/deck_settings.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"
#include "engine/rules/run_operations.h"

namespace engine {

// Hierarchies deeper than this are refused.
constexpr int kMaxHcellDepth = 100;

// True when every stage succeeded and no operation failed.
bool RunFlow();
// Children before their parent; a cell runs once. False as soon as one cell's steps fail.
bool RunHierarchically(const HcellTreeNode* first);
// The whole step list for one cell; false when a step fails or the step loop is asked to stop.
bool RunStepsForCell(const CellRecord* cell);
// One step; false for a null step or a type without an executor.
bool DispatchRuleStep(const RuleStep* step, const CellRecord* cell);

}  // namespace engine
