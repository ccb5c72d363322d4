#pragma once
// What the engine's helpers read of the connectivity steps' tables: the power and ground tests over the
// built-in names and the deck's POWER and GROUND lists, and the node-name table of the netlist writers.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

bool IsPowerNet(const char* name);
bool IsGroundNet(const char* name);

struct NodeNameEntry {
  int32_t node = 0;
  int32_t renumbered = 0;
  std::string name;
};

struct NodeNameTable {
  std::vector<NodeNameEntry> entries;
  int32_t lowest = 2147483646;
  int32_t highest = -2147483646;
  std::vector<int32_t> index;  // highest - lowest + 1 entries: the first entry of each key, or -1
  // Rebuilds the range and the index from the entries.
  void BuildIndex();
};

// The name of the node's entry, or the number as "%d".
std::string NodeNumberToName(int32_t number, const NodeNameTable& table);
// The renumbered node of the number's entry, or the number itself.
int32_t MapNodeNumber(int32_t number, const NodeNameTable& table);

}  // namespace engine
