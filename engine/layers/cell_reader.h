#pragma once
// DATA IN: the cell files "layout.1" of the top cell and, depth first, of every cell placed below it
// become the run's shape and placement records. The cell file codec parses each file (in blocks, with
// the engine's read options); the engine sink here turns its objects into records, keeps the object
// counts of the cell listing and reports a refused file with the run's message chain, inner to outer.
// After each cell its per-layer files are written (cell_layer_files.h); at the end every cell is
// numbered and gets its bounding box, grown by its placed children.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/layout_records.h"
#include "formats/cell_file_codec.h"

namespace engine {

// The seven object counts of one cell.
struct CellObjectCounts {
  int boundaries = 0, paths = 0, texts = 0, instances = 0, arrays = 0, circles = 0, ellipses = 0;
};

// Builds the records of one cell from the codec's objects. Each cell starts on the layer-table entry 0
// (objects before the first layer record land there). A layer the technology lacks is created with a
// warning and counts as a technology layer from then on; a layer only the rule file declares refuses
// the file.
class CEngineCellSink : public formats::cell_file::CReadSink {
 public:
  explicit CEngineCellSink(CellRecord* cell) : cell_(cell) {}
  bool OnHeader(const formats::cell_file::Header& header) override;
  bool OnLayer(std::string_view name) override;
  bool OnElement(formats::cell_file::Element& element) override;
  const CellObjectCounts& Counts() const { return counts_; }
  // The user unit of the file in micrometres (1 for files before 2500).
  double UserUnit() const { return user_unit_; }
  // The polygons and path outlines read, by layer, for WriteCellLayerFiles; texts and placements are
  // shape records of the cell.
  ReadCellGeometry* Geometry();
  // The size of the cell file: a layer's first record reserves room for as many words as the file has
  // four-byte words (boundaries never take more), so that a large layer is not copied as it grows. The
  // room not filled is never touched.
  void ExpectFileBytes(uint64_t bytes) { expected_words_ = bytes / 4 + 16; }

 private:
  // One polygon record of `points` (closed first when `close` is set and it is open) without repeated
  // points, on the current layer.
  bool AddGeoRecord(int16_t kind, uint32_t id, const std::vector<formats::cell_file::Point>& points, bool close);
  bool AddPolygon(const formats::cell_file::Element& element);
  bool AddPath(const formats::cell_file::Element& element);
  bool AddText(const formats::cell_file::Element& element);
  bool AddPlacement(const formats::cell_file::Element& element);

  CellRecord* cell_;
  int layer_ = 0;
  int listed_layer_ = -1;  // the layer whose list the cell has been given
  CellObjectCounts counts_;
  double user_unit_ = 1.0;
  ReadCellGeometry geometry_;
  std::vector<size_t> used_;  // by layer: the words of geometry_ made so far (the arrays grow ahead)
  uint64_t expected_words_ = 0;
};

// Logs the codec's refusal of a cell file as the run's messages, from the failed record out to
// "ERROR> INVALID FORMAT.".
void LogCellFileFailure(const formats::cell_file::ReadResult& result);

// The cell listing, the top cell, every cell placed below it, the cells' ids and boxes, and the
// scratch coordinate arrays of the expansion. False after logging why.
bool ReadCellLayouts();
// One cell file; `placed` 0 for the top cell (its layer files go into the run work folder), 1 for a
// placed cell (into its own folder). A cell matching a DELCEL pattern is skipped and stays unread.
bool ReadOneCellLayout(CellRecord* cell, int placed);
// The cells placed in `cell`, each read once, depth first. A cell placed inside itself (directly or
// further down) is refused before anything recurses through it.
bool ReadPlacedCells(CellRecord* cell);
void NumberCellsAndBoxes();
// The cell's box: its header box grown by its polygon points and by the placed boxes of its children.
void ComputeCellBox(CellRecord* cell);

}  // namespace engine
