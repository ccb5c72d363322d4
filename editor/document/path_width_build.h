#pragma once
// The polygons FlattenPathWidth makes of one path, touching no cell: the tapered outline (the width
// running linearly along the centre line from w1 to w2 um) united with itself, on the path's layer with
// its group and datatype. Empty for a path of no length. The command commits them; the Path Width
// dialog's preview draws them.

#include <memory>
#include <vector>

class CObj;
class CPath;

std::vector<std::unique_ptr<CObj>> TaperedPathPolygons(const CPath& path, double w1_um, double w2_um);
