#pragma once
// The DXF reader of the converter: the ASCII form's sections (HEADER and other sections passed over to
// their ENDSEC, BLOCKS, ENTITIES), each block a cell and the ENTITIES section a cell named after the
// project, the entities LINE, ARC, CIRCLE, TRACE, SOLID, TEXT, MTEXT, INSERT, SPLINE, ELLIPSE, POLYLINE,
// LWPOLYLINE and MLINE, and with linking on the lines and arcs (and open polylines) joined into outlines.
// The file is untrusted: counts are checked against what follows, storage grows with what is read, every
// scaled value is checked against the database range, and a failure names its line.

#include <string>
#include <string_view>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

// Reads the DXF file at `path` (against the work folder) into the project of `db` with the run's DXF
// values, then computes the boxes. False after the run log's error lines.
bool ReadDxfFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path);
bool ReadDxfText(CRunContext& run, CCellDatabase& db, CLayerTable& table, std::string_view text,
                 const std::string& name);

// Removes / : * ? " < > | from a block name.
std::string CleanDxfCellName(std::string_view name);

}  // namespace converter
