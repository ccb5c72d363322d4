#pragma once
// The coordinate file "coord.1" beside the netlist: per cell block a frame with the cell's name, the
// number of lines of each kind (M, Q, C, R, D, B, X), then one line per device and subcircuit instance
// giving a location in micrometres, named with its card letter and the number of its netlist card, and
// "*ENDS". A block's lines are gathered in memory until its counts are known. The lines come from the
// shape writers (shape mode); without shapes every block holds its frame and counts of 0.

#include <cstdint>

#include "engine/layers/layout_records.h"

namespace engine {

struct NetlistOutputs;

// Creates "coord.1" in the result folder with its version line ("*VERSION RAR2004 HIER" in CELL and
// HIER check modes, else "FLAT"). False, with the run marked failed, when it cannot be created.
bool OpenCoordinateFile();
// Hands "coord.1" to the run's commit.
bool CloseCoordinateFile();

void BeginCoordinateBlock(NetlistOutputs& out);
void EndCoordinateBlock(NetlistOutputs& out);
// "<prefix><number>\t\t<x>\t<y>" in the cell's coordinates, database units divided by the unit divisor.
void WriteDeviceCoordinate(NetlistOutputs& out, int kind, int32_t number, int32_t x, int32_t y);
// As a device line with "[ angle magnification reflection offset-x offset-y ]" of the placement.
void WriteInstanceCoordinate(NetlistOutputs& out, int32_t number, int32_t x, int32_t y,
                             const PlacementRecord& placement);

}  // namespace engine
