#include "engine/layers/cell_layer_files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/large_memory.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {
namespace {

static_assert(std::endian::native == std::endian::little, "work files are images of little-endian values");

bool Put(std::FILE* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

// Rewrites the record count at the start of a file written so far.
bool PatchCount(std::FILE* file, int32_t count) {
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  return Put(file, &count, 4) && std::fseek(file, 0, SEEK_END) == 0;
}

void GrowBox(int32_t box[4], int32_t count, const int32_t* x, const int32_t* y) {
  for (int32_t i = 0; i < count; ++i) {
    box[0] = std::min(box[0], x[i]);
    box[1] = std::min(box[1], y[i]);
    box[2] = std::max(box[2], x[i]);
    box[3] = std::max(box[3], y[i]);
  }
}

// Writes one layer's two files; false after logging why.
bool WriteLayerFiles(CellRecord* cell, int layer, ShapeRecord* head) {
  const char* name = LayerName(layer);
  std::FILE* txt = OpenWorkTxtFile(name, "wb");
  if (!txt) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' TEXT FILE ...", name);
    return false;
  }
  std::FILE* geo = OpenWorkGeoFile(name, "wb");
  if (!geo) {
    CloseWorkTxtFile(txt, name, 1);
    LogRunMessage("ERROR> CANNOT OPEN '%s' BOUNDARY FILE ...", name);
    return false;
  }
  const int32_t zero = 0;
  bool ok = Put(txt, &zero, 4) && Put(geo, &zero, 4);
  int32_t texts = 0, records = 0;
  for (ShapeRecord* s = head; s && ok; s = s->next) {
    if (s->kind == kShapePolygon) {
      ok = WriteGeoRecord(geo, cell, kGeoPolygon, static_cast<int32_t>(s->id), s->polygon.count, s->polygon.x,
                          s->polygon.y);
      ++records;
    } else if (s->kind == kShapePath) {
      ok = WriteGeoRecord(geo, cell, kGeoPathOutline, static_cast<int32_t>(s->id), s->path.outline_count,
                          s->path.outline_x, s->path.outline_y);
      ++records;
    } else if (s->kind == kShapeText) {
      ok = WriteTextRecord(txt, s);
      ++texts;
    }
  }
  ok = ok && PatchCount(txt, texts) && PatchCount(geo, records);
  const bool closed = CloseWorkTxtFile(txt, name, 1) == 0;
  const bool closed_geo = CloseWorkGeoFile(geo, name, 1) == 0;
  if (!ok || !closed || !closed_geo) {
    LogRunMessage("ERROR> CANNOT WRITE '%s' LAYER FILES ...", name);
    MarkRunFailed();
    return false;
  }
  return true;
}

}  // namespace

bool WriteGeoRecord(std::FILE* file, CellRecord* cell, int16_t kind, int32_t id, int32_t count, const int32_t* x,
                    const int32_t* y) {
  if (count < 0) count = 0;
  if (!Put(file, &kind, 2) || !Put(file, &id, 4) || !Put(file, &count, 4) ||
      !Put(file, x, sizeof(int32_t) * size_t(count)) || !Put(file, y, sizeof(int32_t) * size_t(count)))
    return false;
  if (cell) {
    GrowBox(cell->box, count, x, y);
    const int64_t segments = int64_t(cell->segment_count) + std::max(count - 1, 0);
    cell->segment_count = static_cast<int32_t>(std::min<int64_t>(segments, std::numeric_limits<int32_t>::max()));
  }
  CRunContext& run = CurrentRun();
  run.largest_point_count = std::max(run.largest_point_count, count);
  return true;
}

bool WriteTextRecord(std::FILE* file, const ShapeRecord* text) {
  uint8_t record[kTextRecordBytes] = {};
  std::memcpy(record + 4, &text->text.x, 4);
  std::memcpy(record + 8, &text->text.y, 4);
  if (text->text.content) StrCopyN(reinterpret_cast<char*>(record + 12), text->text.content, kTextContentBytes - 1);
  return Put(file, record, sizeof record);
}

bool WriteCellLayerFiles(CellRecord* cell, int placed) {
  std::string saved;
  if (placed) {
    EnterCellWorkDir(cell->name, &saved);
    std::string error;
    if (!platform::CreateFolders(CurrentWorkDir(), &error)) {
      LogRunMessage("ERROR> CAN NOT MAKE A DIRECTORY '%s' ...", CurrentWorkDir().c_str());
      RestoreWorkDir(saved);
      return false;
    }
    platform::SetReadOnly(CurrentWorkDir(), false);
  }
  const bool keep_shapes = CurrentRun().settings.check_mode == 0;
  bool ok = true;
  for (int32_t i = 0; i < cell->layer_list_count && ok; ++i) {
    PumpRunDialogMessages();
    LayerShapeList& list = cell->layer_lists[i];
    const LayerTableEntry* entry = LayerEntry(list.layer);
    if (!entry || !(entry->flags & kLayerFromTechnology)) continue;
    ok = WriteLayerFiles(cell, list.layer, list.head);
    if (!keep_shapes) {
      for (ShapeRecord* s = list.head; s;) {
        ShapeRecord* next = s->next;
        FreeShapeData(s);
        s = next;
      }
      list.head = nullptr;
    }
  }
  for (ShapeRecord* s = cell->placements; s && ok; s = s->next) {
    s->placed.child = FindCellByName(s->placed.child_name);
    if (!s->placed.child) {
      LogRunMessage("ERROR> CANNOT FIND '%s' CELL ...", s->placed.child_name);
      ok = false;
    }
  }
  if (placed) RestoreWorkDir(saved);
  return ok;
}

bool DecodeCellGeoBytes(std::string_view bytes, CellGeoRecords* out, std::string* error) {
  out->words.clear();
  out->count = 0;
  auto fail = [error](size_t at, const char* what) {
    *error = platform::StrFormat("byte %zu: %s", at, what);
    return false;
  };
  auto word = [&bytes](size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 4) return fail(0, "no record count");
  const int32_t count = word(0);
  if (count < 0) return fail(0, "negative record count");
  size_t at = 4;
  // Every word of the file but the 16-bit kinds lands in the array: one allocation, no regrowth.
  out->words.reserve(bytes.size() / 4 + std::min<size_t>(size_t(count), bytes.size() / 10));
  for (int32_t r = 0; r < count; ++r) {
    if (bytes.size() - at < 10) return fail(at, "record cut short");
    int16_t kind;
    std::memcpy(&kind, bytes.data() + at, 2);
    const int32_t id = word(at + 2), n = word(at + 6);
    if (n < 0 || uint64_t(bytes.size() - at - 10) < uint64_t(n) * 8) return fail(at + 6, "point count past the end");
    at += 10;
    out->words.push_back(kind);
    out->words.push_back(id);
    out->words.push_back(n);
    const size_t base = out->words.size();
    out->words.resize(base + size_t(n) * 2);
    std::memcpy(out->words.data() + base, bytes.data() + at, size_t(n) * 8);
    at += size_t(n) * 8;
  }
  if (at != bytes.size()) return fail(at, "bytes after the last record");
  out->count = count;
  return true;
}

WorkFileRead ReadCellGeoFile(const char* layer, CellGeoRecords* out) {
  out->words.clear();
  out->count = 0;
  const std::string path = BuildWorkFilePath(layer) + ".GEO";
  if (!platform::FileExists(path)) return WorkFileRead::kMissing;
  // A layer of millions of shapes is tens of megabytes: its bytes go to large-array memory, which fills
  // with few page faults, as the decoded words do.
  platform::CLargeFileText file;
  std::string error;
  if (file.Read(path, &error) && DecodeCellGeoBytes(file.View(), out, &error)) return WorkFileRead::kRead;
  LogRunMessage("ERROR> THE '%s' BOUNDARY FILE IS DAMAGED (%s) ...", layer, error.c_str());
  MarkRunFailed();
  out->words.clear();
  out->count = 0;
  return WorkFileRead::kDamaged;
}

}  // namespace engine
