#pragma once
// The records of the checker's scan-line sweep: the active-list node, the edge piece that is active and a
// member of the rings the callbacks build, their run-owned block pools, and the pending-edge heap where
// the far parts of split edges wait for the stop at their first end.
//
// Every order is a strict weak order: start x, start y, slope by exact cross sign, then the direction
// rule of the sweep's kind (one table for the heap, the event order and the active order), and a serial
// for pieces equal in every key, so equal pieces leave the heap in the order they were pushed.

#include <cstdint>

#include "engine/layers/edge_record.h"
#include "engine/layers/record_pools.h"

namespace engine {

struct EdgeRingRecord {
  double curY;
  double slope;  // (y2 - y1) / (x2 - x1), 0 when y2 = y1; orders use the ends, not this value
  double x1, y1, x2, y2;
  int32_t tag;
  int32_t polygon;
  int32_t node;
  int32_t members;
  int32_t finished;
  EdgeRingRecord* parent;
  EdgeRingRecord* ringNext;
  EdgeRingRecord* ringTail;
  EdgeRingRecord* boundaryNext;
  uint8_t layerBits;
  uint8_t dir;
  uint8_t output;
  uint8_t opened;
  uint8_t edgeClass;
  uint8_t segmentClass;
  uint8_t freeOnExit;
  uint8_t outDir;         // XOR: the direction the output piece takes (its interior's side), 0 when unset
  int64_t serial;         // push order in the pending heap
  double trapX, trapY;    // trapezoid output: where the piece's open trapezoid side begins
  // The line the piece lies on, when its input edge had integral ends: a*y - b*x = c with (a, b) the
  // primitive direction (a > 0). Crossings are computed from these lines, so every piece of one line
  // meets another line at the very same point however often either was cut.
  int64_t lineA, lineB;
  __int128 lineC;
  uint8_t lineExact;
  EdgeRingRecord* next;   // the pool's free-list link while free
};

struct PolygonNode {
  uint8_t stateAbove;
  uint8_t stateBelow;
  EdgeRingRecord* record;
  PolygonNode* prev;
  PolygonNode* next;  // also the pool's free-list link while free
  // The active list's balanced index (a treap threaded by prev/next).
  PolygonNode* left;
  PolygonNode* right;
  PolygonNode* up;
  uint32_t priority;
  uint32_t generation;  // changes whenever the node is freed: stale end events are recognised by it
  uint32_t walkedStop;  // number of the stop whose walk last handed the node to the callback
  uint32_t touchedStop; // number of the stop at which the node's edge starts or ends
  int8_t deltaA, deltaB;  // winding change its start or end brings at the touching stop
  // What the per-stop callback of the touched-stretch mode keeps of the node's last walk: the winding
  // counts, the region state and the count of the first layer just above it.
  int16_t countA;
  int16_t countB;
  uint8_t resultAbove;
  double endX;  // the x2 its end event was queued for
};

// Whether pieces equal in position and slope enter with direction 1 first in the sweep of this kind.
bool DirectionOneFirst(int kind);
// Sign of slope(a) - slope(b): from the pieces' lines when both have one, else from the ends (exact for
// integral ends).
int CompareRingSlopes(const EdgeRingRecord& a, const EdgeRingRecord& b);
// Sign of the slope of segment a minus that of segment b (both left end first), exact for any doubles.
int SlopeSign(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2);
// +1 when (x, y) lies above the piece at x, 0 on it, -1 below; x within the piece's x-range. At the
// piece's ends its stored end points decide (a cut piece ends exactly where its neighbour starts);
// between them its exact line does, for any double point, else the orientation against its ends.
int PieceSide(const EdgeRingRecord& r, double x, double y);
// The piece's second coordinate at x: its end points at its ends; between them from its exact line
// (the same double for the same line and x, whichever piece of the line asks), else from its ends.
double PieceY(const EdgeRingRecord& r, double x);
// Sign of the turn a -> b -> c (+1 counter-clockwise), exact for any doubles.
int ExactOrientation(double ax, double ay, double bx, double by, double cx, double cy);
// num / den for exact integers, den != 0: the same double for the same quotient.
double ExactQuotient(__int128 num, __int128 den);
// Whether two pieces lie on one line (exact when both have a line; else by orientation of their ends).
bool PiecesCollinear(const EdgeRingRecord& a, const EdgeRingRecord& b);
// Does p leave the pending heap before q in the sweep of this kind.
bool PendingEdgeLess(int kind, const EdgeRingRecord& p, const EdgeRingRecord& q);

// A piece from the run's pool, its sweep fields set as for an edge entering the sweep; null after the
// out-of-memory report (the run is then marked failed).
EdgeRingRecord* AllocEdgeRingRecord();
PolygonNode* AllocPolygonNode();
void FreePolygonNode(PolygonNode* node);
void FreeEdgeRingRecord(EdgeRingRecord* record);
// Returns every record of the ring (along ringNext from `any`) to the pool.
void FreeEdgeRing(EdgeRingRecord* any);
// Sets the piece's line from its ends when they are integral; copies another piece's line.
void SetPieceLine(EdgeRingRecord* record);
void CopyPieceLine(EdgeRingRecord* to, const EdgeRingRecord* from);
// Initialises a piece as a ring of its own.
void MakeOwnRing(EdgeRingRecord* record);

// The pending heap of the current run, ordered for `kind`. A piece with x1 = x2 is not pushed. A push
// that cannot grow the heap logs "ERROR >> NOT ENOUGH MEMORY.", marks the run failed and answers false.
void ClearPendingEdges();
bool PushPendingEdge(int kind, EdgeRingRecord* piece);
EdgeRingRecord* PopPendingEdge(int kind);
const EdgeRingRecord* PendingEdgeTop();

}  // namespace engine

namespace engine {

struct SweepPools {
  SweepPools();
  CBlockPool<EdgeRingRecord> pieces;
  CBlockPool<PolygonNode> nodes;
  uint32_t node_generation = 0;  // every node taken gets the next number
};

}  // namespace engine
