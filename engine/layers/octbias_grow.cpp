/*
 * Chamfers right-angled corners and moves polygon faces, each by reading an edge file into a
 * queue, sweeping it into merged rings, changing the geometry and writing the merged result. The
 * sweeps report rings to plain callbacks, so the amounts and output queues travel in two
 * file-level objects that must be filled before a sweep and serve one operation at a time. Growing
 * takes a shortcut through rectangles when the layer is rectilinear and no amount is negative.
 * Otherwise it moves bottom and top faces, then turns the outlines a quarter to move left and
 * right faces the same way.
 */
#include "engine/layers/octbias_grow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/grown_polygons.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_dirs.h"

namespace engine {
namespace {

constexpr double kPi = 3.141592653589793;

struct OctbiasProcess {
  double bias = 0;
  CEdgeBufDiskQ* out = nullptr;     // the current ring's
  CEdgeBufDiskQ* merge = nullptr;   // the rings whose outlines are merged
  CEdgeBufDiskQ* result = nullptr;  // the chamfered rectangles
  // Where the next edge starts: the last corner passed, or the far end of its chamfer.
  // OctbiasBegin sets it for each chain and the steps carry it on.
  WalkPoint previous;
};
OctbiasProcess g_octbias;

void AppendEdge(const WalkPoint& from, const WalkPoint& to) {
  if (g_octbias.out) g_octbias.out->AddEdge(from.x, from.y, to.x, to.y, 0, 0);
}

// Runs the chain's start corner without emitting, only to learn where its first edge starts. If
// that corner is cut, the edge must leave from the end of the chamfer, not from the corner itself.
void OctbiasBegin(const EdgeRingRecord& last, const EdgeRingRecord& first) {
  WalkPoint c[3];
  ChainStartCorner(last, first, c);
  OctbiasVertex(c[0], c[1], c[2], false, &g_octbias.previous);
}

void OctbiasStep(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  WalkPoint corners[2][3];
  const int n = PairStepCorners(a, b, corners);
  for (int i = 0; i < n; ++i) OctbiasVertex(corners[i][0], corners[i][1], corners[i][2], true, &g_octbias.previous);
}

void OctbiasRingDone(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  // Cutting corners keeps each polygon inside itself, so a chamfered rectangle is a simple outline
  // apart from every other result: it needs no merge.
  double box[4];
  g_octbias.out = g_octbias.bias > 0 && RingIsRectangle(root, box) ? g_octbias.result : g_octbias.merge;
  BoundaryWalkMember member;
  member.begin = OctbiasBegin;
  member.step = OctbiasStep;
  member.warning = "WARNING> THE OCTBIAS PROCESS HAVE AN ERROR. ONE BOUNDARY MAYBE NOT GENERATED.";
  WalkRingChains(root, member);
  FreeEdgeRing(root);
}

bool Fail() {
  MarkRunFailed();
  return false;
}

bool WriteEmpty(const char* target) {
  if (!WriteEdgeFile(target, nullptr)) return false;
  LogRunMessage("   '%d' TO '%d' EDGES", 0, 0);
  return !CurrentRun().failed;
}

// A layer's merged polygons as closed outlines with their vertical edges stored, in emission order.
bool WriteOutlines(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to) {
  // The order in which the outline edges are emitted must survive, so the queue neither sorts when
  // it spills nor sorts at the end: its runs are simply joined.
  to->SetSortOnSpill(false);
  ResetPolygonCounter();
  if (!RunLayerMergeSweep(1, from, nullptr, to, MergeOneLayerEdge, EmitRingOutline)) return false;
  return to->ConcatenateRuns(0);
}

// GROW of a rectilinear layer by amounts none of which is negative: moving the bottom and top faces
// out widens every column of the region, moving the left and right faces every row, so the result is
// the Minkowski sum with the box of the four amounts, which distributes over a union: the merged
// rings' rectangles each widened by the amounts, merged once where grown polygons can meet.
struct GrowProcess {
  double right = 0, top = 0, left = 0, bottom = 0;
  CEdgeBufDiskQ* out = nullptr;
  bool damaged = false;
  std::vector<double> rects;
  CGrownPolygons grown;
};
GrowProcess g_grow;

void GrowRingDone(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  double box[4] = {0, 0, 0, 0};
  if (RingIsRectangle(root, box)) {
    // A rectangle writes no edges yet. It waits in `grown` until it is known whether it meets
    // another grown polygon.
    g_grow.grown.AddRectangle(
        GrownBox{box[0] - g_grow.left, box[1] - g_grow.bottom, box[2] + g_grow.right, box[3] + g_grow.top});
    FreeEdgeRing(root);
    return;
  }
  if (!RectilinearRingRectangles(root, &g_grow.rects)) g_grow.damaged = true;
  const std::vector<double>& b = g_grow.rects;
  GrownBox around{};
  // Four numbers per rectangle: left, bottom, right, top. With left 50 and right 100, one spanning
  // x 0 to 1000 becomes -50 to 1100. Neighbouring pieces of a ring now overlap, which the later
  // merge resolves.
  for (size_t k = 0; g_grow.out && k < b.size(); k += 4) {
    const double left = b[k] - g_grow.left, right = b[k + 2] + g_grow.right;
    const double bottom = b[k + 1] - g_grow.bottom, top = b[k + 3] + g_grow.top;
    g_grow.out->AddEdgeRaw(left, bottom, right, bottom, 0, 0, 1);
    g_grow.out->AddEdgeRaw(left, top, right, top, 0, 0, 2);
    // Start from the first piece; the zeroed box would otherwise pull the origin into the bounds.
    if (k == 0) around = GrownBox{left, bottom, right, top};
    around.left = std::min(around.left, left), around.bottom = std::min(around.bottom, bottom);
    around.right = std::max(around.right, right), around.top = std::max(around.top, top);
  }
  // The edges of this ring are already in `out`; only its bounds are recorded, for comparison with
  // the waiting rectangles.
  if (!b.empty()) g_grow.grown.AddMerged(around);
  FreeEdgeRing(root);
}

// The rectangles of every merged ring grown into `out` (ended). False with `out` reset when a ring
// could not be cut into rectangles; the source is then read back to its start for the face moves.
bool GrowRectilinearRings(CEdgeBufDiskQ* source, CEdgeBufDiskQ* out, double right, double top, double left,
                          double bottom, bool* swept) {
  g_grow.right = right, g_grow.top = top, g_grow.left = left, g_grow.bottom = bottom;
  g_grow.out = out;
  g_grow.damaged = false;
  g_grow.grown.Clear();
  g_grow.grown.Reserve(static_cast<size_t>(source->Total()) / 2);
  *swept = RunLayerMergeSweep(1, source, nullptr, out, MergeOneLayerEdge, GrowRingDone);
  g_grow.out = nullptr;
  std::vector<double>().swap(g_grow.rects);
  if (!*swept) return false;
  // Two kinds of false leave this function. Here `swept` tells whether the rewind worked, so the
  // caller can still fall back to the face moves; with `swept` false it must give up.
  if (g_grow.damaged) {
    g_grow.grown.Clear();
    out->Reset();
    *swept = source->Rewind(1);
    return false;
  }
  *swept = g_grow.grown.SendMeetingTo(out) && out->EndWrite(0);
  return *swept;
}

}  // namespace

void OctbiasVertex(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n, bool emit, WalkPoint* previous) {
  const double a_in = EdgeDirectionAngle(c.x - p.x, c.y - p.y);
  const double a_out = EdgeDirectionAngle(n.x - c.x, n.y - c.y);
  // The angle between the two edges on the inner side, brought into 0 to 2 pi. East then north
  // gives pi - pi/2 = pi/2, a convex corner; east then south gives 3 pi/2, a concave one.
  double s = kPi - (a_out - a_in);
  if (s < 0) {
    s += 2 * kPi;
  } else if (s > 2 * kPi) {
    s -= 2 * kPi;
  }
  const double b = g_octbias.bias;
  const bool convex = std::fabs(s - kPi / 2) < 1e-6, concave = std::fabs(s - 3 * kPi / 2) < 1e-6;
  if ((convex && b > 0) || (concave && b < 0)) {
    const double d = std::fabs(b);
    double l_in = 0, l_out = 0;
    const WalkPoint u_in = UnitVector(p, c, &l_in), u_out = UnitVector(c, n, &l_out);
    // Both edges need room for a cut at each end, or two chamfers would cross. With a bias of 50,
    // the corner (1000, 0) between an edge going east and one going north is replaced by the line
    // from (950, 0) to (1000, 50).
    if (l_in >= 2 * d && l_out >= 2 * d) {
      const WalkPoint a{c.x - d * u_in.x, c.y - d * u_in.y}, bb{c.x + d * u_out.x, c.y + d * u_out.y};
      if (emit) {
        AppendEdge(*previous, a);
        AppendEdge(a, bb);
      }
      *previous = bb;
      return;
    }
  }
  if (emit) AppendEdge(*previous, c);
  *previous = c;
}

bool OctbiasLayerEdges(const char* source, const char* target, int32_t bias) {
  CEdgeBufDiskQ q1(1), q3(3), q4(4);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  if (n == 0) {
    q1.Reset();
    return WriteEmpty(target);
  }
  g_octbias.bias = bias;
  g_octbias.merge = &q3;
  g_octbias.result = &q4;
  const bool swept = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, OctbiasRingDone);
  // The queues are locals of this call, so the shared pointers must not outlive it.
  g_octbias.out = g_octbias.merge = g_octbias.result = nullptr;
  q1.Reset();
  if (!swept || !q3.EndWrite(0)) return Fail();
  // With nothing to merge, the second sweep is skipped and q4 holds just the chamfered rectangles.
  // Otherwise the merged rings are added to them.
  const bool merged = q3.Total() == 0 || RunLayerMergeSweep(1, &q3, nullptr, &q4, MergeTwoLayerEdge, EmitMergedRing);
  q3.Reset();
  if (!merged || !EndWriteEdgeFile(target, &q4)) return Fail();
  LogRunMessage("   '%d' TO '%d' EDGES", n, q4.Total());
  return !CurrentRun().failed;
}

bool OctbiasLayer(const char* source, const char* target, double bias) {
  LogRunMessage(">> OCTBIAS '%s' FROM '%s' BY %g ...", target, source, bias);
  return OctbiasLayerEdges(source, target, static_cast<int32_t>(RoundHalfAway(bias * 1000)));
}

bool ShiftEdgesByDirection(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to, double down, double up) {
  EdgeRecord r;
  while (from->ReadNext(&r)) {
    // Both ends move by the same amount, so a sloped edge keeps its slope. The edges are not
    // rejoined here; the caller merges them afterwards.
    const double d = r.dir == 1 ? -down : up;
    r.y1 += d;
    r.y2 += d;
    if (!to->AddRecord(r)) return false;
  }
  return !from->Failed();
}

bool RotateEdgesQuarterTurn(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to, bool back) {
  EdgeRecord r;
  while (from->ReadNext(&r)) {
    // Recover the drawn start and end: direction 1 runs from point 1 to point 2, the other
    // direction from point 2 to point 1. After the turn the direction is derived afresh from which
    // end lies further left.
    const double sx = r.dir == 1 ? r.x1 : r.x2, sy = r.dir == 1 ? r.y1 : r.y2;
    const double ex = r.dir == 1 ? r.x2 : r.x1, ey = r.dir == 1 ? r.y2 : r.y1;
    const double nsx = back ? sy : -sy, nsy = back ? -sx : sx;
    const double nex = back ? ey : -ey, ney = back ? -ex : ex;
    if (nsx == nex) continue;
    if (nsx < nex) {
      r.dir = 1, r.x1 = nsx, r.y1 = nsy, r.x2 = nex, r.y2 = ney;
    } else {
      r.dir = 2, r.x1 = nex, r.y1 = ney, r.x2 = nsx, r.y2 = nsy;
    }
    if (!to->AddRecord(r)) return false;
  }
  return !from->Failed();
}

bool GrowShrinkLayer(const char* source, const char* target, double right, double top, double left, double bottom) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' ...", target, source);
  right *= 1000, top *= 1000, left *= 1000, bottom *= 1000;
  CEdgeBufDiskQ q1(1), q3(3), q11(11), q12(12);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  if (n == 0) {
    q1.Reset();
    return WriteEmpty(target);
  }
  if (right == 0 && top == 0 && left == 0 && bottom == 0) {
    q1.Reset();
    if (!CopyWorkDatFile(source, target)) return false;
    LogRunMessage("   '%d' TO '%d' EDGES", n, n);
    return !CurrentRun().failed;
  }
  CEdgeBufDiskQ* current = &q1;
  bool swept = true;
  // A failed earlier call can leave rectangles behind, and the check before writing looks at them
  // even when this call takes the face moves.
  g_grow.grown.Clear();
  if (right >= 0 && top >= 0 && left >= 0 && bottom >= 0 && AllEdgesHorizontal(&q1) &&
      GrowRectilinearRings(&q1, &q12, right, top, left, bottom, &swept)) {
    q1.Reset();
    current = &q12;
  } else if (!swept) {
    return Fail();
  } else if (bottom != 0 || top != 0) {
    if (!ShiftEdgesByDirection(&q1, &q11, bottom, top) || !q11.EndWrite(0)) return Fail();
    q1.Reset();
    current = &q11;
  }
  // Turned by +90 degrees, a right face drawn upward becomes a top face and a left face drawn
  // downward a bottom face, so `left` goes in as down and `right` as up. Outlines are needed
  // before each turn because the vertical edges become the horizontal ones, while the old
  // horizontals are dropped.
  if (current != &q12 && (left != 0 || right != 0)) {
    if (!WriteOutlines(current, &q12)) return Fail();
    q1.Reset();
    q11.Reset();
    q1.SetSortOnSpill(false);
    if (!RotateEdgesQuarterTurn(&q12, &q1, false) || !q1.ConcatenateRuns(0)) return Fail();
    q12.Reset();
    if (!ShiftEdgesByDirection(&q1, &q12, left, right) || !q12.EndWrite(0)) return Fail();
    q1.Reset();
    if (!WriteOutlines(&q12, &q1)) return Fail();
    q12.Reset();
    if (!RotateEdgesQuarterTurn(&q1, &q12, true) || !q12.EndWrite(0)) return Fail();
    q1.Reset();
    current = &q12;
  }
  // Moved or widened faces can overlap or cancel out, so whatever path was taken ends in one
  // merge.
  const bool merged = current->Total() == 0 || RunLayerMergeSweep(1, current, nullptr, &q3, MergeTwoLayerEdge, EmitMergedRing);
  q1.Reset();
  q11.Reset();
  q12.Reset();
  if (!merged || !q3.EndWrite(0)) return Fail();
  // The grown rectangles apart from every other grown polygon join the merged rest as the file is
  // written.
  int32_t written_count = q3.Total();
  if (g_grow.grown.AnyApart()) {
    CEdgeFileWriter out(target);
    const bool written = g_grow.grown.WriteWith(&q3, &out);
    q3.Reset();
    if (!written) {
      if (out.Failed()) out.Close();
      return Fail();
    }
    if (!out.Close()) return Fail();
    written_count = out.Count();
  } else if (!WriteEdgeFile(target, &q3)) {
    return Fail();
  }
  g_grow.grown.Clear();
  LogRunMessage("   '%d' TO '%d' EDGES", n, written_count);
  return !CurrentRun().failed;
}

}  // namespace engine
