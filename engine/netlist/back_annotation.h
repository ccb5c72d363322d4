#pragma once
// BACK-ANNOTATE: relates the nodes of a nodal layer to the ids of the shapes of a technology layer that
// touch them ("9BAK" + the layer: the expansion's copy of the layer, each shape's edges carrying its id),
// and writes the net map "NETMAP.1": per node with ids, its label names and its ids in ascending order.
// A labelled node stands for the node its first label is wired to, so virtually wired nodes share one
// set. Ids are kept per node in a vector and sorted and made unique once, when the map is written. The
// map is a result file of the run, committed with the others.
//
// "NETMAP.1": big-endian tag 1, tag 2, 4000, tag 42; per node tag 0x3000, the node, the name count and
// the names (16-bit length counting the zero, the bytes with the zero; 0 for an empty text), the id count
// and the ids, tag 0x3100; tag 255.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

bool PrepareBackAnnotateNet(const char* labels);
bool BackAnnotateNet(const char* nodes, const char* ids);
void AddBackAnnotationId(int32_t node, int32_t id);
// A name or the map longer than a string may hold fails the step; so does a map that cannot be created.
bool WriteBackAnnotateNetMap(const char* name);

// The decoded map, for tools and tests: false with `error` naming the byte offset of the fault.
struct NetMapEntry {
  int32_t node = 0;
  std::vector<std::string> names;
  std::vector<int32_t> ids;
};
bool DecodeNetMap(const std::string& bytes, std::vector<NetMapEntry>* entries, std::string* error);

}  // namespace engine
