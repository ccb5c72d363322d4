#pragma once
// The GDSII Stream writers of the converter: the streaming project export (one cell file read, written
// and released at a time, cells reached through instances taken in the same or a further pass) and the
// whole-library writer for a database held in memory. Both share one structure writer with the chopping
// schedule and one set of element writers. The stream goes to a temporary file beside the target, is
// padded to a multiple of 2048 bytes and replaces the target only when the run succeeded: a failed or
// aborted export leaves no partial file and keeps an older file of that name.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "converter/core/hierarchy.h"
#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"
#include "formats/gdsii_stream.h"
#include "platform/base/atomic_write.h"

namespace converter {

// HEADER's version for the version index: 0 gives 0, 1 gives 3, 2 gives 4, 3 gives 5, any other 600.
int GdsHeaderVersion(int index);
// The file name of `path` (after its last separator, extension kept) under the name case.
std::string GdsLibraryName(const std::string& path, NameCase name_case);
// Years widened as written: 50 or less + 2000, 51 to 150 + 1900.
formats::gdsii::DateSet GdsDateOf(int64_t seconds);

class CGdsExport {
 public:
  CGdsExport(CRunContext& run, CCellDatabase& db, CLayerTable& table);
  ~CGdsExport();

  // Opens the temporary file for `path` (against the work folder).
  bool Open(const std::string& path);
  // HEADER through UNITS.
  bool WriteLibraryHeader(int version_index, const std::string& library_name);
  // One BGNSTR ... ENDSTR block; `owner` is the library whose rename map binds the cell's SNAMEs.
  bool WriteStructure(const CellRecord& cell, const LibraryRecord* owner);
  // Every selected project cell (every cell with merge) from its cell file, then the cells they reach;
  // reference libraries when the run includes or merges them.
  bool StreamLayoutCells();
  // Every selected project cell held in memory (and library cells as the run asks).
  bool WriteCellsInMemory();
  // ENDLIB, the padding, and the rename over the target. False leaves the target untouched.
  bool Finish();
  void Abandon();

  const std::string& Path() const { return path_; }

 private:
  bool Fail(const std::string& text);
  bool Check();
  bool WriteBoundaryPoints(const CPoint* points, size_t count, int16_t layer_number, const ElementBase& e,
                           bool pin_props, const PinElement* pin);
  bool WriteBoundary(const BoundaryElement& b, int layer);
  bool WriteBoxes(const LayerLists& l);
  bool WritePointsAsBoundary(const CPointList& points, const ElementBase& e, int layer);
  bool WritePath(const PathElement& p, int layer);
  bool WriteText(const TextElement& t, int layer);
  bool WritePin(const PinElement& p, int layer);
  bool WriteSref(const InstanceElement& in, const LibraryRecord* owner);
  bool WriteAref(const ArrayElement& a, const LibraryRecord* owner);
  bool WriteNote(const PropertyRecord& note);
  bool WriteTransform(const CTransform& t);
  bool WriteProperties(const ElementBase& e);
  bool WriteProperty(const PropertyRecord& p);
  void Plex(int32_t group);
  bool WriteDates(uint8_t type, int64_t first, int64_t second);
  int16_t LayerNumber(int layer);
  std::string ReferenceName(const std::string& name, const LibraryRecord* owner) const;
  bool MarkCellSelected(const std::string& name, bool library_only);
  bool StreamPasses(const std::vector<LibraryRecord*>& libraries, bool library_only);

  std::vector<CPoint> closed_;  // a boundary's points closed up, when its list is not
  CRunContext& run_;
  CCellDatabase& db_;
  CLayerTable& table_;
  std::string path_;
  platform::CAtomicFile file_;
  std::unique_ptr<formats::CAtomicFileSink> sink_;
  std::unique_ptr<formats::gdsii::CGdsWriter> writer_;
  ElementCounters counters_;
  int64_t unconvertible_paths_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> layer_warned_;
  std::unordered_set<std::string> missing_cells_;     // cells whose file was missing
  std::unordered_set<std::string> referenced_names_;  // every name an exported cell places
  int64_t file_time_ = 0;
};

// The whole-library writer: `path` gets the library in memory with this HEADER version and LIBNAME.
bool WriteGdsFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                  int version_index, const std::string& library_name);

}  // namespace converter
