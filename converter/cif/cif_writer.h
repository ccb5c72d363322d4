#pragma once
// The CIF writer of the converter: the export-marked cells of every library in chain order, with the
// extensions 9, 94 and 96 its reader reads back. A cell on the CIF grid is written "DS n 1 1;" with
// divided values; any other cell keeps full resolution as "DS n 1 10;" (Standard) or "DS n 1 100;"
// (Cadence), so no coordinate is cut. The file replaces its target only when the whole write succeeded.

#include <string>
#include <utility>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

// The direction "R dx dy" of an angle in degrees: fixed pairs on multiples of 45, else the first
// continued-fraction approximation of |tan a| within 1e-9, signed by the quadrant.
std::pair<int64_t, int64_t> CifRotationDirection(double degrees);

// Writes the marked cells held in `db` to `path` (against the work folder) in the run's flavour.
bool WriteCifFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path);
// The project export: the selected project cells (every cell with merge) and the cells they call, each
// read from its cell file, written and released in turn, so only one cell's elements are held at a time.
bool StreamCifFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path);

}  // namespace converter
