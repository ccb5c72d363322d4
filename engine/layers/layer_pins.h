#pragma once
// The layer pins of a cell: the band of the pin width just inside the outline of a layer's merged
// polygons, for the cell-pin step.

namespace engine {

// Pin width 0.001 user units; while a cell other than the top cell runs, its HCELL entry's frame size
// when that is not 0. Logs the header; false when an input was missing or a sweep failed.
bool GenerateLayerPins(const char* source, const char* pins);
// The band of `width` user units (rounded to database units).
bool GenerateLayerPinsOfWidth(const char* source, const char* pins, double width);
// The width GenerateLayerPins uses for the current cell, in user units.
double LayerPinWidth();

}  // namespace engine
