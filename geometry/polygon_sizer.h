#pragma once
// Edges of an outline moved outwards or inwards (offset mode), of small squares at selected corners
// (corner mode) or of the outline with right-angle corners cut at 45 degrees (octagonal mode). The
// outline runs through the engine under the union rule so that every boundary comes out as closed
// chains, and each chain is then walked vertex by vertex. Callers clean the output up with
// MergeSizedEdges or MergeEdges and build objects from it.
//
// Acute corners in offset mode print "WARNING> Acute angle is detected (x,y).\n" (um) at level 0
// through the message sink, once per computation of the vertex.

#include "geometry/boolean_engine.h"

class PolygonSizer : public BooleanEngine {
 public:
  PolygonSizer() { postMode_ = 0; }

  // Offset by `microns` (negative shrinks; database units = microns * 1000 rounded half away from
  // zero). A shrink is refused (0, Reversed() 1) unless twice the distance is less than both sides of
  // the object's box. 0 for a null object or no output; otherwise Reversed() is 1 when every output
  // edge runs against its source edge.
  int Size(const BoolOutline* object, BoolEdgeList& output, double microns);
  // Squares of side `microns` at the corners picked by `angleSelector` (1 right angles, 2 also the
  // 45-degree family, other values all) on the side given by `flags` (bit 1 inside, bit 4 inner).
  int SizeCorner(const BoolOutlineList& objects, BoolEdgeList& output, int angleSelector, int flags,
                 double microns);
  // Right-angle corners (convex for a positive radius, concave for a negative one) cut by |radius|
  // along both sides, where both sides are at least twice that long.
  int SizeOctagonal(const BoolOutline* object, BoolEdgeList& output, double radiusMicrons);

  int Reversed() const { return reversed_; }
  int Distance() const { return distance_; }

  // Helpers of the vertex computations (angles in radians).
  static double DirectionAngle(double dx, double dy);
  static double BisectorFactor(double a);
  static void PolarOffset(double a, double d, double* dx, double* dy);
  static double RoundTo1e8(double x);

 protected:
  void Classify(SweepNode* node, double x) override { ClassifyLinked(node, x, 1); }
  void ClosePiece(SweepEdge* piece) override;

 private:
  struct Vertex {
    double x, y;
  };
  int RunOn(BoolEdgeList& output);
  Vertex OffsetVertex(Vertex previous, Vertex vertex, Vertex next, double distance, bool warn) const;
  void OffsetChain(SweepEdge* first);
  void VertexChain(SweepEdge* first);
  void CornerVertex(Vertex previous, Vertex vertex, Vertex next);
  void OctagonalVertex(Vertex previous, Vertex vertex, Vertex next, bool emit);

  int distance_ = 0;
  int reversed_ = 0;
  int angleSelector_ = 0;
  int cornerFlags_ = 0;
  Vertex current_{0, 0};
  std::vector<Vertex> vertices_;
};
