#pragma once
// The objects a window stretch changes and how: one record per affected object of a list (the edit
// cell's selection, in order), each with a working copy that a displacement rewrites from its old
// positions. The collection changes nothing in the cell; the window-stretch tool previews from the
// records and the document's stretch builds its result from the same collection, so a typed line and its
// replay give what the tool showed.
//
// Working copies: a polygon is cloned; a rectangle becomes the five-point polygon from its top-left
// corner, clockwise (header, selected state and properties copied); circles and ellipses their outline
// polygons; a path is cloned and walked on its centre line; labels and instances are cloned and move
// whole when their origin marker (at the active view's scale) lies inside the window.

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/database/obj.h"
#include "geometry/window_stretch.h"

class CDocLayerPane;

struct CStretchRecord {
  CObj* object = nullptr;             // the selected object, left in its cell
  std::unique_ptr<CObj> copy;         // the working copy
  StretchWalk walk;                   // polygons and paths: the walked vertex or centre-line list
  bool by_origin = false;             // a label or an instance, moved whole
  Point old_origin{};                 // labels and instances: the origin before any displacement
  Point shown{};                      // the displacement the copy stands at
  bool laid_out = false;              // a polygon copy holds the walked list (later moves write the movers)
};

// A rectangle as a new polygon (kind 2) of its five corners from the top-left, clockwise, so that its
// edges are numbered top 0, right 1, bottom 2, left 3; header, selected state and properties copied.
class CBoundary;
CBoundary* TopLeftPolygonOf(const CObj& box);

enum StretchCollectResult : int {
  kStretchHiddenLayer = 0,  // an object on an invisible or unselectable layer: no records
  kStretchCollected = 1,    // at least one record
  kStretchNothing = 2,      // nothing of the list is affected
};

// Walks the objects in order; variant 0 stretches (crossings inserted), 1 moves vertices only. The layer
// pane decides visibility and selectability (labels included, instances not; without a pane every layer
// passes). The first object on a hidden layer empties the records and answers kStretchHiddenLayer; the
// caller writes the message its command gives.
int CollectStretchRecords(const std::vector<CObj*>& objects, const Rect& window, int variant,
                          const CDocLayerPane* layers, std::vector<CStretchRecord>* records);

// Puts the record's working copy at displacement (dx, dy) from its old positions: vertices or centre
// line rewritten (a path's outline rebuilt), a label's or an instance's origin moved; box recomputed.
void DisplaceStretchRecord(CStretchRecord& record, int32_t dx, int32_t dy);
