#pragma once
// Working records of a running sweep and the priority queue of split edge pieces.

#include <cstdint>
#include <vector>

struct SweepNode;

struct SweepEdge {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // current extent, x1 < x2
  // End points of the input edge the piece was cut from (left first). Heights, sides and crossings are
  // decided on this line, so that a cut at a rounded crossing never tilts the rest of the edge.
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  double columnY = 0;                     // height at the column numbered columnStamp
  double slope = 0;                       // of the source edge, fixed when made
  char* name = nullptr;                   // owned copy while names are kept
  SweepEdge* loopParent = nullptr;        // union-find parent; null on the root
  SweepEdge* ringNext = nullptr;          // circular list of the loop set
  SweepEdge* ringPrev = nullptr;
  SweepEdge* chainNext = nullptr;         // next piece along the boundary; free-list link in the pool
  SweepNode* node = nullptr;              // active-list node holding the record, null otherwise
  uint32_t serial = 0;                    // changes whenever the record is handed out again
  uint32_t columnStamp = 0;
  uint32_t touchStamp = 0;
  int32_t mark = 0;
  uint32_t nameBase = 0;  // length of the name the edge entered the sweep with
  int32_t sourceId = -1;
  int32_t loopSize = 1;
  int32_t closedCount = 0;
  int32_t visit = 0;  // post-processing mark: 0 unvisited, 1 visited, 2 dropped (or a chain number)
  int32_t winding1 = 0, winding2 = 0;  // windings just above this record in the column
  uint8_t direction = 0;
  uint8_t operand = 1;
  uint8_t inOutput = 0;
  uint8_t startsHere = 0;
  uint8_t classCode = 0;
  uint8_t parity = 0;  // 1 when an odd number of output pieces lies at or below this record
  // Symmetric difference: the side the result lies on (1 above, 2 below) while the piece is output. The
  // piece's own direction keeps its operand's winding until it leaves the sweep.
  uint8_t outDirection = 0;
};

// Binary min-heap of pieces ordered by x1, y1, slope and the operation's tie rules. Does not own the
// records.
class BoolEventHeap {
 public:
  void SetOperation(int code) { code_ = code; }
  int Operation() const { return code_; }
  // Returns 1; a piece with x1 == x2 is not inserted.
  int Push(SweepEdge* edge);
  SweepEdge* Pop();
  SweepEdge* Top() const { return items_.empty() ? nullptr : items_[0]; }
  bool Empty() const { return items_.empty(); }
  int Size() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  // 1 when a comes before b.
  int Precedes(const SweepEdge* a, const SweepEdge* b) const;

 private:
  int code_ = 4;
  std::vector<SweepEdge*> items_;
};
