#pragma once
// The boundary walk shared by the processes that work vertex by vertex on a layer's merged polygons
// (SIZE, CORNER, OCTBIAS, ANGLE), and SIZE itself.
//
// A one-layer merge sweep builds each merged polygon as a ring of pieces; once the ring is complete it
// is walked chain by chain (the outer chain through the root, then every hole), and each pair of
// consecutive pieces becomes one or two vertex corners (P, C, N) in travel order with the region on the
// left: one where the pieces meet, two where a vertical edge lies implied between them.
//
// The angle functions keep axis-parallel and 45-degree geometry exact: the multiples of pi/4 are looked
// up bit for bit in tables, and an axis-parallel direction never calls atan2.

#include <cstdint>
#include <vector>

#include "engine/layers/sweep_records.h"

namespace engine {

class CEdgeBufDiskQ;

struct WalkPoint {
  double x = 0, y = 0;
};

// Direction of (dx, dy) in (-pi, pi]; exact on the axes.
double EdgeDirectionAngle(double dx, double dy);
// 1 / sin(angle), with the exact values at multiples of pi/4 and 1e6 at 0 and +-pi.
double Cosecant(double angle);
// dx = length * sin(angle), dy = length * cos(angle), exact at multiples of pi/4.
void PolarComponents(double angle, double length, double* dx, double* dy);
// x rounded to 8 decimal places (the fraction half away from zero).
double RoundToEightDecimals(double x);

// The unit vector from `from` to `to` and their distance (a zero vector for equal points).
WalkPoint UnitVector(const WalkPoint& from, const WalkPoint& to, double* length);

// Where a piece starts and ends in travel order.
WalkPoint PieceTravelStart(const EdgeRingRecord& r);
WalkPoint PieceTravelEnd(const EdgeRingRecord& r);

// Marks every piece of the chain through `piece` visited (finished 1) and answers the piece whose
// boundaryNext is `piece`; null when the chain has only that piece or is not closed.
EdgeRingRecord* FindRingPredecessor(EdgeRingRecord* piece);

// One member of the walk: `begin` (may be null) runs once per chain with its last and first piece,
// `step` once per pair of consecutive pieces (the last pair ends where the chain started). `warning`
// is logged for a chain that cannot be walked; the rest of that ring is then skipped.
struct BoundaryWalkMember {
  void (*begin)(const EdgeRingRecord& last, const EdgeRingRecord& first) = nullptr;
  void (*step)(const EdgeRingRecord& a, const EdgeRingRecord& b) = nullptr;
  const char* warning = "";
};
// Walks every chain of a complete ring; the ring is not freed.
void WalkRingChains(EdgeRingRecord* root, const BoundaryWalkMember& member);
// The root when the finished piece completes its ring (the ring-complete hooks' first step), else null.
EdgeRingRecord* CompleteEdgeRing(EdgeRingRecord* piece);

// The corners of a pair step: 1 (A0, A1, B1) when A ends where B starts, else 2 (A0, A1, B0) and
// (A1, B0, B1) around the implied vertical edge.
int PairStepCorners(const EdgeRingRecord& a, const EdgeRingRecord& b, WalkPoint corners[2][3]);
// The start vertex of a chain from its last and first piece: (L0, L1, F1) when they meet, else
// (L1, F0, F1).
void ChainStartCorner(const EdgeRingRecord& last, const EdgeRingRecord& first, WalkPoint corner[3]);

// The offset of corner C between P-C and C-N by the SIZE amount (right of travel; positive grows): the
// miter point, or the move perpendicular to the incoming edge where the direction turns by more than
// about 157 degrees. A turn by more than 90 degrees logs the acute-angle warning.
WalkPoint OffsetVertex(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n);
// The SIZE work on a complete ring: every chain offset into the process's offset queue.
void OffsetRingSet(EdgeRingRecord* root);
// The clean-up hooks of the second SIZE sweep.
void EmitCleanShrunkRing(EdgeRingRecord* piece);
void EmitCleanGrownRing(EdgeRingRecord* piece);

// Whether a complete ring is one rectangle, which then goes in *box (left, bottom, right, top).
bool RingIsRectangle(EdgeRingRecord* root, double box[4]);
// Whether every record of the ended queue is horizontal (the queue is read back to its start). Every
// merged ring of such a layer is rectilinear.
bool AllEdgesHorizontal(CEdgeBufDiskQ* q);
// A horizontal stretch at height y from x1 to x2 (x1 < x2).
struct SectionPiece {
  double y, x1, x2;
};
// The region the pieces bound, each toggling its stretch (the pieces are sorted in place), as
// rectangles (left, bottom, right, top) sharing only sides, each a maximal interval of the region's
// cross-section over its height range. False (no rectangles) when the pieces do not close.
bool SectionRectangles(std::vector<SectionPiece>* pieces, std::vector<double>* rects);
// The Minkowski difference of a region with the square of half-width d > 0, from the region's maximal
// row rectangles as SectionRectangles gives them: the result's bottom and top sides, each a maximal
// stretch of the boundary (sorted by height, then x). False only when the quarter-turned walk does not
// close, which sound rectangles never leave.
bool ShrinkRectilinearRectangles(const std::vector<double>& rects, double d, std::vector<SectionPiece>* bottoms,
                                 std::vector<SectionPiece>* tops);

// A complete rectilinear ring's region as rectangles (left, bottom, right, top; they share only sides),
// which is what a growth of the ring by a Minkowski sum can work on alone: the sum distributes over a
// union. False (no rectangles) when the pieces do not close, which only a damaged ring leaves.
bool RectilinearRingRectangles(EdgeRingRecord* root, std::vector<double>* rects);

// SIZE of a layer by `amount` user units (negative shrinks); logs the header and the count line.
bool SizeLayer(const char* source, const char* target, double amount);
// The resize process by `amount` database units. Always leaves a target edge file (empty when nothing
// remains). False when an input was missing or damaged or a queue or sweep failed (run marked failed).
bool ResizeLayerEdges(const char* source, const char* target, int32_t amount, int32_t* input_count,
                      int32_t* output_count);

}  // namespace engine
