#include "engine/layers/cell_layer_files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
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

// A per-cell file is gathered in memory and written in large pieces, so its stream needs no buffer of
// its own: thousands of cells each open a file per layer, and a buffer per open would cost an
// allocation and a copy each.
void WriteUnbuffered(std::FILE* file) { std::setvbuf(file, nullptr, _IONBF, 0); }

void GrowBox(int32_t box[4], int32_t count, const int32_t* x, const int32_t* y) {
  for (int32_t i = 0; i < count; ++i) {
    box[0] = std::min(box[0], x[i]);
    box[1] = std::min(box[1], y[i]);
    box[2] = std::max(box[2], x[i]);
    box[3] = std::max(box[3], y[i]);
  }
}

// What every written polygon record tells the run: the cell's box and segments, the largest point count.
void CountGeoRecord(CellRecord* cell, int32_t count, const int32_t* x, const int32_t* y) {
  if (cell) {
    GrowBox(cell->box, count, x, y);
    const int64_t segments = int64_t(cell->segment_count) + std::max(count - 1, 0);
    cell->segment_count = static_cast<int32_t>(std::min<int64_t>(segments, std::numeric_limits<int32_t>::max()));
  }
  CRunContext& run = CurrentRun();
  run.largest_point_count = std::max(run.largest_point_count, count);
}

// A text record as the text file holds it: four zero bytes, the position, the content cut to its field.
void FillTextRecord(const ShapeRecord* text, uint8_t record[kTextRecordBytes]) {
  std::memset(record, 0, kTextRecordBytes);
  std::memcpy(record + 4, &text->text.x, 4);
  std::memcpy(record + 8, &text->text.y, 4);
  if (text->text.content) StrCopyN(reinterpret_cast<char*>(record + 12), text->text.content, kTextContentBytes - 1);
}

// A file's bytes, gathered and written a large piece at a time. The piece is the thread's, kept from one
// file to the next; a record is copied in place, the piece never grows (a record larger than the room
// left goes out after what is gathered, itself a piece).
class CPieceWriter {
 public:
  explicit CPieceWriter(std::FILE* file) : file_(file), data_(Piece()) {}
  void Add(const void* data, size_t size) {
    if (size > kPiece - used_) {
      Flush();
      if (size >= kPiece) {
        ok_ = ok_ && Put(file_, data, size);
        return;
      }
    }
    std::memcpy(data_ + used_, data, size);
    used_ += size;
  }
  bool Flush() {
    ok_ = ok_ && (used_ == 0 || Put(file_, data_, used_));
    used_ = 0;
    return ok_;
  }

 private:
  static constexpr size_t kPiece = size_t(1) << 20;
  static char* Piece() {
    thread_local std::unique_ptr<char[]> piece(new char[kPiece]);
    return piece.get();
  }
  std::FILE* file_;
  char* data_;
  size_t used_ = 0;
  bool ok_ = true;
};

// One polygon record into the file and into the kept words.
void AddGeoRecord(CPieceWriter* file, CellGeoRecords* kept, CellRecord* cell, int16_t kind, uint32_t id,
                  int32_t count, const int32_t* x, const int32_t* y) {
  if (count < 0) count = 0;
  const int32_t head[2] = {static_cast<int32_t>(id), count};
  file->Add(&kind, 2);
  file->Add(head, 8);
  file->Add(x, sizeof(int32_t) * size_t(count));
  file->Add(y, sizeof(int32_t) * size_t(count));
  kept->words.push_back(kind);
  kept->words.push_back(head[0]);
  kept->words.push_back(count);
  kept->words.insert(kept->words.end(), x, x + count);
  kept->words.insert(kept->words.end(), y, y + count);
  ++kept->count;
  CountGeoRecord(cell, count, x, y);
}

// Writes one layer's two files and gives the layer's polygon records in `kept`: the gathered records of
// `read` (may be null) last met first, then the polygon and path shapes of the list; false after logging
// why.
bool WriteLayerFiles(CellRecord* cell, int layer, ShapeRecord* head, ReadGeoLayer* read, CellGeoRecords* kept) {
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
  WriteUnbuffered(txt);
  WriteUnbuffered(geo);
  size_t words = read ? read->words.size() : 0;
  int32_t texts = 0;
  int32_t records = read ? static_cast<int32_t>(read->starts.size()) : 0;
  for (const ShapeRecord* s = head; s; s = s->next) {
    if (s->kind == kShapePolygon) {
      words += 3 + 2 * size_t(std::max(s->polygon.count, 0));
      ++records;
    } else if (s->kind == kShapePath) {
      words += 3 + 2 * size_t(std::max(s->path.outline_count, 0));
      ++records;
    } else if (s->kind == kShapeText) {
      ++texts;
    }
  }
  kept->words.clear();
  if (!read || read->starts.empty()) kept->words.reserve(words);  // else the gathered array is taken
  kept->count = 0;
  bool ok = true;
  {
    // Both counts are known before the records, so neither file is patched afterwards. One piece serves
    // both files in turn.
    CPieceWriter geo_bytes(geo);
    geo_bytes.Add(&records, 4);
    if (read && !read->starts.empty()) {
      // The gathered records put last met first in place: the whole array reversed, then each record
      // turned back. The array then becomes the kept one.
      int32_t* base = read->words.data();
      std::reverse(base, base + read->words.size());
      size_t at = 0;
      // What CountGeoRecord tells the run of each record, gathered over the layer and told once.
      int32_t box[4] = {cell->box[0], cell->box[1], cell->box[2], cell->box[3]};
      int64_t segments = 0;
      int32_t largest = 0;
      for (size_t r = read->starts.size(); r-- > 0;) {
        const size_t end = r + 1 < read->starts.size() ? read->starts[r + 1] : read->words.size();
        const size_t length = end - read->starts[r];
        int32_t* w = base + at;
        std::reverse(w, w + length);
        const int32_t count = w[2];
        const int16_t kind = static_cast<int16_t>(w[0]);
        geo_bytes.Add(&kind, 2);
        geo_bytes.Add(w + 1, sizeof(int32_t) * (length - 1));
        GrowBox(box, count, w + 3, w + 3 + count);
        segments += std::max(count - 1, 0);
        largest = std::max(largest, count);
        at += length;
      }
      std::memcpy(cell->box, box, sizeof box);
      cell->segment_count = static_cast<int32_t>(
          std::min<int64_t>(int64_t(cell->segment_count) + segments, std::numeric_limits<int32_t>::max()));
      CRunContext& run = CurrentRun();
      run.largest_point_count = std::max(run.largest_point_count, largest);
      kept->count = static_cast<int32_t>(read->starts.size());
      kept->words = std::move(read->words);
      kept->words.reserve(words);
      read->words = {};
      read->starts = {};
    }
    for (ShapeRecord* s = head; s; s = s->next) {
      if (s->kind == kShapePolygon)
        AddGeoRecord(&geo_bytes, kept, cell, kGeoPolygon, s->id, s->polygon.count, s->polygon.x, s->polygon.y);
      else if (s->kind == kShapePath)
        AddGeoRecord(&geo_bytes, kept, cell, kGeoPathOutline, s->id, s->path.outline_count, s->path.outline_x,
                     s->path.outline_y);
    }
    ok = geo_bytes.Flush();
  }
  if (ok) {
    CPieceWriter txt_bytes(txt);
    txt_bytes.Add(&texts, 4);
    uint8_t record[kTextRecordBytes];
    for (const ShapeRecord* s = head; s; s = s->next)
      if (s->kind == kShapeText) {
        FillTextRecord(s, record);
        txt_bytes.Add(record, sizeof record);
      }
    ok = txt_bytes.Flush();
  }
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
  CountGeoRecord(cell, count, x, y);
  return true;
}

bool WriteTextRecord(std::FILE* file, const ShapeRecord* text) {
  uint8_t record[kTextRecordBytes];
  FillTextRecord(text, record);
  return Put(file, record, sizeof record);
}

bool WriteCellLayerFiles(CellRecord* cell, int placed, ReadCellGeometry* read) {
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
  bool ok = true;
  std::vector<CellGeoLayer> kept;
  for (int32_t i = 0; i < cell->layer_list_count && ok; ++i) {
    PumpRunDialogMessages();
    LayerShapeList& list = cell->layer_lists[i];
    const LayerTableEntry* entry = LayerEntry(list.layer);
    if (!entry || !(entry->flags & kLayerFromTechnology)) continue;
    CellGeoLayer layer{list.layer, {}};
    ReadGeoLayer* gathered = read && size_t(list.layer) < read->size() ? &(*read)[size_t(list.layer)] : nullptr;
    ok = WriteLayerFiles(cell, list.layer, list.head, gathered, &layer.records);
    if (ok && layer.records.count > 0) kept.push_back(std::move(layer));
    for (ShapeRecord* s = list.head; s;) {
      ShapeRecord* next = s->next;
      FreeShapeData(s);
      s = next;
    }
    list.head = nullptr;
  }
  if (ok) KeptCellGeometry().Keep(cell, std::move(kept), false);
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

namespace engine {
namespace {

int64_t LayerBytes(const std::vector<CellGeoLayer>& layers) {
  int64_t bytes = 0;
  for (const CellGeoLayer& l : layers) bytes += int64_t(l.records.words.size()) * int64_t(sizeof(int32_t));
  return bytes;
}

}  // namespace

const std::vector<CellGeoLayer>* CKeptCellGeometry::Find(const CellRecord* cell) const {
  const auto found = cells_.find(cell);
  return found != cells_.end() ? &found->second : nullptr;
}

const std::vector<CellGeoLayer>* CKeptCellGeometry::Keep(const CellRecord* cell, std::vector<CellGeoLayer> layers,
                                                         bool make_room) {
  const auto old = cells_.find(cell);
  if (old != cells_.end()) {
    bytes_ -= LayerBytes(old->second);
    cells_.erase(old);
  }
  const int64_t bytes = LayerBytes(layers);
  if (bytes_ + bytes > Ceiling()) {
    if (!make_room) return nullptr;
    cells_.clear();
    bytes_ = 0;
  }
  bytes_ += bytes;
  return &(cells_[cell] = std::move(layers));
}

std::vector<CellGeoLayer> CKeptCellGeometry::Take(const CellRecord* cell) {
  std::vector<CellGeoLayer> layers;
  const auto found = cells_.find(cell);
  if (found == cells_.end()) return layers;
  layers = std::move(found->second);
  cells_.erase(found);
  bytes_ -= LayerBytes(layers);
  return layers;
}

int64_t CKeptCellGeometry::Ceiling() {
  if (ceiling_ < 0) ceiling_ = std::max<int64_t>(int64_t(FreeMemoryRecordCapacity(1, 4)), 64 << 20);
  return ceiling_;
}

CKeptCellGeometry& KeptCellGeometry() {
  CRunContext& run = CurrentRun();
  if (!run.kept_geometry) run.kept_geometry = std::make_shared<CKeptCellGeometry>();
  return *static_cast<CKeptCellGeometry*>(run.kept_geometry.get());
}

void ReleaseKeptCellGeometry() { CurrentRun().kept_geometry.reset(); }

const std::vector<CellGeoLayer>* CellGeometry(const CellRecord* cell, bool top) {
  CKeptCellGeometry& kept = KeptCellGeometry();
  if (const std::vector<CellGeoLayer>* layers = kept.Find(cell)) return layers;
  std::vector<CellGeoLayer> layers;
  std::string saved;
  if (top) ResetToVerifyDir(&saved);
  else EnterTopCellWorkDir(cell->name, &saved);
  bool ok = true;
  for (int32_t i = 0; i < cell->layer_list_count && ok; ++i) {
    const int index = cell->layer_lists[i].layer;
    const LayerTableEntry* entry = LayerEntry(index);
    if (!entry || !(entry->flags & kLayerFromTechnology)) continue;
    CellGeoLayer layer{index, {}};
    const WorkFileRead read = ReadCellGeoFile(LayerName(index), &layer.records);
    if (read == WorkFileRead::kDamaged) ok = false;
    if (read == WorkFileRead::kRead && layer.records.count > 0) layers.push_back(std::move(layer));
  }
  RestoreWorkDir(saved);
  if (!ok) return nullptr;
  return kept.Keep(cell, std::move(layers), true);
}

}  // namespace engine
