#include "converter/core/run_selection.h"

#include "converter/core/hierarchy.h"

namespace converter {

void SelectExportCells(CRunContext& run, CCellDatabase& db) {
  const RunSelection* s = run.Values().selection;
  if (!s || !s->cells_given) return;
  SetAllCellsSelected(db, false);
  for (const std::string& name : s->checked_cells) {
    CellRecord* cell = db.FindProjectCell(name);
    if (!cell) cell = db.FindProjectCell(ApplyNameCase(name, db.GetNameCase()));
    if (!cell) continue;
    cell->selected = 1;
    // The cells it places are marked here when their layout is loaded; the streaming writers mark
    // them as they read each placing cell.
    MarkCellTree(run, db, cell);
  }
}

void ApplyLayerSelection(CRunContext& run, CLayerTable* table) {
  const RunSelection* s = run.Values().selection;
  if (s && s->layers_given) ApplyLayerChecks(s->layers, table);
}

}  // namespace converter
