#pragma once
// The drawing tools in the tool table: rectangle, polygon, ellipse, arc and path (modes 2 to 6) and the
// boolean rectangle and polygon tools (modes 16 to 23).

// Registers the makers of the drawing tools' modes.
void RegisterDrawingTools();

class CCommandInterpreter;
// "LayerChange": the drawing tool in the middle of a gesture takes the new current layer (1 when it
// did, 0 when no tool of modes 2 to 7 took it; any argument refuses).
void InstallDrawingToolCommands(CCommandInterpreter& interpreter);
