#pragma once
// The placements a placement record of a cell stands for: an instance's own, or each element's of an
// array (columns outer, rows inner), composed with the placement of the cell that holds it.

#include <algorithm>
#include <cstdint>

#include "engine/layers/layout_records.h"
#include "engine/layers/transforms.h"

namespace engine {

// Calls visit(placement) for each. False when an offset leaves 32 bits (logged, the run marked failed) or
// when visit answers false.
template <typename Visit>
bool ForEachPlacedElement(const ShapeRecord* s, const PlacementRecord& parent, Visit&& visit) {
  const PlacedBody& p = s->placed;
  if (s->kind != kShapeArray || (p.columns <= 1 && p.rows <= 1)) {
    PlacementRecord composed = *p.placement;
    return ComposePlacement(&composed, &parent) && visit(static_cast<const PlacementRecord&>(composed));
  }
  const ArrayDisplacement terms = PlacementMatrixTerms(p.placement, p.column_step, p.row_step);
  for (int32_t i = 0; i < std::max(p.columns, 1); ++i)
    for (int32_t j = 0; j < std::max(p.rows, 1); ++j) {
      PlacementRecord element = *p.placement;
      if (!ArrayElementOffset(terms, i, j, p.placement->offset_x, p.placement->offset_y, &element.offset_x,
                              &element.offset_y))
        return false;
      BuildPlacementMatrix(&element);
      if (!ComposePlacement(&element, &parent) || !visit(static_cast<const PlacementRecord&>(element))) return false;
    }
  return true;
}

}  // namespace engine
