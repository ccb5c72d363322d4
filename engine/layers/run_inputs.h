#pragma once
// Opening the run inputs: the project folder becomes the report folder, the project file and the
// technology's layers are read, the top cell is found among the project's own cells, the result and work
// folders are set and the rule file is checked. Referenced libraries are not read yet.

namespace engine {

// False after logging why. The SPICE command file and the netlist output name are the extractor's; the
// checker passes empty texts.
bool OpenRunInputs(const char* project_path, const char* top_cell, const char* rule_path,
                   const char* spice_file, const char* netlist_name);
// The technology's definition layers into the layer table, their GDS numbers after them.
bool ReadTechnologyLayers(const char* path);

}  // namespace engine
