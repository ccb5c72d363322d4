#pragma once
// The ruler commands of the active view: Ruler and Angle (the ruler tool, or a ruler through the
// points), ClearRuler, ClearLastRuler, ClearSelectRuler and the four display switches.

class CCommandInterpreter;

void InstallRulerCommands(CCommandInterpreter& interpreter);
