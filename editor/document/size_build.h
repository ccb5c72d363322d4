#pragma once
// The objects Size makes, touching no cell: the command commits them, the Size dialog's preview draws
// them, so both show one geometry.

#include <vector>

class CObj;

// Each rectangle, polygon, path, circle and ellipse of `objects` sized on its own (labels and
// instances give nothing): unit 0 by x um (rectangles and polygons through the sizer, an undersized
// result kept within the object's box), 1 by the ratio x (and y unless uniform; circles, ellipses then
// as polygons), 2 to the area x um^2. The layout limit is checked for every object before anything is
// made. 1 with the new objects (id -1, on the object's layer, group and datatype) appended to `out`;
// 0 after the message ("ERROR>\tCell boundary limitation exceed detected.", "ERROR>  An object of zero
// area cannot be sized to an area.", "WARNING > Reverse undersized object detected.") with nothing
// added. `percent` (may be null) receives the linear percentage of the last area sizing.
int BuildSizedObjects(const std::vector<CObj*>& objects, double x, double y, int unit, int uniform,
                      std::vector<CObj*>* out, double* percent);

// The kinds Size changes.
bool IsSizedKind(int kind);
