#pragma once
// The benches' cell of random boxes: `boxes` boundaries of 0.5 x 0.3 um spread over 50 x 50 um, a
// quarter on each of "layer0" to "layer3", ids counting on from `*id`; the header box covers them all.

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "formats/cell_file_codec.h"

inline void AddRandomBoxLayers(formats::cell_file::CellFileModel* m, std::mt19937& random, int boxes, int* id) {
  namespace cf = formats::cell_file;
  for (int layer = 0; layer < 4; ++layer) {
    cf::CellFileModel::LayerGroup g{"layer" + std::to_string(layer), {}};
    for (int i = 0; i < boxes / 4; ++i, ++*id) {
      cf::Element e;
      e.kind = cf::ElementKind::kBoundary;
      e.id = *id;
      const int32_t x = int32_t(random() % 50000), y = int32_t(random() % 50000);
      e.box = {x, y, x + 500, y + 300};
      e.points = {{x, y}, {x, y + 300}, {x + 500, y + 300}, {x + 500, y}, {x, y}};
      g.elements.push_back(e);
    }
    m->layers.push_back(std::move(g));
  }
  m->header.box = {0, 0, 50500, 50300};
}
