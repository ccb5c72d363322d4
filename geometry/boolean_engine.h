#pragma once
// The scan-line polygon engine. A vertical line sweeps left to right over one or two sorted lists of
// non-vertical edges, cuts edges where they cross, keeps a winding count per operand, lets the subclass
// decide which pieces belong to the result and links the chosen pieces into closed loops (one loop set
// per connected region: its root's chain is the outer boundary, every other chain a hole).
//
// Operation codes: 0 intersection, 1 difference, 2 union, 3 symmetric difference, 4 none, 16 edge
// classification.
// Post modes: 0 and 4 collinear merge, 1 undersize clean-up, 2 drop inverted holes, 3 hole detection.
//
// Engines are made per operation, share no state with each other and keep nothing between runs that
// changes a result: a reused engine gives what a fresh one gives. One thread at a time (a layer boolean
// of many small clusters builds them on a few threads of its own, with the result of one).

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/bool_edge_list.h"
#include "geometry/bool_event_heap.h"
#include "geometry/bool_outline.h"
#include "geometry/rectangle_cluster.h"
#include "platform/base/large_memory.h"

// Active-list node: a treap ordered bottom to top, threaded by prev/next.
struct SweepNode {
  SweepEdge* edge = nullptr;  // null once the edge ended in the current column
  SweepNode* prev = nullptr;
  SweepNode* next = nullptr;
  SweepNode* left = nullptr;
  SweepNode* right = nullptr;
  SweepNode* parent = nullptr;
  uint32_t priority = 0;
  int32_t size = 1;
  uint32_t processedStamp = 0;  // column that classified the node
  uint32_t touchStamp = 0;      // column in which the node's edge starts or ends
  int8_t delta1 = 0, delta2 = 0;  // winding change the start or end brings to the column
};

class BooleanEngine {
 public:
  BooleanEngine();
  virtual ~BooleanEngine();
  BooleanEngine(const BooleanEngine&) = delete;
  BooleanEngine& operator=(const BooleanEngine&) = delete;

  void SetOperation(int code);
  int Operation() const { return code_; }
  int SetKeepNames(int flag) { return keepNames_ = flag; }
  void SetPostMode(int mode) { postMode_ = mode; }
  int PostMode() const { return postMode_; }
  // Set to 1 by post mode 3 when a subtrahend lies wholly inside the minuend; only ResetHoleFound or
  // a new engine clears it.
  int HoleFound() const { return holeFound_; }
  void ResetHoleFound() { holeFound_ = 0; }
  // Settings for post mode 1 ("UnlimitUndersize"); none means both values 0. Read once per run.
  void SetSettings(const BoolSettings* settings) { settings_ = settings; }
  // Reference mode: every column reclassifies the whole active list. Same results, slower.
  void SetFullColumnScan(bool on) { fullScan_ = on; }

  // Counter-clockwise edges of object outlines appended to `list`; labels and instances add nothing.
  // Returns the number of edges added.
  static int AddObjectsEdges(BoolEdgeList& list, const BoolOutlineList& objects);
  static int AddObjectEdges(BoolEdgeList& list, const BoolOutline& object);
  // True when the outline encloses no area: a box of no width or height, a vertex list whose edges
  // cancel (on one line, or a walk that doubles back on itself; decided exactly), a label or an instance. Such an outline adds nothing to any boolean result, and
  // its doubled-back edges would otherwise join the shapes it touches by a bridge of no width.
  static bool HasZeroArea(const BoolOutline& object);
  // AddObjectsEdges without the outlines of zero area: what the object-list operations read.
  static int AddAreaEdges(BoolEdgeList& list, const BoolOutlineList& objects);
  // Number of edges AddObjectEdges would add at most (for reserving).
  static int CountObjectEdges(const BoolOutline& object);
  // Rectangles count as counter-clockwise; otherwise the exact shoelace sum must be positive. Fewer
  // than 2 points: clockwise.
  static int IsOutlineCounterClockwise(const BoolOutline& object);
  static int IsPointListCounterClockwise(const Point* points, int count);
  static void ReverseDirections(BoolEdgeList& list);
  // Sorts by x1, y1, slope; at equal slope direction 1 first for codes 1, 2 and 4, direction 2 first
  // for codes 0 and 16 and with checkerOrder. 0 only for a list without storage.
  int SortEdges(BoolEdgeList& list, int checkerOrder);

  // Edge-list operations; the caller's lists are sorted in place. 0 when there is nothing to do.
  int AndEdges(BoolEdgeList& first, BoolEdgeList& second, BoolEdgeList& output);
  int MergeEdges(BoolEdgeList& list, BoolEdgeList& output);
  int MergeSizedEdges(BoolEdgeList& list, BoolEdgeList& output, double amount);
  // Object-list operations (outlines read, never changed).
  // With `loneApart`, rectangles whose closed box meets no other outline's box stay out of the sweep:
  // the merges (MergeObjects, OrLists) and XorLists write their two edges, as the sweep would, ahead
  // of the swept result, Subtract writes those of p's and drops q's, AndLists drops them all (these
  // three only when every outline has axis-parallel sides). The same edges in another order, for
  // callers that build from the list whatever its order (PolygonBuilder::BuildSeparated).
  // With `loneApart` and a list given here, every object-list operation that takes it (MergeObjects,
  // OrLists, AndLists, Subtract, XorLists) leaves clusters of two to kMaxClusterRectangles rectangles
  // whose boxes meet one another and no other outline's out of the sweep as well, where no side is
  // slanted: their objects, as the builder makes them of the sweep's result, and the lone rectangles
  // kept are appended to the list instead of their edges to the output (PolygonBuilder::BuildSeparated
  // places the objects). A cluster whose result only the builder decides is swept and built on its own
  // (AND, MINUS and XOR: the builder's objects with the points where its sweep completes them), or
  // swept with the rest (the merges). Where sides of p and q run along one another, AND, MINUS and XOR
  // may then give no spike or bridge of no width where the whole sweep gives one (by what else its
  // columns hold), or the other way round: the same regions, the objects of the others and their order
  // as the sweep's. Null (the default) sweeps every cluster.
  void BuildApartInto(std::vector<ApartObject>* objects) { apart_ = objects; }
  int MergeObjects(const BoolOutlineList& objects, BoolEdgeList& output, bool loneApart = false);
  int AndAll(const BoolOutlineList& objects, BoolEdgeList& output);
  int AndLists(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart = false);
  int OrLists(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart = false);
  int SubtractLast(const BoolOutlineList& objects, BoolEdgeList& output);
  int SubtractRest(const BoolOutlineList& objects, BoolEdgeList& output);
  int Subtract(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart = false);
  // p XOR q in one sweep: where exactly one of sign(w1) and sign(w2) is set, so the negatively wound
  // part of a self-crossing operand counts as inside (as the union of p - q and q - p gives). 0 when the
  // result is empty.
  int XorLists(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart = false);

  // "%s&%s" of the two names into *target (either may be null).
  static void AppendName(char** target, const char* other);

 protected:
  // Classification of one active node at column x; ending records must be taken out of the node.
  virtual void Classify(SweepNode* node, double x) = 0;
  // A piece left the result boundary (its edge ended or it stopped being output).
  virtual void ClosePiece(SweepEdge* piece) { FreeRecord(piece); }

  // The sweep over first/second operands into output_ (set by the caller).
  void Run();
  void SetOperands(BoolEdgeList* first, BoolEdgeList* second);

  // Shared classification of the linking engines: a piece is output where the combined state
  // sign(w1) + sign(w2) crosses between target - 1 and target.
  void ClassifyLinked(SweepNode* node, double x, int target);
  // The same for the symmetric difference. Pieces of the two operands on one line would each bound a
  // region of no width, so a run of such coincident pieces is decided as one: only its topmost piece
  // can be output, by the windings below and above the whole run.
  void ClassifyXor(SweepNode* node, double x);
  // A piece that has reached its end leaves the sweep: closed into its loop when it is output, else
  // freed.
  void RetireLinked(SweepNode* node, SweepEdge* e);
  // An output piece that leaves the result at column x: the part so far is closed into its loop and
  // the rest, split off at x, takes its place in the sweep (returned).
  SweepEdge* CloseAtColumn(SweepNode* node, SweepEdge* e, double x);
  void Link(SweepEdge* record, int endsHere, int startsHere);
  SweepEdge* FindRoot(SweepEdge* e);
  void Union(SweepEdge* a, SweepEdge* b);
  // Counts a closed piece towards its set; returns the root when the set is complete, else null.
  SweepEdge* CountClosed(SweepEdge* piece);

  SweepEdge* NewRecord();
  void FreeRecord(SweepEdge* e);
  void FreeRing(SweepEdge* root);
  // The rest of `e` from (x, y) on, as a new record outside the output, with its own loop set.
  SweepEdge* SplitOff(SweepEdge* e, double x, double y);
  void RestartPiece(SweepEdge* e, double x, double y);
  // Height at the current column, worked out once per column and piece.
  double ColumnY(SweepEdge* e) {
    if (e->columnStamp != columnCounter_) FillColumnY(e);
    return e->columnY;
  }
  void FillColumnY(SweepEdge* e);
  void PushEnd(SweepEdge* e);

  // Post-processing of complete loop sets.
  // `fresh`: no post-processing has marked the set yet, so every record's visit is still the 0 it was
  // made with (the sweep never writes it), and the walk that clears the marks is left out.
  void MarkMainChain(SweepEdge* root, bool fresh = false);
  void MergeCollinearPieces(SweepEdge* root, bool fresh = false);
  bool DropInvertedLoop(SweepEdge* root);
  void TrimSpikes(SweepEdge* root);
  void DropInvertedHoles(SweepEdge* root);
  bool DetectSubtrahendHole(SweepEdge* root);
  // Writes the set's pieces to output_ (when set) and frees its records.
  void OutputAndFreeRing(SweepEdge* root);

  BoolEdgeList first_, second_, scratch_;
  BoolEdgeList* output_ = nullptr;
  BoolEdgeList* output2_ = nullptr;
  BoolEdgeList* output3_ = nullptr;
  BoolEventHeap heap_;
  int code_ = 4;
  int keepNames_ = 0;
  int postMode_ = 4;
  int holeFound_ = 0;
  int w1_ = 0, w2_ = 0;
  bool groupOpen_ = false;    // ClassifyXor: inside a run of coincident pieces
  bool groupInside_ = false;  // ClassifyXor: the result's state below that run
  int endParity_ = 1, startParity_ = 1;  // 1 even, 2 odd
  SweepEdge* pending_ = nullptr;
  SweepEdge* pendingStart_ = nullptr;
  int unlimitUndersize_ = 0;  // read at the start of a run for post mode 1
  const BoolSettings* settings_ = nullptr;
  double curX_ = 0;

 private:
  // The lone rectangles (see MergeObjects): the edges of p's written to `output` when `keep` has bit 1,
  // of q's when it has bit 2, the others dropped; the edges of the other outlines with area loaded into
  // pList (p's) and qList (q's, which may be pList). With a list to build apart into, the clusters
  // too, combined by `operation` (as BuildRectangleCluster takes it). Returns the number of lone
  // rectangles and clusters' members built apart. `rectilinear`: the caller has found every outline
  // of both lists rectilinear already.
  size_t LoadApart(const BoolOutlineList& p, const BoolOutlineList* q, BoolEdgeList& output, BoolEdgeList& pList,
                   BoolEdgeList& qList, int keep, int operation, bool rectilinear = false);
  // 1 takes part, kMarkBox takes part and is a rectangle of positive width and height (the only
  // outline the lone and cluster paths take), 2 a lone rectangle, 3 built apart in its cluster.
  static constexpr uint8_t kMarkBox = 4;
  std::vector<uint8_t> loneMarks_;
  std::vector<Rect> loneBoxes_;
  struct CellItem {
    Rect box;
    uint32_t index;
  };
  std::vector<uint32_t> loneCellStart_;
  std::vector<CellItem> loneCellItems_;
  std::vector<uint8_t> loneMet_;
  std::vector<uint32_t> loneParent_, loneClusterSize_, loneClusterStart_;
  struct ClusterMember {
    Rect box;
    uint32_t index;
    uint32_t count;  // of its cluster's members
  };
  std::vector<ClusterMember> loneClusterItems_;
  std::vector<ApartObject>* apart_ = nullptr;
  // A cluster whose regions BuildRectangleCluster leaves to the builder is built on its own from its
  // result's edges (RectangleClusterEdges), by builders kept for it (made on first use), one per thread
  // of a large run's clusters.
  struct ClusterSweep;
  struct ClusterSweepDeleter {
    void operator()(ClusterSweep* sweep) const;
  };
  std::unique_ptr<ClusterSweep, ClusterSweepDeleter> clusterSweep_;
  // The runs LoadApart reads a long list in, and their lists of outlines that meet.
  static constexpr size_t kApartRuns = 4;
  struct PairRuns;
  struct PairRunsDeleter {
    void operator()(PairRuns* runs) const;
  };
  std::unique_ptr<PairRuns, PairRunsDeleter> pairRuns_;
  struct EndEvent {
    double x;
    uint32_t serial;
    SweepEdge* edge;
  };
  // The subtractions' common run on the loaded first_ and second_: both sorted, `reversed` (one of
  // them, the subtrahend) turned round, the sweep into `output`, both operands reset. Returns 1.
  int SubtractLoaded(BoolEdgeList& reversed, BoolEdgeList& output);
  // Cuts e at (x, y): a new record carries e's attributes (name copied when names are kept) from there
  // to e's old end, and e now ends at the cut. The new record.
  SweepEdge* CutTail(SweepEdge* e, double x, double y);
  // The sweep of the edge-list operations into `output`: post mode 4 (the default) runs as 0 and is
  // the mode afterwards whatever was set.
  void RunDefaultPostMode(BoolEdgeList* first, BoolEdgeList* second, BoolEdgeList& output);
  void ProcessColumn(double x, bool gather);
  void GatherStarts(double x);
  bool SecondOperandFirst(const BoolEdge& a, const BoolEdge& b) const;
  bool ListEdgeFirst(const BoolEdge& l, const SweepEdge& h) const;
  SweepEdge* MakeFromList(const BoolEdge& e, int operand);
  int Order(SweepEdge* p, SweepEdge* q, double x);  // 1 p above q, 2 below
  // Whether two active pieces are at one height in the current column; for the symmetric difference
  // also pieces whose rounded heights differ but whose lines meet there exactly.
  bool SameHeight(SweepEdge* a, SweepEdge* b);
  // Whether the next piece above that goes on right of column x lies on the same line as the node's.
  bool CoincidentAbove(SweepNode* node, double x);
  void InsertGathered(SweepNode* node, SweepNode* afterNode);
  void InsertAfter(SweepNode* node, SweepNode* after);  // as the next node after `after`
  void InsertFirst(SweepNode* node);                     // as the bottom node
  // The treap search of InsertGathered.
  void SearchInsert(SweepNode* node, SweepNode* afterNode);
  void SettleAmongTied(SweepNode* node, SweepNode* afterNode);
  void TestCrossing(SweepEdge* p, SweepEdge* q, double x);
  void SplitAt(SweepEdge* p, SweepEdge* q, double x, double cx, double cy);
  double NextEndX();

  // Treap of active nodes.
  SweepNode* NewNode();
  void FreeNode(SweepNode* n);
  int Rank(SweepNode* n) const;
  void RemoveNode(SweepNode* n);
  // Takes the node out of the treap and the list without freeing it.
  void DetachNode(SweepNode* n);
  void UnlinkNode(SweepNode* n);  // RemoveNode's and DetachNode's common part
  void RotateUp(SweepNode* n);
  // Puts `to` where `from` hung below `parent` (the root when parent is null).
  void ReplaceChild(SweepNode* parent, SweepNode* from, SweepNode* to);
  static int SizeOf(SweepNode* n) { return n ? n->size : 0; }

  SweepEdge* recordFree_ = nullptr;
  SweepNode* nodeFree_ = nullptr;
  // Small first blocks (a sizer per box must not pay for a large one), doubling up to whole huge pages.
  platform::CPoolBlocks recordBlocks_;
  platform::CPoolBlocks nodeBlocks_;
  size_t recordsUsed_ = 0, nodesUsed_ = 0;  // items of the newest block handed out
  uint32_t serialCounter_ = 0;
  uint32_t random_ = 1;
  uint32_t columnCounter_ = 0;
  uint32_t runFirstColumn_ = 0;  // columnCounter_ when the run began
  bool repeatedColumn_ = false;  // the column being swept was swept before in this run
  std::vector<SweepEdge*> gathered_;
  void AbandonRun();
  void FreeRecordNames();  // of every pooled record, in use or free

  const BoolEdge* firstRecords_ = nullptr;
  const BoolEdge* secondRecords_ = nullptr;
  int firstCount_ = 0, secondCount_ = 0, firstNext_ = 0, secondNext_ = 0;

  SweepNode* root_ = nullptr;
  SweepNode* bottom_ = nullptr;
  SweepNode* top_ = nullptr;
  std::vector<EndEvent> ends_;  // min-heap by x
  std::vector<SweepNode*> touched_;
  struct Range {
    SweepNode* below;
    SweepNode* last;
  };
  std::vector<Range> ranges_;
  std::vector<std::pair<int, SweepNode*>> ranked_;
  bool fullScan_ = false;
};

// The two-operand booleans; post mode 4 after construction.
class BooleanOperator : public BooleanEngine {
 public:
  BooleanOperator() { postMode_ = 4; }

 protected:
  void Classify(SweepNode* node, double x) override;
  void ClosePiece(SweepEdge* piece) override;
};
