/*
 * Copies and merges net files, folds parallel capacitors and diodes into single devices, and
 * builds device region layers. A device merge reads the network, groups records with equal
 * terminals, gives the surviving groups ids and records in a map where each old id went. The same
 * map then rewrites the tags of the region edge file, so network and regions must be written from
 * one map to stay in step. The map of the last merge stays available through LastMergeIdMap until
 * the next merge clears it.
 */
#include "engine/netlist/net_merges.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>

#include "engine/layers/edge_files.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_dirs.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/touch_nets.h"

namespace engine {
namespace {

// Id maps over more ids than this are refused as out of memory.
constexpr int64_t kMaxMappedId = int64_t(1) << 28;

// Indexed by old device id, holding the final id, with 0 for a device that was dropped. It is
// emptied when a merge starts, so it stays empty for a network without records.
std::vector<int32_t> g_last_map;

void LogCount(const char* what, const char* name, size_t n) {
  // The extra blank after "INPUT" makes up for its being one letter shorter than "OUTPUT", which
  // keeps the columns aligned.
  LogRunMessage("   # OF RECORDS IN %s NET FILE %s: %-20s  = %-10d", what, *what == 'I' ? " " : "", name, int(n));
}

// Answers false so that callers can report and leave in one return statement.
bool OutOfMemory() {
  ReportOutOfMemory();
  return false;
}

// The device-region edge file of `from` as `to`'s, every tag through the map (and the duplicated regions of
// `copies` (old id, new id) added first).
bool RewriteRegionIds(const char* from, const char* to, const std::vector<int32_t>& map,
                      const std::unordered_map<int32_t, int32_t>& copies) {
  CEdgeBufDiskQ in(1), out(2);
  if (ReadEdgeFile(from, &in) > 0) {
    EdgeRecord e;
    while (in.ReadNext(&e)) {
      // A lumped capacitor that became two devices needs its region twice. If capacitor 3 got a
      // second copy 6, each edge tagged 3 is written once with map[6] and once with map[3].
      if (auto c = copies.find(e.tag); c != copies.end()) {
        EdgeRecord d = e;
        d.tag = c->second < int32_t(map.size()) ? map[size_t(c->second)] : c->second;
        if (!out.AddRecord(d)) return false;
      }
      // Tags outside the map pass unchanged. Edges of a dropped device are not removed; they go
      // out with tag 0.
      if (e.tag >= 0 && e.tag < int32_t(map.size())) e.tag = map[size_t(e.tag)];
      if (!out.AddRecord(e)) return false;
    }
  }
  // The read loop ends on an error as well as at the end of the data, so the failed mark has to be
  // checked before the output is finished.
  in.Reset();
  if (CurrentRun().failed || !out.EndWrite(0)) return false;
  return WriteEdgeFile(to, &out);
}

// Gives a result without devices an edge file of its own, so no regions of an earlier run remain
// under that name.
bool WriteEmptyRegions(const char* name) {
  CEdgeBufDiskQ out(2);
  return out.EndWrite(0) && WriteEdgeFile(name, &out);
}

// The first label of every node.
std::unordered_map<int32_t, const TextRecord*> FirstLabels(const std::vector<TextRecord>& labels) {
  // emplace ignores later labels of a node. The pointers refer into `labels`, which must outlive
  // the map and must not be resized meanwhile.
  std::unordered_map<int32_t, const TextRecord*> first;
  for (const TextRecord& t : labels) first.emplace(t.node, &t);
  return first;
}

// Groups of equal terminals (and substrate) after a stable sort by the terminals, the group's record summed
// by `add`; then `keep` decides, kept groups are compacted into the earliest slots and take those slots'
// ids. `map` gives every member's final id (0 for a dropped group).
template <class R, class Terminals, class Add, class Keep>
std::vector<R> MergeGroups(std::vector<R> records, Terminals terminals, Add add, Keep keep, std::vector<int32_t>* map) {
  // Stability keeps file order among equal terminals, so the first record in the file supplies the
  // group's id and the fields that `add` does not sum.
  std::stable_sort(records.begin(), records.end(), [&](const R& a, const R& b) { return terminals(a) < terminals(b); });
  std::vector<R> groups;
  std::vector<std::vector<int32_t>> members;
  for (const R& r : records) {
    if (!groups.empty() && terminals(groups.back()) == terminals(r) && groups.back().substrate == r.substrate) {
      add(&groups.back(), r);
      members.back().push_back(r.id);
    } else {
      groups.push_back(r);
      members.push_back({r.id});
    }
  }
  std::vector<R> kept;
  for (size_t g = 0; g < groups.size(); ++g) {
    int32_t final_id = 0;
    // Runs after all members are summed, once per group, so a `keep` that logs does so per group
    // and not per record.
    if (keep(groups[g])) {
      R r = groups[g];
      // Ids are reused from the front, read before the push. For groups with ids 4, 2, 7 where the
      // first is dropped, the second takes id 4 and the third id 2, and the map reads 4 to 0, 2 to
      // 4, 7 to 2. kept.size() never exceeds g, so the slot exists.
      r.id = groups[kept.size()].id;
      final_id = r.id;
      kept.push_back(r);
    }
    for (int32_t id : members[g])
      if (id >= 0 && id < int32_t(map->size())) (*map)[size_t(id)] = final_id;
  }
  return kept;
}

// Covers 0 to max_id inclusive, hence the extra element; ids that no record uses map to
// themselves. max_id must not be negative, which callers ensure by starting their maximum at 0.
std::vector<int32_t> IdentityMap(int32_t max_id) {
  std::vector<int32_t> map(size_t(max_id) + 1);
  for (size_t k = 0; k < map.size(); ++k) map[k] = int32_t(k);
  return map;
}

}  // namespace

const std::vector<int32_t>& LastMergeIdMap() { return g_last_map; }

bool CopyNetFile(const char* source, const char* target) {
  LogRunMessage(">> COPY THE NET FILE TO '%s' FROM '%s'", target, source);
  std::vector<NodeRecord> pairs;
  // Read and written back record by record, which also yields the pair count for the log.
  if (!ReadNetFile(source, &pairs)) return false;
  if (!WriteNetFile(target, pairs)) return false;
  LogCount("INPUT", source, pairs.size());
  LogCount("OUTPUT", target, pairs.size());
  return true;
}

// A two-way merge: both inputs must already be sorted by (first, second), or the output is neither
// sorted nor free of duplicates.
bool MergeNetFiles(const char* first, const char* second, const char* target) {
  LogRunMessage(">> GENERATE NET FILE '%s' BY MERGING '%s' AND '%s' NET FILES", target, first, second);
  std::vector<NodeRecord> a, b, out;
  if (!ReadNetFile(first, &a) || !ReadNetFile(second, &b)) return false;
  try {
    out.reserve(a.size() + b.size());
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  auto less = [](const NodeRecord& x, const NodeRecord& y) {
    return x.first != y.first ? x.first < y.first : x.second < y.second;
  };
  auto put = [&out](const NodeRecord& r) {
    // Comparing with the last pair written is enough in sorted order, and drops repeats within one
    // input as well as between the two.
    if (!out.empty() && out.back().first == r.first && out.back().second == r.second) return;
    out.push_back({r.first, r.second, 0});
  };
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // On a tie the second file goes first and the equal pair of the first file is then dropped by
    // `put`. (1,2),(3,4) merged with (1,2),(2,5) gives (1,2),(2,5),(3,4).
    if (j < b.size() && (i >= a.size() || !less(a[i], b[j]))) put(b[j++]);
    else put(a[i++]);
  }
  LogCount("INPUT", first, a.size());
  LogCount("INPUT", second, b.size());
  LogCount("OUTPUT", target, out.size());
  return WriteNetFile(target, out);
}

// Merges capacitors between the same nodes, adding up area and capacitance, and drops those
// between two supply nodes. With the lumpcap setting each capacitor is first replaced by
// capacitors from its terminals to ground. `labels` may be null or empty; then no node counts as a
// supply.
bool MergeSameCapacitors(const char* network, const char* output, const char* labels) {
  LogRunMessage(">> GENERATE %s NET FILE FROM %s NET FILE BY MERGING SAME CAPS INTO ONE.", output, network);
  g_last_map.clear();
  try {
    std::vector<CapacitorRecord> caps;
    std::vector<TextRecord> pads;
    if (!ReadNetworkFile(network, &caps)) return false;
    if (caps.empty()) return WriteNetworkFile(output, caps) && WriteEmptyRegions(output);
    if (labels && *labels && !ReadTextFile(labels, &pads)) return false;
    int32_t max_id = 0;
    for (const CapacitorRecord& c : caps) max_id = std::max(max_id, c.id);
    // Lumping adds at most one new id per capacitor, so this bounds every id used later. It is
    // summed in 64 bits so that the limit test sees the true value.
    const int64_t mapped = int64_t(max_id) + (CurrentRun().settings.lumpcap ? int64_t(caps.size()) : 0);
    if (mapped > kMaxMappedId) return OutOfMemory();
    std::vector<int32_t> map = IdentityMap(int32_t(mapped));
    std::unordered_map<int32_t, int32_t> copies;  // regions duplicated for second copies: old id -> new id
    if (CurrentRun().settings.lumpcap) {
      // The first ":G" label in file order decides; only its node is treated as ground while
      // lumping.
      const TextRecord* ground = nullptr;
      for (const TextRecord& t : pads)
        if (WildcardMatch("*:G", t.name)) {
          ground = &t;
          break;
        }
      // Without a ground node nothing is lumped or merged: network and regions are passed on as
      // they are, with an identity map, and the step still succeeds.
      if (!ground) {
        LogRunMessage("WARNING> GROUND NODE OF PARASITIC CAP IS NOT DEFINED.");
        g_last_map = map;
        return WriteNetworkFile(output, caps) && CopyWorkDatFile(network, output);
      }
      const int32_t g = ground->node;
      std::vector<CapacitorRecord> lumped;
      int32_t next_id = max_id;
      for (const CapacitorRecord& c : caps) {
        bool first = true;
        // One copy per terminal off ground, each with the full values and ground as node2. With
        // ground 1 and highest id 6, capacitor 3 between 5 and 8 becomes 3 (5,1) and 7 (8,1);
        // between 5 and 1 it stays a single 3 (5,1).
        for (int32_t t : {c.node1, c.node2}) {
          if (t == g) continue;
          CapacitorRecord copy = c;
          copy.node1 = t;
          copy.node2 = g;
          // The first copy keeps the old id; only a second one needs a fresh id above max_id and
          // an entry in `copies` for its region.
          if (!first) {
            copy.id = ++next_id;
            copies.emplace(c.id, copy.id);
          }
          first = false;
          lumped.push_back(copy);
        }
        if (first) map[size_t(c.id)] = 0;  // no copy: both terminals on the ground node
      }
      if (lumped.empty()) {
        g_last_map = map;
        return WriteNetworkFile(output, lumped) && WriteEmptyRegions(output);
      }
      caps = std::move(lumped);
    }
    const auto first_labels = FirstLabels(pads);
    // Returns 1 for power, 2 for ground, 0 for neither, judged by the node's first label alone.
    auto supply = [&](int32_t node) {
      auto it = first_labels.find(node);
      if (it == first_labels.end()) return 0;
      if (WildcardMatch("*:P", it->second->name)) return 1;
      if (WildcardMatch("*:G", it->second->name)) return 2;
      return 0;
    };
    // Remembers which originals lumping already set to 0, before the merge writes to the map.
    const std::vector<int32_t> before_merge = map;
    std::vector<CapacitorRecord> kept = MergeGroups(
        caps, [](const CapacitorRecord& c) { return std::pair(c.node1, c.node2); },
        [](CapacitorRecord* g, const CapacitorRecord& c) {
          g->area += c.area;
          g->capacitance += c.capacitance;
        },
        [&](const CapacitorRecord& c) {
          const int a = supply(c.node1), b = supply(c.node2);
          if (a == 1 && b == 1)
            LogRunMessage("WARNING >> BOTH ANODE(%d) AND CATHODE(%d) OF CAPACITOR ARE POWER NODES.", c.node1, c.node2);
          else if (a == 2 && b == 2)
            LogRunMessage("WARNING >> BOTH ANODE(%d) AND CATHODE(%d) OF CAPACITOR ARE GROUND NODES.", c.node1, c.node2);
          else if (a == 1 && b == 2)
            LogRunMessage("WARNING >> THE ANODE(%d) OF CAPACITOR IS POWER AND THE CATHODE(%d) IS GROUND NODE.",
                          c.node1, c.node2);
          else if (a == 2 && b == 1)
            LogRunMessage("WARNING >> THE ANODE(%d) OF CAPACITOR IS GROUND AND THE CATHODE(%d) IS POWER NODE.",
                          c.node1, c.node2);
          // Kept when at least one terminal is not a supply node; a capacitor between two supplies
          // is dropped after its warning.
          return a == 0 || b == 0;
        },
        &map);
    // An original id whose first copy went into a group follows it; a lumped original without a copy stays 0.
    for (size_t id = 0; id < before_merge.size() && id <= size_t(max_id); ++id)
      if (before_merge[id] == 0) map[id] = 0;
    g_last_map = map;
    if (kept.empty()) return WriteNetworkFile(output, kept) && WriteEmptyRegions(output);
    return WriteNetworkFile(output, kept) && RewriteRegionIds(network, output, map, copies);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

// Diodes match by anode and cathode in that order, so 3 to 7 and 7 to 3 remain two devices.
bool MergeSameDiodes(const char* network, const char* output, const char*) {
  LogRunMessage(">> GENERATE '%s' NET FILE FROM '%s' NET FILE BY MERGING SAME DIODES INTO ONE.", output, network);
  g_last_map.clear();
  try {
    std::vector<DiodeRecord> diodes;
    if (!ReadNetworkFile(network, &diodes)) return false;
    if (diodes.empty()) return WriteNetworkFile(output, diodes) && WriteEmptyRegions(output);
    int32_t max_id = 0;
    for (const DiodeRecord& d : diodes) max_id = std::max(max_id, d.id);
    if (max_id > kMaxMappedId) return OutOfMemory();
    std::vector<int32_t> map = IdentityMap(max_id);
    std::vector<DiodeRecord> kept = MergeGroups(
        diodes, [](const DiodeRecord& d) { return std::pair(d.anode, d.cathode); },
        [](DiodeRecord* g, const DiodeRecord& d) {
          g->area += d.area;
          g->perimeter += d.perimeter;
        },
        [](const DiodeRecord&) { return true; }, &map);
    // Set before the files are written, so the map is there even if writing fails.
    g_last_map = map;
    return WriteNetworkFile(output, kept) && RewriteRegionIds(network, output, map, {});
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

bool GenerateDeviceRegionId(const char* layer, const char* id) {
  LogRunMessage(">> GENERATE THE DEVICE REGION ID '%s' FROM '%s' LAYER", id, layer);
  return CopyWorkDatFile(layer, id);
}

// Appends the second layer's edges to the first's with their tags unchanged; an id used in both
// layers is therefore one id in the result.
bool MergeDeviceRegionIds(const char* first, const char* second, const char* id) {
  LogRunMessage(">> GENERATE THE DEVICE REGION ID '%s' BY MERGING '%s' AND '%s'", id, first, second);
  CEdgeBufDiskQ out(1);
  for (const char* layer : {first, second}) {
    CEdgeBufDiskQ in(2);
    if (ReadEdgeFile(layer, &in) > 0) {
      EdgeRecord e;
      while (in.ReadNext(&e))
        if (!out.AddRecord(e)) return false;
    }
    // An empty layer adds nothing and is no error, so a failed read is recognised by the run's
    // mark, checked after each layer.
    in.Reset();
    if (CurrentRun().failed) return false;
  }
  return out.EndWrite(0) && WriteEdgeFile(id, &out);
}

}  // namespace engine
