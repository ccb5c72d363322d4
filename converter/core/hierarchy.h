#pragma once
// Operations over the cell database as a hierarchy: boxes through instances and arrays, cells named by
// number, the marks that choose what an export writes, unique output names across libraries, cell
// folders of an imported project, and the cell reports of the run log. Walks use explicit stacks, so a
// hierarchy of any depth is safe, and a cycle is an error that names a cell on it.

#include <cstdint>
#include <string>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

struct ElementCounters {
  int64_t boxes = 0, boundaries = 0, paths = 0, texts = 0, instances = 0, arrays = 0, pins = 0, circles = 0,
          ellipses = 0;
  int64_t Total() const { return boxes + boundaries + paths + texts + instances + arrays + pins + circles + ellipses; }
};

// With `copy` the box becomes `other`; else it grows to cover it.
void UniteBox(CBox* box, const CBox& other, bool copy);

// The box of `cell` through its elements (pins aside; texts by their position), instances and arrays,
// computing referenced cells first. `recompute_steps` derives array steps from their points (GDSII).
// False on a cycle, after an error line naming a cell on it.
bool ComputeCellBox(CRunContext& run, CCellDatabase& db, CellRecord* cell, bool recompute_steps);
bool ComputeBoundingBoxes(CRunContext& run, CCellDatabase& db, bool recompute_steps);

// Instances naming their cell by number get its name; unknown numbers are warned about and removed.
bool ResolveCellNumbers(CRunContext& run, CCellDatabase& db);

void SetAllCellsSelected(CCellDatabase& db, bool selected);
// Selects every cell `cell` reaches (reference libraries too when the run includes them).
void MarkCellTree(CRunContext& run, CCellDatabase& db, CellRecord* cell);
void MarkTopCell(CRunContext& run, CCellDatabase& db, const std::string& name);

// Cells of later libraries that repeat a name of an earlier library get "<library stem>-<name>", made
// unique across the chain; each renamed cell is reported once.
void MakeUniqueCellName(CRunContext& run, CCellDatabase& db);

// Gives every cell of `library` a free folder "<name>._<hex>" inside the library folder and creates it.
bool MakeCellDirectoryName(CRunContext& run, const CCellDatabase& db, LibraryRecord* library);

// "CELL" and the number text of the cell's index.
void NameCellByNumber(CCellDatabase& db, CellRecord* cell);

void WriteCellReport(CRunContext& run, const CellRecord& cell, const ElementCounters& counters, bool with_size);
void WriteCellStatistics(CRunContext& run, const std::string& name, const ElementCounters& counters);
void WriteChangedNamesReport(CRunContext& run, const CCellDatabase& db);

// The warning of a path whose outline could not be made (the reader drops the path and goes on).
void ReportPathOutlineFailure(CRunContext& run, const CellRecord& cell, const CLayerTable& table, int layer,
                              CPoint first);

// Library name without its last four characters (its extension) when longer than four.
std::string LibraryStem(const std::string& file_name);

}  // namespace converter
