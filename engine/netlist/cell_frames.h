#pragma once
// The frame of a hierarchical run's cells ("9CELL" in each cell's folder), the region whose inner ring
// (GENERATE CELL PIN) decides which labelled nets are the cell's pins. It is the union of the cell's
// CELLBNDY shapes, each edge made horizontal (a rising or falling edge moved to its lower end when it
// bounds the region from below, to its upper end when from above), and of the boxes of the HCELLs it
// places; a union of more than one region becomes its bounding box. Without CELLBNDY edges it is the
// cell's bounding box. A node-less edge file.

#include "engine/layers/layout_records.h"

namespace engine {

// Every tree cell's frame once, children first.
bool VisitCellTreeOnce(const HcellTreeNode* root);
bool GenerateCellFrame(const CellRecord* cell);

}  // namespace engine
