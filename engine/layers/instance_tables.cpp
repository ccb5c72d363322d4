/*
 * Converts instance records to and from fixed 408-byte images and stores them behind a directory
 * of child ids. The writer builds that directory from runs of equal ids; readers go through
 * OpenChecked, which compares the counts with the file length before a record is touched, and
 * GroupOffset then turns an id into a byte position. A caller either takes one child's group as an
 * array, or walks the table with open, seek, read and close, keeping the directory index and
 * record counter itself.
 */
#include "engine/layers/instance_tables.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

// PutAt and GetAt copy the host's bytes unchanged, so a big-endian host would write and read every
// number reversed.
static_assert(std::endian::native == std::endian::little, "work files are images of little-endian values");

// The number of bytes written is the size of T, so changing a field's type in the record changes
// the file layout. memcpy also makes any offset usable without alignment.
template <typename T>
void PutAt(uint8_t* bytes, size_t at, const T& value) {
  std::memcpy(bytes + at, &value, sizeof value);
}
template <typename T>
void GetAt(const uint8_t* bytes, size_t at, T* value) {
  std::memcpy(value, bytes + at, sizeof *value);
}

void Encode(const InstanceRecord& r, uint8_t out[kInstanceRecordBytes]) {
  // The caller reuses one stack buffer for all records; clearing it gives any byte no field covers
  // a fixed value.
  std::memset(out, 0, kInstanceRecordBytes);
  PutAt(out, 0, r.child_id);
  std::memcpy(out + 4, r.child_name, 256);
  // The last name byte, at offset 259, is forced to zero, so at most 255 characters survive.
  out[4 + 255] = 0;
  PutAt(out, 260, r.columns);
  PutAt(out, 264, r.rows);
  PutAt(out, 268, r.column_step);
  PutAt(out, 272, r.row_step);
  for (int i = 0; i < 4; ++i) PutAt(out, 276 + 4 * size_t(i), r.box[i]);
  PutAt(out, 292, r.padding);
  std::memcpy(out + 296, r.placement, sizeof r.placement);
}

void Decode(const uint8_t in[kInstanceRecordBytes], InstanceRecord* r) {
  GetAt(in, 0, &r->child_id);
  std::memcpy(r->child_name, in + 4, 256);
  // The name comes from a file, so it is terminated again here before anyone reads it as a string.
  r->child_name[255] = 0;
  GetAt(in, 260, &r->columns);
  GetAt(in, 264, &r->rows);
  GetAt(in, 268, &r->column_step);
  GetAt(in, 272, &r->row_step);
  for (int i = 0; i < 4; ++i) GetAt(in, 276 + 4 * size_t(i), &r->box[i]);
  GetAt(in, 292, &r->padding);
  std::memcpy(r->placement, in + 296, sizeof r->placement);
}

// Common failure exit: closes the file if one is still open, logs and marks the run failed. Pass
// null when the file is already closed.
bool Refuse(std::FILE* file, const char* name) {
  if (file) CloseWorkCelFile(file, name, 0);
  LogRunMessage("ERROR> CANNOT OPEN CELL INSTANCE DATA FILE ...");
  MarkRunFailed();
  return false;
}

bool ReadInt(std::FILE* file, int32_t* v) { return std::fread(v, 4, 1, file) == 1; }

// Opens the table and checks its counts against its size; the directory is read into `groups`.
enum class Opened { kMissing, kEmpty, kTable, kDamaged };
// Only kTable hands the open file to the caller, who must close it; it then stands at the first
// record. For the other results the file is closed here and *file stays null. After kDamaged the
// groups may be partly filled.
Opened OpenChecked(const char* name, std::FILE** file, int32_t* n, std::vector<std::pair<int32_t, int32_t>>* groups) {
  *file = nullptr;
  *n = 0;
  groups->clear();
  const std::string path = WorkCelFilePath(name);
  std::FILE* f = OpenFileIfNamed(path, "rb");
  if (!f) return Opened::kMissing;
  const int64_t size = FileLength(f);
  int32_t count = 0, g = 0;
  if (size < 4 || !ReadInt(f, &count) || count < 0) return Refuse(f, name), Opened::kDamaged;
  // An empty table is the count word alone, with no group count after it.
  if (count == 0) {
    if (size != 4) return Refuse(f, name), Opened::kDamaged;
    CloseWorkCelFile(f, name, 0);
    return Opened::kEmpty;
  }
  // Three records in two groups need 8 + 16 + 3 * 408 = 1248 bytes. The test runs in 64 bits and
  // before the resize below, so a wrong group count cannot cause a huge allocation.
  if (!ReadInt(f, &g) || g < 1 || g > count ||
      size != 8 + 8 * int64_t(g) + int64_t(kInstanceRecordBytes) * count)
    return Refuse(f, name), Opened::kDamaged;
  int64_t sum = 0;
  groups->resize(size_t(g));
  for (auto& [id, records] : *groups) {
    if (!ReadInt(f, &id) || !ReadInt(f, &records) || records < 1) return Refuse(f, name), Opened::kDamaged;
    sum += records;
  }
  // With every group at least one record long and the sum equal to the count, each offset
  // GroupOffset computes lies inside the file.
  if (sum != count) return Refuse(f, name), Opened::kDamaged;
  *file = f;
  *n = count;
  return Opened::kTable;
}

// Byte offset of the records of the first group with that id (summing the groups before it).
int64_t GroupOffset(const std::vector<std::pair<int32_t, int32_t>>& groups, int32_t id, int32_t* count) {
  // For the groups (7, 2) and (9, 3), id 9 gives 8 + 16 + 2 * 408 = 840. The search ends at the
  // first pair with the id.
  int64_t before = 0;
  for (const auto& [gid, records] : groups) {
    if (gid == id) {
      *count = records;
      return 8 + 8 * int64_t(groups.size()) + int64_t(kInstanceRecordBytes) * before;
    }
    before += records;
  }
  *count = 0;
  return -1;
}

}  // namespace

void StorePlacementInRecord(const PlacementRecord& p, InstanceRecord* r) {
  uint8_t* b = r->placement;
  // The fields leave gaps, for example between the mirror at 16 and the offset at 20, and these
  // must not keep old bytes.
  std::memset(b, 0, sizeof r->placement);
  PutAt(b, 0, p.angle);
  PutAt(b, 8, p.magnification);
  PutAt(b, 16, p.mirror);
  PutAt(b, 20, p.offset_x);
  PutAt(b, 24, p.offset_y);
  for (int i = 0; i < 9; ++i) PutAt(b, 32 + 8 * size_t(i), p.m[i]);
}

void LoadPlacementFromRecord(const InstanceRecord& r, PlacementRecord* p) {
  const uint8_t* b = r.placement;
  GetAt(b, 0, &p->angle);
  GetAt(b, 8, &p->magnification);
  GetAt(b, 16, &p->mirror);
  GetAt(b, 20, &p->offset_x);
  GetAt(b, 24, &p->offset_y);
  for (int i = 0; i < 9; ++i) GetAt(b, 32 + 8 * size_t(i), &p->m[i]);
  // The list link is a pointer and is not stored, so a loaded placement starts unlinked.
  p->next = nullptr;
}

int64_t InstanceElementCount(const InstanceRecord& record) {
  if (record.columns <= 1 && record.rows <= 1) return 1;
  // A count below 2 in one direction counts as one: 5 columns and 0 rows give 5. The cast widens
  // the product to 64 bits.
  return int64_t(record.columns > 1 ? record.columns : 1) * (record.rows > 1 ? record.rows : 1);
}

// The element keeps the angle, magnification and mirror of `p`; only its offset moves, so the
// copied matrix must be rebuilt afterwards. On false *element has already been overwritten.
bool ArrayElementPlacement(const PlacementRecord& p, const InstanceRecord& record, int32_t i, int32_t j,
                           PlacementRecord* element) {
  *element = p;
  const ArrayDisplacement terms = PlacementMatrixTerms(&p, record.column_step, record.row_step);
  // The offset check logs and marks the run itself.
  if (!ArrayElementOffset(terms, i, j, p.offset_x, p.offset_y, &element->offset_x, &element->offset_y)) return false;
  BuildPlacementMatrix(element);
  return true;
}

bool WriteCellInstanceTable(const char* name, const InstanceRecord* records, int32_t count) {
  std::FILE* f = OpenWorkCelFile(name, "wb");
  if (!f) {
    LogRunMessage("ERROR> CANNOT OPEN CELL INSTANCE DATA FILE ...");
    return false;
  }
  std::vector<std::pair<int32_t, int32_t>> groups;
  for (int32_t i = 0; i < count; ++i) {
    // Child ids 5, 5, 9 give the pairs (5, 2) and (9, 1). Equal ids must be adjacent in the input,
    // because a lookup by id stops at the first pair.
    if (groups.empty() || groups.back().first != records[i].child_id) groups.emplace_back(records[i].child_id, 0);
    ++groups.back().second;
  }
  bool ok = std::fwrite(&count, 4, 1, f) == 1;
  if (count > 0) {
    const int32_t g = static_cast<int32_t>(groups.size());
    ok = ok && std::fwrite(&g, 4, 1, f) == 1;
    for (const auto& [id, n] : groups) ok = ok && std::fwrite(&id, 4, 1, f) == 1 && std::fwrite(&n, 4, 1, f) == 1;
    uint8_t bytes[kInstanceRecordBytes];
    for (int32_t i = 0; i < count && ok; ++i) {
      Encode(records[i], bytes);
      ok = std::fwrite(bytes, sizeof bytes, 1, f) == 1;
    }
  }
  // The file is closed even after a failed write, and the close result counts too, since buffered
  // data may fail only then.
  const bool closed = CloseWorkCelFile(f, name, 1) == 0;
  if (!ok || !closed) return Refuse(nullptr, name);
  return true;
}

int32_t ReadCellInstancesOf(const char* name, int32_t child_id, InstanceRecord** out) {
  *out = nullptr;
  std::FILE* f;
  int32_t n;
  std::vector<std::pair<int32_t, int32_t>> groups;
  const Opened opened = OpenChecked(name, &f, &n, &groups);
  if (opened == Opened::kDamaged) return -1;
  if (opened != Opened::kTable) return 0;
  int32_t count = 0;
  const int64_t at = GroupOffset(groups, child_id, &count);
  if (at < 0) {
    CloseWorkCelFile(f, name, 0);
    return 0;
  }
  // The directory check guarantees a count of at least 1 here. malloc matches the std::free the
  // caller uses.
  auto* records = static_cast<InstanceRecord*>(std::malloc(sizeof(InstanceRecord) * size_t(count)));
  if (!records) {
    CloseWorkCelFile(f, name, 0);
    ReportOutOfMemory();
    return -1;
  }
  bool ok = std::fseek(f, long(at), SEEK_SET) == 0;
  uint8_t bytes[kInstanceRecordBytes];
  for (int32_t i = 0; i < count && ok; ++i) {
    ok = std::fread(bytes, sizeof bytes, 1, f) == 1;
    if (ok) Decode(bytes, &records[i]);
  }
  if (!ok) {
    // A short read discards the whole array, so the caller never gets part of a group.
    std::free(records);
    Refuse(f, name);
    return -1;
  }
  CloseWorkCelFile(f, name, 0);
  *out = records;
  return count;
}

// The table owns a plain FILE pointer and has no destructor: letting the unique_ptr go does not
// close the file, so a non-null result must go to CloseCellInstanceTable.
std::unique_ptr<CellInstanceTable> OpenCellInstanceTable(const char* name, int32_t* n, int32_t* g) {
  auto table = std::make_unique<CellInstanceTable>();
  *g = 0;
  if (OpenChecked(name, &table->file, n, &table->groups) != Opened::kTable) {
    *n = 0;
    return nullptr;
  }
  *g = static_cast<int32_t>(table->groups.size());
  return table;
}

// The index advances only on success. Each call seeks afresh from the directory, so the caller may
// leave a group before reading all its records.
bool SeekCellInstanceEntry(CellInstanceTable* table, int32_t g, int32_t* index, int32_t* child_id, int32_t* count) {
  if (!table || *index < 0 || *index >= g || size_t(*index) >= table->groups.size()) return false;
  *child_id = table->groups[size_t(*index)].first;
  int32_t first_count = 0;
  const int64_t at = GroupOffset(table->groups, *child_id, &first_count);
  if (at < 0 || std::fseek(table->file, long(at), SEEK_SET) != 0) return false;
  *count = table->groups[size_t(*index)].second;
  ++*index;
  return true;
}

// Reads at the file position SeekCellInstanceEntry left, so the counter must restart at zero for
// each group. False also covers a short read; the counter is then still below the count.
bool ReadCellInstanceRecord(CellInstanceTable* table, int32_t count, int32_t* counter, InstanceRecord* out) {
  if (!table || *counter >= count) return false;
  uint8_t bytes[kInstanceRecordBytes];
  if (std::fread(bytes, sizeof bytes, 1, table->file) != 1) return false;
  Decode(bytes, out);
  ++*counter;
  return true;
}

void CloseCellInstanceTable(std::unique_ptr<CellInstanceTable> table, const char* name) {
  if (table && table->file) CloseWorkCelFile(table->file, name, 0);
}

}  // namespace engine
