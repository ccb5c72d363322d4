#include "engine/layers/placement_history.h"

#include <cstring>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {

bool WritePlacementHistory(const CellRecord* cell, const std::vector<PlacementHistoryRecord>& records) {
  const std::string path = HistoryFilePath(cell);
  std::string bytes(4 + records.size() * sizeof(PlacementHistoryRecord), '\0');
  const int32_t n = static_cast<int32_t>(records.size());
  std::memcpy(bytes.data(), &n, 4);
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

bool SortPlacementHistory(const CellRecord* cell) {
  std::vector<PlacementHistoryRecord> records;
  if (!ReadPlacementHistory(cell, &records)) return false;
  if (records.size() < 2) return true;
  SortPlacementRecords(records.data(), int64_t(records.size()));
  return WritePlacementHistory(cell, records);
}

}  // namespace engine
