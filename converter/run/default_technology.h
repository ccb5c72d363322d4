#pragma once
// The technology an import without one makes for itself: an empty ".tec" reserved beside the project
// before the run (a fresh name, created exclusively, so nothing of that name is ever reused), and, once
// the cell files are written and before the project file is, every layer the import met written into it
// as a complete technology with generated colours and fixed display defaults.

#include <string>
#include <vector>

#include "converter/core/layer_map.h"
#include "converter/core/run_context.h"
#include "formats/cell_file_limits.h"

namespace converter {

// A project (the editor's technology and cells) holds this many layers.
inline constexpr int kMaxDefaultTechnologyLayers = formats::cell_file::kMaxLayers;

// False, after the run log's error "a project holds at most 256 layers; this import has N.", when the
// table (the technology's layers and those the import added) holds more layers than a project can name.
// Every import asks it before it writes a cell, with a technology or without.
bool CheckImportLayerCount(CRunContext& run, const CLayerTable& table);

// Reserves "<stem>_default.tec", or else "<stem>_default_<i>.tec" for the first free i up to 10000, where
// stem is `project_path` without its ".prj", resolved against `base_folder` when relative. `tech_path`
// receives the name made (in the spelling of `project_path`). False with the warning text in `message`.
bool PrepareDefaultTechnology(const std::string& project_path, const std::string& base_folder, std::string* tech_path,
                              std::string* message);

// Gives the reservation back after a failed run: the file is removed while it is still empty, so that
// failures do not pile up "_default_<i>" names.
void ReleaseDefaultTechnology(const std::string& tech_path, const std::string& base_folder);

// The colour texts of the first `count` positions ("\t\t<red>\t<green>\t<blue>").
std::vector<std::string> MakeDefaultColours(int count);

// The whole technology text of the table's layers: for a GDSII import in ascending GDSII number (ties in
// table order), otherwise in table order.
std::string DefaultTechnologyText(const CLayerTable& table, bool gds_import);

// Writes the table's layers over the prepared file `tech_path` (resolved against the run's folder)
// through the atomic writer. False, after the run log's error line, on more than 256 layers or a
// write error; the prepared file then stays as it was.
bool WriteDefaultTechnology(CRunContext& run, const std::string& tech_path, const CLayerTable& table);

}  // namespace converter
