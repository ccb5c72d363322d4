#include "editor/document/cell_operation.h"

#include "editor/database/obj.h"
#include "editor/database/quad_tree.h"

int CCellOperation::GatherLayer(std::vector<const CObj*>* list, const CQuadTree* tree, std::vector<uint8_t>* taken) {
  if (!list || !tree || !taken) return 0;
  tree->ForEach([&](const CObj* o) {
    if (o->GetKind() == kKindText || o->GetKind() == kKindInstance || o->GetId() < 0) return;
    const size_t id = size_t(o->GetId());
    if (id / 8 >= taken->size()) taken->resize(id / 8 + 1, 0);
    uint8_t& byte = (*taken)[id / 8];
    const uint8_t bit = uint8_t(1u << (id % 8));
    if (byte & bit) return;
    byte |= bit;
    list->push_back(o);
  });
  return 1;
}
