#pragma once
// The GDSII Stream reader of the converter. One record walker serves four uses: the whole stream read
// into the cell database (GDSII to project and to CIF), the text dump (nothing is built, every record
// that passed its check is listed), the first pass of the hierarchy mode (structures and their
// references only) and the second pass, which reads one structure at its stored offset. Every error
// line of the run log is followed by "at byte N of <file>"; warnings name their offset the same way.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

class CGdsTextDump;

// Reads the GDSII file at `path` (against the work folder). In the dump run (run kind 7) `dump` receives
// the listing and `db` may hold nothing; otherwise every structure becomes a cell of the project,
// elements on selected layers are built and unknown layers are added to `table`. False after the run
// log's error lines; the database then holds what was read up to the fault.
bool ReadGdsFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                 CGdsTextDump* dump = nullptr);

// The same over bytes in memory; `name` stands for the file in messages.
bool ReadGdsBytes(CRunContext& run, CCellDatabase& db, CLayerTable& table, const uint8_t* data, size_t size,
                  const std::string& name, CGdsTextDump* dump = nullptr);

// The hierarchy mode's map: every structure with its offset (just after BGNSTR) and the cells it
// references, in stream order.
struct GdsHierarchy {
  struct Entry {
    std::string name;
    uint64_t position = 0;
    bool defined = false;
    std::vector<int32_t> children;  // each once, in order of first reference
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string, int32_t> index;
  void Clear() { entries.clear(), index.clear(); }
};

// The first pass: checks the whole stream as ReadGdsFile does, builds no element, gives the project one
// empty cell per structure, and fills `hierarchy`. The stream's UNITS stay in `scale` for the second pass.
bool ReadGdsHierarchy(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                      GdsHierarchy* hierarchy, double* scale);

// The second pass: converts every defined cell after the cells it references (explicit stack, so any
// depth is safe), reading each structure at its offset, handing it to `write_cell` and releasing its
// elements. A reference to a structure the stream never defines is warned about once and its parents are
// still converted; a cycle fails. False after the run log's error line.
using GdsCellSink = bool (*)(void* context, CRunContext& run, CCellDatabase& db, CLayerTable& table,
                             CellRecord* cell);
bool ReadCellsByHierarchy(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                          const GdsHierarchy& hierarchy, double scale, GdsCellSink write_cell, void* context);

// The name mapping of GDSII names: "!", "$", "&", "*", "?" become "S"; blank, tab, other control bytes,
// DEL, "(", ")", "-" and "." become "_".
char MapGdsNameChar(char c);
std::string MapGdsName(std::string_view raw);
// The name of the context record other tools keep beside the geometry: it keeps its name through import
// and export (nothing else of it is interpreted).
inline constexpr std::string_view kGdsContextCellName = "$$$CONTEXT_INFO$$$";
// A STRNAME's or SNAME's cell name: mapped, then in the run's name case; the context record as it stands.
std::string GdsCellName(std::string_view raw, NameCase name_case);

// The converter's justification code from a PRESENTATION value (0 gives 8, 8 gives 0, ...).
uint8_t JustificationFromPresentation(int presentation);

// A date set of BGNLIB or BGNSTR as seconds since 1970; full years (1900 and above) are taken as they
// stand, short ones through the format's windows; a date that names no time gives `fallback`.
int64_t GdsDateToSeconds(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                         bool second_rule, int64_t fallback);

}  // namespace converter
