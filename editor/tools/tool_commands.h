#pragma once
// The command handlers that install or end the view's tools and the view commands that act on the
// active cell view: Zoom, Pan, Cancel, Coordinate, ViewEdit, Redraw, ZoomIn2 and ZoomOut2 at the mouse
// point, ZoomSelected and the cell scope markers.

class CCommandInterpreter;

void InstallToolCommands(CCommandInterpreter& interpreter);
