#pragma once
// SCONNECT: the polygons of an upper layer take the node numbers (edge tags) of the lower-layer
// polygons they lie on, without joining lower nodes to one another. The upper layer is rewritten in
// place, each merged polygon with its node as tag and a running number; a polygon that meets two lower
// nodes the node-merge table does not join also goes to the error layer.

#include <cstdint>

#include "engine/layers/sweep_records.h"

namespace engine {

// Logs the header and runs the sweep. `error` may be empty (no error layer); `table` names the
// node-merge table (a label work file; missing is empty). False when a layer could not be read or
// written or the sweep failed.
bool SoftConnectLayers(const char* upper, const char* lower, const char* error, const char* table);
bool RunSoftConnectSweep(const char* upper, const char* lower, const char* error, const char* table);

// The sweep's components.
void SoftConnectEdge(PolygonNode* node, double stop);
int LinkSoftConnectSegment(PolygonNode* node, PolygonNode* start_node, EdgeRingRecord* head, EdgeRingRecord* piece,
                           int side);
void EmitSoftConnectedRing(EdgeRingRecord* piece);
// Gives an upper piece a lower node: polygon -1 marks a piece that met two unjoined nodes.
void SetEdgeNode(EdgeRingRecord* piece, int32_t node);
// The ring's node (in: the finishing piece's, out: the chosen one); true on a conflict.
bool DetermineRingNode(EdgeRingRecord* root, int32_t* node);
bool AreSoftConnectNodesJoined(int32_t a, int32_t b);

}  // namespace engine
