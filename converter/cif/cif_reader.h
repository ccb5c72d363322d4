#pragma once
// The CIF reader of the converter: CIF 2.0 with the extensions 9 (cell name), 91, 94 (label), 95 and 96
// (pin), in the Standard (10 nm per unit) or Cadence (1 nm) flavour, scaled by each DS's a/b. Calls
// compose their T, R, MX and MY in the order written. The file is untrusted: every number is range
// checked against the database, names are bounded, and a failure names its line.

#include <string>
#include <string_view>

#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

// Longest cell name and label text the reader accepts.
inline constexpr size_t kCifMaxName = 511;

// Reads the CIF file at `path` (against the work folder) into the project of `db`, resolves the calls,
// computes the boxes and numbers the elements. False after the run log's error lines.
bool ReadCifFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path);
// The same over text in memory; `name` stands for the file in messages.
bool ReadCifText(CRunContext& run, CCellDatabase& db, CLayerTable& table, std::string_view text,
                 const std::string& name);

}  // namespace converter
