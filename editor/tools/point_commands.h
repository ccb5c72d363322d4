#pragma once
// The commands that act at one point of the edit cell: MoveOrigin (the tool without arguments, else a
// point, a named position of the cell's extent or the reference point), BreakPath (the tool, or the
// point of the break) and ReferencePoint (a point or a named position of the selection's extent).

#include <string>

#include "geometry/geo_types.h"

class CCommandInterpreter;

// The nine named positions of a box and their short forms ("LEFTTOP" or "LT" ... "RIGHTBOTTOM" or "RB"),
// upper-case; middles are truncated toward zero.
bool IsBoxPositionWord(const std::string& word);
bool BoxPosition(const std::string& word, const Rect& box, Point* out);

void InstallPointCommands(CCommandInterpreter& interpreter);
