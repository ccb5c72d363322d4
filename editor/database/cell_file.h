#pragma once
// The editor's side of the cell file "layout.1": objects to and from the records of the shared codec
// (formats/cell_file_codec.h), the layer names that connect the file's layer records to layer indexes,
// and the safe replacement of the file on save.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geo_types.h"
#include "formats/big_endian.h"

class CCell;

// Layer names by index, as the technology (through the layer pane) gives them.
class CLayerNames {
 public:
  virtual ~CLayerNames() = default;
  // The index of the layer of that name, -1 when unknown.
  virtual int SearchLayer(std::string_view name) const = 0;
  // The index of that name, added to the technology when unknown; -1 when it cannot be added.
  virtual int GetOrCreateLayer(std::string_view name) = 0;
  // The name of layer `index`; empty when the index has no layer.
  virtual std::string LayerName(int index) const = 0;
};

// A plain list of up to 256 names (tests, batch tools and the demo without a technology).
class CLayerNameList : public CLayerNames {
 public:
  explicit CLayerNameList(std::vector<std::string> names = {}) : names_(std::move(names)) {}
  int SearchLayer(std::string_view name) const override;
  int GetOrCreateLayer(std::string_view name) override;
  std::string LayerName(int index) const override;

 private:
  std::vector<std::string> names_;
};

// Reads the file at `path` into `cell` (which should be empty), in file order through AddObject. With
// `resolve_instances` the instance boxes are recomputed from their placed cells. Objects and layer records
// are checked; `error` tells what failed and where. A journal file beside the cell turns the id map on.
bool ReadCellFile(const std::string& path, CCell* cell, CLayerNames* layers, bool resolve_instances,
                  std::string* error);
bool ReadCellBytes(const uint8_t* data, size_t size, bool journal, CCell* cell, CLayerNames* layers,
                   bool resolve_instances, std::string* error);

// Writes the whole file of `cell` (release 5000) to the sink. False (with `error`) when an object cannot
// be written: a property without name or value, an empty point list, a label without text or transform,
// an instance without transform, a reflection other than +1 and -1, a layer with no name.
bool WriteCellBytes(const CCell& cell, const CLayerNames* layers, formats::CByteSink* sink, std::string* error);

// The save sequence: "~layout.1" written and flushed to disk; with `backup` the old "layout.1" becomes
// "layout.bak" by a hard link (a copy where links are impossible), so "layout.1" stays in place until
// the rename of "~layout.1" over it. Answers the CellSaveResult codes 1..5.
int SaveCellFile(const CCell& cell, bool backup);
// The same into another cell's folder (a copy under a new name): the cell itself keeps its own.
int SaveCellFileIn(const CCell& cell, const std::string& folder, bool backup);

// Test seam: called before each save step (2 create, 3 write, 4 backup, 5 commit); true makes it fail.
using CellSaveFaultHook = std::function<bool(int step)>;
void SetCellSaveFaultHook(CellSaveFaultHook hook);
