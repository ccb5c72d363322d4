#pragma once
// The large cell the cell and paint benchmarks share: 1,000,000 boxes and 100,000 six-point polygons,
// sizes 100 to 5,000 units, spread over 20,000,000 units a side, on layers 0 to 3 in turn.

#include <random>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"

inline constexpr int32_t kBigCellSpan = 20000000;

inline void FillBigCell(CCell* cell, std::mt19937* rng) {
  std::uniform_int_distribution<int32_t> pos(0, kBigCellSpan), size(100, 5000);
  for (int i = 0; i < 1000000; ++i) {
    int32_t x = pos(*rng), y = pos(*rng);
    auto* b = new CBox(Rect{x, y, x + size(*rng), y + size(*rng)});
    b->SetLayer(uint8_t(i % 4));
    cell->AddObject(b, 1);
  }
  for (int i = 0; i < 100000; ++i) {
    int32_t x = pos(*rng), y = pos(*rng), s = size(*rng);
    const Point pts[] = {{x, y}, {x + s, y}, {x + s, y + s / 2}, {x + s / 2, y + s}, {x, y + s / 2}, {x, y}};
    auto* p = new CBoundary();
    p->SetKind(kKindBoundary);
    p->SetLayer(uint8_t(i % 4));
    p->SetVertices(pts, 6);
    cell->AddObject(p, 1);
  }
}
