#pragma once
// The drawing tools in the tool table: rectangle, polygon, ellipse, arc and path (modes 2 to 6) and the
// boolean rectangle and polygon tools (modes 16 to 23).

// Registers the makers of the drawing tools' modes.
void RegisterDrawingTools();
