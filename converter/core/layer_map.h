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
  // The Layers dialog's values over the entry of that name; nothing when there is none. A GDSII number
  // of -1 or an empty name keeps the entry's own; names are kept in upper case, as the writers use them.
  void SetLayerMapping(std::string_view name, bool selected, int gds_number, std::string_view cif,
                       std::string_view dxf);

 private:
  std::vector<LayerEntry> entries_;
  std::unordered_map<std::string, int> index_;  // lower-case name -> first entry
};

// One layer of the conversion dialog's technology table, as the file writes it (no case change); -1 and
// empty names where the file gives none.
struct TechLayerRow {
  std::string name;
  int gds_number = -1;
  std::string cif_name, dxf_name;
};
// The dialog lists every definition up to the run table's limit.
inline constexpr int kMaxDialogLayers = kMaxTableLayers;

enum class TechTableStatus { kNoPath, kMissing, kUnreadable, kRead };
// The dialog's table of the technology at `path` (absolute): definitions, GDSII numbers, CIF and DXF
// names, sections named in full. Empty unless kRead.
TechTableStatus ReadTechnologyLayerTable(const std::string& path, std::vector<TechLayerRow>* rows);

// A dialog row handed to a run: the layer's check and its (possibly edited) names and number.
struct LayerCheck {
  TechLayerRow layer;
  bool checked = true;
};
// Lays the rows over the run table by name without regard to case (SetLayerMapping): a number or name
// the row does not give keeps the run table's own.
void ApplyLayerChecks(const std::vector<LayerCheck>& rows, CLayerTable* table);

// Fills the table from the technology file `tech_path` (resolved against the run's work folder), reading
// the sections the run kind needs. False after the run log's error line.
bool ReadTechLayerMap(CRunContext& run, const std::string& tech_path, CLayerTable* table);
// The mapping list of the run's kind, selected layers only.
void WriteLayerMappingReport(CRunContext& run, const CLayerTable& table);

}  // namespace converter
