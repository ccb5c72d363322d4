#pragma once
// The corner rounding that Fillet does and the fillet tool previews, in one place so the preview shows
// exactly what the command makes: the pick window of a fillet at a point, and the checked filleted copy
// of one rectangle or polygon.

#include <cstdint>
#include <memory>

#include "editor/database/obj.h"
#include "geometry/geo_types.h"

class CCellDoc;
class CDocView;

// The window of a fillet at an edit-cell point: 5 pixels of the view on each side.
Rect FilletWindow(const CDocView& view, int32_t x, int32_t y);
// The index of the vertex inside the window nearest its centre (the first on a tie), or -1.
int FilletVertexInWindow(const Point* v, int n, const Rect& window);

enum FilletOutcome : int { kFilletUnchanged = 0, kFilletDone = 1, kFilletInvalid = 2 };
// The rounded (mode other than 1) or chamfered (mode 1) copy of a rectangle or polygon: the corner under
// the window, or every corner without one; radius in database units. The copy is cleaned and, unless
// the settings allow invalid polygons, checked: kFilletInvalid (no copy) when it would cross itself.
// The copy carries the object's id, group, datatype and selected flag.
FilletOutcome FilletedCopy(const CCellDoc& doc, const CObj& object, const Rect* window, double radius, int segments,
                           int mode, std::unique_ptr<CObj>* out);
