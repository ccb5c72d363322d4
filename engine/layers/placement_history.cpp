/*
 * Stores the placements of a cell in a file of its own: a 4-byte count, then 128-byte records of a
 * box and a placement. Whole-file reading and writing serve sorting, while the open, read and
 * close functions go through the file record by record with a cursor kept by the caller. Both
 * routes reject a file whose contents do not fit its count.
 */
#include "engine/layers/placement_history.h"

#include <cstring>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {

void StorePlacementInHistory(const int32_t box[4], const PlacementRecord& p, PlacementHistoryRecord* r) {
  // Clearing first gives the gaps between fields and the final 8 bytes, the place of the `next`
  // pointer, a fixed value; no memory address reaches the file.
  std::memset(r, 0, sizeof *r);
  r->x = box[0];
  r->y = box[1];
  std::memcpy(r->rest, box + 2, 8);
  uint8_t* b = r->rest + 8;
  std::memcpy(b, &p.angle, 8);
  std::memcpy(b + 8, &p.magnification, 8);
  std::memcpy(b + 16, &p.mirror, 2);
  std::memcpy(b + 20, &p.offset_x, 4);
  std::memcpy(b + 24, &p.offset_y, 4);
  for (int i = 0; i < 9; ++i) std::memcpy(b + 32 + 8 * i, &p.m[i], 8);
}

bool WritePlacementHistory(const CellRecord* cell, const std::vector<PlacementHistoryRecord>& records) {
  const std::string path = HistoryFilePath(cell);
  std::string bytes(4 + records.size() * sizeof(PlacementHistoryRecord), '\0');
  const int32_t n = static_cast<int32_t>(records.size());
  std::memcpy(bytes.data(), &n, 4);
  // An empty list still writes a 4-byte file with count 0, which reads back as found but empty.
  if (!records.empty()) std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(PlacementHistoryRecord));
  std::string error;
  if (path.empty() || !platform::WriteWholeFile(path, bytes, &error)) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' PLACEMENT HISTORY FILE ...", cell ? cell->name : "");
    MarkRunFailed();
    return false;
  }
  return true;
}

bool ReadPlacementHistory(const CellRecord* cell, std::vector<PlacementHistoryRecord>* records) {
  records->clear();
  return ReadCheckedWorkFile(HistoryFilePath(cell), cell ? cell->name : "", "PLACEMENT HISTORY",
                             [records](const std::string& bytes, std::string* error) {
                               uint64_t n = 0;
                               if (!DecodeRecordCount(bytes, sizeof(PlacementHistoryRecord), &n, error)) return false;
                               records->resize(size_t(n));
                               if (n > 0) std::memcpy(records->data(), bytes.data() + 4, size_t(n) * sizeof(PlacementHistoryRecord));
                               return true;
                             });
}

std::FILE* OpenPlacementFile(const CellRecord* cell, int32_t* count) {
  *count = 0;
  const std::string path = HistoryFilePath(cell);
  if (path.empty()) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives null without a message; only a malformed one marks the run
  // failed. The caller closes the returned handle.
  if (!f) return nullptr;
  int32_t n = -1;
  const bool sized = std::fread(&n, 4, 1, f) == 1 && std::fseek(f, 0, SEEK_END) == 0;
  const long size = sized ? std::ftell(f) : -1;
  // The size must match exactly: 3 records need 4 + 384 = 388 bytes. The last seek leaves the file
  // at the first record.
  if (!sized || n < 0 || size != 4 + 128L * n || std::fseek(f, 4, SEEK_SET) != 0) {
    std::fclose(f);
    LogRunMessage("ERROR> CANNOT READ THE PLACEMENT HISTORY OF '%s' ...", cell->name);
    MarkRunFailed();
    return nullptr;
  }
  *count = n;
  return f;
}

bool ReadPlacementRecord(std::FILE* file, int32_t count, int32_t* cursor, PlacementHistoryRecord* record) {
  if (!file || *cursor >= count) return false;
  // End of list and a short read both answer false. The cursor advances only after a full record,
  // so a caller tells them apart by comparing it with the count.
  if (std::fread(record, sizeof *record, 1, file) != 1) return false;
  ++*cursor;
  return true;
}

void ClosePlacementFile(std::FILE* file) {
  if (file) std::fclose(file);
}

void LoadPlacementFromHistory(const PlacementHistoryRecord& r, PlacementRecord* p) {
  const uint8_t* b = r.rest + 8;  // after x2, y2 of the box
  std::memcpy(&p->angle, b, 8);
  std::memcpy(&p->magnification, b + 8, 8);
  std::memcpy(&p->mirror, b + 16, 2);
  std::memcpy(&p->offset_x, b + 20, 4);
  std::memcpy(&p->offset_y, b + 24, 4);
  for (int i = 0; i < 9; ++i) std::memcpy(&p->m[i], b + 32 + 8 * i, 8);
  // A pool link means nothing outside the run that made it, so the loaded placement starts
  // unlinked.
  p->next = nullptr;
}

bool ReadCellPlacements(const CellRecord* cell, std::vector<PlacementRecord>* placements, bool* found) {
  placements->clear();
  *found = false;
  int32_t count = 0;
  std::FILE* f = OpenPlacementFile(cell, &count);
  // No history file is a normal outcome: true, with `found` false and no placements.
  if (!f) return !platform::FileExists(HistoryFilePath(cell));  // a refused file is there
  *found = true;
  placements->reserve(size_t(count));
  PlacementHistoryRecord record;
  int32_t cursor = 0;
  while (ReadPlacementRecord(f, count, &cursor, &record)) {
    PlacementRecord p{};
    LoadPlacementFromHistory(record, &p);
    placements->push_back(p);
  }
  ClosePlacementFile(f);
  // The loop stopped before the promised count, so a read failed; `placements` keeps what came
  // before.
  if (cursor != count) {
    LogRunMessage("ERROR> CANNOT READ THE PLACEMENT HISTORY OF '%s' ...", cell->name);
    MarkRunFailed();
    return false;
  }
  return true;
}

bool SortPlacementHistory(const CellRecord* cell) {
  std::vector<PlacementHistoryRecord> records;
  if (!ReadPlacementHistory(cell, &records)) return false;
  // Fewer than two records are already in order, so the file is left untouched.
  if (records.size() < 2) return true;
  SortPlacementRecords(records.data(), int64_t(records.size()));
  return WritePlacementHistory(cell, records);
}

}  // namespace engine
