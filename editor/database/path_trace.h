#pragma once
// A path's outline traced straight along its offset sides, in linear time: the end pieces and the outer
// joins of the outline loop, each inner corner cut where the two offset sides meet. BuildOutline's
// union of the loop costs far more (a sweep with a crossing at every inner corner), which a preview
// redrawn on every mouse move cannot pay for a long curved wire.
//
// The trace is the union's shape wherever it is accepted, but its corner points come from other
// floating-point steps, so a coordinate that lies within rounding noise of half a unit may round the
// other way: it is for what is drawn, never for what is stored (stored outlines stay the union's).

#include <vector>

#include "geometry/geo_types.h"

class CPath;

// The traced outline of `path` (centre line as it stands, not cleaned), closed, in database units. False,
// `outline` untouched, wherever the trace is not a simple polygon and the union is needed: a path that
// overlaps itself beyond its inner corners, a curve tighter than half the width, a reversal, width 0,
// fewer than two distinct points.
bool TracePathOutline(const CPath& path, std::vector<Point>* outline);

// Rebuild for drawing: the centre line cleaned as Rebuild cleans it, then the traced outline where it is
// accepted, else the union's.
void RebuildPreview(CPath* path);
