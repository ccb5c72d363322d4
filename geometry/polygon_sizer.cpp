/*
 * Runs an outline through the inherited sweep and writes new edges from the closed boundaries that
 * come out. Size, SizeCorner and SizeOctagonal set distance_ and postMode_, fill first_ and call
 * RunOn; while it runs, ClosePiece hands each closed chain to OffsetChain or VertexChain. These
 * append to output_, which is set only during the run, and current_ carries the point where the
 * next edge starts.
 */
#include "geometry/polygon_sizer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/geo_text.h"
#include "platform/base/log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRoot2 = 1.4142135623730951;
constexpr double kHalfRoot2 = 0.7071067811865476;

// The angles here come from atan2 and sums of them; the multiples of 45 degrees they stand for are
// matched within a hair of rounding so that right angles get their exact factors.
bool IsAngle(double a, double eighths) { return std::fabs(a - eighths * kPi / 4) < 1e-12; }

double HalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

struct Ends {
  double sx, sy, ex, ey;
};

Ends TraversalOf(const SweepEdge* p) {
  if (p->direction == 1) return {p->x1, p->y1, p->x2, p->y2};
  return {p->x2, p->y2, p->x1, p->y1};
}

// The angle on the left of the path, within 0..2 pi. Heading right (0) then up (pi/2) gives pi/2,
// a convex corner when the inside is on the left; right then down gives 3 pi/2.
double InteriorAngle(double t, double o) {
  double w = kPi - (o - t);
  while (w < 0) w += 2 * kPi;
  while (w > 2 * kPi) w -= 2 * kPi;
  return w;
}

}  // namespace

double PolygonSizer::DirectionAngle(double dx, double dy) {
  if (dx != 0 && dy != 0) return std::atan2(dy, dx);
  if (dx == 0) return dy > 0 ? kPi / 2 : (dy < 0 ? -kPi / 2 : 0);
  return dx >= 0 ? 0 : kPi;
}

// 1 / sin(a), from constants at multiples of 45 degrees: a straight run has a = pi/2 and factor 1,
// a right-angle turn pi/4 and root 2. Where the path doubles back the sine is 0, and 1e6 makes
// OffsetVertex take its branch for factors over 5. A negative factor corrects a mean heading that
// wrapped round and points the opposite way.
double PolygonSizer::BisectorFactor(double a) {
  if (IsAngle(a, 0) || IsAngle(a, 4) || IsAngle(a, -4)) return 1e6;
  if (IsAngle(a, 1) || IsAngle(a, 3) || IsAngle(a, -5) || IsAngle(a, -7)) return kRoot2;
  if (IsAngle(a, 2) || IsAngle(a, -6)) return 1;
  if (IsAngle(a, 5) || IsAngle(a, 7) || IsAngle(a, -1) || IsAngle(a, -3)) return -kRoot2;
  if (IsAngle(a, 6) || IsAngle(a, -2)) return -1;
  return 1 / std::sin(a);
}

// A step of d to the right of heading a, whose dy the caller subtracts: heading 0 with d = 10
// gives (0, 10), so y falls by 10, away from an inside on the left.
void PolygonSizer::PolarOffset(double a, double d, double* dx, double* dy) {
  double e = d * kHalfRoot2;
  auto at = [&](double eighths) { return IsAngle(a, eighths) || IsAngle(a, eighths - 8); };
  if (at(0)) *dx = 0, *dy = d;
  else if (at(1)) *dx = e, *dy = e;
  else if (at(2)) *dx = d, *dy = 0;
  else if (at(3)) *dx = e, *dy = -e;
  else if (at(4) || IsAngle(a, -4)) *dx = 0, *dy = -d;
  else if (at(5)) *dx = -e, *dy = -e;
  else if (at(6)) *dx = -d, *dy = 0;
  else if (at(7)) *dx = -e, *dy = e;
  else *dx = d * std::sin(a), *dy = d * std::cos(a);
}

// Only the fraction is scaled, as a coordinate near 2e9 times 1e8 would need more bits than a
// double holds. 12.000000001 becomes 12.
double PolygonSizer::RoundTo1e8(double x) {
  double t = std::trunc(x);
  return t + HalfAway((x - t) * 1e8) * 1e-8;
}

// With p (0,0), v (100,0), n (100,100) and distance 10 the headings are 0 and pi/2, their mean
// pi/4 and the factor root 2, so v moves to (110,-10), 10 off both sides.
PolygonSizer::Vertex PolygonSizer::OffsetVertex(Vertex p, Vertex v, Vertex n, double distance,
                                                bool warn) const {
  double a1 = DirectionAngle(v.x - p.x, v.y - p.y);
  double a2 = DirectionAngle(n.x - v.x, n.y - v.y);
  double m = (a1 + a2) / 2;
  double f = BisectorFactor(a1 + kPi / 2 - m);
  // Beyond root 2 the path turns by more than 90 degrees, to either side; a right angle gets the
  // exact constant and does not warn.
  if (warn && std::fabs(f) > kRoot2) {
    std::string text = "WARNING> Acute angle is detected (" + FormatMicrons(v.x * 0.001) + "," +
                       FormatMicrons(v.y * 0.001) + ").\n";
    platform::LogMessage(0, "%s", text.c_str());
  }
  double dx, dy;
  // Factors over 5 belong to angles under about 23 degrees, whose offset point would lie far out;
  // the vertex then moves only square to the incoming side.
  if (std::fabs(f) > 5) {
    PolarOffset(a1, distance, &dx, &dy);
  } else {
    PolarOffset(m, f * distance, &dx, &dy);
  }
  return {RoundTo1e8(v.x + dx), RoundTo1e8(v.y - dy)};
}

int PolygonSizer::RunOn(BoolEdgeList& output) {
  SortEdges(first_, 0);
  output.ReserveHint(output.GetSize() + first_.GetSize());
  SetOperands(&first_, nullptr);
  output_ = &output;
  Run();
  output_ = nullptr;
  first_.Clear(0);
  return output.GetSize() > 0 ? 1 : 0;
}

int PolygonSizer::Size(const BoolOutline* object, BoolEdgeList& output, double microns) {
  if (!object) return 0;
  distance_ = static_cast<int>(HalfAway(microns * 1000));
  reversed_ = 0;
  if (distance_ < 0) {
    Rect box = object->box;
    if (object->kind != kOutlineRectangle && object->points && object->count > 0) {
      box = kEmptyBox;
      for (int i = 0; i < object->count; ++i) GrowBox(box, object->points[i].x, object->points[i].y);
    }
    // 64 bits keep the doubled distance and the box sides from overflowing. In a box 100 by 40 a
    // shrink of 19 passes (38 < 40) and one of 20 is refused.
    long long twice = 2LL * -static_cast<long long>(distance_);
    if (!(twice < static_cast<long long>(box.right) - box.left &&
          twice < static_cast<long long>(box.top) - box.bottom)) {
      reversed_ = 1;
      return 0;
    }
  }
  first_.Clear(0);
  AddObjectEdges(first_, *object);
  SetOperation(2);
  postMode_ = 0;
  if (!RunOn(output)) return 0;
  // RunOn has already turned an empty list away, so this cannot stay true for want of edges.
  bool allInverted = true;
  for (int i = 0; i < output.GetSize(); ++i) {
    if (output.GetAt(i)->mark != -1) allInverted = false;
  }
  reversed_ = allInverted ? 1 : 0;
  return 1;
}

int PolygonSizer::SizeCorner(const BoolOutlineList& objects, BoolEdgeList& output, int angleSelector,
                             int flags, double microns) {
  if (objects.empty() || microns < 0) return 0;
  distance_ = static_cast<int>(HalfAway(microns * 1000));
  angleSelector_ = angleSelector;
  cornerFlags_ = flags;
  first_.Clear(0);
  if (AddObjectsEdges(first_, objects) == 0) return 0;
  SetOperation(2);
  postMode_ = 2;
  return RunOn(output);
}

int PolygonSizer::SizeOctagonal(const BoolOutline* object, BoolEdgeList& output, double radiusMicrons) {
  if (!object) return 0;
  distance_ = static_cast<int>(HalfAway(radiusMicrons * 1000));
  first_.Clear(0);
  if (AddObjectEdges(first_, *object) == 0) return 0;
  SetOperation(2);
  postMode_ = 3;
  return RunOn(output);
}

// CountClosed gives null until there is a ring to handle. Marks are cleared on the whole ring
// first, so that each chain is written once though several of its pieces are met. The ring is
// freed last because the walks read its records.
void PolygonSizer::ClosePiece(SweepEdge* piece) {
  SweepEdge* root = CountClosed(piece);
  if (!root) return;
  SweepEdge* m = root;
  do {
    m->visit = 0;
    m = m->ringNext;
  } while (m != root);
  auto handle = [&](SweepEdge* first) {
    SweepEdge* c = first;
    do {
      c->visit = 1;
      c = c->chainNext;
    } while (c && c != first);
    if (!c) return;  // an open chain cannot be walked
    if (postMode_ == 0) OffsetChain(first); else VertexChain(first);
  };
  handle(root);
  for (m = root->ringNext; m != root; m = m->ringNext) {
    if (m->visit == 0) handle(m);
  }
  FreeRing(root);
}

void PolygonSizer::OffsetChain(SweepEdge* first) {
  SweepEdge* last = first;
  while (last->chainNext != first) last = last->chainNext;
  const double d = distance_;
  Ends f = TraversalOf(first), l = TraversalOf(last);
  // Vertical sides have no piece: a height difference between one piece's end and the next one's
  // start means such a side lies between, and its far end is the neighbour to use.
  if (l.ey != f.sy) {
    current_ = OffsetVertex({l.ex, l.ey}, {f.sx, f.sy}, {f.ex, f.ey}, d, true);
  } else {
    current_ = OffsetVertex({l.sx, l.sy}, {f.sx, f.sy}, {f.ex, f.ey}, d, true);
  }
  SweepEdge* p = first;
  do {
    SweepEdge* next = p->chainNext;
    Ends a = TraversalOf(p), b = TraversalOf(next);
    if (a.ey != b.sy) {
      Vertex end = OffsetVertex({a.sx, a.sy}, {a.ex, a.ey}, {b.sx, b.sy}, d, true);
      if (end.x != current_.x || end.y != current_.y) {
        output_->AddMarkedEdge(current_.x, current_.y, end.x, end.y, p->direction);
      }
      Vertex start = OffsetVertex({a.ex, a.ey}, {b.sx, b.sy}, {b.ex, b.ey}, d, true);
      // The vertical side writes no edge, and x is taken from its first end to keep it vertical. A
      // square 0..100 grown by 10 gives (-10,-10) to (110,-10) and (110,110) to (-10,110).
      current_ = {end.x, start.y};
    } else {
      Vertex v = OffsetVertex({a.sx, a.sy}, {a.ex, a.ey}, {b.ex, b.ey}, d, true);
      if (v.x != current_.x || v.y != current_.y) {
        output_->AddMarkedEdge(current_.x, current_.y, v.x, v.y, p->direction);
      }
      current_ = v;
    }
    p = next;
  } while (p != first);
}

// Corner and octagonal modes work on the chain's vertex cycle: both ends of a vertical side count.
void PolygonSizer::VertexChain(SweepEdge* first) {
  vertices_.clear();
  SweepEdge* p = first;
  do {
    Ends t = TraversalOf(p);
    // The start is a new vertex only after a vertical side, so a square's two pieces give four
    // vertices.
    if (vertices_.empty() || vertices_.back().x != t.sx || vertices_.back().y != t.sy) {
      vertices_.push_back({t.sx, t.sy});
    }
    vertices_.push_back({t.ex, t.ey});
    p = p->chainNext;
  } while (p != first);
  if (vertices_.size() > 1 && vertices_.back().x == vertices_.front().x &&
      vertices_.back().y == vertices_.front().y) {
    vertices_.pop_back();
  }
  size_t n = vertices_.size();
  if (n < 3) return;
  auto at = [&](size_t i) { return vertices_[(i + n) % n]; };
  if (postMode_ == 2) {
    for (size_t i = 0; i < n; ++i) CornerVertex(at(i + n - 1), at(i), at(i + 1));
    return;
  }
  // This call writes nothing and only sets current_ to where vertex 0 is left; the last call
  // writes the closing side.
  OctagonalVertex(at(n - 1), at(0), at(1), false);
  for (size_t i = 1; i < n; ++i) OctagonalVertex(at(i - 1), at(i), at(i + 1), true);
  OctagonalVertex(at(n - 1), at(0), at(1), true);
}

// Writes a four-sided figure with one corner at v, two at distance_ along the sides or their
// extensions, and k opposite v. Both flags or neither pick convex corners, exactly one picks
// reflex ones. For sides (0,0) to (100,0) to (100,100), distance 10 and both flags it is (90,0),
// (100,0), (100,10), (90,10).
void PolygonSizer::CornerVertex(Vertex p, Vertex v, Vertex n) {
  double t = DirectionAngle(v.x - p.x, v.y - p.y);
  double o = DirectionAngle(n.x - v.x, n.y - v.y);
  double w = InteriorAngle(t, o);
  auto near = [&](double eighths) { return std::fabs(w - eighths * kPi / 4) < 1e-6; };
  bool right = near(2) || near(6);
  bool diagonal = near(1) || near(3) || near(5) || near(7);
  if (angleSelector_ == 1 && !right) return;
  if (angleSelector_ == 2 && !right && !diagonal) return;
  bool inside = cornerFlags_ & 1, inner = cornerFlags_ & 4;
  double a = distance_;
  double l1 = std::hypot(v.x - p.x, v.y - p.y), l2 = std::hypot(n.x - v.x, n.y - v.y);
  if (l1 == 0 || l2 == 0) return;
  Vertex u1{(v.x - p.x) / l1, (v.y - p.y) / l1}, u2{(n.x - v.x) / l2, (n.y - v.y) / l2};
  Vertex back{v.x - a * u1.x, v.y - a * u1.y}, ahead{v.x + a * u2.x, v.y + a * u2.y};
  Vertex backOut{v.x + a * u1.x, v.y + a * u1.y}, aheadIn{v.x - a * u2.x, v.y - a * u2.y};
  auto edge = [&](Vertex s, Vertex e) { output_->AddEdge(s.x, s.y, e.x, e.y); };
  if (inside && inner) {
    if (w > kPi) return;
    Vertex k = OffsetVertex(p, v, n, -a, false);
    edge(back, v), edge(v, ahead), edge(ahead, k), edge(k, back);
  } else if (inside) {
    if (w < kPi) return;
    Vertex k = OffsetVertex(p, v, n, -a, false);
    edge(v, backOut), edge(backOut, k), edge(k, aheadIn), edge(aheadIn, v);
  } else if (inner) {
    if (w < kPi) return;
    Vertex k = OffsetVertex(p, v, n, a, false);
    edge(v, back), edge(back, k), edge(k, ahead), edge(ahead, v);
  } else {
    if (w > kPi) return;
    Vertex k = OffsetVertex(p, v, n, a, false);
    edge(backOut, v), edge(v, aheadIn), edge(aheadIn, k), edge(k, backOut);
  }
}

void PolygonSizer::OctagonalVertex(Vertex p, Vertex v, Vertex n, bool emit) {
  double t = DirectionAngle(v.x - p.x, v.y - p.y);
  double o = DirectionAngle(n.x - v.x, n.y - v.y);
  double w = InteriorAngle(t, o);
  double r = std::fabs(static_cast<double>(distance_));
  bool cut = (std::fabs(w - kPi / 2) < 1e-6 && distance_ > 0) ||
             (std::fabs(w - 3 * kPi / 2) < 1e-6 && distance_ < 0);
  double l1 = std::hypot(v.x - p.x, v.y - p.y), l2 = std::hypot(n.x - v.x, n.y - v.y);
  // Each cut takes r from a side, so a length of 2r leaves room for one at both ends. With r = 10
  // the corner (100,0) between (0,0) and (100,100) becomes (90,0) and (100,10).
  if (cut && l1 >= 2 * r && l2 >= 2 * r && l1 > 0 && l2 > 0) {
    Vertex b{v.x - r * (v.x - p.x) / l1, v.y - r * (v.y - p.y) / l1};
    Vertex e{v.x + r * (n.x - v.x) / l2, v.y + r * (n.y - v.y) / l2};
    if (emit) {
      if (current_.x != b.x) output_->AddEdge(current_.x, current_.y, b.x, b.y);
      if (b.x != e.x) output_->AddEdge(b.x, b.y, e.x, e.y);
    }
    current_ = e;
    return;
  }
  if (emit && current_.x != v.x) output_->AddEdge(current_.x, current_.y, v.x, v.y);
  current_ = v;
}
