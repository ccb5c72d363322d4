#pragma once
// Edge records of the scan-line polygon engine and their growable list. Coordinates are doubles in
// database units; every record is stored with its left end first (x1 <= x2) and a direction telling
// which way the boundary runs: 1 from (x1, y1) to (x2, y2), 2 the other way. Closed outlines are
// counter-clockwise (y up), so a direction-1 edge has its polygon's inside above it.

#include <cstdint>

struct SweepEdge;

// The engine's owned copy of an edge name: malloc'd (free with std::free); null for a null name or when
// memory runs out.
char* CopyEdgeName(const char* text);

class BoolEdge {
 public:
  BoolEdge() = default;
  ~BoolEdge();
  BoolEdge(const BoolEdge&) = delete;
  BoolEdge& operator=(const BoolEdge&) = delete;
  // Moves transfer the name.
  BoolEdge(BoolEdge&& other) noexcept;
  BoolEdge& operator=(BoolEdge&& other) noexcept;

  // Copy of every field but the name, which is left null.
  BoolEdge Clone() const;

  // 1 when an end point of this record equals an end point of the other (exact comparison).
  int SharesEndPoint(const BoolEdge& other) const;
  // 0 when the other edge lies wholly before P1 or wholly beyond P2 along this edge's direction
  // vector (a projection touching an end counts as overlap), else 1.
  int ProjectionsOverlap(const BoolEdge& other) const;
  // Sign of a*d - b*c: 0 positive, 1 negative, 2 zero (exact for integral values).
  static int OrientationSign(double a, double b, double c, double d);
  // Turn tests at a shared traversal vertex (this record's start = other's end or the reverse):
  // 1 when the boundary turns left (or right) by less than 90 degrees there.
  int IsAcuteLeftTurn(const BoolEdge& other) const;
  int IsAcuteRightTurn(const BoolEdge& other) const;

  void SetName(const char* text);  // copies; null clears
  const char* Name() const { return name; }

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  char* name = nullptr;  // owned
  int32_t mark = -1;     // 0 ordinary, -1 offset edge running against its source (or never written)
  int32_t sourceId = -1;
  int32_t classCode = 0;  // 1 outside, 2 inside, 4 on an opposite piece, 8 on a same-direction piece
  uint8_t direction = 0;  // 1 or 2; 0 only in a fresh record
};

class BoolEdgeList {
 public:
  BoolEdgeList() = default;
  ~BoolEdgeList();
  BoolEdgeList(const BoolEdgeList&) = delete;
  BoolEdgeList& operator=(const BoolEdgeList&) = delete;

  int GetSize() const { return count_; }
  int GetCapacity() const { return capacity_; }
  BoolEdge* GetData() { return data_; }  // valid until the next addition
  const BoolEdge* GetData() const { return data_; }
  BoolEdge* GetAt(int n) { return n >= 0 && n < count_ ? &data_[n] : nullptr; }
  const BoolEdge* GetAt(int n) const { return n >= 0 && n < count_ ? &data_[n] : nullptr; }

  // Frees the array and every name; back to the empty state.
  void Reset();
  // Count to 0, array kept; with freeNames the names of the used records are freed first. Returns the
  // old count.
  int Clear(int freeNames);
  // Makes the next growth reach at least n records.
  void ReserveHint(int n);
  // Makes room for n more records at once.
  bool Reserve(int n);

  // Takes each coordinate within 1e-9 of an integer as that integer (OnGrid), then skips x1 == x2
  // (vertical or a point); stores left end first, direction 1 when kept as given.
  // Mark 0, no name; a reused slot keeps its source id and class code.
  void AddEdge(double x1, double y1, double x2, double y2);
  void AddNamedEdge(double x1, double y1, double x2, double y2, const char* name);
  // As AddEdge; mark 0 when the stored direction equals `direction`, -1 otherwise.
  void AddMarkedEdge(double x1, double y1, double x2, double y2, int direction);
  // Skips only a zero-length edge; vertical edges are stored lower end first. Writes every field.
  // 0 only when the array cannot grow.
  int AddResultEdge(double x1, double y1, double x2, double y2, int sourceId, const char* name);
  // Appends a sweep piece (skipped when x1 == x2) with a copy of its name.
  void AddSweepEdge(const SweepEdge& piece);
  void AddCopy(const BoolEdge& edge);
  // Replaces the contents with copies of the other's records and of their names (the other list keeps
  // its own).
  void CopyFrom(const BoolEdgeList& other);
  // Replaces the contents with the other's records and takes their names over.
  void TakeFrom(BoolEdgeList& other);
  void AppendTake(BoolEdgeList& other);
  // Copies (with names) of the other's records that are not vertical (horizontalOut 0) or not
  // horizontal (horizontalOut 1).
  void AppendFiltered(const BoolEdgeList& other, int horizontalOut);
  // By source id, then x1, y1, slope, then direction 1 first.
  void Sort();

 private:
  BoolEdge* Slot();  // next free slot (grows); null when allocation fails
  bool Grow(int newCapacity);
  // Records [constructed_, capacity_) are raw memory: a generous reserve costs no page until used.
  void ConstructUpTo(int n);

  BoolEdge* data_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  int constructed_ = 0;
  int growStep_ = 10;
};

// Slope of a non-vertical record: (y2 - y1) / (x2 - x1).
inline double EdgeSlope(const BoolEdge& e) { return (e.y2 - e.y1) / (e.x2 - e.x1); }
