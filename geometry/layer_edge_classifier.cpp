#include "geometry/layer_edge_classifier.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

void LayerEdgeClassifier::RotateEdges(BoolEdgeList& list, int back) {
  BoolEdgeList turned;
  turned.Reserve(list.GetSize());
  for (int i = 0; i < list.GetSize(); ++i) {
    BoolEdge& e = *list.GetAt(i);
    double sx = e.x1, sy = e.y1, ex = e.x2, ey = e.y2;
    if (e.direction == 2) std::swap(sx, ex), std::swap(sy, ey);
    int before = turned.GetSize();
    if (!back) {
      turned.AddEdge(-sy, sx, -ey, ex);
    } else {
      if (sy != ey) continue;  // slanted in the turned sweep: dropped
      turned.AddResultEdge(sy, -sx, ey, -ex, e.sourceId, nullptr);
    }
    if (turned.GetSize() == before) continue;
    BoolEdge& t = *turned.GetAt(before);
    t.mark = e.mark;
    t.sourceId = e.sourceId;
    t.classCode = e.classCode;
    t.name = e.name;  // moved over
    e.name = nullptr;
  }
  list.TakeFrom(turned);
}

void LayerEdgeClassifier::ClassifyEdges(const BoolEdgeList& first, const BoolEdgeList& second,
                                        BoolEdgeList& firstOut, BoolEdgeList& secondOut, int value) {
  SetOperation(16);
  first_.Clear(1);
  second_.Clear(1);
  first_.AppendFiltered(first, 0);
  second_.AppendFiltered(second, 0);
  if (first_.GetSize() > 0) SortEdges(first_, 0);
  if (second_.GetSize() > 0) SortEdges(second_, 0);
  postMode_ = value;
  keepNames_ = 1;
  output2_ = &firstOut;
  output3_ = &secondOut;
  SetOperands(&first_, &second_);
  Run();
  if (firstOut.GetSize() > 0 && secondOut.GetSize() > 0) {
    first_.Clear(1);
    second_.Clear(1);
    first_.AppendFiltered(first, 1);
    second_.AppendFiltered(second, 1);
    RotateEdges(first_, 0);
    RotateEdges(second_, 0);
    SortEdges(first_, 0);
    SortEdges(second_, 0);
    BoolEdgeList r1, r2;
    output2_ = &r1;
    output3_ = &r2;
    SetOperands(&first_, &second_);
    Run();
    if (r1.GetSize() > 0 && r2.GetSize() > 0) {
      RotateEdges(r1, 1);
      RotateEdges(r2, 1);
      firstOut.AppendTake(r1);
      secondOut.AppendTake(r2);
      r1.Clear(0);
      r2.Clear(0);
    }
  }
  keepNames_ = 0;
  output2_ = output3_ = nullptr;
  first_.Reset();
  second_.Reset();
}

// Appends the other record's polygon name (its name as it entered the sweep, without what it
// collected since), so every name reads "own&other&...".
void LayerEdgeClassifier::AppendOwnName(SweepEdge* e, const SweepEdge* other) {
  std::string own;
  if (other->name) own.assign(other->name, std::min<size_t>(std::strlen(other->name), other->nameBase));
  AppendName(&e->name, own.c_str());
}

void LayerEdgeClassifier::EmitPiece(const SweepEdge& piece) {
  (piece.operand == 2 ? output3_ : output2_)->AddSweepEdge(piece);
}

// The class of a record from the other layer's winding and the records at the same height: the first
// layer looks below itself, the second above (coincident pieces lie second below first).
int LayerEdgeClassifier::CodeFor(SweepNode* node, int otherWinding, double x, SweepEdge** nameFrom) {
  SweepEdge* e = node->edge;
  *nameFrom = nullptr;
  if (e->x2 <= x) return e->classCode;
  int code = otherWinding < 1 ? 1 : 2;
  SweepEdge* setter = nullptr;  // the record that decided the code, whose name a change records
  double y = ColumnY(e);
  bool down = e->operand == 1;
  for (SweepNode* n = down ? node->prev : node->next; n; n = down ? n->prev : n->next) {
    SweepEdge* o = n->edge;
    if (!o) continue;
    double oy = ColumnY(o);
    if (down ? oy < y : oy > y) {
      // Only a piece that turns inside needs a name. The polygon it lies inside is the other layer's:
      // own-layer records are passed by on the way to it.
      if (code != 2 || code == e->classCode) break;
      if (o->operand == e->operand) continue;
      setter = o;
      break;
    }
    if (oy == y && o->x2 != x && o->slope == e->slope) {
      code = o->direction == e->direction ? 8 : 4;
      setter = o;
    }
  }
  // A name is added only when the class really changes, so names do not depend on how many columns
  // unrelated edges make the sweep stop at.
  if (code != e->classCode) *nameFrom = setter;
  return code;
}

void LayerEdgeClassifier::Classify(SweepNode* node, double x) {
  SweepEdge* e = node->edge;
  int d = e->direction == 1 ? 1 : -1;
  bool firstLayer = e->operand == 1;
  if (!e->startsHere && e->x2 <= x) {
    EmitPiece(*e);
    node->edge = nullptr;
    e->node = nullptr;
    FreeRecord(e);
    return;
  }
  (firstLayer ? w1_ : w2_) += d;
  SweepEdge* nameFrom = nullptr;
  int code = CodeFor(node, firstLayer ? w2_ : w1_, x, &nameFrom);
  if (!e->startsHere && code != e->classCode) {
    SweepEdge piece = *e;
    piece.x2 = x;
    piece.y2 = ColumnY(e);
    EmitPiece(piece);
    piece.name = nullptr;  // still owned by e
    e->x1 = x;
    e->y1 = piece.y2;
  }
  if (nameFrom) AppendOwnName(e, nameFrom);
  e->classCode = static_cast<uint8_t>(code);
}
