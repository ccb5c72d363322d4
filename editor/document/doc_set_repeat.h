#pragma once
// Set Repeat in The Object: copies of the source objects on a grid over the target (the last selected
// object), kept only where they lie inside it, thinned to a density. The copies are built apart from
// any cell (the dialog's preview draws them); the document operation adds the same ones in one undo
// step. Free functions on the document, beside its other repeats.

#include <cstdint>
#include <vector>

class CCellDoc;
class CObj;

struct CSetRepeatSpec {
  int64_t rows = 0, columns = 0;
  double source_width = 0, source_height = 0;  // um
  int32_t first_x = 0, first_y = 0;            // offset of the grid's first place (database units)
  double x_interval = 0, y_interval = 0;       // um
  double density = 100;                        // percent, 1..100
};

// Appends the kept copies (free objects, id -1, selected, in grid order, the sources of one place
// together) and returns how many places kept theirs. A place whose copies do not all lie inside the
// target keeps none; a density below 100 then drops whole places at even steps.
int64_t BuildSetObjectRepeat(const std::vector<CObj*>& sources, const CObj& target, const CSetRepeatSpec& spec,
                             std::vector<CObj*>* out);

// The grid of the selection as the command passes it: rows and columns of the sources' box in the
// target's box, the box sizes, the offset from the sources' box to the target's (or `reference` when
// set). False with "ERROR>  The Source Objects must have a width and a height.\r\n" for a source box
// without area, or "ERROR>  The Target Object must be greater than The Source Object\r\n" (`quiet`
// keeps them back).
bool SetObjectRepeatGrid(const std::vector<CObj*>& selection, const int32_t* reference, CSetRepeatSpec* spec,
                         bool quiet = false);

// The operation: 1 when copies were added (one undo step), 0 when nothing changed.
int SetObjectRepeat(CCellDoc& doc, const CSetRepeatSpec& spec);
