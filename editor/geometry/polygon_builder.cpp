/*
 * Turns the pieces of a finished edge sweep into polygons or into numbered edge loops. Build and
 * BuildEdgeLoops set the mode fields, sort the edges and run the sweep; ClosePiece then sends a
 * closed ring to the matching output and frees it. Within a ring, ringNext links every piece,
 * while chainNext follows one boundary in walking order. The caller's output lists are held only
 * for the length of a run.
 */
#include "editor/geometry/polygon_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/geometry/exact_math.h"

namespace {

struct Ends {
  double sx, sy, ex, ey;
};

// Direction 1 walks a piece from its first point to its second, any other direction backwards, so
// callers see start and end in walking order.
Ends TraversalOf(const SweepEdge* p) {
  if (p->direction == 1) return {p->x1, p->y1, p->x2, p->y2};
  return {p->x2, p->y2, p->x1, p->y1};
}

double HeightAt(const SweepEdge* p, double c) {
  // A vertical piece would divide by zero, and a level one needs no rounding. Otherwise a piece
  // from (0, 0) to (10, 5) has height 2 at c = 4.
  if (p->y1 == p->y2 || p->x1 == p->x2) return p->y1;
  return p->y1 + (p->y2 - p->y1) / (p->x2 - p->x1) * (c - p->x1);
}

}  // namespace

int PolygonBuilder::Build(BoolEdgeList& edges, std::vector<BuiltObject>& objects, int layer, int group) {
  // Reset before the empty test, so a build without edges does not report the holes of an earlier
  // one.
  unjoinedHoles_ = 0;
  if (edges.GetSize() == 0) return 1;
  // The builder always runs under the union order with the event heap in its initial order, whatever
  // ran on this object before.
  SetOperation(4);
  code_ = 2;
  SortEdges(edges, 0);
  objects_ = &objects;
  layer_ = layer;
  group_ = group;
  loops_ = false;
  output_ = nullptr;
  SetOperands(&edges, nullptr);
  Run();
  objects_ = nullptr;
  return 1;
}

int PolygonBuilder::BuildEdgeLoops(BoolEdgeList& edges, BoolEdgeList& output) {
  if (edges.GetSize() == 0) return 1;
  SetOperation(4);
  SortEdges(edges, 0);
  loopNumber_ = 0;
  loops_ = true;
  keepNames_ = 1;
  output_ = &output;
  SetOperands(&edges, nullptr);
  Run();
  // Build does not set this field, so it is put back here to keep a later run from inheriting it.
  keepNames_ = 0;
  loops_ = false;
  output_ = nullptr;
  return 1;
}

void PolygonBuilder::ClosePiece(SweepEdge* piece) {
  SweepEdge* root = CountClosed(piece);
  // Null means there is no complete ring to output yet, so nothing is freed.
  if (!root) return;
  if (loops_) {
    CloseEdgeLoop(root);
  } else {
    ClosePolygon(root);
  }
  FreeRing(root);
}

// Every hole chain is cut open at its lowest leftmost vertex and joined by a vertical cut to the
// nearest boundary piece below that point with the region's inside above it. Any piece of the set
// but the hole's own chain may take the cut (a hole not yet joined as well: its chain then carries
// this one along). Chains are numbered in `visit` (1 the outer chain, 3.. holes) and merged
// as they are joined.
void PolygonBuilder::JoinHoles(SweepEdge* root) {
  MarkMainChain(root);
  // Slots 0 to 3 are taken in advance, so the first hole found below gets number 4. Each slot
  // points toward the chain it was merged into.
  chainParent_.assign(4, 0);
  for (int i = 0; i < 4; ++i) chainParent_[i] = i;
  auto find = [&](int c) {
    while (chainParent_[c] != c) c = chainParent_[c] = chainParent_[chainParent_[c]];
    return c;
  };
  struct Hole {
    SweepEdge* entry;
    int chain;
  };
  std::vector<Hole> holes;
  for (SweepEdge* m = root->ringNext; m != root; m = m->ringNext) {
    if (m->visit != 0) continue;
    int id = static_cast<int>(chainParent_.size());
    chainParent_.push_back(id);
    SweepEdge* entry = nullptr;
    SweepEdge* c = m;
    do {
      c->visit = id;
      // A direction 2 piece beats any other; among equals the smallest x1 wins, then the smallest
      // y1. Of starts (5, 2), (3, 7) and (3, 4) the last is taken.
      bool better = !entry || (c->direction == 2 && entry->direction != 2) ||
                    (c->direction == entry->direction &&
                     (c->x1 < entry->x1 || (c->x1 == entry->x1 && c->y1 < entry->y1)));
      if (better) entry = c;
      c = c->chainNext;
    } while (c && c != m);
    holes.push_back({entry, id});
  }
  std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
    if (a.entry->x1 != b.entry->x1) return a.entry->x1 < b.entry->x1;
    return a.entry->y1 < b.entry->y1;
  });
  for (const Hole& h : holes) {
    SweepEdge* q = h.entry;
    double c = q->x1, b = q->y1;
    int own = find(h.chain);
    SweepEdge* s = nullptr;
    double best = -2147483646.0;
    SweepEdge* m = root;
    do {
      // The own-chain test compares merged sets, so two holes cannot be joined to each other
      // twice, which would cut both off from the outline.
      if (m->direction == 1 && m->visit >= 1 && m->visit != 2 && find(m->visit) != own && m->x1 <= c &&
          c <= m->x2) {
        double y = HeightAt(m, c);
        // The highest piece not above the corner wins: for a corner at height 6 and pieces at 1, 5
        // and 8 it is the one at 5.
        if (y <= b && y > best) best = y, s = m;
      }
      m = m->ringNext;
    } while (m != root);
    if (!s) {
      // The hole's chain stays separate, so the walk from the root will not reach it.
      ++unjoinedHoles_;
      continue;
    }
    // The piece is split at the cut: (0, 0) to (10, 0) cut at 4 leaves s with 0..4 and gives n
    // 4..10.
    SweepEdge* n = NewRecord();
    *n = *s;
    n->name = nullptr;
    n->x1 = c;
    n->y1 = best;
    s->x2 = c;
    s->y2 = best;
    n->ringNext = s->ringNext;
    n->ringPrev = s;
    s->ringNext->ringPrev = n;
    s->ringNext = n;
    // The walk becomes s, the hole from the piece after q round to q, then n. The old successor of
    // s must be saved in n before s is redirected.
    n->chainNext = s->chainNext;
    s->chainNext = q->chainNext;
    q->chainNext = n;
    chainParent_[own] = find(s->visit);
  }
}

void PolygonBuilder::ClosePolygon(SweepEdge* root) {
  JoinHoles(root);
  BuiltObject obj;
  obj.layer = layer_;
  obj.group = group_;
  obj.box = kEmptyBox;
  bool havePrevious = false;
  double px = 0, py = 0;
  auto addVertex = [&](double x, double y) {
    // Repeats are compared before rounding, so two different points that round to the same one
    // both stay.
    if (havePrevious && x == px && y == py) return;
    havePrevious = true;
    px = x, py = y;
    Point v{RoundToInt32(x), RoundToInt32(y)};
    obj.points.push_back(v);
    GrowBox(obj.box, v.x, v.y);
  };
  SweepEdge* p = root;
  do {
    Ends t = TraversalOf(p);
    // Both ends are added because a cut has no piece of its own: the jump between neighbours draws
    // it. Ends that meet are dropped as repeats.
    addVertex(t.sx, t.sy);
    addVertex(t.ex, t.ey);
    p = p->chainNext;
  } while (p && p != root);
  Ends first = TraversalOf(root);
  addVertex(first.sx, first.sy);
  // A region of no area (a sliver between coincident opposite edges) is no object.
  if (obj.points.size() < 4 || ShoelaceSum(obj.points.data(), static_cast<int>(obj.points.size())) == 0) return;
  const std::vector<Point>& v = obj.points;
  // Four sides plus the repeated first point make five. When the sides alternate between vertical
  // and level, the box alone describes the shape and the points are dropped.
  if (v.size() == 5 && ((v[0].x == v[1].x && v[1].y == v[2].y && v[2].x == v[3].x && v[3].y == v[4].y) ||
                        (v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[4].x))) {
    obj.kind = kOutlineRectangle;
    obj.points.clear();
    obj.points.shrink_to_fit();
  } else {
    obj.kind = kOutlinePolygon;
    obj.points.shrink_to_fit();
  }
  objects_->push_back(std::move(obj));
}

void PolygonBuilder::AddLoopEdge(SweepEdge* piece) {
  Ends t = TraversalOf(piece);
  if (t.sx == t.ex && t.sy == t.ey) return;
  // A gap between neighbouring pieces is bridged by an extra edge, so the loop stays connected.
  if (hasPrevious_ && (prevX_ != t.sx || prevY_ != t.sy)) {
    output_->AddResultEdge(prevX_, prevY_, t.sx, t.sy, loopNumber_, piece->name);
  }
  output_->AddResultEdge(t.sx, t.sy, t.ex, t.ey, loopNumber_, piece->name);
  hasPrevious_ = true;
  prevX_ = t.ex;
  prevY_ = t.ey;
}

void PolygonBuilder::CloseEdgeLoop(SweepEdge* root) {
  SweepEdge* m = root;
  do {
    // The marks are cleared because visit now means already written.
    m->visit = 0;
    m = m->ringNext;
  } while (m != root);
  auto emitChain = [&](SweepEdge* first) {
    hasPrevious_ = false;
    SweepEdge* p = first;
    do {
      p->visit = 1;
      AddLoopEdge(p);
      p = p->chainNext;
    } while (p && p != first);
    Ends start = TraversalOf(first);
    if (hasPrevious_) output_->AddResultEdge(prevX_, prevY_, start.sx, start.sy, loopNumber_, first->name);
  };
  emitChain(root);
  for (m = root->ringNext; m != root; m = m->ringNext) {
    if (m->visit == 0) emitChain(m);
  }
  // Holes are written as chains of their own but share the number of their outer boundary.
  ++loopNumber_;
}
