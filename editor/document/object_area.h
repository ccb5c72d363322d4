#pragma once
// The area of one object as the size commands, their dialogs and the measurements read it.

class CObj;
class CPath;

// Square micrometres of the object scaled by sx and sy: a rectangle about its box centre (halves
// truncated toward zero), a polygon, circle, ellipse or path outline about its area centroid (points
// rounded half away from zero). 0 for null, for other kinds and for fewer than two points.
double ObjectArea(const CObj* object, double sx, double sy);

// Sizes the path in place by `microns`: the width grows by twice the amount (never below 0) and both
// ends move outward by it (inward for a negative amount, dropping end segments it uses up). 0 when an
// undersize uses the path up (its width may already have changed): the caller discards it.
int SizePath(CPath* path, double microns);
