#pragma once
// The result highlights of the Find and net dialogs: the shapes of one or more records drawn in the
// error colour over the cell they belong to, wherever that cell is placed in the view (also while it is
// edited in place inside another).

#include <vector>

#include "editor/database/transform.h"
#include "geometry/geo_types.h"

class CCellDrawer;
class CLayoutPainter;

// A net, a device or a found item: its box and its outlines in the cell's coordinates.
struct HighlightRecord {
  Rect box = kEmptyBox;
  std::vector<std::vector<Point>> shapes;
};

// Draws the records' shapes as polylines (not closed by the drawing) in a 3-pixel pen of the error
// colour. Nothing when `box` (the records' overall box) is empty, does not meet `world_clip` once placed,
// or is narrower or lower than 2 pixels on the screen.
void DrawHighlightShapes(CLayoutPainter& painter, const CCellDrawer& drawer,
                         const std::vector<const HighlightRecord*>& records, const Rect& box,
                         const CTransform& placement, const Rect& world_clip);
