#pragma once
// Opening the run inputs: the project folder becomes the report folder, the project file and the
// technology's layers are read, the top cell is found among the project's own cells, the result and work
// folders are set and the rule file is checked. The libraries the project references (LIB and PRJ lines)
// are read one level deep and bound in number order behind the project; their cells are found in their
// own folders and are only read.

namespace engine {

// False after logging why. The SPICE command file and the netlist output name are the extractor's; the
// checker passes empty texts. A null rule path checks no rule file (the drivers that only read the layout).
bool OpenRunInputs(const char* project_path, const char* top_cell, const char* rule_path,
                   const char* spice_file, const char* netlist_name);
// The technology's definition layers into the layer table, their GDS numbers after them.
bool ReadTechnologyLayers(const char* path);

}  // namespace engine
