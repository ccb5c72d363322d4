#pragma once
// The DXF writer of the converter (AC1009 ASCII): HEADER with the top cell's extents, the layer table,
// a BLOCK per marked cell, the top cell's elements again as ENTITIES. Boundaries, pins and partial
// circles are closed POLYLINEs, paths open POLYLINEs of their width (half-width and explicit ends as the
// centre line extended, round ends as the closed outline), full circles CIRCLEs, texts one TEXT per line,
// placements INSERTs (arrays wider than 32767 as several). Names are the output names, so merged
// libraries give unique blocks. The file replaces its target only when the whole write succeeded.

#include <string>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

// Writes the marked cells of `db` with the run's top cell and DXF scale (DXF units per micrometre).
bool WriteDxfFile(CRunContext& run, CCellDatabase& db, const CLayerTable& table, const std::string& path);

}  // namespace converter
