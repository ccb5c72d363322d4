#pragma once
// Cells the document makes of objects: written and listed in the project before anything places them,
// and a 1 x 1 instance that puts such a cell back where its objects were.

#include <memory>
#include <string>
#include <vector>

#include "editor/database/box.h"

class CCell;
class CInstance;
class CObj;
class CProject;

// A new cell of `project` named `name` holding copies of `objects` (ids renewed, unselected, groups
// renumbered) moved by (-dx, -dy); its folder made, the cell written, added to the project and the
// project file saved. Null, with its message and nothing left behind, for a read-only project
// ("ERROR>  Project has read-only attribute.\r\n"), a name already taken or a failed write.
CCell* MakeProjectCell(CProject* project, const std::string& name, const std::vector<const CObj*>& objects,
                       int32_t dx, int32_t dy);

// One instance of `cell`, selected, 1 column and 1 row spaced by the cell's box, moved so that the
// centre of the cell's box lies on the centre of `place` (centres from halves truncated toward zero).
std::unique_ptr<CInstance> UnitInstanceOf(CCell* cell, const Rect& place);
