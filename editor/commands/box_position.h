#pragma once
// The nine named positions of a box that MoveOrigin and ReferencePoint take: "LEFTTOP" or "LT", "TOP"
// or "T", "RIGHTTOP" or "RT", "LEFT" or "L", "CENTER" or "C", "RIGHT" or "R", "LEFTBOTTOM" or "LB",
// "BOTTOM" or "B", "RIGHTBOTTOM" or "RB" (the word upper-case). Middles are the sum of the two sides
// halved and truncated toward zero.

#include <string>

#include "geometry/geo_types.h"

bool IsBoxPositionWord(const std::string& word);
// False for a word that names no position.
bool BoxPosition(const std::string& word, const Rect& box, Point* out);
