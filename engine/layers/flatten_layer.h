#pragma once
// FLATTEN: a layer's results placed into the cell being checked. FLAT copies the layer. At the top cell
// of a hierarchical run (HIER, and COMP, whose steps run only on the top cell) the top cell's own edges
// are joined by every HCELL's edges at each of its placements listed in the top cell's "9INST" table,
// and by those of HCELLs nested in HCELLs (extractor runs allow them) through the nesting HCELL's own
// table at each of its placements; the union is merged into the target. Inside an HCELL the layer is
// copied (the checker's HCELLs have no HCELL below them, so their layers are flat).

#include "engine/layers/edge_queue.h"
#include "engine/layers/record_sorts.h"

namespace engine {

bool FlattenLayer(const char* source, const char* target);
// The edge at every element of the record's placement (one for an instance); a placement that mirrors
// the plane turns the edge around, so the inside of every copy stays on the same side. Ids are 0.
bool AddEdgeAtPlacements(const EdgeRecord& edge, CEdgeBufDiskQ* queue, const InstanceRecord& record, bool reverses);

}  // namespace engine
