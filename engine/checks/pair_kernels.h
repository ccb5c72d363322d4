#pragma once
// The measurement kernels of the distance checks. For a reference edge and the candidate edges near it
// they answer which pieces of which candidates lie within (or beyond) the rule distance on the measured
// side, and which piece of the reference faces them. Each pass moves private copies of the edges into
// the reference's own frame (the reference from (0, 0) to (L, 0)), clips every candidate against the
// check window (the rectangle on the measured side, extended past the reference's ends) and applies the
// range filter of the rule's code; a pair stands when the test also holds back from the candidate.
//
// Pieces are parameter intervals along an edge as stored: 0 at its first end, 1 at its second. All
// geometry is double precision in database units; distances arrive with their squares. Axis-parallel
// references are moved by exact swaps and negations, so Manhattan layouts measure without rounding.
// A piece counts only when it is longer than kPieceTolerance database units along its edge, and pieces
// whose ends lie within that distance count as touching: a fixed length, so a short violation next to a
// long edge is not lost in the long edge's parameter.

#include <cstdint>

#include "engine/layers/edge_record.h"

namespace engine {

class CEdgeBufDiskQ;
class CExtQLQT;

inline constexpr double kPieceTolerance = 0.001;

// Option bits the kernels read.
inline constexpr uint32_t kOptionNoExtensionsA = 0x4000;   // no window extension past the ends
inline constexpr uint32_t kOptionNoExtensionsB = 0x10000;
inline constexpr uint32_t kOptionNoCornerTest = 0x40000;

struct EdgePairRecord {
  const EdgeRecord* candidate;  // inside CandidateEdges: consumed before the next reset
  int32_t candidateSeq;
  int32_t candidatePolygon;
  double candA0, candA1;
  double candB0, candB1;  // used when candPieces is 2
  double refA0, refA1;
  double refB0, refB1;    // used when refPieces is 2
  uint8_t candPieces;
  uint8_t refPieces;
};
static_assert(sizeof(EdgePairRecord) == 88, "pair records are 88 bytes");

// A growable list of records. Lists of edge records that grow by 10 and the run's candidate list
// (normal capacity 100, growing by 100) share the layout.
template <typename T>
struct RecordList {
  int32_t capacity = 0;
  int32_t count = 0;
  T* storage = nullptr;
};
using EdgeList = RecordList<EdgeRecord>;
using PairList = RecordList<EdgePairRecord>;

// The candidate list of the calling thread (each thread has its own) and the run's pair list.
EdgeList& CandidateEdges();
PairList& PairRecords();

void InitPairList(PairList* list);
void ClearPairList(PairList* list);
void FreePairList(PairList* list);
// Grows by 10 when full. False after the out-of-memory report when it cannot grow: the list keeps what
// it had and the record is not appended (the caller ends its check).
bool AppendPairRecord(PairList* list, const EdgePairRecord& record);
bool AppendEdgeRecord(EdgeList* list, const EdgeRecord& record);

// Room for 100 records; false after the out-of-memory report.
bool InitCandidateEdges();
// Back to 100 records of room when it grew, count 0.
bool ResetCandidateEdges();
// Grows by 100 when full. When it cannot, the list is emptied (count and capacity 0) after the
// out-of-memory report and false is returned.
bool AppendCandidateEdge(const EdgeRecord& record);
void FreeCandidateEdges();

// Window extensions, the calling thread's own: the checks set both to the rule distance before each
// query; the limiting callbacks shorten them at corners; the window takes them while
// UseLimitedExtensions is on (a setting for every thread).
void SetEndExtensions(double first, double second);
double FirstEndExtension();
double SecondEndExtension();
void SetUseLimitedExtensions(bool on);
bool UseLimitedExtensionsOn();

// Geometry helpers.
void PointOnEdgeAtParameter(const EdgeRecord& e, double t, double* x, double* y);
double PointSegmentDistanceSquared(double x1, double y1, double x2, double y2, double px, double py);
double EdgeAngle(double dx, double dy);
// 1 parallel, 2 oblique, 3 perpendicular.
int EdgeOrientationClass(const EdgeRecord& a, const EdgeRecord& b);
// 2 with both crossing parameters in [0, 1], else 255 (parallel: both -1).
int IntersectSegmentParameters(double cx1, double cy1, double cx2, double cy2, double ex1, double ey1,
                               double ex2, double ey2, double* tc, double* te);
bool EdgesShareEndPoint(const EdgeRecord& a, const EdgeRecord& b);
// False exactly when both ends of b lie strictly before a's first end or strictly after its second,
// measured along a's direction.
bool ProjectionsOverlap(const EdgeRecord& a, const EdgeRecord& b);

// The axis-parallel window [xL, xR] x [yB, yT] in a reference's frame.
struct CheckWindow {
  double xL, xR, yB, yT;
};
// A segment in a reference's frame.
struct FrameSegment {
  double x1, y1, x2, y2;
};

// The reference's frame: `ref` itself becomes (0, 0) to (L, 0).
class CEdgeFrame {
 public:
  explicit CEdgeFrame(const EdgeRecord& ref);
  FrameSegment Map(const EdgeRecord& e) const;
  double Length() const { return length_; }

 private:
  void MapPoint(double x, double y, double* ox, double* oy) const;
  double ox_, oy_, cos_ = 1, sin_ = 0;
  int quarter_;  // 0, 1, 2, 3 for the exact angles 0, pi/2, pi, -pi/2; -1 oblique
  double length_;
};

// The window of distance d for a reference of `length` and `dir`, on side type 1 (exterior) or 2
// (interior), with the extensions as the options and the extension state say.
CheckWindow BuildCheckWindow(double length, int dir, int side, double d, uint32_t options);
// Code 0 wholly inside, 1 along a border or touching at one of its own ends, 2 partly inside, 255 no
// overlap; [t0, t1] along the segment as given.
int ClipEdgeToWindow(const CheckWindow& w, const FrameSegment& c, double* t0, double* t1);

// One pass's answer for one candidate.
struct PassResult {
  bool accepted = false;
  uint8_t pieces = 0;
  double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
};
// Measures `ref` against `n` candidates with range `code` (3, 4, 5, 7, 8, 9); v is the first limit, w the
// second (code 9 only), with their squares. Returns the number accepted; false in *bad_code for a code
// the kernels do not measure (nothing is then accepted).
int MeasureEdgeAgainstCandidates(const EdgeRecord& ref, const EdgeRecord* candidates, int32_t n, int side,
                                 int code, double v, double v2, double w, double w2, bool corner_test,
                                 uint32_t options, PassResult* out, bool* bad_code = nullptr);

// The pair search: first pass from the reference over the candidates (side type A), second pass from
// each accepted candidate over the reference alone (side type B). Appends the standing pairs, in
// candidate order, to `out`. False (with the failure mark) when the code is not one the kernels measure
// or the list cannot grow; the pairs found so far stay.
bool FindEdgePairs(const EdgeRecord& ref, int side_a, const EdgeRecord* candidates, int32_t n, int side_b,
                   int code, double v, double v2, double w, double w2, uint32_t options, PairList* out);
// The same, limiting the second pass's window at each candidate's corners by the neighbours of the same
// polygon that the tree holds.
bool FindEdgePairsWidthCorners(CEdgeBufDiskQ* queue, const CExtQLQT& tree, const EdgeRecord& ref, int side_a,
                               const EdgeRecord* candidates, int32_t n, int side_b, int code, double v,
                               double v2, double w, double w2, uint32_t options, PairList* out);
bool FindEdgePairsSpacingCorners(CEdgeBufDiskQ* queue, const CExtQLQT& tree, const EdgeRecord& ref, int side_a,
                                 const EdgeRecord* candidates, int32_t n, int side_b, int code, double v,
                                 double v2, double w, double w2, uint32_t options, PairList* out);

// Limiting callbacks (neighbour n, edge c): when they share an end point, c's extension at that end is
// limited by the corner's angle; true then, false when they share none.
bool LimitEndExtensionsWidth(const EdgeRecord& n, const EdgeRecord& c);
bool LimitEndExtensionsSpacing(const EdgeRecord& n, const EdgeRecord& c);

// The end points of a pair's pieces, rounded half away from zero: candidate A, candidate B, reference
// A, reference B (B = A when the side has one piece), each x1 y1 x2 y2.
void PairPieceCoordinates(const EdgeRecord& ref, const EdgePairRecord& p, int32_t out[16]);

}  // namespace engine

namespace engine {
// The pairs as errors through the run's error writer (candidate pieces, then reference pieces); the
// number of errors written, 0 without a writer.
int32_t WriteEdgePairErrors(const EdgeRecord& ref, const char* message, const EdgePairRecord* records, int32_t n);
}  // namespace engine
