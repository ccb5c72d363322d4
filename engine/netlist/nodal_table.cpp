/*
 * Groups region numbers into nets and gives the nets compact numbers. The table is created with
 * every region as its own root, then sweeps over pairs of layers report overlapping regions, which
 * are joined by linking their roots. CompressNodes then turns the links into node numbers, and
 * ConvertLayerNodes rewrites edge files with them. That order matters: joins need parent links,
 * while lookups read an entry as it stands, without following it. The table belongs to the current
 * run.
 */
#include "engine/netlist/nodal_table.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"

namespace engine {
namespace {

bool InTable(const CNodalTable& t, int32_t v) { return v >= 0 && static_cast<size_t>(v) < t.entries.size(); }

// Walks the chain to its root, then points every entry of the chain at it: a loop, so chains as long as
// the joins cost no stack.
int32_t RootOf(std::vector<int32_t>& e, int32_t i) {
  // The loop ends because a join makes the larger root the parent, so numbers rise along a chain.
  // With 3 -> 5 -> 9, entries 3 and 5 both hold 9 afterwards.
  int32_t root = i;
  while (e[root] != root) root = e[root];
  while (e[i] != root) {
    const int32_t next = e[i];
    e[i] = root;
    i = next;
  }
  return root;
}

// Receives the node pairs of the sweep in progress; the visitor's arguments have no room for a
// callback.
void (*g_overlap_pair)(int32_t, int32_t) = nullptr;

// The CONNECT visitor: one winding count and one current node per layer, both reset at every stop.
void ConnectEdgeVisitor(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (!r) return;
  r->freeOnExit = 1;
  if (!r->opened && r->x2 == stop) return;
  const bool first = r->layerBits != 2;
  int16_t& own = first ? c.countA : c.countB;
  int32_t& current = first ? c.value1 : c.value2;
  const int16_t other = first ? c.countB : c.countA;
  // Only a step between 0 and 1 enters or leaves the layer's area; deeper overlap within one layer
  // changes the count and nothing else.
  const int16_t before = own;
  own = static_cast<int16_t>(own + (r->dir == 1 ? 1 : -1));
  if (!((before == 0 && own == 1) || (before == 1 && own == 0))) return;
  current = before == 0 ? r->tag : 0;
  // Reported on leaving as well as on entering. If region 4 of the first layer opens, region 9 of
  // the second opens inside it and 4 then closes, the pair (4, 9) comes twice. The edge's own tag
  // is used because `current` is already 0 on leaving.
  if (other > 0) {
    if (first) g_overlap_pair(r->tag, c.value2);
    else g_overlap_pair(c.value1, r->tag);
  }
}

}  // namespace

CNetState& NetState() {
  std::shared_ptr<void>& slot = CurrentRun().net_state;
  // Made on first use; the untyped pointer still destroys it as a CNetState.
  if (!slot) slot = std::make_shared<CNetState>();
  return *static_cast<CNetState*>(slot.get());
}

CNodalTable& NodalTable() { return NetState().nodal; }

bool CreateNodalRelationTable() {
  LogRunMessage(">> CREATE THE NODAL RELATION TABLE");
  CNodalTable& t = NodalTable();
  const int32_t n = std::max<int32_t>(CurrentRun().region_counter, 0);
  t.built = t.compressed = false;
  t.largest_node = 0;
  t.join_mode = 1;
  try {
    t.entries.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    t.entries.clear();
    ReportOutOfMemory();
    return false;
  }
  // Overwrites what an earlier cell left in the table. A counter of 3 gives the entries 0, 1, 2,
  // 3.
  for (int32_t i = 0; i <= n; ++i) t.entries[i] = i;
  t.built = true;
  return true;
}

void JoinNodes(int32_t a, int32_t b) {
  CNodalTable& t = NodalTable();
  if (t.join_mode != 1 || a == b || a <= 0 || b <= 0 || !InTable(t, a) || !InTable(t, b)) return;
  const int32_t ra = RootOf(t.entries, a), rb = RootOf(t.entries, b);
  if (ra == rb) return;
  // Linking roots, not a and b themselves, brings both whole groups together. Joining 3 and 7,
  // both roots, sets entry 3 to 7. Parents stay larger than their children, so no cycle can form.
  t.entries[std::min(ra, rb)] = std::max(ra, rb);
}

int32_t FindNodeRoot(int32_t i) {
  CNodalTable& t = NodalTable();
  return InTable(t, i) ? RootOf(t.entries, i) : -1;
}

bool NewNode() {
  CNodalTable& t = NodalTable();
  CRunContext& run = CurrentRun();
  const int32_t next = run.region_counter + 1;
  try {
    // Geometric growth: pins may add a node per child pin.
    if (static_cast<size_t>(next) >= t.entries.size()) t.entries.resize(static_cast<size_t>(next) + 1);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
  // Raised only after the table has room, so running out of memory leaves the counter as it was.
  run.region_counter = next;
  t.entries[next] = next;
  return true;
}

bool CompressNodes() {
  LogRunMessage(">> COMPRESS THE NODE INFORMATION TO CONSTRUCT THE COMPACT NET");
  CNodalTable& t = NodalTable();
  const int32_t n = CurrentRun().region_counter;
  if (!t.built || n < 0 || static_cast<size_t>(n) >= t.entries.size()) {
    LogRunMessage("ERROR> IN NODE COMPRESS.");
    MarkRunFailed();
    return false;
  }
  std::vector<int32_t> map;
  try {
    map.assign(static_cast<size_t>(n) + 1, -1);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
  int32_t k = 1;
  // With five regions and the joins 1-4 and 2-3, the roots are 4, 3, 3, 4, 5. Root 4 is met first
  // and becomes node 1, root 3 node 2 and root 5 node 3, so the entries end as 1, 2, 2, 1, 3.
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t r = RootOf(t.entries, i);
    t.entries[i] = r;
    if (map[r] == -1) map[r] = k++;
  }
  bool ok = true;
  // This needs a pass of its own: a compact number written over a root while later regions still
  // had to follow their links would send them to the wrong entry.
  for (int32_t i = 1; i <= n; ++i) {
    t.entries[i] = map[t.entries[i]];
    if (t.entries[i] == -1) {
      LogRunMessage("ERROR> IN NODE COMPRESS.");
      ok = false;
    }
  }
  // Entries past the counter have no compact number; cutting them off makes a lookup there return
  // -1.
  t.entries.resize(static_cast<size_t>(n) + 1);
  t.compressed = true;
  LogRunMessage("   %ld NODES ARE IDENTIFIED FROM %ld REGIONS ", static_cast<long>(k - 1), static_cast<long>(n));
  if (!ok) MarkRunFailed();
  return ok;
}

void RaiseLargestNode(int32_t node) {
  CNodalTable& t = NodalTable();
  t.largest_node = std::max(t.largest_node, node);
  int32_t& highest = CurrentDeck().HighestNodeNumber;
  highest = std::max(highest, node);
}

int32_t LookupNode(int32_t v) {
  if (v < 0) return v;
  const CNodalTable& t = NodalTable();
  return InTable(t, v) ? t.entries[v] : -1;
}

bool ConvertLayerNodes(const char* from, const char* to) {
  LogRunMessage(">> NODE CONVERSION FROM '%s' TO '%s' LAYER", from, to);
  CEdgeBufDiskQ in(1);
  if (ReadEdgeFile(from, &in) <= 0) {
    in.Reset();
    // A layer without edges still gets its output written, unless the read itself failed the run.
    return !CurrentRun().failed && WriteEdgeFile(to, nullptr);
  }
  CEdgeBufDiskQ out(3);
  EdgeRecord r;
  while (in.ReadNext(&r)) {
    // Negative ids pass through unchanged. Testing them here also means that a negative result of
    // LookupNode can only be an id outside the table.
    if (r.tag >= 0) {
      const int32_t v = LookupNode(r.tag);
      if (v < 0) {
        LogRunMessage("ERROR> THE NODE %d OF '%s' LAYER IS NOT IN THE NODAL RELATION TABLE.", r.tag, from);
        MarkRunFailed();
        return false;
      }
      r.tag = v;
      RaiseLargestNode(v);
    }
    if (!out.AddRecord(r)) return false;
  }
  const bool read_ok = !in.Failed();
  in.Reset();
  if (!read_ok || !out.EndWrite(0)) return false;
  return WriteEdgeFile(to, &out);
}

bool SweepOverlappingNodes(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, void (*pair)(int32_t a, int32_t b)) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = a;
  c.queueB = b;
  c.kind = 18;
  auto* previous = g_overlap_pair;
  g_overlap_pair = pair;
  struct Restore {
    void (*previous)(int32_t, int32_t);
    // Puts the former callback back on every way out, an exception included.
    ~Restore() { g_overlap_pair = previous; }
  } restore{previous};
  return SweepScanLines(ConnectEdgeVisitor, IgnoreSpan, IgnoreSpan, IgnorePiece);
}

bool ConnectLayers(const char* a, const char* b) {
  LogRunMessage(">> CONNECT '%s' LAYER TO '%s' LAYER", a, b);
  CEdgeBufDiskQ qa(1), qb(2);
  const int32_t na = ReadEdgeFile(a, &qa), nb = ReadEdgeFile(b, &qb);
  // Tested before the counts, so that a failed read is not taken for an empty layer, which counts
  // as success with nothing to join.
  if (CurrentRun().failed) return false;
  if (na <= 0 || nb <= 0) return true;
  // In another mode JoinNodes would drop every pair of the sweep.
  NodalTable().join_mode = 1;
  const bool ok = SweepOverlappingNodes(&qa, &qb, JoinNodes);
  qa.Reset();
  qb.Reset();
  return ok;
}

}  // namespace engine
