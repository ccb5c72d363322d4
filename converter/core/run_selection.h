#pragma once
// What the conversion dialog's cell and layer lists hand a run: the checked cells of a project export
// and the technology layers with their checks and edited names. A run without a selection (the
// windowless form) converts as a fresh fill of both lists would: every cell and every layer.

#include <string>
#include <vector>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

struct RunSelection {
  bool cells_given = false;
  std::vector<std::string> checked_cells;  // project cell names
  bool layers_given = false;
  std::vector<LayerCheck> layers;
};

// Project exports: every cell of every loaded library loses its export mark, then each checked cell
// and every cell it places, directly or through others, gets it back. Without a selection every cell
// keeps its mark.
void SelectExportCells(CRunContext& run, CCellDatabase& db);
// Every run that reads a technology: the dialog's layer rows laid over the run table by name.
void ApplyLayerSelection(CRunContext& run, CLayerTable* table);

}  // namespace converter
