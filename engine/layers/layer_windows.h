#pragma once
// WINDOW, WINDEL and WINDOW-CUT: the restriction of the expanded layers of the top cell to the WINDOW
// rectangles and away from the WINDEL rectangles, cut along their borders (EDGE) or by whole polygons
// (TRAPEZOID), once per run before the first rule step.
//
// The rectangles are in top-cell coordinates while an HCELL's edge files are in its own, so in the
// hierarchical check modes only the top cell is windowed and the HCELLs are checked whole: checking
// more than the window is the safe side.

namespace engine {

// Windows the top cell's layers (flag 0x1) in the current work directory; logs the warning once when
// the check mode is hierarchical. False when a layer could not be read or written.
bool ApplyWindows();
// Writes "6WINDOW" and "6WINDEL" (the merged rectangles) in the current work directory.
bool BuildWindowEdgeFiles();
// Replaces the layer's edge file by its restricted version.
bool WindowLayer(const char* layer);
}  // namespace engine
