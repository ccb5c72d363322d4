#pragma once
// The cell file "layout.1" read into and written from the converter's cell database, over the suite's
// cell-file codec (its Converter preset for reading; releases 5000 and 2500 for writing). A read goes
// into scratch lists and is added to its cell only when the whole file read, so a damaged file leaves
// the cell, and the layer table, as they were. Every file is written atomically.

#include <cstdint>
#include <string>

#include "converter/core/hierarchy.h"
#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/run_context.h"
#include "formats/big_endian.h"
#include "formats/project_file.h"

namespace converter {

struct CellReadResult {
  bool ok = false;
  std::string error;  // what failed, with its byte offset
  ElementCounters counters;
};

// Parses one file's bytes into `cell`. Elements on unselected layers are read through and dropped;
// unknown layers are added to the table with a warning.
CellReadResult ReadLayoutFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, CellRecord* cell,
                              const uint8_t* data, size_t size);
// Reads one cell's file of `library` into `cell` and reports it; `missing` tells a file that does not
// exist (or a refused folder) from one that failed to read.
bool ReadCellFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, LibraryRecord* library, CellRecord* cell,
                  bool* missing);
// Reads the wanted cells of the project (and of its reference libraries as the run's options ask).
// False when a cell file is present but cannot be read.
bool ReadLayoutCells(CRunContext& run, CCellDatabase& db, CLayerTable& table);
// Reads a reference-library cell that a read cell places; true only when a cell was newly read.
bool ReadReferencedCell(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& name);

// Writes one cell's file in the run's release (2500 with the older-release value, else 5000).
// `counters` receives what was handled. False with `error` set on a structural or write fault.
bool WriteLayoutFile(CRunContext& run, const CLayerTable& table, const CellRecord& cell, formats::CByteSink* sink,
                     ElementCounters* counters, std::string* error);
// Writes one project cell's file into its folder; `fatal` is set when the file cannot even be opened.
// The file replaces the old one by a rename but is not synced: a batch of cells ends with
// SyncLayoutCells before anything that names them (the project file) is written. `folders`, a listing
// of the project folder made after the cell folders, spares a look at each folder on disk.
bool WriteLayoutCell(CRunContext& run, const CLayerTable& table, const LibraryRecord& project, const CellRecord& cell,
                     bool* fatal, const formats::project_file::CCellFolderListing* folders = nullptr);
// Writes the file of every selected project cell into its folder and syncs them. Every cell is read back
// as VerifyLayoutCells does: a cell held in memory from the bytes it is written from, before its file is
// queued; a cell too big to hold from its file after the sync. A cell that cannot be written is warned
// about and the others are still written; the result is then false. A cell that does not read back stops
// the writing there, and the result is false.
bool WriteLayoutCells(CRunContext& run, CCellDatabase& db, const CLayerTable& table);
// Puts the cell files written so far on the disk with one flush of the project's file system (a deep
// import of many cells would otherwise wait two syncs a cell). False, with an error line, when it fails.
bool SyncLayoutCells(CRunContext& run, const LibraryRecord& project);
// Reads every selected cell file of the project back with the editor's options and the limits of
// formats/cell_file_limits.h; false, after the run log's error naming the cell and the fault, on the first
// file that does not read back. A run reports success only after it.
bool VerifyLayoutCells(CRunContext& run, const LibraryRecord& project);
// VerifyLayoutCells for one cell's file.
bool VerifyLayoutCell(CRunContext& run, const LibraryRecord& project, const CellRecord& cell);

}  // namespace converter
