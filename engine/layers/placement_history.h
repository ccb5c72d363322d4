#pragma once
// The placement history of an HCELL ("9HIS_<cell>.DAT" in the run's work folder): where the cell stands
// in the top cell, once per placement below the top (arrays element by element). A 32-bit record count,
// then 128-byte records: the placed cell's box in top-cell coordinates (x1, y1, x2, y2) and the 112-byte
// placement from the top cell, little-endian. Errors found in the cell are written once per record.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_sorts.h"

namespace engine {

// A record of the placed cell's box in top-cell coordinates and its placement from the top cell.
void StorePlacementInHistory(const int32_t box[4], const PlacementRecord& placement, PlacementHistoryRecord* record);
// Writes the records as the cell's history file. False after a message with the run marked failed.
bool WritePlacementHistory(const CellRecord* cell, const std::vector<PlacementHistoryRecord>& records);
// The cell's records; a missing file is none (true); a damaged one false after a message with the run
// marked failed.
bool ReadPlacementHistory(const CellRecord* cell, std::vector<PlacementHistoryRecord>* records);
// Sorts the cell's records by x1^2 + y1^2, then x1, and rewrites the file; nothing with fewer than two.
bool SortPlacementHistory(const CellRecord* cell);

// The readers of the error writers and the result GDSII. OpenPlacementFile gives the open history and its
// record count; null and 0 when the file is missing, and also when its size is not 4 + 128 x count (then
// after "ERROR> CANNOT READ THE PLACEMENT HISTORY OF '<cell>' ..." with the run marked failed).
std::FILE* OpenPlacementFile(const CellRecord* cell, int32_t* count);
// The next record while *cursor is below count (the cursor then counts it); false at the end or when the
// read fails.
bool ReadPlacementRecord(std::FILE* file, int32_t count, int32_t* cursor, PlacementHistoryRecord* record);
void ClosePlacementFile(std::FILE* file);
// The placement of a record (the 112 bytes after the box), field by field, with its matrix as stored.
void LoadPlacementFromHistory(const PlacementHistoryRecord& record, PlacementRecord* placement);
// Every placement of the cell in file order. *found is false for a missing file (no placements); false
// for a damaged one (reported as OpenPlacementFile does).
bool ReadCellPlacements(const CellRecord* cell, std::vector<PlacementRecord>* placements, bool* found);

}  // namespace engine
