#pragma once
// Classifies the edges of two layers against each other in one sweep: every edge is cut into pieces
// of uniform class (1 outside the other layer, 2 inside it, 4 on an opposite-direction piece of it,
// 8 on a same-direction piece), and each piece's name collects, joined by "&", the names of the other
// layer's pieces that made its class. Vertical edges are classified in a second sweep on both layers
// turned by 90 degrees.

#include "geometry/boolean_engine.h"

class LayerEdgeClassifier : public BooleanEngine {
 public:
  LayerEdgeClassifier() { postMode_ = 1; }

  // Appends the pieces of the first layer to firstOut and of the second to secondOut (names owned by
  // the lists). The inputs are not changed. The vertical pieces are added only when the first sweep
  // gave pieces for both layers (an input without non-vertical edges leaves them out). `value` is
  // kept for the caller and not used by the classification.
  void ClassifyEdges(const BoolEdgeList& first, const BoolEdgeList& second, BoolEdgeList& firstOut,
                     BoolEdgeList& secondOut, int value);

  // Turns every record by +90 degrees ((x, y) -> (-y, x), keeping its traversal), or back
  // ((x, y) -> (y, -x), keeping only the records that come out vertical).
  static void RotateEdges(BoolEdgeList& list, int back);

 protected:
  void Classify(SweepNode* node, double x) override;

 private:
  int CodeFor(SweepNode* node, int otherWinding, double x, SweepEdge** nameFrom);
  void EmitPiece(const SweepEdge& piece);
  static void AppendOwnName(SweepEdge* e, const SweepEdge* other);
};
