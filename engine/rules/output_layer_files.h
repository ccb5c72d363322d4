#pragma once
// The writers of the OUTPUT files of OUTPUT clauses: a derived layer's trapezoids, the edges of a check
// group's error layers, or a trapezoid work file copied over. Each logs its four lines first and writes
// nothing when the OUTPUT file cannot be created.

#include <cstdint>

namespace engine {

// The layer's ".DAT" edges through the trapezoid sweep of the run (CRunSetup::trapezoid_sweep); kind-4
// shapes.
bool WriteOutputLayerTrapezoids(const char* layer, const char* cell_name, int layer_number, int datatype);
// The ".DBE" edges of the first and then the second layer (empty names skipped); kind-2 shapes, ends
// rounded half away from zero.
bool WriteOutputLayerEdges(const char* first_layer, const char* second_layer, const char* cell_name,
                           int layer_number, int datatype);
// The layer's ".TRP" file: a little-endian record count, then 72-byte records of eight doubles and 8 spare
// bytes; each becomes a kind-4 shape r0 r1 r2 r3 r6 r7 r4 r5. 1 when the OUTPUT file was committed, 0
// when nothing was written or the file failed.
int WriteOutputLayerTrpFile(const char* layer, const char* cell_name, int layer_number, int datatype);

}  // namespace engine
