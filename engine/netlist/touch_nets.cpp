/*
 * Finds which nodes of two layers touch by sweeping both edge queues together, and keeps the node
 * pairs in a net file. CreateNetByTouch loads the queues, SweepTouchingNodes points g_walk at a
 * fresh TouchWalk and runs the sweep, and the visitor turns boundary crossings into pairs. The
 * sweep can yield repeats, so UniqueNodePairs has to run before WriteNetFile. The readers share
 * DecodeNetBytes.
 */
#include "engine/netlist/touch_nets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/layers/edge_files.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/counted_records.h"
#include "platform/base/files.h"

namespace engine {
namespace {

struct SideState {
  int16_t count = 0;
  int32_t node = 0;
};

// What the touch visitor keeps while it walks one stop bottom to top.
struct TouchWalk {
  uint32_t stop_number = 0;
  bool started = false;
  double last_y = 0;
  SideState left[2], right[2];  // per layer: regions left and right of the stop line
  // The boundary pieces continuing right of the stop at the height last met, per layer.
  std::vector<const EdgeRingRecord*> level[2];
  std::vector<NodeRecord>* pairs = nullptr;
  NodeRecord cache[2] = {{0, 0, 0}, {0, 0, 0}};
};

TouchWalk* g_walk = nullptr;

// Node numbers of 0 or less are ignored; 0 is what Toggle leaves on an empty side. The cache of
// the last two pairs merely cuts down repeats: a pair pushed out of it can be appended again.
void AddNodePair(int32_t a, int32_t b) {
  TouchWalk& w = *g_walk;
  if (a <= 0 || b <= 0) return;
  for (const NodeRecord& c : w.cache)
    if (c.first == a && c.second == b) return;
  w.pairs->push_back({a, b, 0});
  w.cache[1] = w.cache[0];
  w.cache[0] = {a, b, 0};
}

// The span just walked lies inside both layers on some side of the stop line: its nodes touch.
void PairSpan(TouchWalk& w) {
  // Sides are combined crosswise, so regions that abut along the stop line pair too: a layer 0
  // region ending there has left[0].count 1 and a layer 1 region starting there has right[1].count
  // 1.
  for (const SideState* a : {&w.left[0], &w.right[0]}) {
    if (a->count <= 0) continue;
    for (const SideState* b : {&w.left[1], &w.right[1]})
      if (b->count > 0) AddNodePair(a->node, b->node);
  }
}

// The node is taken when the count goes from 0 to 1 and cleared when it goes from 1 to 0, so a
// nested piece of the same layer (1 to 2 and back) keeps the first node.
void Toggle(SideState& s, const EdgeRingRecord* r) {
  const int16_t before = s.count;
  s.count = static_cast<int16_t>(s.count + (r->dir == 1 ? 1 : -1));
  if (before == 0 && s.count == 1) s.node = r->tag;
  else if (before == 1 && s.count == 0) s.node = 0;
}

void TouchEdgeVisitor(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  TouchWalk& w = *g_walk;
  EdgeRingRecord* r = node->record;
  if (!r) return;
  r->freeOnExit = 1;
  if (!w.started || w.stop_number != c.stopNumber) {
    // A new stop drops counts and levels but carries over the pair list and the cache. last_y
    // starts at this record's height, so nothing is paired below the first piece.
    w = TouchWalk{c.stopNumber, true, r->curY, {}, {}, {}, w.pairs, {w.cache[0], w.cache[1]}};
  }
  const double y = r->curY;
  // The counts still describe the span below y, so it must be paired before this record toggles
  // them. Only spans between two different heights are paired, which keeps corner contacts out.
  if (y != w.last_y) {
    PairSpan(w);
    w.level[0].clear();
    w.level[1].clear();
    w.last_y = y;
  }
  const int layer = r->layerBits == 2 ? 1 : 0;
  // A piece passing through the stop toggles both sides; one opened here toggles the right alone,
  // and one ending here the left alone.
  const bool left = !r->opened;
  const bool right = r->x2 != stop;
  if (left) Toggle(w.left[layer], r);
  if (right) {
    const int16_t before = w.right[layer].count;
    Toggle(w.right[layer], r);
    // A change from or to zero is an edge of the layer's covered area; a step such as 1 to 2 lies
    // inside it and is not kept.
    const bool boundary = (before == 0) != (w.right[layer].count == 0);
    if (boundary) {
      // A boundary of the other layer on the same line right of the stop: the regions share that stretch.
      for (const EdgeRingRecord* q : w.level[1 - layer])
        if (PiecesCollinear(*q, *r)) layer == 0 ? AddNodePair(r->tag, q->tag) : AddNodePair(q->tag, r->tag);
      w.level[layer].push_back(r);
    }
  }
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

void UniqueNodePairs(std::vector<NodeRecord>* pairs) {
  std::sort(pairs->begin(), pairs->end(), [](const NodeRecord& a, const NodeRecord& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  // std::unique removes adjacent equals alone, hence the sort: (2,5), (1,3), (2,5) ends as (1,3),
  // (2,5).
  pairs->erase(std::unique(pairs->begin(), pairs->end(),
                           [](const NodeRecord& a, const NodeRecord& b) {
                             return a.first == b.first && a.second == b.second;
                           }),
               pairs->end());
}

bool SweepTouchingNodes(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, std::vector<NodeRecord>* pairs) {
  TouchWalk walk;
  walk.pairs = pairs;
  // walk lives in this stack frame, so the old pointer must come back on the throwing path as
  // well.
  TouchWalk* previous = g_walk;
  g_walk = &walk;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = a;
  c.queueB = b;
  c.kind = 20;
  bool ok = false;
  try {
    ok = SweepScanLines(TouchEdgeVisitor, IgnoreSpan, IgnoreSpan, IgnorePiece);
  } catch (...) {
    g_walk = previous;
    throw;
  }
  g_walk = previous;
  return ok;
}

bool CreateNetByTouch(const char* a, const char* b, const char* net) {
  LogRunMessage(">> GENERATE NET FILE '%s' BY TOUCH '%s' AND '%s' ...", net, a, b);
  std::vector<NodeRecord> pairs;
  CEdgeBufDiskQ qa(1), qb(2);
  const int32_t na = ReadEdgeFile(a, &qa), nb = ReadEdgeFile(b, &qb);
  if (CurrentRun().failed) return false;
  bool ok = true;
  // When either layer has no edges the sweep is skipped and a net file with count 0 is still
  // written.
  if (na > 0 && nb > 0) ok = SweepTouchingNodes(&qa, &qb, &pairs);
  qa.Reset();
  qb.Reset();
  if (!ok) return false;
  UniqueNodePairs(&pairs);
  if (!pairs.empty()) LogRunMessage("   * PRINT THE CONNECTIVITY OF NODES");
  return WriteNetFile(net, pairs);
}

bool WriteNetFile(const char* name, const std::vector<NodeRecord>& pairs) {
  const std::string path = WorkConFilePath(name);
  std::string bytes(4 + pairs.size() * sizeof(NodeRecord), '\0');
  const int32_t n = static_cast<int32_t>(pairs.size());
  std::memcpy(bytes.data(), &n, 4);
  for (size_t i = 0; i < pairs.size(); ++i) {
    NodeRecord r = pairs[i];
    r.value = 0;
    std::memcpy(bytes.data() + 4 + i * sizeof(NodeRecord), &r, sizeof r);
  }
  std::string error;
  if (path.empty() || !WriteWorkFileBytes(path, bytes, &error)) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' NET FILE TO WRITE DATA...", name);
    MarkRunFailed();
    return false;
  }
  return true;
}

bool DecodeNetBytes(const std::string& bytes, std::vector<NodeRecord>* pairs, std::string* error) {
  // Cleared first, so a refused file leaves an empty list; the list is sized after the count has
  // been checked.
  pairs->clear();
  uint64_t n = 0;
  if (!DecodeRecordCount(bytes, sizeof(NodeRecord), &n, error)) return false;
  pairs->resize(size_t(n));
  if (n > 0) std::memcpy(pairs->data(), bytes.data() + 4, size_t(n) * sizeof(NodeRecord));
  return true;
}

bool DecodeNetFile(const std::string& path, std::vector<NodeRecord>* pairs, std::string* error) {
  pairs->clear();
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes, error)) return Fail(error, "cannot be read");
  return DecodeNetBytes(bytes, pairs, error);
}

bool ReadNetFile(const char* name, std::vector<NodeRecord>* pairs) {
  pairs->clear();
  return ReadCheckedWorkFile(WorkConFilePath(name), name, "NET", [pairs](const std::string& bytes, std::string* error) {
    return DecodeNetBytes(bytes, pairs, error);
  });
}

}  // namespace engine
