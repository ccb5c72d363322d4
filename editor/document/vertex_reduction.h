#pragma once
// The vertex reduction of one point list: vertices are removed one at a time, always the one whose
// removal shortens the outline least (its two edges' length minus the length of the edge that replaces
// them), until the target count is reached.

#include <vector>

#include "geometry/geo_types.h"

enum ReduceResult : int { kReduceUnchanged = 0, kReduceChanged = 1, kReduceDelete = 2 };

// `points`: a closed list (polygon, rectangle, circle outline) or a path's centre line (`path`). Type 0
// keeps round(w x ratio) of the w working points, 1 keeps `count`, 2 removes `count` (and the closing
// point of a closed list). Equal indices work on the whole list; otherwise on the stretch between them,
// the shorter way round with `shorter`, else the longer (a path always between them). Among candidates
// whose costs lie within 1e-7 of the least, the lowest index goes first. The new list in `out`.
// `reference`: the plain search over every candidate before each removal (tests compare the two).
int ReducePointList(const std::vector<Point>& points, bool path, int type, double ratio, int count, int start, int end,
                    int shorter, std::vector<Point>* out, bool reference = false);
