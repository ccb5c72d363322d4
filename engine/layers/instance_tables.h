#pragma once
// Placement tables: "<name>.CEL" in the work folder of the cell whose placements it lists ("9INST"
// lists the HCELL placements). Little-endian: a 32-bit record count N; when N > 0 a 32-bit group count
// G and G directory pairs (child cell id, records of that id), one per run of consecutive records with
// the same child id; then the N 408-byte records, fields at fixed offsets (record_sorts.h's
// InstanceRecord; its placement written field by field: angle, magnification, 16-bit mirror, offset x and
// y, the nine matrix doubles at 32). A table whose counts disagree with its size is refused.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_sorts.h"

namespace engine {

inline constexpr int kInstanceRecordBytes = 408;

// The placement stored in a record, and back.
void StorePlacementInRecord(const PlacementRecord& placement, InstanceRecord* record);
void LoadPlacementFromRecord(const InstanceRecord& record, PlacementRecord* placement);

// Element (column i, row j) of the array record whose placement is `p`.
bool ArrayElementPlacement(const PlacementRecord& p, const InstanceRecord& record, int32_t i, int32_t j,
                           PlacementRecord* element);
// The placements a record stands for: one per array element when it has more than one column or row
// (columns outer, rows inner), else its own.
int64_t InstanceElementCount(const InstanceRecord& record);
// Calls visit(placement) for each of them in that order. False when an element's offset leaves 32 bits
// (logged, the run marked failed) or when visit answers false.
template <typename Visit>
bool ForEachInstanceElement(const InstanceRecord& record, Visit&& visit) {
  PlacementRecord p{};
  LoadPlacementFromRecord(record, &p);
  if (record.columns <= 1 && record.rows <= 1) return visit(static_cast<const PlacementRecord&>(p));
  const int32_t columns = record.columns > 1 ? record.columns : 1, rows = record.rows > 1 ? record.rows : 1;
  for (int32_t i = 0; i < columns; ++i)
    for (int32_t j = 0; j < rows; ++j) {
      PlacementRecord element = p;
      if (!ArrayElementPlacement(p, record, i, j, &element) || !visit(static_cast<const PlacementRecord&>(element)))
        return false;
    }
  return true;
}

// Writes the table (records grouped by child id) in the current work folder. False after "ERROR>
// CANNOT OPEN CELL INSTANCE DATA FILE ..." (a failed write also marks the run failed).
bool WriteCellInstanceTable(const char* name, const InstanceRecord* records, int32_t count);
// The records of child `child_id` as a new array (std::free it); their number. A missing table or an
// absent id gives 0 and no array; a table that cannot be opened or is damaged gives -1 after the
// message, with the run marked failed.
int32_t ReadCellInstancesOf(const char* name, int32_t child_id, InstanceRecord** out);

// Sequential reading, group by group.
struct CellInstanceTable {
  std::FILE* file = nullptr;
  std::vector<std::pair<int32_t, int32_t>> groups;  // the directory
};
// Null with N and G 0 for a missing table or one without records; a damaged one also gives null,
// after the message and the failure mark.
std::unique_ptr<CellInstanceTable> OpenCellInstanceTable(const char* name, int32_t* n, int32_t* g);
// The next directory pair (index in/out), positioned at the records of the first group with its id;
// false when the index has reached G or the table fails.
bool SeekCellInstanceEntry(CellInstanceTable* table, int32_t g, int32_t* index, int32_t* child_id, int32_t* count);
// The next record of the group (counter in/out); false when the counter has reached the count.
bool ReadCellInstanceRecord(CellInstanceTable* table, int32_t count, int32_t* counter, InstanceRecord* out);
void CloseCellInstanceTable(std::unique_ptr<CellInstanceTable> table, const char* name);

}  // namespace engine
