#pragma once
// Quarter turns of objects that float outside the edit cell (the paste tool's objects before they are
// placed): each object of the list is replaced in place by its turned copy, about a grid-snapped point.
// The list is the caller's; nothing of the cell changes and no undo step is made.

#include "editor/database/item_array.h"
#include "geometry/geo_types.h"

class CCellDoc;

// Turns every object of `objects` by `angle` degrees about `at` (snapped to the view's grid): 1 when
// something was turned, 0 without a view, an edit cell or objects. An object whose turned copy cannot be
// made stays as it was.
int RotateFloatingAt(const CCellDoc& doc, CObjArray* objects, const Point& at, double angle);
