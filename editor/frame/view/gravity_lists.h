#pragma once
// The candidate and segment lists the view's point snap keeps between calls, so that a mouse move
// allocates nothing.

#include <cstdint>
#include <vector>

#include "editor/database/item_array.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/segment_crossings.h"

struct CCellView::GravityLists {
  CObjArray candidates;
  std::vector<SnapSegment> segments;
  std::vector<uint64_t> sweep_order;
  // The last answer, reused for the same question within one outermost event (a drawing tool and the
  // base's gravity marker ask for the same point in one move). Dropped when the event returns.
  struct Answer {
    bool valid = false;
    const CObj* excluded = nullptr;
    int32_t x = 0, y = 0;
    int include_selected = 0;
    int mode = 0;
    int64_t distance = 0;
    const CCell* cell = nullptr;
    uint64_t cell_changes = 0;
    int result = 0;
    int32_t dx = 0, dy = 0;
    int64_t pairs = 0;
  } last;
};
