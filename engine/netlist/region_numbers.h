#pragma once
// REGION: every closed region of a connect layer gets a number of its own. A region is a polygon of the
// layer's merged outline (one-layer merge order, so shapes that share a boundary are one region), its
// holes with it; numbers follow the order in which the sweep completes the regions, left to right. The
// numbers of one step run on across its layers from 2, so no two regions of one cell share a number and
// number 1 is never given.

namespace engine {

// The next region number becomes 2.
void StartRegionNumbering();
// Writes `input`'s regions as `output`'s edge file: first id the region number, second id 0, each edge's
// own direction. Logs ">> LAYER '%s' IS IDENTIFIED FROM %ld to %ld REGIONS". False when a file could not be
// read or written (the run is then marked failed).
bool IdentifyLayerRegions(const char* input, const char* output);

}  // namespace engine
