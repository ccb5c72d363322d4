#pragma once
// CREATE NET: the node pairs of two node-numbered layers whose regions touch, and the ".CON" net file
// that holds them. Regions touch when they share area, a stretch of boundary of positive length
// (horizontal or vertical), or both; regions that meet only at a corner do not.
//
// ".CON": a 32-bit record count n, then n 12-byte records (first layer's node, second layer's node, a
// reserved word written as 0), all little-endian, sorted by (first, second) with no pair twice.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/layers/record_sorts.h"

namespace engine {

// ">> GENERATE NET FILE '%s' BY TOUCH '%s' AND '%s' ..." then the sweep; writes `net`'s ".CON" file.
bool CreateNetByTouch(const char* a, const char* b, const char* net);

class CEdgeBufDiskQ;
// The sweep of CREATE NET over two node-numbered queues: every (node of a, node of b) whose regions touch
// is appended to `pairs`, possibly more than once.
bool SweepTouchingNodes(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, std::vector<NodeRecord>* pairs);

// Sorts by (first, second) and drops repeated pairs.
void UniqueNodePairs(std::vector<NodeRecord>* pairs);

// Writes the pairs as the work file `name` (".CON"). False after a message, the run marked failed.
bool WriteNetFile(const char* name, const std::vector<NodeRecord>& pairs);
// Reads the work file `name`. A missing file is an empty set (true); a count that disagrees with the
// file's size refuses the file: false after "ERROR> THE '%s' NET FILE IS DAMAGED ..." with the run marked
// failed.
bool ReadNetFile(const char* name, std::vector<NodeRecord>* pairs);
// The decoding of the file's bytes, and of a path for tools: false with `error` naming the byte offset of the fault.
bool DecodeNetBytes(const std::string& bytes, std::vector<NodeRecord>* pairs, std::string* error);
bool DecodeNetFile(const std::string& path, std::vector<NodeRecord>* pairs, std::string* error);

}  // namespace engine
