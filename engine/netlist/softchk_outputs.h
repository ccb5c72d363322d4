#pragma once
// SOFTCHK: the regions a soft connection joins (the "6SOFT_" file of the soft-connect step) as a derived
// layer and as OUTPUT cells: the layer's trapezoids in the named cell and, with option A or U, the
// soft-connected geometry gathered in a collection layer in the cell named "U" and the cell's name.

#include <cstdint>
#include <functional>

namespace engine {

// "" and ">> GENERATE '%s' FROM SOFTCHK '%s' ...": `source`'s edges copied as `output`'s, then "   '%d' TO
// '%d' EDGES" (edges of `layer`, of `output`). *stop is set when `abort_on_edges` and the output has edges.
bool SoftchkCopyOutput(const char* layer, const char* source, const char* output, bool abort_on_edges, bool* stop);
// ">> GENERATE SOFTCHK OUTPUT CELL ...", "   '%d' PADS": the collection starts empty.
bool SoftchkOutputCell(const char* collection, const char* labels);
// Mode 1 (no option) selects nothing and changes nothing; modes 2 (A) and 3 (U) need the two-layer selection
// sweep of the layer operations: false when it is not available, with nothing changed.
bool SoftchkSelect(const char* source, const char* conductor, const char* collection, int mode);
// The layer's trapezoids into the cell's output layer, and for modes 2 and 3 the collection's into the cell
// "U" + cell, through `write` (layer, cell, layer number, datatype), which logs the OUTPUT block.
bool SoftchkWriteOutput(const char* layer, const char* collection, int mode, const char* cell, int32_t number,
                        int32_t datatype,
                        const std::function<bool(const char*, const char*, int32_t, int32_t)>& write);

}  // namespace engine
