#pragma once
// The layer and cell booleans. LayerOperation combines two layers of the edit cell; the cell operation
// combines two cells of the project layer by layer (XOR a revised cell against the old one, say) and
// stores the result as a new cell of the project: written to a folder of its own, listed in the project
// file and entered as a top cell, unloaded. A refused or failed run leaves neither cell nor folder.

#include <cstdint>
#include <string>
#include <vector>

class CCell;
class CObj;
class CProject;
class CQuadTree;

class CCellOperation {
 public:
  virtual ~CCellOperation() = default;
  // Appends to `list` every object of the tree whose kind is not label or instance and whose id bit in
  // `taken` is clear, setting the bit (the bitset grows as ids need). 0 for a null list or tree.
  static int GatherLayer(std::vector<const CObj*>* list, const CQuadTree* tree, std::vector<uint8_t>* taken);

  // Checks the four texts and prints the first error found (level 2); the operation word is upper-cased
  // in place. 1 when the run may go ahead; 0 silently without a project.
  int Validate(const CProject* project, const std::string& first, const std::string& second,
               const std::string& output, std::string& operation) const;
  // The whole operation into a new cell `output` of `project`: 1 when the cell was made, written and
  // listed; 0 after a refusal or failure, with nothing left behind. Cells only on disk are read into
  // temporary copies and stay unloaded; swapped-out cells are swapped out again.
  int Run(CProject* project, const std::string& first, const std::string& second, const std::string& output,
          std::string operation);
  // Fills `out` with the results of every layer of `a` and `b` (the operation word upper-case); labels
  // and instances take no part. A layer with no result edge stays empty. 0 for a null cell or an unknown
  // word.
  int Compute(const CCell* a, const CCell* b, CCell* out, const std::string& operation);
};
