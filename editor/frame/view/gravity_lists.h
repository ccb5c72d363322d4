#pragma once
// The candidate and segment lists the view's point snap keeps between calls, so that a mouse move
// allocates nothing.

#include <cstdint>
#include <vector>

#include "editor/database/item_array.h"
#include "editor/frame/view/cell_view.h"

struct SnapSegment {
  int32_t x1, y1, x2, y2;  // left end first; a vertical one lower end first
  int32_t left, bottom, right, top;
};

struct CCellView::GravityLists {
  CObjArray candidates;
  std::vector<SnapSegment> segments;
};
