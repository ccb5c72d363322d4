#pragma once
// The cut of a cut-and-move: the objects of a list (the edit cell's selection, in order) sorted against
// a window into pieces that stay, pieces that move, objects that move whole and objects that the pieces
// replace. The collection changes nothing in the cell: the cut-and-move tool previews from it, and the
// document's CutAndMove enters the same lists into the cell, so a typed line and its replay give what
// the tool showed.
//
// Sorting, per object: a rectangle, polygon, circle, ellipse or path on a hidden or unselectable layer
// stops the cut; one whose box does not meet the window (edges meeting count as meeting) stays as it
// is; one whose box lies inside the window and differs from it moves whole; any other is cut into its
// part inside (moving pieces, selected) and its part outside (fixed pieces, not selected), all with id
// -1, and becomes a cut object unless the sources are kept. A label (layer checked) or an instance moves
// whole when its origin marker lies inside the window. With holes refused, an object whose cut would
// make one is left as it is after the warning.

#include <memory>
#include <vector>

#include "editor/database/obj.h"

class CDocLayerPane;

struct CObjDeleter {
  void operator()(CObj* o) const { delete o; }
};
using CObjPtr = std::unique_ptr<CObj, CObjDeleter>;

struct CCutMoveLists {
  std::vector<CObjPtr> fixed_pieces;   // new objects that stay where they are
  std::vector<CObjPtr> moving_pieces;  // new objects that move
  std::vector<CObj*> whole_objects;    // objects of the cell that move unchanged
  std::vector<CObj*> cut_objects;      // objects of the cell the pieces replace

  bool Empty() const {
    return fixed_pieces.empty() && moving_pieces.empty() && whole_objects.empty() && cut_objects.empty();
  }
  void Clear() {
    fixed_pieces.clear();
    moving_pieces.clear();
    whole_objects.clear();
    cut_objects.clear();
  }
};

enum CutCollectResult : int {
  kCutFailed = 0,     // a hidden layer or a failed cut, its message written; the lists are empty
  kCutCollected = 1,  // something to move or replace
  kCutNothing = 2,    // nothing of the list meets the window (no message written)
};

struct CCutOptions {
  bool keep_sources = false;  // "SKeep": cut objects stay, their pieces are added beside them
  bool allow_hole = true;     // "SAllowHole"
};

// Sorts the objects; writes "ERROR>  There are an invisible layer or unselectable layer.\r\n", "ERROR>
// Cut Path operation failed.\r\n", "ERROR>  Boolean And operation failed.\r\n" or "ERROR>  Boolean Minus
// operation failed.\r\n" for a failure and "WARNING>  A Hole is not allowed.\r\n" for a hole. Without a
// layer pane every layer passes.
int CollectCutAndMove(const std::vector<CObj*>& objects, const Rect& window, const CCutOptions& options,
                      const CDocLayerPane* layers, CCutMoveLists* lists);
