#pragma once
// Turns result edges of the engine into objects: one polygon per connected region, each hole joined to
// the boundary below it by a vertical cut (the layout database has no polygons with holes); a region
// whose outline is an axis-parallel rectangle becomes a rectangle. BuildEdgeLoops returns the same
// closed boundaries as directed edge loops instead.

#include <memory>
#include <vector>

#include "geometry/boolean_engine.h"
#include "geometry/radix_sort.h"
#include "platform/base/large_memory.h"

class PolygonBuilder : public BooleanEngine {
 public:
  PolygonBuilder();
  ~PolygonBuilder() override;

  // Appends one object per region to `objects`, in the order the regions complete (by the x of their
  // rightmost end). Vertices are rounded half away from zero. The edge list is sorted in place and not
  // cleared. Returns 1 (also for an empty list: callers test the object list).
  int Build(BoolEdgeList& edges, std::vector<BuiltObject>& objects, int layer, int group);
  // The object Build makes of one simple outline, without the sweep: its vertices counter-clockwise
  // from the one before the leftmost (lowest on a tie) vertex, or from the lower end of a vertical
  // leftmost side; a rectangle as a rectangle; layer and group as given. `points` may end with a repeat
  // of the first. False, with `object` untouched, for every outline whose object is not known without the
  // sweep: one that touches or crosses itself, with repeated or collinear consecutive vertices, without
  // area, of more than kMaxSimpleVertices vertices, or whose leftmost side is neither one vertex nor one
  // vertical edge; Build on its edges gives the object then.
  static constexpr int kMaxSimpleVertices = 64;
  // Build's objects in Build's order for the edges of a boolean result (regions that neither overlap
  // nor lie inside one another's area; any other list may build differently), faster where many
  // regions are rectangles that touch nothing else: a rectangle given by two horizontal edges next to
  // each other in the list (as an operator lists its loops), whose closed box no other edge's box
  // meets and whose columns hold no other end, is made at once and put in the place its completion
  // takes in the sweep (by the column and height where its last piece ends); only the other edges are
  // swept. Whenever that place is in doubt the whole list is swept as Build does. The list is left in
  // an unspecified order.
  // `apart`: objects the operator made apart from its sweep (BooleanEngine::BuildApartInto), each put in
  // its place the same way (the list is emptied); where a place is in doubt, their outlines' edges join
  // the list and everything is swept.
  int BuildSeparated(BoolEdgeList& edges, std::vector<BuiltObject>& objects, int layer, int group,
                     std::vector<ApartObject>* apart = nullptr);
  // Build's objects (layer and group 0) of a few regions' edges appended to `out`, each with the point
  // where the sweep completes it; false, with `out` as it was, when an object's point is not known.
  bool BuildApart(BoolEdgeList& edges, std::vector<ApartObject>* out);
  static bool BuildSimple(const Point* points, int count, int layer, int group, BuiltObject* object);
  // Closed loops of edges, vertical sides included, each stored left (or lower) end first with the
  // direction of its traversal; outer boundary first, then its holes, all with the region's loop number
  // (from 0) as source id and the names of the pieces. Returns 1.
  int BuildEdgeLoops(BoolEdgeList& edges, BoolEdgeList& output);

  // Holes of the last Build that no cut could reach. They are left out of their polygon, so a caller
  // that cannot accept that (the outline would cover the hole) tests this count.
  int UnjoinedHoleCount() const { return unjoinedHoles_; }
  // Regions with more holes than this find their cut targets through an index rather than by walking
  // the region's pieces per hole (same cuts; tests lower it to compare the two).
  void SetHoleIndexMinimum(int holes) { holeIndexMinimum_ = holes; }
  // A region of horizontal pieces only, of which no column crosses more than this many, finds them by
  // a sweep over its holes rather than the index's tree (same cuts; 0 always takes the tree).
  void SetHoleSweepMaximum(int pieces) { holeSweepMaximum_ = pieces; }

 protected:
  void Classify(SweepNode* node, double x) override { ClassifyLinked(node, x, 1); }
  void ClosePiece(SweepEdge* piece) override;

 private:
  // A rectangle BuildSeparated makes without the sweep: where it completes (its right side, its top)
  // and its box.
  struct LoneRectangle {
    double x, y;
    Rect box;
  };
  // The lone rectangles of an operator's result list into `rectangles`, their edges marked in lone_;
  // false when there are none or their places are in doubt.
  bool FindLoneRectangles(const BoolEdgeList& edges, std::vector<LoneRectangle>& rectangles);
  void ClosePolygon(SweepEdge* root);
  void CloseEdgeLoop(SweepEdge* root);
  void JoinHoles(SweepEdge* root);
  void AddLoopEdge(SweepEdge* piece);

  std::vector<BuiltObject>* objects_ = nullptr;
  int layer_ = 0;
  int group_ = 0;
  int loopNumber_ = 0;
  bool loops_ = false;
  int unjoinedHoles_ = 0;
  // Closing a region: records freed by its vertex walk (marked with kFreedVisit) and cuts added to it.
  static constexpr int32_t kFreedVisit = -1;
  int64_t freedRecords_ = 0;
  int64_t cutsMade_ = 0;
  int holeIndexMinimum_ = 8;
  int holeSweepMaximum_ = 512;
  class CutIndex;
  struct Hole {
    SweepEdge* entry;
    int chain;
  };
  std::unique_ptr<CutIndex> index_;
  std::vector<Hole> holes_;
  std::vector<double> queryXs_;
  // Scratch of the hole joining and the loop output.
  std::vector<int> chainParent_;
  std::vector<Point> vertices_;  // of the region being closed
  // BuildSeparated: the column and height at which each object of the sweep completed, the edges
  // left for the sweep and the scratch of the isolation test.
  bool recordCompletions_ = false;
  // Large-array memory: blocks given back by the operation before are filled again without the
  // system zeroing them first.
  platform::LargeVector<std::pair<double, double>> completions_;
  std::vector<BuiltObject> sweptObjects_;
  BoolEdgeList rest_;
  platform::LargeVector<int> owner_;  // the candidate of each edge, -1 for the others
  platform::LargeVector<uint32_t> cellStart_, cellItems_;
  platform::LargeVector<uint8_t> lone_;
  bool hasPrevious_ = false;
  double prevX_ = 0, prevY_ = 0;
};
