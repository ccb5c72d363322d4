/*
 * Sorts net names into power and ground and translates node numbers through a name table. Both net
 * tests ask the built-in names before the deck lists, and the opposite kind can veto at each
 * stage, so no name passes both. The two lookups share one search over a dense index, so
 * BuildIndex must run after the entries change.
 */
#include "engine/layers/net_names.h"

#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "platform/base/text.h"

namespace engine {
namespace {

bool Listed(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (platform::EqualsNoCase(n, name ? name : "")) return true;
  return false;
}

}  // namespace

bool IsPowerNet(const char* name) {
  if (IsGroundName(name)) return false;
  if (IsPowerName(name)) return true;
  const RunSettings& s = CurrentRun().settings;
  // A name in both deck lists is neither power nor ground, as IsGroundNet checks them the other
  // way round.
  if (Listed(s.ground_nodes, name)) return false;
  return Listed(s.power_nodes, name);
}

bool IsGroundNet(const char* name) {
  if (IsPowerName(name)) return false;
  if (IsGroundName(name)) return true;
  const RunSettings& s = CurrentRun().settings;
  if (Listed(s.power_nodes, name)) return false;
  return Listed(s.ground_nodes, name);
}

void NodeNameTable::BuildIndex() {
  lowest = 2147483646;
  highest = -2147483646;
  for (const NodeNameEntry& e : entries) {
    if (e.node < lowest) lowest = e.node;
    if (e.node > highest) highest = e.node;
  }
  index.clear();
  if (entries.empty()) return;
  // One slot per number in the range, not per entry: nodes 5, 9, 5 give the slots 0, -1, -1, -1,
  // 1. The 64-bit difference keeps a wide range from overflowing.
  index.assign(size_t(int64_t(highest) - lowest + 1), -1);
  for (size_t i = 0; i < entries.size(); ++i) {
    int32_t& slot = index[size_t(int64_t(entries[i].node) - lowest)];
    if (slot < 0) slot = static_cast<int32_t>(i);
  }
}

namespace {

const NodeNameEntry* EntryOf(int32_t number, const NodeNameTable& table) {
  if (number < table.lowest || number > table.highest) return nullptr;
  const size_t at = size_t(int64_t(number) - table.lowest);
  if (at >= table.index.size() || table.index[at] < 0) return nullptr;
  return &table.entries[size_t(table.index[at])];
}

}  // namespace

std::string NodeNumberToName(int32_t number, const NodeNameTable& table) {
  const NodeNameEntry* e = EntryOf(number, table);
  return e ? e->name : platform::StrFormat("%d", number);
}

int32_t MapNodeNumber(int32_t number, const NodeNameTable& table) {
  const NodeNameEntry* e = EntryOf(number, table);
  return e ? e->renumbered : number;
}

}  // namespace engine
