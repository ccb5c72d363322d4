#pragma once
// The layer gathering the layer and cell booleans share: every shape object of a layer's tree taken
// once (a tree may hold one object in several nodes), labels and instances left out.

#include <cstdint>
#include <vector>

class CObj;
class CQuadTree;

class CCellOperation {
 public:
  virtual ~CCellOperation() = default;
  // Appends to `list` every object of the tree whose kind is not label or instance and whose id bit in
  // `taken` is clear, setting the bit (the bitset grows as ids need). 0 for a null list or tree.
  static int GatherLayer(std::vector<const CObj*>* list, const CQuadTree* tree, std::vector<uint8_t>* taken);
};
