#pragma once
// The nodal relation table of a cell's nets: one signed entry per region number 0..N. While NODAL joins
// regions the entries are union-find parent links (a root points at itself, the larger root of a join
// becomes the parent); after CompressNodes every entry holds its compact node number, given in the order
// of the smallest region number of each joined group. Entry 0 stays 0: node 0 means no node.
//
// The counter is the run's region counter: REGION leaves it at the next free number, NewNode at the last
// number it gave. The table, the largest node number and the join mode are run-wide state of the current
// run, reset per cell by the steps that build them.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/layers/layout_records.h"
#include "engine/layers/edit_texts.h"

namespace engine {

struct CNodalTable {
  std::vector<int32_t> entries;  // index: region or node number
  bool built = false;            // CreateNodalRelationTable ran for this cell
  bool compressed = false;       // entries hold compact numbers
  int32_t largest_node = 0;      // the largest compact node written by the conversions of this cell
  int join_mode = 1;             // 1 join, 2 record for the short-path search (not joined)
};

// The run-wide state of the connectivity steps of the current cell.
struct CNetState {
  CNodalTable nodal;
  std::vector<TextRecord> attached_labels;  // what PRE ATTACH's payloads attached, for "6PAD"
  std::vector<TextRecord> pin_labels;       // the labels GENERATE CELL PIN marks
  int32_t pin_node_min = 0;                 // the node range of pin_node_first
  std::vector<int32_t> pin_node_first;      // per node of the range: the index of its first label, or -1
  std::deque<HcellTreeNode> tree_nodes;     // the HCELL tree of the run (stable addresses)
  std::shared_ptr<void> erc;                // the ERC steps' state (erc_checks.h), made on first use
  std::vector<TextRecord> soft_check_pads;  // the labels of the SOFTCHK output cell, which join nodes
};

CNetState& NetState();
CNodalTable& NodalTable();

// ">> CREATE THE NODAL RELATION TABLE"; entries 0..N as their own roots, N the region counter.
bool CreateNodalRelationTable();
// Joins the groups of a and b (ignored when equal, 0, negative or outside the table).
void JoinNodes(int32_t a, int32_t b);
// The root of i, every entry on the way pointed at it. -1 outside the table.
int32_t FindNodeRoot(int32_t i);
// One more entry after the counter, the counter raised to it (the new node). False after the
// out-of-memory line.
bool NewNode();
// Replaces every entry 1..N by its compact node. False (with the run marked failed) when a number has
// none, which a sound table never gives.
bool CompressNodes();
// Raises this cell's largest node number (and the run's, which the device and netlist steps size by).
void RaiseLargestNode(int32_t node);
// The entry of v: v itself when negative; -1 when v lies outside the table.
int32_t LookupNode(int32_t v);
// Rewrites the node-numbered edge file `from` as `to` with every first id v >= 0 replaced by its entry.
// An id outside the table fails the conversion (nothing written, the run marked failed).
bool ConvertLayerNodes(const char* from, const char* to);
class CEdgeBufDiskQ;
// One sweep over two node-numbered queues: `pair`(node of a, node of b) for every region of a and region
// of b that share area (a shared boundary alone is not enough). Nodes may repeat.
bool SweepOverlappingNodes(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, void (*pair)(int32_t a, int32_t b));
// Joins every region of a with every region of b that shares area with it (one sweep; writes nothing).
bool ConnectLayers(const char* a, const char* b);

}  // namespace engine
