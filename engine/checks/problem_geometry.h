#pragma once
// The problem-geometry listing of the step "CHECKING THE GEOMETRIES": the input shapes of every read cell
// with acute corners (FLAG-ACUTEANGLE), lines off the multiples of 45 degrees (FLAG-NON45), points off the
// grid (FLAG-OFFGRID for polygons and placement origins, FLAG-PTH-OFFGRID for paths) and outlines that
// cross or touch themselves (FLAG-SELFINTERS, its FULL mark, FLAG-SELFTOUCH), written into the summary
// "DRC.sum" as "%40s %12.3f %12.3f" lines (layer, x and y in user units) under a "CELL : <name>" line per
// cell with findings, with a count per section. With DISPLAY-FLAG-ERROR every finding is also a
// verification error at every occurrence of its cell in the top cell, its text the setting's name.
// The shapes come from the cells' polygon work files ("<layer>.GEO" of each cell's work folder).

#include <cstdint>

namespace engine {

struct ProblemGeometryCounts {
  int32_t acute = 0, non45 = 0, offgrid_polygons = 0, offgrid_instances = 0, offgrid_paths = 0, self = 0;
};

// False when a work file was damaged or the run failed meanwhile (after the message).
bool ListProblemGeometry();
// The counts of the last listing.
const ProblemGeometryCounts& LastProblemGeometryCounts();

// (x / grid) x grid, truncating toward zero; true when either value moves.
bool SnapToOffGridGrid(int32_t x, int32_t y, int32_t grid, int32_t* sx, int32_t* sy);

}  // namespace engine
