#pragma once
// PATHCHK: which label classes every net reaches through device channels (MOS source/drain and BJT
// second terminals, resistor terminals): the construction links the channel terminals of every device,
// never into a power or ground net, spreads each label's class (power "*:P", ground "*:G", other) along the
// links and stores the node flags as "REL"; each level then selects the nets of its condition.
//
// "REL" (".TAB"): a 32-bit count (the nodes of the construction's range), then per node a 32-bit flag word
// and a 32-bit zero, little-endian. Flags: 0x1 channel terminal, 0x2 control terminal, 0x4 / 0x8 / 0x10 a
// path to a power / ground / other label, 0x100 / 0x200 / 0x400 the node carries such a label.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

inline constexpr char kPathTableName[] = "REL";

struct PathTableEntry {
  uint32_t flags;
  uint32_t link;  // no meaning in the file
};
static_assert(sizeof(PathTableEntry) == 8, "path table entries are 8 bytes");

// ERC CHECK subtype 14: builds and writes "REL" from the deck's MOS, BJT and resistor net files and
// "9PAD". A missing net file, or memory running out, fails with the run marked failed and leaves no REL;
// no channel record leaves no REL either.
bool ErcConstructPathNets();
// ERC CHECK subtype 9: from all nodes, the nodes of the level (1 ground but not power, 2 power but not
// ground, 3 neither supply, 4 no label reached or carried), then merged. A REL that cannot be read, or
// whose count is not the construction's range, logs "ERROR> CANNOT READ THE FILE FOR RELATIONAL TABLE OF
// NET ..." and selects nothing.
bool ErcPathchkLevel(int level);

// For tools: false with `error` naming the byte offset of the fault.
bool DecodePathTable(const std::string& path, std::vector<PathTableEntry>* entries, std::string* error);

}  // namespace engine
