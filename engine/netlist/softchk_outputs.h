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
bool SoftchkOutputCell(const char* collection, const char* labels);
// ">> GENERATE SOFTCHK OUTPUT CELL ...", "   '%d' PADS": the collection starts empty; the labels are kept
// as the node table that joins nodes for the selections.
// Mode 1 (no option) selects nothing and changes nothing. Mode 2 (A) adds the source's regions that overlap
// the conductor to the collection, mode 3 (U) only those where a source region meets conductor geometry of
// another node that the labels do not join; the selection itself is left as "6TEMP1". Logs "   '%d' AND
// '%d' TO '%d' EDGES FROM '%s' AND '%s'".
bool SoftchkSelect(const char* source, const char* conductor, const char* collection, int mode);
// The layer's trapezoids into the cell's output layer, and for modes 2 and 3 the collection's into the cell
// "U" + cell, through `write` (layer, cell, layer number, datatype), which logs the OUTPUT block.
bool SoftchkWriteOutput(const char* layer, const char* collection, int mode, const char* cell, int32_t number,
                        int32_t datatype,
                        const std::function<bool(const char*, const char*, int32_t, int32_t)>& write);

}  // namespace engine
