#pragma once
// The run's layer table: up to 1000 entries (999 from a technology or added by readers), each with its
// selected flag, lower-case name, upper-case CIF and DXF names, GDSII number and datatype. An element's
// layer is its entry's index. Names are found through an index, without regard to case.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/core/run_context.h"

namespace converter {

struct LayerEntry {
  uint8_t selected = 1;
  std::string name;      // lower case
  std::string cif_name;  // upper case
  std::string dxf_name;  // upper case
  int16_t gds_number = -1;
  int16_t gds_datatype = -1;
};

inline constexpr int kMaxTableLayers = 999;

class CLayerTable {
 public:
  void Reset();
  int LayerCount() const { return int(entries_.size()); }
  const std::vector<LayerEntry>& Entries() const { return entries_; }
  LayerEntry& At(int index) { return entries_[size_t(index)]; }
  const LayerEntry& At(int index) const { return entries_[size_t(index)]; }
  // Index of the entry named so (any case), or -1.
  int Find(std::string_view name) const;
  // Appends an entry (name lower-cased, CIF and DXF names upper-cased); -1 when the table holds 999.
  int SetLayerEntry(std::string_view name, std::string_view cif, int gds_number, std::string_view dxf,
                    bool selected);
  // Drops the entries from `count` on (a failed read takes back the layers it added).
  void Truncate(int count);
  // The Layers dialog's values over the entry of that name; nothing when there is none.
  void SetLayerMapping(std::string_view name, bool selected, int gds_number, std::string_view cif,
                       std::string_view dxf);

 private:
  std::vector<LayerEntry> entries_;
  std::unordered_map<std::string, int> index_;  // lower-case name -> first entry
};

// Fills the table from the technology file `tech_path` (resolved against the run's work folder), reading
// the sections the run kind needs. False after the run log's error line.
bool ReadTechLayerMap(CRunContext& run, const std::string& tech_path, CLayerTable* table);
// The mapping list of the run's kind, selected layers only.
void WriteLayerMappingReport(CRunContext& run, const CLayerTable& table);

}  // namespace converter
