#pragma once
// PLENGTH (whole merged polygons selected by their perimeter, holes included) and RELOCATE (a layer
// scaled about the origin and moved), each from a layer edge file to another.

#include <cstdint>

#include "engine/layers/edge_queue.h"

namespace engine {

// Range codes 3 LT, 4 LE, 5 EQ, 6 NE, 7 GT, 8 GE, 9 between (both bounds excluded); bounds in user
// units. A message asks for one error per selected polygon.
bool PlengthLayer(const char* source, const char* target, int32_t code, double low, double high, const char* message);
// Walks the outlines (runs of one polygon number) of `first`, selecting by perimeter; the selected
// polygons' records of `second` go to `out` (vertical ones dropped), the others are skipped.
bool SelectPolygonsByPerimeter(CEdgeBufDiskQ* first, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out, int32_t code,
                               double low, double high, int32_t* errors, const char* message);
// Whether the perimeter (user units) lies in the range.
bool PerimeterInRange(double perimeter, int32_t code, double low, double high);
// Every edge end (x, y) becomes (x * magnification + dx, y * magnification + dy); dx, dy in user
// units, the magnification positive. Records keep their ids; nothing is merged.
bool RelocateLayer(const char* source, const char* target, double dx, double dy, double magnification);

}  // namespace engine
