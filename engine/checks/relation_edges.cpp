#include "engine/checks/relation_edges.h"

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/region_states.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"

namespace engine {
namespace {

// Where the relation sweep writes its finished pieces: the own-frame sweep appends them as they are,
// the turned sweep only those vertical in the layers' frame, turned back.
struct RelationOutput {
  CEdgeBufDiskQ* a = nullptr;
  CEdgeBufDiskQ* b = nullptr;
  bool turned = false;
  bool ok = true;
};
RelationOutput g_out;

void WriteRelationPiece(const EdgeRingRecord& r, double x1, double y1, double x2, double y2, uint8_t cls) {
  if (x1 == x2 || !g_out.ok) return;
  EdgeRecord e{};
  e.flags = cls;
  e.tag = r.tag;
  e.polygon = r.polygon;
  if (!g_out.turned) {
    e.dir = r.dir, e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
  } else {
    if (y1 != y2) return;  // classified by the own-frame sweep
    // (x', y') -> (y', -x'); the travel starts at the first end for dir 1.
    const double sx = r.dir == 1 ? x1 : x2, sy = r.dir == 1 ? y1 : y2;
    const double ex = r.dir == 1 ? x2 : x1, ey = r.dir == 1 ? y2 : y1;
    const double bsx = sy, bsy = -sx, bex = ey, bey = -ex;
    const bool upward = bsy < bey;
    e.dir = upward ? 1 : 2;
    e.x1 = upward ? bsx : bex, e.y1 = upward ? bsy : bey;
    e.x2 = upward ? bex : bsx, e.y2 = upward ? bey : bsy;
  }
  CEdgeBufDiskQ* q = (r.layerBits & 1) ? g_out.a : g_out.b;
  if (!q->AddRecord(e)) g_out.ok = false;
}

void Classify(PolygonNode* node, double stop, uint8_t* out) {
  SweepContext& c = CurrentSweep();
  const bool is_a = (node->record->layerBits & 1) != 0;
  (is_a ? c.classifyA : c.classifyB)(node, is_a ? c.countB : c.countA, stop, out);
}

// The node keeps the two winding counts just above it, from which a later stop's stretch may start.
void KeepCounts(PolygonNode* node, const SweepContext& c) {
  node->countA = c.countA;
  node->countB = c.countB;
}

void RelationSweepEdgeCallback(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (!r) return KeepCounts(node, c);
  const int d = r->dir == 1 ? 1 : -1;
  const bool is_a = (r->layerBits & 1) != 0;
  int16_t& own = is_a ? c.countA : c.countB;
  struct Keep {
    PolygonNode* node;
    const SweepContext& c;
    ~Keep() { KeepCounts(node, c); }
  } keep{node, c};
  if (r->opened) {
    own = static_cast<int16_t>(own + d);
    Classify(node, stop, &r->edgeClass);
  } else if (r->x2 != stop) {
    own = static_cast<int16_t>(own + d);
    uint8_t now = 0;
    Classify(node, stop, &now);
    if (now != r->edgeClass) {
      WriteRelationPiece(*r, r->x1, r->y1, stop, r->curY, r->edgeClass);
      r->x1 = stop;
      r->y1 = r->curY;
      r->edgeClass = now;
    }
  } else {
    WriteRelationPiece(*r, r->x1, r->y1, r->x2, r->y2, r->edgeClass);
    node->record = nullptr;
    FreeEdgeRingRecord(r);
  }
}

// A piece's class depends only on the other layer's winding count at it and on the pieces at its height,
// so a stretch may start above any untouched node, whose kept counts still hold: a change below it would
// have walked up to it. Once the stretch's changes are back to zero, nothing above it changes class.
bool RelationResume(const PolygonNode* below) {
  SweepContext& c = CurrentSweep();
  c.countA = below ? below->countA : 0;
  c.countB = below ? below->countB : 0;
  return true;
}

bool RelationSettled(const PolygonNode*) { return true; }

bool RelationSweep(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, int32_t mode) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.resume = RelationResume;
  c.settled = RelationSettled;
  c.queueA = a;
  c.queueB = b;
  c.kind = 16;
  c.value1 = 8;
  const bool a_full = mode == 1 || mode == 2, b_full = mode == 1 || mode == 3;
  return SweepScanLinesClassify(RelationSweepEdgeCallback, a_full ? ClassifyContactBelow : ClassifyContactBelowNoSide,
                                b_full ? ClassifyContactAbove : ClassifyContactAboveNoSide, nullptr);
}

// A layer's boundary edges into the two sweep queues.
bool LoadLayer(const char* layer, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated) {
  CEdgeBufDiskQ in(1);
  ReadEdgeFileDbe(layer, &in);
  const bool ok = SplitEdgesForRotatedSweep(&in, as_is, rotated);
  in.Reset();
  return ok && as_is->EndWrite(0) && rotated->EndWrite(0);
}

}  // namespace

bool SplitEdgesForRotatedSweep(CEdgeBufDiskQ* input, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated) {
  EdgeRecord r;
  while (input->ReadNext(&r)) {
    if (r.x1 != r.x2 && !as_is->AddRecord(r)) return false;
    if (r.y1 == r.y2) continue;
    const double sx = r.dir == 1 ? r.x1 : r.x2, sy = r.dir == 1 ? r.y1 : r.y2;
    const double ex = r.dir == 1 ? r.x2 : r.x1, ey = r.dir == 1 ? r.y2 : r.y1;
    const double rsx = -sy, rsy = sx, rex = -ey, rey = ex;
    EdgeRecord t = r;
    if (rsx < rex) {
      t.dir = 1, t.x1 = rsx, t.y1 = rsy, t.x2 = rex, t.y2 = rey;
    } else {
      t.dir = 2, t.x1 = rex, t.y1 = rey, t.x2 = rsx, t.y2 = rsy;
    }
    if (!rotated->AddRecord(t)) return false;
  }
  return !input->Failed();
}

bool MergeLayerBoundary(const char* input, const char* output, int32_t* input_count, int32_t* output_count) {
  CEdgeBufDiskQ q1(1), q3(3);
  *input_count = ReadEdgeFile(input, &q1);
  *output_count = 0;
  if (*input_count == 0) {
    q1.Reset();
    return WriteEdgeFileDbe(output, nullptr);
  }
  q3.SetSortMode(kSortByPolygon);
  ResetPolygonCounter();
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &q1;
  c.output = &q3;
  c.kind = 1;
  const bool swept = SweepScanLines(MergeOneLayerEdge, IgnoreSpan, IgnoreSpan, EmitRingOutline);
  q1.Reset();
  if (!swept || !q3.EndWrite(1) || !WriteEdgeFileDbe(output, &q3)) {
    MarkRunFailed();
    return false;
  }
  *output_count = q3.Total();
  return true;
}

bool GenerateBoundaryEdges(const char* input, const char* output) {
  LogRunMessage(">> GENERATE '%s' BOUNDARY EDGES FROM '%s' ...", output, input);
  int32_t n = 0, m = 0;
  const bool ok = MergeLayerBoundary(input, output, &n, &m);
  if (ok) LogRunMessage("   '%d' TO '%d' EDGES", n, m);
  return ok && !CurrentRun().failed;
}

bool ClassifyLayerEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) {
  CEdgeBufDiskQ a_as_is(1), a_turned(3), b_as_is(2), b_turned(4);
  CEdgeBufDiskQ result_a(12), result_b(13);
  result_a.SetSortMode(kSortByPolygon);
  result_b.SetSortMode(kSortByPolygon);
  bool ok = LoadLayer(a, &a_as_is, &a_turned) && LoadLayer(b, &b_as_is, &b_turned);
  g_out = RelationOutput{&result_a, &result_b, false, true};
  ok = ok && RelationSweep(&a_as_is, &b_as_is, mode) && g_out.ok;
  a_as_is.Reset();
  b_as_is.Reset();
  g_out.turned = true;
  ok = ok && RelationSweep(&a_turned, &b_turned, mode) && g_out.ok;
  a_turned.Reset();
  b_turned.Reset();
  g_out = RelationOutput{};
  ok = ok && result_a.EndWrite(1) && WriteEdgeFileDbe(out_a, &result_a) && result_b.EndWrite(1) &&
       WriteEdgeFileDbe(out_b, &result_b);
  if (!ok) {
    LogRunMessage("ERROR> CANNOT GENERATE '%s' AND '%s' EDGES...", out_a, out_b);
    MarkRunFailed();
  }
  return ok && !CurrentRun().failed;
}

bool GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) {
  LogRunMessage(">> GENERATE '%s' AND '%s' EDGES FROM '%s' AND '%s' ...", out_a, out_b, a, b);
  return ClassifyLayerEdges(a, b, out_a, out_b, mode);
}

}  // namespace engine
