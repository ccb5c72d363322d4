// The outline of a path: a counter-clockwise loop of directed edges around the centre line (end caps,
// joins, an inner side that runs through each vertex) merged into one polygon by the polygon builder,
// and the cleaning of the centre line that precedes it.

#include <algorithm>
#include <cmath>
#include <new>

#include "editor/database/boundary.h"
#include "editor/database/path.h"
#include "geometry/bool_edge_list.h"
#include "geometry/polygon_builder.h"

namespace {

constexpr int kDefaultArcSteps = 100;
int g_arc_steps = kDefaultArcSteps;

// Angles as exact multiples of a quarter turn, so that right-angle turns compare exactly.
constexpr double kQuarter = 1.5707963267948966;
constexpr double kHalf = 2 * kQuarter;
constexpr double kThreeQuarters = 3 * kQuarter;
constexpr double kFull = 4 * kQuarter;
constexpr double kEighth = kQuarter / 2;
// Turn angles within this of a right angle count as one (diagonal right angles come out a few ulps off).
constexpr double kAngleTolerance = 1e-9;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator-(Vec a) { return {-a.x, -a.y}; }
Vec operator*(double f, Vec a) { return {f * a.x, f * a.y}; }
Vec ToVec(const Point& p) { return {double(p.x), double(p.y)}; }

// One segment's backward extension e (length h against the direction) and right-hand offset o.
struct Offsets {
  Vec d, e, o;
};

double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

bool Near(double a, double b) { return std::fabs(a - b) < kAngleTolerance; }

// Collinear in the outline's sense: both segments vertical, or neither and their atan slopes within
// 0.005 radians (direction ignored, so a reversal counts).
bool Collinear(const Point& a, const Point& b, const Point& c) {
  if (b.x == c.x && a.x == b.x) return true;
  if (b.x == c.x || a.x == b.x) return false;
  const double s1 = std::atan((double(c.y) - b.y) / (double(c.x) - b.x));
  const double s2 = std::atan((double(b.y) - a.y) / (double(b.x) - a.x));
  return std::fabs(s1 - s2) < 0.005;
}

double SlopeAngle(double dy, double dx) { return std::atan(dy / dx); }

class OutlineLoop {
 public:
  OutlineLoop(const CPath& path, double h) : path_(path), h_(h) {}

  std::vector<PathEdge> edges;

  void Add(Vec a, Vec b) { edges.push_back({a.x, a.y, b.x, b.y}); }

  Offsets SegmentOffsets(Vec d) const {
    Offsets r;
    r.d = d;
    CPath::SegmentOffsets(d.x, d.y, h_, &r.e.x, &r.e.y, &r.o.x, &r.o.y);
    return r;
  }

  // Extension vector rescaled to `length` (0 when e has no length).
  static Vec Rescaled(Vec e, double length) {
    const double n = std::hypot(e.x, e.y);
    return n > 0 ? (length / n) * e : Vec{};
  }

  void AddArc(Vec start, Vec end, Vec centre, double s, double t) {
    if (s == t) return;
    const double step = kFull / PathArcSteps();
    Vec prev = start;
    const auto chain = [&](double u) {
      Vec p{centre.x + h_ * std::cos(u), centre.y + h_ * std::sin(u)};
      Add(prev, p);
      prev = p;
    };
    double u = s + step;
    if (t > s) {
      for (; u < t; u += step) chain(u);
    } else {
      for (; u < kFull; u += step) chain(u);
      for (u -= kFull; u < t; u += step) chain(u);
    }
    Add(prev, end);
  }

  void StartCap(Vec p, const Offsets& s, int type) {
    const auto& ext = path_.GetExtensions();
    switch (type) {
      case 2:
        L = p - s.o + s.e;
        R = p + s.o + s.e;
        Add(L, R);
        break;
      case 4: {
        const Vec e = Rescaled(s.e, ext ? ext->first : 0);
        L = p - s.o + e;
        R = p + s.o + e;
        Add(L, R);
        break;
      }
      case 1:
        L = p - s.o;
        R = p + s.o;
        AddArc(L, R, p, PathDirectionAngle(-s.o.x, -s.o.y), PathDirectionAngle(s.o.x, s.o.y));
        break;
      default:
        L = p - s.o;
        R = p + s.o;
        Add(L, R);
        break;
    }
  }

  void EndCap(Vec p, const Offsets& s, int type) {
    const auto& ext = path_.GetExtensions();
    Vec shift{};
    if (type == 2) shift = -s.e;
    if (type == 4) shift = Rescaled(-s.e, ext ? ext->second : 0);
    if (type == 1) {
      Add(R, p + s.o);
      AddArc(p + s.o, p - s.o, p, PathDirectionAngle(s.o.x, s.o.y), PathDirectionAngle(-s.o.x, -s.o.y));
      Add(p - s.o, L);
      return;
    }
    Add(R, p + s.o + shift);
    Add(p + s.o + shift, p - s.o + shift);
    Add(p - s.o + shift, L);
  }

  void Join(Vec v, const Offsets& prev, const Offsets& next, int type) {
    double a = PathDirectionAngle(next.e.x, next.e.y) - PathDirectionAngle(-prev.e.x, -prev.e.y);
    if (a < 0) a += kFull;
    const Vec PL = v - prev.o, PR = v + prev.o, NL = v - next.o, NR = v + next.o;
    const bool round = type == 1;
    if (a == 0) return;  // an exact reversal adds nothing
    if (a == kHalf) {
      Add(PL, L);
      Add(R, PR);
      L = PL;
      R = PR;
      return;
    }
    if (a > kHalf) {  // left turn: the inner side is the left one
      const bool square = Near(a, kThreeQuarters) && !round;
      Vec C = square ? PL + prev.e : PL;
      Add(C, L);
      L = NL;
      if (square) {
        const Vec B = v + prev.e;
        Add(B, C);
        C = B;
      }
      Add(v, C);
      Add(NL, v);
      Add(R, PR);
      if (round) {
        R = NR;
        AddArc(PR, NR, v, PathDirectionAngle(prev.o.x, prev.o.y), PathDirectionAngle(next.o.x, next.o.y));
      } else if (a <= kThreeQuarters + kAngleTolerance) {
        const Vec M = LineIntersection(prev.d, next.d, PR, NR);
        Add(PR, M);
        Add(M, NR);
        R = NR;
      } else {
        const double c = std::cos(a);
        const Vec X = PR - c * prev.e;
        R = NR + c * next.e;
        Add(PR, X);
        Add(X, R);
      }
      return;
    }
    // Right turn: the outer side is the left one.
    Add(PL, L);
    if (round) {
      L = NL;
      AddArc(NL, PL, v, PathDirectionAngle(-next.o.x, -next.o.y), PathDirectionAngle(-prev.o.x, -prev.o.y));
    } else if (a >= kQuarter - kAngleTolerance) {
      L = NL;
      const Vec M = LineIntersection(-next.d, -prev.d, NL, PL);
      Add(M, PL);
      Add(NL, M);
    } else {
      const double c = std::cos(a);
      const Vec Y = PL - c * prev.e;
      L = NL + c * next.e;
      Add(Y, PL);
      Add(L, Y);
    }
    const bool square = Near(a, kQuarter) && !round;
    const Vec C = square ? PR + prev.e : PR;
    Add(R, C);
    R = NR;
    if (square) {
      const Vec B = v + prev.e;
      Add(C, B);
      Add(B, v);
    } else {
      Add(C, v);
    }
    Add(v, NR);
  }

  static Vec LineIntersection(Vec d1, Vec d2, Vec p1, Vec p2) {
    Vec out;
    LineIntersectionOf(d1.x, d1.y, d2.x, d2.y, p1.x, p1.y, p2.x, p2.y, &out.x, &out.y);
    return out;
  }

  Vec L, R;

 private:
  const CPath& path_;
  double h_;
};

}  // namespace

// --- free helpers ---

int PathArcSteps() { return std::clamp(g_arc_steps, 4, 10000); }
void SetPathArcSteps(int steps) { g_arc_steps = steps == 0 ? kDefaultArcSteps : steps; }

double PathDirectionAngle(double x, double y) {
  if (y == 0) return x > 0 ? 0.0 : kHalf;
  if (x == 0) return y > 0 ? kQuarter : kThreeQuarters;
  if (std::fabs(x) == std::fabs(y)) {
    if (x > 0) return y > 0 ? kEighth : 7 * kEighth;
    return y > 0 ? 3 * kEighth : 5 * kEighth;
  }
  double a = std::atan2(y, x);
  if (a < 0) a += kFull;
  return a;
}

bool LineIntersectionOf(double d1x, double d1y, double d2x, double d2y, double p1x, double p1y, double p2x,
                        double p2y, double* x, double* y) {
  const double den = d2x * d1y - d2y * d1x;
  if (den == 0) {
    *x = p1x;
    *y = p1y;
    return false;
  }
  const double u = ((p2y - p1y) * d2x - (p2x - p1x) * d2y) / den;
  *x = p1x + u * d1x;
  *y = p1y + u * d1y;
  return true;
}

namespace {

// One cleaning step after an append; `flags`, when given, runs beside the points so that every kept
// vertex keeps its own mark.
int DropRedundantAfterAppend(std::vector<Point>& list, std::vector<int32_t>* flags, int length) {
  while (length >= 2) {
    const size_t last = static_cast<size_t>(length) - 1;
    if (list[last] == list[last - 1]) return length - 1;
    if (length >= 3 && Collinear(list[last - 2], list[last - 1], list[last])) {
      list[last - 1] = list[last];
      if (flags) (*flags)[last - 1] = (*flags)[last];
      --length;
      continue;
    }
    break;
  }
  return length;
}

}  // namespace

int AppendPointDroppingRedundant(std::vector<Point>& list, int length) {
  return DropRedundantAfterAppend(list, nullptr, length);
}

// --- CPath ---

void CPath::SegmentOffsets(double dx, double dy, double h, double* ex, double* ey, double* ox, double* oy) {
  if (dx == 0) {
    *ex = 0;
    *ey = dy > 0 ? -h : h;
    *ox = dy > 0 ? h : -h;
    *oy = 0;
  } else if (dy == 0) {
    *ex = dx > 0 ? -h : h;
    *ey = 0;
    *ox = 0;
    *oy = dx > 0 ? -h : h;
  } else if (std::fabs(dx) == std::fabs(dy)) {
    const double k = 0.708 * h;
    *ex = -Sign(dx) * k;
    *ey = -Sign(dy) * k;
    *ox = Sign(dy) * k;
    *oy = -Sign(dx) * k;
  } else {
    const double s = h / std::sqrt(dx * dx + dy * dy) * 1.0014285714285713;
    *ex = -s * dx;
    *ey = -s * dy;
    *ox = s * dy;
    *oy = -s * dx;
  }
}

std::vector<PathEdge> CPath::OutlineEdges() const {
  const size_t n = centre_.size();
  if (n < 2 || width_ == 0) return {};
  size_t first = 0;
  while (first + 1 < n && centre_[first] == centre_[first + 1]) ++first;
  if (first + 1 >= n) return {};  // every point the same: no direction to build on
  // Negative widths are not meaningful; unknown types are built as square ends.
  const double h = std::fabs(static_cast<double>(width_)) / 2;
  const int type = (type_ == 1 || type_ == 2 || type_ == 4) ? type_ : 0;
  OutlineLoop loop(*this, h);
  Offsets prev = loop.SegmentOffsets(ToVec(centre_[first + 1]) - ToVec(centre_[first]));
  loop.StartCap(ToVec(centre_[first]), prev, type);
  for (size_t i = first + 1; i + 1 < n; ++i) {
    const Vec d = ToVec(centre_[i + 1]) - ToVec(centre_[i]);
    if (d.x == 0 && d.y == 0) continue;
    const Offsets next = loop.SegmentOffsets(d);
    loop.Join(ToVec(centre_[i]), prev, next, type);
    prev = next;
  }
  loop.EndCap(ToVec(centre_[n - 1]), prev, type);
  return std::move(loop.edges);
}

void CPath::BuildOutline() {
  const size_t n = centre_.size();
  if (n < 2) return;
  if (width_ == 0) {
    std::vector<Point> out(centre_);
    for (size_t i = n - 1; i-- > 0;) out.push_back(centre_[i]);
    outline_ = std::move(out);
    RecalcBox();
    return;
  }
  const std::vector<PathEdge> loop = OutlineEdges();
  if (loop.empty()) return;
  BoolEdgeList edges;
  edges.Reserve(static_cast<int>(loop.size()));
  for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
  std::vector<BuiltObject> built;
  PolygonBuilder builder;
  builder.Build(edges, built, layer_, group_);
  edges.Clear(1);
  if (built.size() != 1) return;
  const BuiltObject& b = built[0];
  if (b.kind == kOutlineRectangle) {
    const Rect& r = b.box;
    outline_ = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}};
  } else {
    if (b.points.size() < 4) return;
    CBoundary polygon;
    Point* pts = new (std::nothrow) Point[b.points.size()];
    if (!pts) return;
    std::copy(b.points.begin(), b.points.end(), pts);
    polygon.AdoptVertices(pts, static_cast<int>(b.points.size()));
    polygon.RemoveRedundantVertices();
    outline_.assign(polygon.GetVertices(), polygon.GetVertices() + polygon.GetVertexCount());
  }
  RecalcBox();
}

int CPath::RemoveRedundantPoints() {
  if (centre_.empty()) return 0;
  // Marks that do not run beside the points cannot be kept in step; they are dropped.
  const bool marked = flags_.size() == centre_.size();
  if (!marked) flags_.clear();
  std::vector<Point> list;
  std::vector<int32_t> marks;
  list.reserve(centre_.size());
  int length = 0;
  for (size_t i = 0; i < centre_.size(); ++i) {
    list.resize(static_cast<size_t>(length));
    list.push_back(centre_[i]);
    if (marked) {
      marks.resize(static_cast<size_t>(length));
      marks.push_back(flags_[i]);
    }
    length = DropRedundantAfterAppend(list, marked ? &marks : nullptr, length + 1);
  }
  list.resize(static_cast<size_t>(length));
  centre_ = std::move(list);
  if (marked) {
    marks.resize(static_cast<size_t>(length));
    flags_ = std::move(marks);
  }
  return 1;
}

void CPath::Rebuild() {
  RemoveRedundantPoints();
  BuildOutline();
}

int CPath::RemoveSpikes() {
  const size_t n = centre_.size();
  if (n < 3) return 0;
  const auto mul = [](int64_t a, int64_t b) { return static_cast<double>(a) * static_cast<double>(b); };
  std::vector<bool> drop(n, false);
  size_t dropped = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const Point& a = centre_[i - 1];
    const Point& c = centre_[i];
    const Point& b = centre_[i + 1];
    bool remove = false;
    if (a == c) {
      if (i == 1) {
        remove = true;
      } else {
        const Point& q = centre_[i - 2];
        remove = std::fabs(SlopeAngle(double(q.y) - c.y, double(q.x) - c.x) -
                           SlopeAngle(double(c.y) - b.y, double(c.x) - b.x)) < 0.005 &&
                 mul(int64_t(q.y) - c.y, int64_t(c.y) - b.y) < 0;
      }
    } else if (a.x == c.x) {
      remove = b.x == c.x && mul(int64_t(c.y) - b.y, int64_t(a.y) - c.y) < 0;
    } else if (a.y == c.y) {
      remove = b.y == c.y && mul(int64_t(c.x) - b.x, int64_t(a.x) - c.x) < 0;
    } else if (b.x == c.x) {
      remove = b == c;
    } else {
      remove = std::fabs(SlopeAngle(double(a.y) - c.y, double(a.x) - c.x) -
                         SlopeAngle(double(c.y) - b.y, double(c.x) - b.x)) < 0.005 &&
               mul(int64_t(a.y) - c.y, int64_t(c.y) - b.y) < 0;
    }
    if (remove) {
      drop[i] = true;
      ++dropped;
    }
  }
  if (dropped == 0 || n - dropped < 2) return 0;
  const bool marked = flags_.size() == n;
  std::vector<Point> kept;
  std::vector<int32_t> marks;
  kept.reserve(n - dropped);
  for (size_t i = 0; i < n; ++i) {
    if (drop[i]) continue;
    kept.push_back(centre_[i]);
    if (marked) marks.push_back(flags_[i]);
  }
  centre_ = std::move(kept);
  flags_ = std::move(marks);
  return 1;
}

void CPath::RemoveSpikesAndBuildOutline() {
  RemoveSpikes();
  BuildOutline();
}
