#include "engine/layers/boundary_walk.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/grown_polygons.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/rectilinear_rings.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kHalfPi = 2 * kQuarterPi;
constexpr double kPi = 4 * kQuarterPi;
constexpr double kRootTwo = 1.4142135623730951;
constexpr double kHalfRootTwo = 0.7071067811865476;

// k * pi/4 for k = -8 .. 8, the table angles; -1 when `a` is none of them bit for bit.
int QuarterTurns(double a) {
  if (a == 0) return 0;
  const double k = std::nearbyint(a / kQuarterPi);
  if (k < -8 || k > 8) return -100;
  return a == k * kQuarterPi ? static_cast<int>(k) : -100;
}

// The SIZE process settings, run-wide for the duration of one process.
struct SizeProcess {
  double amount = 0;
  CEdgeBufDiskQ* offsets = nullptr;
  CEdgeBufDiskQ* kept = nullptr;   // rectilinear rings' own pieces
  CEdgeBufDiskQ* bands = nullptr;  // the boxes swept by their boundary edges
  CEdgeBufDiskQ* result = nullptr; // shrunk rectangles, which need no last sweep
  CGrownPolygons* grown = nullptr;  // growing: the grown polygons' boxes
  // The sized apart rectangles, growing or shrinking (the growth's holder, which writes them with the
  // rest of the result).
  CGrownPolygons* written_apart = nullptr;
  // Growing a polygon found without the sweep: whether its grown box meets another's, as the finding
  // tells (the sweep's polygons are taken to meet).
  bool meets = true;
  WalkPoint previous;
  GrownBox extent;                  // of the offset vertices of the current ring
  std::vector<double> rects;  // work buffers, kept from ring to ring
  std::vector<SectionPiece> bottoms, tops;
};
SizeProcess g_size;

// The largest layer whose pieces are held in memory to find its polygons without the sweep (16 bytes
// each on whole coordinates, 32 else, and some 20 more a piece while they are paired).
constexpr size_t kCertainRingsLimit = size_t{1} << 24;

const char kSizeWarning[] = "WARNING> THE RESIZNG PROCESS HAVE AN ERROR. ONE BOUNDARY MAYBE NOT GENERATED.";

void ClearRingMarks(EdgeRingRecord* root) {
  EdgeRingRecord* r = root;
  do {
    r->finished = 0;
    r = r->ringNext;
  } while (r != root);
}

bool MeetsAtVertex(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  return PieceTravelEnd(a).y == PieceTravelStart(b).y;
}

void ExtendExtent(const WalkPoint& p) {
  GrownBox& e = g_size.extent;
  e.left = std::min(e.left, p.x), e.right = std::max(e.right, p.x);
  e.bottom = std::min(e.bottom, p.y), e.top = std::max(e.top, p.y);
}

void EmitOffsetEdge(const EdgeRingRecord& a, const WalkPoint& to) {
  ExtendExtent(g_size.previous);
  ExtendExtent(to);
  if (g_size.offsets)
    g_size.offsets->AddEdgeTyped(g_size.previous.x, g_size.previous.y, to.x, to.y, a.dir, PolygonCounter());
  g_size.previous = to;
}

void SizeChainBegin(const EdgeRingRecord& last, const EdgeRingRecord& first) {
  WalkPoint c[3];
  ChainStartCorner(last, first, c);
  g_size.previous = OffsetVertex(c[0], c[1], c[2]);
}

void SizePairStep(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  const WalkPoint a0 = PieceTravelStart(a), a1 = PieceTravelEnd(a);
  const WalkPoint b0 = PieceTravelStart(b), b1 = PieceTravelEnd(b);
  if (a1.y == b0.y) {
    EmitOffsetEdge(a, OffsetVertex(a0, a1, b1));
    return;
  }
  const WalkPoint u = OffsetVertex(a0, a1, b0);
  EmitOffsetEdge(a, u);
  const WalkPoint v = OffsetVertex(a1, b0, b1);
  // The offset of the vertical edge stays vertical and implied, at the x of U.
  g_size.previous = WalkPoint{u.x, v.y};
}

bool ChainAllTagged(EdgeRingRecord* first, int32_t tag) {
  EdgeRingRecord* r = first;
  do {
    if (r->tag != tag) return false;
    r = r->boundaryNext;
  } while (r && r != first);
  return true;
}

void MarkChain(EdgeRingRecord* first, int32_t mark) {
  EdgeRingRecord* r = first;
  do {
    r->finished = mark;
    r = r->boundaryNext;
  } while (r && r != first);
}

// Removes the stretch two consecutive pieces of opposite direction on one line cover twice, where they
// share an end: the spike a collapse leaves.
void RemoveChainSpikes(EdgeRingRecord* root) {
  EdgeRingRecord* p = root;
  do {
    EdgeRingRecord* q = p->boundaryNext;
    if (!q) return;
    if (p->finished != 2 && q->finished != 2 && q != p && p->dir != q->dir && p->slope == q->slope) {
      const bool same_right = p->x2 == q->x2 && p->y2 == q->y2;
      const bool same_left = p->x1 == q->x1 && p->y1 == q->y1;
      if (same_right || same_left) {
        const double lp = p->x2 - p->x1, lq = q->x2 - q->x1;
        if (lp == lq) {
          p->finished = q->finished = 2;
        } else {
          EdgeRingRecord* longer = lp > lq ? p : q;
          EdgeRingRecord* shorter = lp > lq ? q : p;
          shorter->finished = 2;
          if (same_right) {
            longer->x2 = shorter->x1, longer->y2 = shorter->y1;
          } else {
            longer->x1 = shorter->x2, longer->y1 = shorter->y2;
          }
        }
      }
    }
    p = q;
  } while (p != root);
}

void AppendCleanRing(EdgeRingRecord* root) {
  CEdgeBufDiskQ* out = CurrentSweep().output;
  EdgeRingRecord* r = root;
  do {
    if (r->finished != 2 && out) out->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, 0, root->polygon, r->dir);
    r = r->ringNext;
  } while (r != root);
  FreeEdgeRing(root);
}

bool RectilinearRing(EdgeRingRecord* root) {
  EdgeRingRecord* r = root;
  do {
    if (r->y1 != r->y2) return false;
    r = r->ringNext;
  } while (r != root);
  return true;
}

void AddBand(double left, double bottom, double right, double top) {
  CEdgeBufDiskQ* q = g_size.bands;
  if (!q) return;
  q->AddEdgeRaw(left, bottom, right, bottom, 0, 0, 1);
  q->AddEdgeRaw(left, top, right, top, 0, 0, 2);
}

// The box the square of half-width |amount| sweeps along piece A and along the vertical edge that
// follows it.
void BandPairStep(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  const double d = std::fabs(g_size.amount);
  AddBand(a.x1 - d, a.y1 - d, a.x2 + d, a.y1 + d);
  const WalkPoint a1 = PieceTravelEnd(a), b0 = PieceTravelStart(b);
  if (a1.y != b0.y) AddBand(a1.x - d, std::min(a1.y, b0.y) - d, a1.x + d, std::max(a1.y, b0.y) + d);
}

// A rectilinear ring is sized exactly as the square's Minkowski sum (growing: the ring and the bands of
// its edges) or difference (shrinking: the ring without them). The miter offset's winding cannot tell
// a hole that collapsed in both directions, nor the loops of a polygon collapsed among others, from
// real geometry.
void BandRingSet(EdgeRingRecord* root) {
  for (EdgeRingRecord* r = root;;) {
    if (g_size.kept) g_size.kept->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, 0, 0, r->dir);
    r = r->ringNext;
    if (r == root) break;
  }
  BoundaryWalkMember member;
  member.step = BandPairStep;
  member.warning = kSizeWarning;
  WalkRingChains(root, member);
}

// Whether the rectilinear ring is one rectangle: every piece on its lowest or its highest line, each line
// covered once from its left end to its right end. Its box then goes in *box (left, bottom, right, top).
bool RectangleRing(EdgeRingRecord* root, double box[4]) {
  double left = root->x1, right = root->x2, bottom = root->y1, top = root->y1;
  EdgeRingRecord* r = root;
  do {
    left = std::min(left, r->x1), right = std::max(right, r->x2);
    bottom = std::min(bottom, r->y1), top = std::max(top, r->y1);
    r = r->ringNext;
  } while (r != root);
  double low = 0, high = 0;
  r = root;
  do {
    if (r->y1 == bottom) {
      low += r->x2 - r->x1;
    } else if (r->y1 == top) {
      high += r->x2 - r->x1;
    } else {
      return false;
    }
    r = r->ringNext;
  } while (r != root);
  if (bottom == top || low != right - left || high != right - left) return false;
  box[0] = left, box[1] = bottom, box[2] = right, box[3] = top;
  return true;
}

// A rectangle's Minkowski sum with the square is the rectangle widened by the amount on every side, and
// its difference the rectangle narrowed, or nothing once a side is no longer than twice the amount. The
// widened box is held for the growth's meeting test (it is merged only where it meets another grown
// polygon); narrowed, it is disjoint from every other ring's result and goes straight to the result, as
// the last sweep would leave it.
void SizeRectangle(const double box[4]) {
  const double d = g_size.amount;
  const double left = box[0] - d, bottom = box[1] - d, right = box[2] + d, top = box[3] + d;
  if (left >= right || bottom >= top) return;
  if (g_size.grown) {
    g_size.grown->AddRectangle(GrownBox{left, bottom, right, top}, g_size.meets);
    return;
  }
  CEdgeBufDiskQ* q = d < 0 && g_size.result ? g_size.result : g_size.kept;
  q->AddEdgeRaw(left, bottom, right, bottom, 0, 0, 1);
  q->AddEdgeRaw(left, top, right, top, 0, 0, 2);
}

// Growing a rectilinear region: the square's Minkowski sum distributes over a union, so the region's
// rectangles widened by the amount on every side make up the same region as its outline with the edge
// bands, in far fewer records.
void GrowRectangles(const std::vector<double>& rects) {
  const double d = g_size.amount;
  for (size_t k = 0; k < rects.size(); k += 4) {
    g_size.kept->AddEdgeRaw(rects[k] - d, rects[k + 1] - d, rects[k + 2] + d, rects[k + 1] - d, 0, 0, 1);
    g_size.kept->AddEdgeRaw(rects[k] - d, rects[k + 3] + d, rects[k + 2] + d, rects[k + 3] + d, 0, 0, 2);
  }
}

// Shrinking a rectilinear region: its result lies inside the polygon, apart from every other polygon's,
// so its sides go straight to the result.
bool ShrinkRectangles(const std::vector<double>& rects) {
  if (!ShrinkRectilinearRectangles(rects, -g_size.amount, &g_size.bottoms, &g_size.tops)) return false;
  for (const SectionPiece& p : g_size.bottoms) g_size.result->AddEdgeRaw(p.x1, p.y, p.x2, p.y, 0, 0, 1);
  for (const SectionPiece& p : g_size.tops) g_size.result->AddEdgeRaw(p.x1, p.y, p.x2, p.y, 0, 0, 2);
  return true;
}

bool GrowRingRectangles(EdgeRingRecord* root) {
  if (!RectilinearRingRectangles(root, &g_size.rects)) return false;
  GrowRectangles(g_size.rects);
  return true;
}

bool ShrinkRingRectangles(EdgeRingRecord* root) {
  return RectilinearRingRectangles(root, &g_size.rects) && ShrinkRectangles(g_size.rects);
}

// The growth's meeting test holds the box around a grown polygon that went to the merge.
void AddGrownBox(const double box[4]) {
  const double d = g_size.amount;
  g_size.grown->AddMerged(GrownBox{box[0] - d, box[1] - d, box[2] + d, box[3] + d});
}

// A polygon found without the sweep grows into its rectangles widened, held with the grown box: one
// that meets no other grown polygon is written without the last sweep.
void HoldGrownRectangles(const double box[4]) {
  const double d = g_size.amount;
  std::vector<double>& r = g_size.rects;
  for (size_t k = 0; k < r.size(); k += 4) r[k] -= d, r[k + 1] -= d, r[k + 2] += d, r[k + 3] += d;
  g_size.grown->AddRectangles(GrownBox{box[0] - d, box[1] - d, box[2] + d, box[3] + d}, r.data(), r.size() / 4,
                              g_size.meets);
}

// Whether the pieces (every one on the lowest or the highest line of the box, each line covered once
// from end to end) make the rectangle `box`, as RectangleRing tells of a ring.
bool PiecesMakeRectangle(const std::vector<SectionPiece>& pieces, const double box[4]) {
  if (box[1] == box[3]) return false;
  double low = 0, high = 0;
  for (const SectionPiece& p : pieces) {
    if (p.y == box[1]) {
      low += p.x2 - p.x1;
    } else if (p.y == box[3]) {
      high += p.x2 - p.x1;
    } else {
      return false;
    }
  }
  return low == box[2] - box[0] && high == box[2] - box[0];
}

// A merged polygon found without the sweep, sized as SizeRingDone sizes its ring. False when its pieces
// do not close, for the sweep to take it.
bool SizeCertainPolygon(std::vector<SectionPiece>* pieces, const double box[4]) {
  if (PiecesMakeRectangle(*pieces, box)) {
    SizeRectangle(box);
  } else if (!SectionRectangles(pieces, &g_size.rects)) {
    return false;
  } else if (g_size.amount < 0) {
    if (!ShrinkRectangles(g_size.rects)) return false;
  } else {
    HoldGrownRectangles(box);
  }
  ++CurrentRun().polygon_counter;
  return true;
}

void SizeRingDone(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  double box[4];
  if (g_size.kept && RingIsRectangle(root, box)) {
    SizeRectangle(box);
  } else if (g_size.kept && RectilinearRing(root)) {
    const bool done = g_size.amount < 0 ? ShrinkRingRectangles(root) : GrowRingRectangles(root);
    if (!done) BandRingSet(root);
    if (g_size.grown) {
      double b[4] = {root->x1, root->y1, root->x2, root->y1};
      for (EdgeRingRecord* r = root->ringNext; r != root; r = r->ringNext) {
        b[0] = std::min(b[0], r->x1), b[2] = std::max(b[2], r->x2);
        b[1] = std::min(b[1], r->y1), b[3] = std::max(b[3], r->y1);
      }
      AddGrownBox(b);
    }
  } else {
    const double inf = std::numeric_limits<double>::infinity();
    g_size.extent = GrownBox{inf, inf, -inf, -inf};
    OffsetRingSet(root);
    if (g_size.grown && g_size.extent.left <= g_size.extent.right) g_size.grown->AddMerged(g_size.extent);
  }
  FreeEdgeRing(root);
  ++CurrentRun().polygon_counter;
}

bool FailQueues() {
  MarkRunFailed();
  return false;
}

// Pass 2 of a shrink: each source ring's offset edges (one run of equal aux) swept alone.
bool CleanShrunkGroups(CEdgeBufDiskQ* offsets, CEdgeBufDiskQ* work, CEdgeBufDiskQ* cleaned) {
  if (!offsets->ConcatenateRuns(1)) return FailQueues();
  EdgeRecord r;
  bool have = offsets->ReadNext(&r);
  while (have) {
    const int32_t group = r.aux;
    work->Recycle();
    while (have && r.aux == group) {
      if (!work->AddRecord(r)) return FailQueues();
      have = offsets->ReadNext(&r);
    }
    if (!work->EndWrite(0)) return FailQueues();
    if (work->Total() > 0 &&
        !RunLayerMergeSweep(1, work, nullptr, cleaned, MergeTwoLayerEdge, EmitCleanShrunkRing))
      return FailQueues();
  }
  work->Reset();
  return !CurrentRun().failed;
}

// A layer's rectangles that are merged polygons of their own and whose sizing meets nothing else's,
// found without pairing their ends; the finder takes the rest of the layer's pieces.
struct ApartRectangles {
  CLayerPieces layer;
  platform::PlainVector<uint32_t> bottoms;  // their bottom sides' indices in the layer, in its order
};

// Fewer rectangles than this share of the layer's pieces are not worth finding apart first.
constexpr double kLeastApartShare = 0.5;

// For the layer file `source` of plain whole-number pieces: the rectangles (a bottom side followed at
// once in the layer order by a top side with the same ends) whose box, widened by the amount when
// growing, meets no other such rectangle's box nor the box of any outline that the other pieces
// make (widened alike). Such a rectangle shares no point with the rest of the layer: every other
// outline is closed (OutlineBoxes) and so holds nothing beyond its box. Its ends pair with each other
// whatever the rest holds, so the rest rings as the whole layer would; growing, its grown box lies
// apart from every other grown polygon, which lies within its outline's widened box. The finder
// `rings` gets the rest. False, with nothing found, for another file, a layer with few rectangles, or
// one whose other outlines may not be closed.
bool FindApartSized(const char* source, ApartRectangles* apart, CRectilinearRings* rings) {
  CLayerPieces& layer = apart->layer;
  if (!layer.Map(WorkDatFilePath(source), kCertainRingsLimit) || !layer.Load()) return false;
  const size_t n = layer.Size();
  std::vector<char> pick(n, 1);
  platform::PlainVector<uint32_t> candidates;
  candidates.reserve(n / 2);
  for (size_t k = 0; k + 1 < n; ++k) {
    if (!layer.RectangleAt(k)) continue;
    pick[k] = pick[k + 1] = 0;
    candidates.push_back(static_cast<uint32_t>(k));
    ++k;
  }
  if (double(2 * candidates.size()) < kLeastApartShare * double(n)) return false;
  // Whole boxes: every piece is whole, and so is a box widened by a whole amount, cut to the 32-bit
  // range where it leaves it (boxes that all lie in the range meet as often after the cut as before).
  const int64_t d = g_size.grown ? static_cast<int64_t>(g_size.amount) : 0;
  const auto widened = [d](int64_t left, int64_t bottom, int64_t right, int64_t top) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return WholeBox{static_cast<int32_t>(std::max(left - d, lo)), static_cast<int32_t>(std::max(bottom - d, lo)),
                    static_cast<int32_t>(std::min(right + d, hi)), static_cast<int32_t>(std::min(top + d, hi))};
  };
  platform::PlainVector<WholeBox> boxes;
  {
    CRectilinearRings others;
    others.LoadPicked(layer, pick);
    platform::PlainVector<GrownBox> outlines;
    outlines.reserve(others.Records() / 2);
    if (!others.OutlineBoxes(&outlines)) return false;
    boxes.reserve(candidates.size() + outlines.size());
    for (const uint32_t k : candidates) {
      const WholeBox b = layer.WholeRectangleBox(k);
      boxes.push_back(widened(b.left, b.bottom, b.right, b.top));
    }
    // The outlines' boxes come from whole pieces, so they are whole too.
    for (const GrownBox& b : outlines)
      boxes.push_back(widened(static_cast<int64_t>(b.left), static_cast<int64_t>(b.bottom),
                              static_cast<int64_t>(b.right), static_cast<int64_t>(b.top)));
  }
  const std::vector<char> meets = WholeBoxesMeetingOthers(boxes.data(), boxes.size());
  platform::PlainVector<WholeBox>().swap(boxes);
  apart->bottoms.reserve(candidates.size());
  for (size_t j = 0; j < candidates.size(); ++j) {
    if (meets[j]) {
      pick[candidates[j]] = pick[candidates[j] + 1] = 1;
    } else {
      apart->bottoms.push_back(candidates[j]);
    }
  }
  platform::PlainVector<uint32_t>().swap(candidates);
  rings->LoadPicked(layer, pick);
  return true;
}

// The certain polygons of `rings` sized at once, in the order of their first pieces, the apart
// rectangles (may be null) among them where the layer order puts them; the rest through the sweep
// and SizeRingDone.
bool SizeCertainRings(const char* source, CRectilinearRings* rings, const ApartRectangles* apart,
                      CEdgeBufDiskQ* offsets) {
  // Growing: the finding also tells which grown polygons can meet another, so the growth's own
  // meeting test is not run.
  if (rings->Records() > 0) rings->Build(g_size.grown ? g_size.amount : 0);
  if (g_size.grown) {
    g_size.grown->KnowMeetings();
    // Reserved once the finding's own arrays are given back: the boxes fill pages already there.
    g_size.grown->Reserve(rings->Records() / 2);
  }
  // The apart rectangles' results are held apart from the rest (in the layer order, which theirs
  // keep) and written with it at the end.
  if (apart) {
    const double d = g_size.amount;
    g_size.written_apart->ReserveApartRectangles(apart->bottoms.size());
    for (const uint32_t k : apart->bottoms) {
      const GrownBox b = apart->layer.RectangleBox(k);
      const GrownBox sized{b.left - d, b.bottom - d, b.right + d, b.top + d};
      if (sized.left < sized.right && sized.bottom < sized.top) g_size.written_apart->AddApartRectangle(sized);
    }
    CurrentRun().polygon_counter += static_cast<int32_t>(apart->bottoms.size());
  }
  std::vector<SectionPiece> pieces;
  std::vector<uint8_t> bottom;
  double box[4];
  for (size_t k = 0; k < rings->PolygonCount(); ++k) {
    g_size.meets = !g_size.grown || rings->WidenedMeets(k);
    // A certain outline of two pieces is a rectangle (its bottom and top side span the same x).
    if (rings->PolygonPieces(k) == 2) {
      rings->PolygonBox(k, box);
      SizeRectangle(box);
      ++CurrentRun().polygon_counter;
      continue;
    }
    rings->Polygon(k, &pieces, &bottom, box);
    if (!SizeCertainPolygon(&pieces, box)) rings->SendToSweep(k);
  }
  g_size.meets = true;
  if (!rings->AnySwept()) return !CurrentRun().failed;
  CEdgeBufDiskQ all(1), rest(14);
  if (rings->Plain()) {
    for (size_t k = 0; k < rings->Records(); ++k)
      if (rings->Swept(k) && !rest.AddRecord(rings->Record(k))) return false;
  } else {
    // Only a finder that read the whole layer from its queue holds pieces that are not plain.
    ReadEdgeFile(source, &all);
    if (CurrentRun().failed) return false;
    all.SetLoadTag(0);
    EdgeRecord r;
    for (size_t k = 0; all.ReadNext(&r); ++k)
      if (k >= rings->Records() || (rings->Swept(k) && !rest.AddRecord(r))) return false;
    all.Reset();
  }
  return rest.EndWrite(0) && RunLayerMergeSweep(1, &rest, nullptr, offsets, MergeOneLayerEdge, SizeRingDone);
}

// The source's merged polygons through SizeRingDone, or as SizeRingDone sizes them: a rectilinear
// layer's polygons that are certain without the sweep are sized at once, and only the rest is swept.
bool SizeRings(const char* source, CEdgeBufDiskQ* q1, int32_t records, CEdgeBufDiskQ* offsets) {
  if (g_size.kept) {
    {
      ApartRectangles apart;
      CRectilinearRings rings;
      if (g_size.written_apart && FindApartSized(source, &apart, &rings)) {
        q1->Reset();
        return SizeCertainRings(source, &rings, &apart, offsets);
      }
    }
    CRectilinearRings rings;
    if (rings.Load(q1, kCertainRingsLimit, static_cast<size_t>(records))) {
      q1->Reset();
      return SizeCertainRings(source, &rings, nullptr, offsets);
    }
    // Not a rectilinear layer in the layer order: the whole of it is swept.
    q1->Reset();
    ReadEdgeFile(source, q1);
    if (CurrentRun().failed) return false;
    q1->SetLoadTag(0);
  }
  if (g_size.grown) g_size.grown->Reserve(static_cast<size_t>(records) / 2);
  return RunLayerMergeSweep(1, q1, nullptr, offsets, MergeOneLayerEdge, SizeRingDone);
}

}  // namespace

bool RingIsRectangle(EdgeRingRecord* root, double box[4]) { return RectilinearRing(root) && RectangleRing(root, box); }

bool AllEdgesHorizontal(CEdgeBufDiskQ* q) {
  bool all = true;
  EdgeRecord r;
  while (all && q->ReadNext(&r)) all = r.y1 == r.y2;
  return q->Rewind(1) && all;
}

// The walk up the pieces keeps the region's cross-section as x intervals, each with the height where
// it last changed: a piece takes its stretch out of the cross-section or adds it (pieces of one height
// are taken one after the other), and every interval it changes closes the rectangle below it. The
// rectangles of one height range are the cross-section's maximal intervals there.
// The cross-section is a handful of intervals for most polygons: it is held as a vector sorted by left
// end (the work buffers kept from call to call), which a changed stretch splices in place.
bool SectionRectangles(std::vector<SectionPiece>* pieces, std::vector<double>* rects) {
  std::sort(pieces->begin(), pieces->end(), [](const SectionPiece& a, const SectionPiece& b) {
    return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
  });
  struct Open {
    double left, right, since;
  };
  thread_local std::vector<Open> section;  // disjoint, by left end
  thread_local std::vector<double> ends;
  thread_local std::vector<std::pair<double, double>> now;
  thread_local std::vector<Open> kept;
  section.clear();
  rects->clear();
  for (const SectionPiece& p : *pieces) {
    // The intervals the piece overlaps or touches.
    auto first = std::upper_bound(section.begin(), section.end(), p.x1,
                                  [](double x, const Open& o) { return x < o.left; });
    if (first != section.begin() && std::prev(first)->right >= p.x1) --first;
    auto last = first;
    ends.clear();
    ends.push_back(p.x1);
    ends.push_back(p.x2);
    for (; last != section.end() && last->left <= p.x2; ++last) {
      ends.push_back(last->left);
      ends.push_back(last->right);
    }
    std::sort(ends.begin(), ends.end());
    // The cross-section there afterwards: where an odd number of the stretches cover x.
    now.clear();
    for (size_t k = 0; k + 1 < ends.size(); k += 2) {
      if (ends[k] == ends[k + 1]) continue;
      if (!now.empty() && now.back().second == ends[k]) {
        now.back().second = ends[k + 1];
      } else {
        now.push_back({ends[k], ends[k + 1]});
      }
    }
    kept.clear();
    for (auto it = first; it != last; ++it) {
      if (std::find(now.begin(), now.end(), std::make_pair(it->left, it->right)) != now.end()) {
        kept.push_back(*it);
      } else if (it->since < p.y) {
        rects->insert(rects->end(), {it->left, it->since, it->right, p.y});
      }
    }
    // The new intervals lie between the ones before `first` and the ones from `last` on.
    const auto at = section.erase(first, last) - section.begin();
    for (size_t k = 0; k < now.size(); ++k) {
      const auto [left, right] = now[k];
      auto same = std::find_if(kept.begin(), kept.end(), [left](const Open& o) { return o.left == left; });
      section.insert(section.begin() + at + std::ptrdiff_t(k), same != kept.end() ? *same : Open{left, right, p.y});
    }
  }
  const bool closed = section.empty();
  if (!closed) rects->clear();
  section.clear();
  return closed;
}

bool RectilinearRingRectangles(EdgeRingRecord* root, std::vector<double>* rects) {
  std::vector<SectionPiece> pieces;
  EdgeRingRecord* r = root;
  do {
    pieces.push_back(SectionPiece{r->y1, r->x1, r->x2});
    r = r->ringNext;
  } while (r != root);
  return SectionRectangles(&pieces, rects);
}

// The square's Minkowski difference is the difference by its horizontal side followed by the
// difference by its vertical side. Narrowing each maximal row interval does the first; the narrowed
// rectangles' vertical sides, walked as the pieces of the region turned a quarter, give its maximal
// column intervals, and narrowing those does the second. The result's rectangles share no horizontal
// side with a rectangle above or below them (their column intervals lie at least twice the amount
// apart), so its boundary is their bottom and top sides, joined where they meet end to end.
bool ShrinkRectilinearRectangles(const std::vector<double>& rects, double d, std::vector<SectionPiece>* bottoms,
                                 std::vector<SectionPiece>* tops) {
  std::vector<SectionPiece> sides;
  for (size_t k = 0; k < rects.size(); k += 4) {
    const double left = rects[k] + d, right = rects[k + 2] - d;
    if (left >= right) continue;
    sides.push_back(SectionPiece{left, rects[k + 1], rects[k + 3]});
    sides.push_back(SectionPiece{right, rects[k + 1], rects[k + 3]});
  }
  bottoms->clear();
  tops->clear();
  if (sides.empty()) return true;
  std::vector<double> columns;
  if (!SectionRectangles(&sides, &columns)) return false;
  // A column rectangle (bottom, left, top, right) in the turned frame.
  for (size_t k = 0; k < columns.size(); k += 4) {
    const double bottom = columns[k] + d, top = columns[k + 2] - d;
    if (bottom >= top) continue;
    bottoms->push_back(SectionPiece{bottom, columns[k + 1], columns[k + 3]});
    tops->push_back(SectionPiece{top, columns[k + 1], columns[k + 3]});
  }
  for (std::vector<SectionPiece>* v : {bottoms, tops}) {
    std::sort(v->begin(), v->end(), [](const SectionPiece& a, const SectionPiece& b) {
      return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
    });
    size_t n = 0;
    for (size_t k = 0; k < v->size(); ++k) {
      if (n > 0 && (*v)[n - 1].y == (*v)[k].y && (*v)[n - 1].x2 == (*v)[k].x1) {
        (*v)[n - 1].x2 = (*v)[k].x2;
      } else {
        (*v)[n++] = (*v)[k];
      }
    }
    v->resize(n);
  }
  return true;
}

double EdgeDirectionAngle(double dx, double dy) {
  if (dx == 0) return dy > 0 ? kHalfPi : (dy < 0 ? -kHalfPi : 0);
  if (dy == 0) return dx >= 0 ? 0 : kPi;
  return std::atan2(dy, dx);
}

double Cosecant(double a) {
  switch (QuarterTurns(a)) {
    case 0: case 4: case -4: return 1e6;
    case 1: case 3: case -5: case -7: return kRootTwo;
    case 2: case -6: return 1;
    case 5: case 7: case -1: case -3: return -kRootTwo;
    case 6: case -2: return -1;
    default: return 1 / std::sin(a);
  }
}

void PolarComponents(double a, double length, double* dx, double* dy) {
  const double d = length * kHalfRootTwo;
  switch (QuarterTurns(a)) {
    case 0: case 8: case -8: *dx = 0, *dy = length; return;
    case 1: case -7: *dx = d, *dy = d; return;
    case 2: case -6: *dx = length, *dy = 0; return;
    case 3: case -5: *dx = d, *dy = -d; return;
    case 4: case -4: *dx = 0, *dy = -length; return;
    case 5: case -3: *dx = -d, *dy = -d; return;
    case 6: case -2: *dx = -length, *dy = 0; return;
    case 7: case -1: *dx = -d, *dy = d; return;
    default: *dx = length * std::sin(a), *dy = length * std::cos(a); return;
  }
}

double RoundToEightDecimals(double x) {
  const double i = std::trunc(x);
  const double f = RoundHalfAway((x - i) * 1e8);
  return i + f / 1e8;
}

WalkPoint UnitVector(const WalkPoint& from, const WalkPoint& to, double* length) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double l = std::sqrt(dx * dx + dy * dy);
  if (length) *length = l;
  if (l == 0) return WalkPoint{};
  return WalkPoint{dx / l, dy / l};
}

WalkPoint PieceTravelStart(const EdgeRingRecord& r) {
  return r.dir == 1 ? WalkPoint{r.x1, r.y1} : WalkPoint{r.x2, r.y2};
}

WalkPoint PieceTravelEnd(const EdgeRingRecord& r) {
  return r.dir == 1 ? WalkPoint{r.x2, r.y2} : WalkPoint{r.x1, r.y1};
}

EdgeRingRecord* FindRingPredecessor(EdgeRingRecord* piece) {
  piece->finished = 1;
  EdgeRingRecord* prev = piece;
  EdgeRingRecord* r = piece->boundaryNext;
  while (r && r != piece) {
    if (r->finished) return nullptr;  // a chain that runs into itself elsewhere is not closed
    r->finished = 1;
    prev = r;
    r = r->boundaryNext;
  }
  if (!r || prev == piece) return nullptr;
  return prev;
}

EdgeRingRecord* CompleteEdgeRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = FindEdgeRingRoot(piece);
  ++root->finished;
  return root->finished == root->members ? root : nullptr;
}

int PairStepCorners(const EdgeRingRecord& a, const EdgeRingRecord& b, WalkPoint corners[2][3]) {
  const WalkPoint a0 = PieceTravelStart(a), a1 = PieceTravelEnd(a);
  const WalkPoint b0 = PieceTravelStart(b), b1 = PieceTravelEnd(b);
  if (a1.y == b0.y) {
    corners[0][0] = a0, corners[0][1] = a1, corners[0][2] = b1;
    return 1;
  }
  corners[0][0] = a0, corners[0][1] = a1, corners[0][2] = b0;
  corners[1][0] = a1, corners[1][1] = b0, corners[1][2] = b1;
  return 2;
}

void ChainStartCorner(const EdgeRingRecord& last, const EdgeRingRecord& first, WalkPoint corner[3]) {
  if (MeetsAtVertex(last, first)) {
    corner[0] = PieceTravelStart(last), corner[1] = PieceTravelEnd(last), corner[2] = PieceTravelEnd(first);
  } else {
    corner[0] = PieceTravelEnd(last), corner[1] = PieceTravelStart(first), corner[2] = PieceTravelEnd(first);
  }
}

void WalkRingChains(EdgeRingRecord* root, const BoundaryWalkMember& member) {
  ClearRingMarks(root);
  EdgeRingRecord* start = root;
  for (;;) {
    EdgeRingRecord* last = FindRingPredecessor(start);
    if (!last) {
      LogRunMessage("%s", member.warning);
      return;
    }
    if (member.begin) member.begin(*last, *start);
    EdgeRingRecord* p = start;
    do {
      member.step(*p, *p->boundaryNext);
      p = p->boundaryNext;
    } while (p != start);
    start = nullptr;
    for (EdgeRingRecord* r = root->ringNext; r != root; r = r->ringNext) {
      if (!r->finished) {
        start = r;
        break;
      }
    }
    if (!start) return;
  }
}

WalkPoint OffsetVertex(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n) {
  const double theta1 = EdgeDirectionAngle(c.x - p.x, c.y - p.y);
  const double theta2 = EdgeDirectionAngle(n.x - c.x, n.y - c.y);
  const double m = (theta1 + theta2) / 2;
  const double t = Cosecant(theta1 + kHalfPi - m);
  if (std::fabs(t) > kRootTwo) LogRunMessage("WARNING> Acute angle is detected (%g,%g) at resizing.", c.x / 1000, c.y / 1000);
  double dx, dy;
  if (std::fabs(t) > 5) {
    PolarComponents(theta1, g_size.amount, &dx, &dy);
  } else {
    PolarComponents(m, g_size.amount * t, &dx, &dy);
  }
  return WalkPoint{RoundToEightDecimals(c.x + dx), RoundToEightDecimals(c.y - dy)};
}

void OffsetRingSet(EdgeRingRecord* root) {
  BoundaryWalkMember member;
  member.begin = SizeChainBegin;
  member.step = SizePairStep;
  member.warning = kSizeWarning;
  WalkRingChains(root, member);
}

void EmitCleanShrunkRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  // A ring of flipped offsets is what a polygon narrower than twice the amount leaves behind. Only a
  // ring made of nothing else is dropped: one that also holds real offsets keeps its geometry.
  if (ChainAllTagged(root, -1)) {
    FreeEdgeRing(root);
    return;
  }
  MergeRingCollinearPieces(root);
  RemoveChainSpikes(root);
  AppendCleanRing(root);
}

void EmitCleanGrownRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  ClearRingMarks(root);
  MarkChain(root, 1);
  for (EdgeRingRecord* r = root->ringNext; r != root; r = r->ringNext) {
    if (r->finished) continue;
    // A hole made only of flipped offsets is a hole the growth turned inside out.
    MarkChain(r, ChainAllTagged(r, -1) ? 2 : 1);
  }
  AppendCleanRing(root);
}

bool ResizeLayerEdges(const char* source, const char* target, int32_t amount, int32_t* input_count,
                      int32_t* output_count) {
  *input_count = *output_count = 0;
  CEdgeBufDiskQ q1(1), q2(2), q3(3), q11(11), q12(12), q13(13);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  *input_count = n;
  q1.SetLoadTag(0);
  g_size.amount = amount;
  g_size.offsets = &q2;
  // Rectilinear rings go to the last sweep as their widened rectangles (growing) or straight to the
  // result (shrinking); the edge bands are left for a ring that cannot be cut into rectangles: its
  // pieces with the bands (growing), or its pieces first and the bands to take away (shrinking).
  g_size.kept = &q12;
  g_size.bands = amount < 0 ? &q13 : &q12;
  g_size.result = amount < 0 ? &q3 : nullptr;
  CGrownPolygons grown;
  g_size.grown = amount > 0 ? &grown : nullptr;
  g_size.written_apart = amount != 0 ? &grown : nullptr;
  if (amount == 0) g_size.kept = g_size.bands = nullptr;
  CurrentRun().polygon_counter = 1;
  if (amount < 0) q2.SetSortOnSpill(false);
  const bool swept = n == 0 || SizeRings(source, &q1, n, &q2);
  g_size.offsets = g_size.kept = g_size.bands = g_size.result = nullptr;
  g_size.grown = g_size.written_apart = nullptr;
  std::vector<double>().swap(g_size.rects);
  std::vector<SectionPiece>().swap(g_size.bottoms);
  std::vector<SectionPiece>().swap(g_size.tops);
  q1.Reset();
  if (!swept) return FailQueues();
  bool ok = true;
  if (q2.Total() > 0) {
    if (amount < 0) {
      ok = CleanShrunkGroups(&q2, &q11, &q12);
    } else {
      ok = q2.EndWrite(0) && RunLayerMergeSweep(1, &q2, nullptr, &q12, MergeTwoLayerEdge, EmitCleanGrownRing);
    }
  }
  q2.Reset();
  // Growing: only the grown rectangles that meet another grown polygon are merged with the rest.
  if (ok && amount > 0) ok = grown.SendMeetingTo(&q12);
  if (!ok || !q12.EndWrite(0) || !q13.EndWrite(0)) return FailQueues();
  if (q12.Total() == 0 && q3.Total() == 0 && !grown.AnyApart()) {
    q12.Reset();
    q13.Reset();
    return WriteEdgeFile(target, nullptr) && !CurrentRun().failed;
  }
  if (q12.Total() == 0) {
    ok = true;
  } else if (q13.Total() > 0) {
    q13.SetReverseOnLoad();
    ok = RunLayerMergeSweep(3, &q12, &q13, &q3, MergeTwoLayerEdge, EmitMergedRing);
  } else {
    ok = RunLayerMergeSweep(1, &q12, nullptr, &q3, MergeTwoLayerEdge, EmitMergedRing);
  }
  q12.Reset();
  q13.Reset();
  if (!ok) return FailQueues();
  if (!grown.AnyApart()) {
    if (!EndWriteEdgeFile(target, &q3)) return FailQueues();
    *output_count = q3.Total();
    return !CurrentRun().failed;
  }
  // The apart rectangles join the merged rest as the file is written.
  CEdgeFileWriter out(target);
  const bool written = q3.EndWrite(0) && grown.WriteWith(&q3, &out);
  q3.Reset();
  if (!written) {
    if (out.Failed()) out.Close();
    return FailQueues();
  }
  if (!out.Close()) return FailQueues();
  *output_count = out.Count();
  return !CurrentRun().failed;
}

bool SizeLayer(const char* source, const char* target, double amount) {
  LogRunMessage(">> RESIZE '%s' FROM '%s' BY %g ...", target, source, amount);
  const int32_t w = static_cast<int32_t>(RoundHalfAway(amount * 1000));
  int32_t in = 0, out = 0;
  const bool ok = ResizeLayerEdges(source, target, w, &in, &out);
  if (ok) LogRunMessage("   '%d' TO '%d' EDGES", in, out);
  return ok;
}

}  // namespace engine
