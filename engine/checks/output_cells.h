#pragma once
// The output cell list "9OUT.OUT" of the work folder, one line per OUTPUT clause of the deck, and the
// OUTPUT files of derived layers: "OUTPUT_" + cell name + layer number + ".OUT" in the current work
// folder, a little-endian count word followed by shapes (k, then k points of x, y), k 2 for an edge and 4
// for a quadrilateral. Both are written through the atomic writer and committed at their close; one list
// and one OUTPUT file are open at a time, in the current run.

#include <cstdint>
#include <string>

namespace engine {

inline constexpr char kOutputCellListName[] = "9OUT";

// Creates the list; false after "ERROR> CANNOT OPEN '9OUT' OUTPUT CELL LIST FILE ...".
bool OpenOutputCellList();
// "OUTPUT_%s%d %s %d %d" (name, layer, name, layer, datatype). False, after "ERROR> CANNOT WRITE '9OUT'
// OUTPUT CELL LIST FILE ..." with the run marked failed, when the list cannot take the line.
bool WriteOutputCellEntry(const char* cell_name, int layer_number, int datatype);
// Commits the list; a failure is logged as a write failure and marks the run failed. True when no list
// is open.
bool CloseOutputCellList();
bool OutputCellListIsOpen();

// The OUTPUT file's name without its extension.
std::string OutputLayerFileName(const char* cell_name, int layer_number);
// Creates the OUTPUT file with a count of 0; false, without a message, when it cannot be created.
bool OpenOutputLayerFile(const char* cell_name, int layer_number);
// k = 2 or 4 with 2k coordinates; anything else, or no open file, writes and counts nothing.
bool WriteOutputShape(int k, const int32_t* coordinates);
// Writes the count over the placeholder and commits the file; false when that fails (logged, run marked
// failed) or no file was open.
bool CloseOutputLayerFile();
// Shapes written to OUTPUT files in this run.
int64_t OutputShapeCount();

}  // namespace engine
