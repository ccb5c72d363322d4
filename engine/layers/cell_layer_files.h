#pragma once
// The per-cell layer files the cell reader writes for every cell it reads, and their readers: for each
// technology layer the cell uses, a polygon file "<layer>.GEO" (the polygons and path outlines) and a
// text file "<layer>.TXT", in the top cell's run work folder or in a placed cell's "<cell>._00" folder.
// Both are little-endian: a 32-bit record count, then the records. A layer the cell does not use has no
// files: a missing file is an empty layer for every reader, an existing file that cannot be read whole
// is a failure. (The flat polygon files of the FLAT expansion share the suffix but not the layout:
// cell_expansion.h.)
//
// Polygon record: 16-bit kind (1 polygon, 2 path outline), 32-bit object id, 32-bit count n, n x values,
// n y values. Text record (76 bytes): 32-bit 0, x, y, 64 bytes of content (at most 63 characters, the
// rest zero).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/layers/layout_records.h"
#include "platform/base/large_memory.h"

namespace engine {

inline constexpr int16_t kGeoPolygon = 1;
inline constexpr int16_t kGeoPathOutline = 2;
inline constexpr int kTextRecordBytes = 76;
inline constexpr int kTextContentBytes = 64;

// One layer's polygon records as the cell reader meets them, each kind, id, n, n x and n y values, in
// file order, with where each begins. The reader gathers them here rather than as shape records: a
// layer of a million boxes then costs no allocation per box. The layer files hold them in reverse file
// order, as the layer lists hold shapes.
struct ReadGeoLayer {
  platform::FilledVector<int32_t> words;
  std::vector<size_t> starts;
};
// A cell's gathered records by layer-table index.
using ReadCellGeometry = std::vector<ReadGeoLayer>;

// Writes the cell's layer files (placed 1: into its own folder, made here), grows the cell's box by every
// point and its segment count by n - 1 per record, raises the run's largest point count, and resolves
// the cell's placements to their child cells. A layer's polygon records are the gathered ones of `read`
// (each listed layer's, emptied here) followed by any polygon and path shapes on its list. The shapes
// written are freed (the layers the cell uses stay listed, empty) and the polygon records kept while
// they fit (KeptCellGeometry). False after logging why.
bool WriteCellLayerFiles(CellRecord* cell, int placed, ReadCellGeometry* read = nullptr);
// One record each; false when the write failed.
bool WriteGeoRecord(std::FILE* file, CellRecord* cell, int16_t kind, int32_t id, int32_t count, const int32_t* x,
                    const int32_t* y);
bool WriteTextRecord(std::FILE* file, const ShapeRecord* text);

// One layer's polygon records, decoded: for each record kind, id, n, then n x and n y values.
struct CellGeoRecords {
  // A layer of millions of shapes: large-array memory, filled with few page faults.
  platform::FilledVector<int32_t> words;
  int32_t count = 0;
};

// One layer of a cell's polygon records.
struct CellGeoLayer {
  int index;  // in the layer table
  CellGeoRecords records;
};

// The cells' polygon records kept in the run from the moment they are written or read, so that the
// expansion replays them per placement without reading the cells' files again (the files are still
// written: the other readers take them). Within a share of free memory: what does not fit is read from
// the files when it is needed.
class CKeptCellGeometry {
 public:
  // The cell's layers that have records, in the order of its layer lists; null when not kept.
  const std::vector<CellGeoLayer>* Find(const CellRecord* cell) const;
  // Keeps the cell's layers and returns the kept copy. When they do not fit: with `make_room` all that
  // was kept before is dropped for them, without it nothing is kept (null).
  const std::vector<CellGeoLayer>* Keep(const CellRecord* cell, std::vector<CellGeoLayer> layers, bool make_room);
  // Moves the cell's kept layers out (empty when none were kept).
  std::vector<CellGeoLayer> Take(const CellRecord* cell);
  int64_t Bytes() const { return bytes_; }

 private:
  int64_t Ceiling();
  std::unordered_map<const CellRecord*, std::vector<CellGeoLayer>> cells_;
  int64_t bytes_ = 0;
  int64_t ceiling_ = -1;
};

// The current run's kept records (made on first use), and their release.
CKeptCellGeometry& KeptCellGeometry();
void ReleaseKeptCellGeometry();

enum class WorkFileRead { kRead, kMissing, kDamaged };
// The layer's polygon file in the current work folder. A missing file reads as no records; a damaged one
// (cut short, counts that disagree with its size) is refused with the work files' damaged-file message,
// marks the run failed and reads as no records. The text file is read by text_files.h's ReadRawTextFile.
WorkFileRead ReadCellGeoFile(const char* layer, CellGeoRecords* out);
// The decoder of a polygon file's bytes: false with `error` naming the byte offset of the fault.
bool DecodeCellGeoBytes(std::string_view bytes, CellGeoRecords* out, std::string* error);
// The cell's polygon records of every technology layer it uses: the kept ones, else read from its files
// (the top cell's in the run work folder, a placed cell's in its own) and kept. Null when a file was
// damaged (logged, the run marked failed).
const std::vector<CellGeoLayer>* CellGeometry(const CellRecord* cell, bool top);

}  // namespace engine
