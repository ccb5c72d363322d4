#pragma once
// The expansion of the read cells into one merged edge file per technology layer ("<layer>.DAT"): for
// the top cell with everything placed in it except the HCELLs, and for every HCELL in its own folder;
// in the FLAT check mode the whole hierarchy through flat polygon files instead. Every polygon enters
// its layer's queue counter-clockwise; the union merge of the sweep joins overlapping and touching
// polygons into outlines. A back-annotated layer also gets "9BAK<layer>" with the polygon ids of the
// expanded cell's own polygons. Nothing of the flattened layout is held in memory: polygons go straight
// into disk-backed queues. Each cell's polygon records are the ones the cell reader kept
// (cell_layer_files.h: CellGeometry, read from the cell's files where they were not kept), replayed per
// placement, in FLAT as in the other modes; the expansion releases them at its end.
//
// Flat polygon file (FLAT only, "<layer>.GEO" in the run work folder, little-endian, no header): records
// of 32-bit count n, 32-bit id (-1 for polygons of placed cells), n x and n y values, ended by -1. It
// replaces the top cell's per-cell polygon file of the same name, whose records are taken first.
//
// A failed open, read, write, transform or merge is logged and marks the run failed; the expansion then
// answers false, so a failed expansion never reads as a clean run.

#include <cstdint>

#include "engine/layers/layout_records.h"

namespace engine {

bool ExpandCells();
// `placed` 0 for the top cell (files in the run work folder), 1 for an HCELL (its "._00" folder).
bool ExpandCellIntoEdgeFiles(CellRecord* cell, int placed);
// Only when the deck names a substrate layer: its ".DAT" in the cell's folder, the cell's box grown by
// 1000 units on every side as one bottom and one top edge.
bool WriteSubstrateLayerFile(const CellRecord* cell, int placed);
bool ExpandCellsFlat();
bool GenerateFlatEdgeFiles();

}  // namespace engine
