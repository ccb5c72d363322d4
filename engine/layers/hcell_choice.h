#pragma once
// The choice of hierarchical cells (HCELLs) outside the FLAT check mode: the cells the deck lists under
// HCELL, and automatically the top cell's direct children that are placed often enough and large
// enough (HCELL-RULE pairs, or more than one placement and at least four segments per layer-table
// entry), never a NOT-HCELL cell and never a cell with an HCELL below it. The state lives in the cell
// records: the HCELL byte, the visited byte, the placement count (occurrences in the flattened top cell)
// and the segment count (segments of one flattened occurrence).

#include <cstdint>

#include "engine/layers/layout_records.h"

namespace engine {

// False after "ERROR> '%s' HCELL HAS ANOTHER HCELL ..." when an HCELL has another below it. The extractor
// takes only the listed cells and allows nesting.
bool ChooseHcells();
// Fills every placed cell's placement count and every reached cell's segment count over the cell graph
// (children in topological order, each cell once, so nested arrays cost no more than their records);
// 64-bit sums clamped to the 32-bit fields. Marks the reached cells visited. The top's flattened total.
int64_t CountPlacementsAndSegments(CellRecord* top);
void MarkListedHcells();
void SelectAutomaticHcells();
void ConsiderCellAsHcell(CellRecord* cell);
bool QualifiesAsHcell(const CellRecord* cell);
bool HasHcellDescendant(const CellRecord* cell);
void MarkSubtreeVisited(CellRecord* cell, uint8_t value);
// Whether the last choice marked any HCELL.
bool AnyHcellChosen();
// Without any HCELL the check mode goes back to FLAT. Always succeeds.
bool ResetCheckModeWithoutHcell();

}  // namespace engine
