// Random small inputs against independent oracles: per-pixel windings of the inputs for rectilinear
// shapes on a coarse grid (shared edges, collinear overlaps, touching corners, zero-width boxes and
// self-crossing outlines come up all the time there), area identities for slanted shapes, and the
// stretch-wise sweep against the reference sweep that classifies every active edge at every column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/exact_math.h"
#include "geometry/layer_edge_classifier.h"
#include "geometry/polygon_builder.h"
#include "geometry/polygon_checker.h"
#include "platform/base/text.h"

namespace {

constexpr int kGrid = 8;

struct Shape {
  std::vector<Point> points;  // closed
  BoolOutline outline;
};

using Shapes = std::vector<Shape>;

void Finish(Shape& s) {
  s.outline.kind = kOutlinePolygon;
  s.outline.points = s.points.data();
  s.outline.count = static_cast<int>(s.points.size());
}

// A box (possibly of zero width or height) or a closed rectilinear walk that may cross itself, in
// either orientation.
Shape RandomRectilinear(std::mt19937& rng) {
  std::uniform_int_distribution<int> c(0, kGrid);
  Shape s;
  if (rng() % 2) {
    int l = c(rng), b = c(rng), r = c(rng), t = c(rng);
    s.points = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
  } else {
    int n = 2 + rng() % 3;
    Point p{c(rng), c(rng)};
    s.points.push_back(p);
    for (int i = 0; i < n; ++i) {
      Point q{c(rng), p.y};
      s.points.push_back(q);
      p = {q.x, c(rng)};
      s.points.push_back(p);
    }
    s.points.push_back({s.points[0].x, p.y});
    s.points.push_back(s.points[0]);
  }
  if (rng() % 2) std::reverse(s.points.begin(), s.points.end());
  return s;
}

Shape RandomSlanted(std::mt19937& rng) {
  std::uniform_int_distribution<int> c(0, 40);
  Shape s;
  int n = 3 + rng() % 3;
  for (int i = 0; i < n; ++i) s.points.push_back({c(rng), c(rng)});
  s.points.push_back(s.points[0]);
  return s;
}

// Winding of a closed list at (px, py), the list normalised counter-clockwise as the engine does.
int Winding(const std::vector<Point>& pts, double px, double py) {
  int w = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point& a = pts[i];
    const Point& b = pts[i + 1];
    if ((a.y <= py) != (b.y <= py)) {
      double x = a.x + (py - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      if (x > px) w += b.y > a.y ? 1 : -1;
    }
  }
  return BooleanEngine::IsPointListCounterClockwise(pts.data(), static_cast<int>(pts.size())) ? w : -w;
}

// Winding of result edges at a point: direction-1 edges below count +1, direction-2 edges -1.
int ResultWinding(const BoolEdgeList& list, double px, double py) {
  int w = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    if (!(e.x1 < px && px < e.x2)) continue;
    double y = e.y1 + (e.y2 - e.y1) * (px - e.x1) / (e.x2 - e.x1);
    if (y < py) w += e.direction == 1 ? 1 : -1;
  }
  return w;
}

int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

enum Op { kUnion, kAnd, kSubtract, kXor };

// The engine's rule: the combined state sign(w1) + sign(w2) (the subtrahend counted negative) at or
// above 1 (union, difference) or 2 (intersection); so negatively wound parts of a self-crossing
// operand count as outside, except in a subtrahend, where they add. The symmetric difference is the
// union of both differences: the two signs differ.
bool InsideBy(Op op, int w1, int w2) {
  if (op == kUnion) return w1 + w2 > 0;
  if (op == kAnd) return Sign(w1) + Sign(w2) >= 2;
  if (op == kXor) return Sign(w1) != Sign(w2);
  return Sign(w1) + Sign(-w2) >= 1;
}

bool OracleInside(Op op, const Shapes& a, const Shapes& b, double px, double py) {
  int w1 = 0, w2 = 0;
  for (const Shape& s : a) w1 += Winding(s.points, px, py);
  for (const Shape& s : b) w2 += Winding(s.points, px, py);
  return InsideBy(op, w1, w2);
}

BoolOutlineList Outlines(const Shapes& s) {
  BoolOutlineList out;
  for (const Shape& x : s) out.push_back(&x.outline);
  return out;
}

void RunOp(Op op, const Shapes& a, const Shapes& b, bool fullScan, BoolEdgeList& out) {
  BooleanOperator engine;
  engine.SetFullColumnScan(fullScan);
  if (op == kUnion) {
    engine.OrLists(Outlines(a), Outlines(b), out);
  } else if (op == kAnd) {
    engine.AndLists(Outlines(a), Outlines(b), out);
  } else if (op == kXor) {
    engine.XorLists(Outlines(a), Outlines(b), out);
  } else {
    engine.Subtract(Outlines(a), Outlines(b), out);
  }
}

std::vector<std::string> Texts(const BoolEdgeList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    out.push_back(platform::StrFormat("%.17g,%.17g-%.17g,%.17g/%d", e.x1, e.y1, e.x2, e.y2, e.direction));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Area enclosed by result edges: inside lies above direction-1 edges and below direction-2 edges.
double ResultArea(const BoolEdgeList& list) {
  double area = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    area += (e.direction == 2 ? 1 : -1) * (e.x2 - e.x1) * (e.y1 + e.y2) / 2;
  }
  return area;
}

std::string Describe(const Shapes& a, const Shapes& b) {
  std::string text = "A:";
  for (const Shape& s : a) text += " " + ToText(s.points.data(), static_cast<int>(s.points.size()));
  text += " B:";
  for (const Shape& s : b) text += " " + ToText(s.points.data(), static_cast<int>(s.points.size()));
  return text;
}

TEST(BooleanRandomTest, RectilinearAgainstPixelWindings) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    Shapes a(1 + rng() % 3), b(1 + rng() % 2);
    for (Shape& s : a) s = RandomRectilinear(rng);
    for (Shape& s : b) s = RandomRectilinear(rng);
    for (Shape& s : a) Finish(s);
    for (Shape& s : b) Finish(s);
    Op op = static_cast<Op>(round % 4);
    // Built polygons of proper boxes must be valid, also beside outlines on one line (boxes of no
    // width or height among them), which enclose nothing and so must leave no bridge or spike behind;
    // other degenerate inputs may leave spikes.
    bool properBoxes = true;
    for (const Shapes* list : {&a, &b}) {
      for (const Shape& s : *list) {
        const auto& p = s.points;
        bool oneLine = std::all_of(p.begin(), p.end(), [&](const Point& q) { return q.x == p[0].x; }) ||
                       std::all_of(p.begin(), p.end(), [&](const Point& q) { return q.y == p[0].y; });
        properBoxes = properBoxes && (oneLine || (p.size() == 5 && p[0].x != p[1].x && p[1].y != p[2].y));
      }
    }
    BoolEdgeList out, reference;
    RunOp(op, a, b, false, out);
    RunOp(op, a, b, true, reference);
    ASSERT_EQ(Texts(out), Texts(reference)) << "op " << op << " " << Describe(a, b);

    PolygonBuilder builder;
    std::vector<BuiltObject> objects;
    BoolEdgeList copy;
    copy.AppendFiltered(out, 0);
    builder.Build(copy, objects, 0, 0);
    ASSERT_EQ(builder.UnjoinedHoleCount(), 0) << Describe(a, b);
    std::vector<std::vector<Point>> polygons;
    for (const BuiltObject& o : objects) {
      if (o.kind == kOutlineRectangle) {
        polygons.push_back({{o.box.left, o.box.bottom}, {o.box.right, o.box.bottom}, {o.box.right, o.box.top},
                            {o.box.left, o.box.top}, {o.box.left, o.box.bottom}});
      } else {
        polygons.push_back(o.points);
        BoolOutline view;
        view.points = o.points.data();
        view.count = static_cast<int>(o.points.size());
        PolygonChecker checker;
        if (properBoxes) {
          EXPECT_EQ(checker.Check({&view}, 1), 0)
            << "op " << op << " " << Describe(a, b) << " built " << ToText(view.points, view.count);
        }
      }
    }
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        double px = i + 0.5, py = j + 0.5;
        int expected = OracleInside(op, a, b, px, py) ? 1 : 0;
        ASSERT_EQ(ResultWinding(out, px, py), expected)
            << "op " << op << " at " << px << "," << py << " " << Describe(a, b);
        int covered = 0;
        for (const auto& p : polygons) covered += Winding(p, px, py) != 0;
        ASSERT_EQ(covered, expected) << "built, op " << op << " at " << px << "," << py << " " << Describe(a, b);
      }
    }
  }
}

TEST(BooleanRandomTest, SlantedAreaIdentities) {
  std::mt19937 rng(777);
  for (int round = 0; round < 1500; ++round) {
    Shapes a(1), b(1);
    a[0] = RandomSlanted(rng);
    b[0] = RandomSlanted(rng);
    // Simple outlines only, so that each operand's area is its shoelace area.
    Finish(a[0]);
    Finish(b[0]);
    PolygonChecker checker;
    if (checker.Check({&a[0].outline}, 0) || checker.Check({&b[0].outline}, 0)) continue;
    BoolEdgeList u, n, d, x, ua, ub;
    RunOp(kUnion, a, b, false, u);
    RunOp(kAnd, a, b, false, n);
    RunOp(kSubtract, a, b, false, d);
    RunOp(kXor, a, b, false, x);
    RunOp(kUnion, a, {}, false, ua);
    RunOp(kUnion, b, {}, false, ub);
    double areaA = ResultArea(ua), areaB = ResultArea(ub);
    double shoelace = std::fabs(static_cast<double>(ShoelaceSum(a[0].points.data(), a[0].outline.count))) / 2;
    EXPECT_NEAR(areaA, shoelace, 1e-6) << Describe(a, b);
    EXPECT_NEAR(ResultArea(u) + ResultArea(n), areaA + areaB, 1e-6) << Describe(a, b);
    EXPECT_NEAR(ResultArea(d) + ResultArea(n), areaA, 1e-6) << Describe(a, b);
    EXPECT_NEAR(ResultArea(x) + ResultArea(n), ResultArea(u), 1e-6) << Describe(a, b);
    BoolEdgeList reference;
    RunOp(kUnion, a, b, true, reference);
    EXPECT_EQ(Texts(u), Texts(reference)) << Describe(a, b);
  }
}

TEST(BooleanRandomTest, ReusedEngineMatchesFreshEngine) {
  std::mt19937 rng(99);
  BooleanOperator reused;
  PolygonBuilder reusedBuilder;
  for (int round = 0; round < 400; ++round) {
    Shapes a(2), b(1);
    for (Shape& s : a) s = RandomRectilinear(rng);
    b[0] = RandomSlanted(rng);
    for (Shape& s : a) Finish(s);
    Finish(b[0]);
    BoolEdgeList fresh, again;
    Op op = static_cast<Op>(round % 4);
    RunOp(op, a, b, false, fresh);
    if (op == kUnion) reused.OrLists(Outlines(a), Outlines(b), again);
    else if (op == kAnd) reused.AndLists(Outlines(a), Outlines(b), again);
    else if (op == kXor) reused.XorLists(Outlines(a), Outlines(b), again);
    else reused.Subtract(Outlines(a), Outlines(b), again);
    ASSERT_EQ(Texts(again), Texts(fresh));
    std::vector<BuiltObject> one, two;
    PolygonBuilder freshBuilder;
    BoolEdgeList loops;
    freshBuilder.Build(fresh, one, 0, 0);
    reusedBuilder.BuildEdgeLoops(again, loops);  // runs under another order before the build
    reusedBuilder.Build(again, two, 0, 0);
    ASSERT_EQ(one.size(), two.size());
    for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i].points, two[i].points);
  }
}

// Exact rationals in 128 bits for the slab oracle (the random coordinates are small enough that no
// product of the oracle comes near the range).
struct Q {
  __int128 n = 0, d = 1;
};

__int128 Gcd(__int128 a, __int128 b) {
  if (a < 0) a = -a;
  while (b) {
    __int128 t = a % b;
    a = b;
    b = t < 0 ? -t : t;
  }
  return a ? a : 1;
}

Q Make(__int128 n, __int128 d) {
  if (d < 0) n = -n, d = -d;
  __int128 g = Gcd(n, d);
  return {n / g, d / g};
}
Q operator+(Q a, Q b) { return Make(a.n * b.d + b.n * a.d, a.d * b.d); }
Q operator-(Q a, Q b) { return Make(a.n * b.d - b.n * a.d, a.d * b.d); }
Q operator*(Q a, Q b) { return Make(a.n * b.n, a.d * b.d); }
bool operator<(Q a, Q b) { return a.n * b.d < b.n * a.d; }
bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }
long double ToLong(Q a) { return static_cast<long double>(a.n) / static_cast<long double>(a.d); }

struct OracleEdge {
  Point a, b;  // a.x < b.x
  int operand;
  int sign;  // +1 when the (counter-clockwise normalised) outline runs left to right here
};

Q HeightAt(const OracleEdge& e, Q x) {
  return Q{e.a.y, 1} + Make(e.b.y - e.a.y, e.b.x - e.a.x) * (x - Q{e.a.x, 1});
}

// Exact area of the operation's result: slabs between every vertex x and every crossing x, in each
// slab the edges ordered by height at its middle and the exact windings between neighbours.
long double SlabArea(Op op, bool merge, const Shapes& a, const Shapes& b) {
  std::vector<OracleEdge> edges;
  for (int operand : {1, 2}) {
    for (const Shape& s : operand == 1 ? a : b) {
      int orient = BooleanEngine::IsPointListCounterClockwise(s.points.data(), static_cast<int>(s.points.size()))
                       ? 1 : -1;
      for (size_t i = 0; i + 1 < s.points.size(); ++i) {
        Point p = s.points[i], q = s.points[i + 1];
        if (p.x == q.x) continue;
        int sign = p.x < q.x ? orient : -orient;
        if (p.x > q.x) std::swap(p, q);
        edges.push_back({p, q, operand, sign});
      }
    }
  }
  std::vector<Q> xs;
  for (const OracleEdge& e : edges) xs.push_back({e.a.x, 1}), xs.push_back({e.b.x, 1});
  for (size_t i = 0; i < edges.size(); ++i) {
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const OracleEdge &p = edges[i], &q = edges[j];
      __int128 pdx = p.b.x - p.a.x, pdy = p.b.y - p.a.y, qdx = q.b.x - q.a.x, qdy = q.b.y - q.a.y;
      __int128 d = qdx * pdy - pdx * qdy;
      if (d == 0) continue;
      __int128 num = qdx * (q.a.y - p.a.y) - qdy * (q.a.x - p.a.x);
      Q x = Make(p.a.x * d + pdx * num, d);
      if (x < Q{std::max(p.a.x, q.a.x), 1} || Q{std::min(p.b.x, q.b.x), 1} < x) continue;
      xs.push_back(x);
    }
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  long double area = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    Q xa = xs[k], xb = xs[k + 1], mid = (xa + xb) * Q{1, 2};
    std::vector<const OracleEdge*> span;
    for (const OracleEdge& e : edges) {
      if (!(xa < Q{e.a.x, 1}) && !(Q{e.b.x, 1} < xb)) span.push_back(&e);
    }
    std::sort(span.begin(), span.end(),
              [&](const OracleEdge* p, const OracleEdge* q) { return HeightAt(*p, mid) < HeightAt(*q, mid); });
    int w1 = 0, w2 = 0;
    for (size_t i = 0; i + 1 < span.size(); ++i) {
      (span[i]->operand == 1 ? w1 : w2) += span[i]->sign;
      bool inside = merge ? w1 > 0 : InsideBy(op, w1, w2);
      if (!inside) continue;
      Q h = (HeightAt(*span[i + 1], xa) - HeightAt(*span[i], xa)) + (HeightAt(*span[i + 1], xb) - HeightAt(*span[i], xb));
      area += ToLong((xb - xa) * h * Q{1, 2});
    }
  }
  return area;
}

// Random slanted operands (several outlines each, simple ones, so that the winding rules of
// self-crossing outlines stay out of it) against the exact slab oracle: the result's area, its winding
// at off-grid sample points, and the built polygons' area within the rounding of their vertices.
TEST(BooleanRandomTest, SlantedAgainstExactSlabs) {
  std::mt19937 rng(2718);
  int checked = 0;
  for (int round = 0; round < 3750; ++round) {
    Shapes a(1 + rng() % 3), b(1 + rng() % 2);
    bool simple = true;
    for (Shapes* list : {&a, &b}) {
      for (Shape& s : *list) {
        s = RandomSlanted(rng);
        Finish(s);
        PolygonChecker checker;
        simple = simple && checker.Check({&s.outline}, 0) == 0;
      }
    }
    if (!simple) continue;
    ++checked;
    int kind = round % 5;  // AND, OR, NOT, merge of all outlines as one operand, XOR
    if (kind == 3) {
      a.insert(a.end(), b.begin(), b.end());
      b.clear();
      for (Shape& s : a) Finish(s);
    }
    const Op ops[] = {kAnd, kUnion, kSubtract, kSubtract, kXor};
    Op op = ops[kind];
    BoolEdgeList out;
    if (kind == 3) {
      BooleanOperator engine;
      engine.MergeObjects(Outlines(a), out);
    } else {
      RunOp(op, a, b, false, out);
    }
    long double exact = SlabArea(op, kind == 3, a, b);
    ASSERT_NEAR(ResultArea(out), static_cast<double>(exact), 1e-9 * std::max<long double>(1, exact))
        << "kind " << kind << " " << Describe(a, b);
    std::uniform_real_distribution<double> c(0, 40);
    for (int sample = 0; sample < 40; ++sample) {
      double px = c(rng), py = c(rng);
      bool nearEdge = false;
      int w1 = 0, w2 = 0;
      for (int operand : {1, 2}) {
        if (operand == 2 && kind == 3) break;
        for (const Shape& s : operand == 1 ? a : b) {
          for (size_t i = 0; i + 1 < s.points.size(); ++i) {
            double dx = s.points[i + 1].x - s.points[i].x, dy = s.points[i + 1].y - s.points[i].y;
            double t = std::clamp(((px - s.points[i].x) * dx + (py - s.points[i].y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            nearEdge = nearEdge || std::hypot(px - s.points[i].x - t * dx, py - s.points[i].y - t * dy) < 1e-6;
          }
          (operand == 1 ? w1 : w2) += Winding(s.points, px, py);
        }
      }
      if (nearEdge) continue;
      bool inside = kind == 3 ? w1 > 0 : InsideBy(op, w1, w2);
      ASSERT_EQ(ResultWinding(out, px, py), inside ? 1 : 0)
          << "kind " << kind << " at " << px << "," << py << " " << Describe(a, b);
    }
    PolygonBuilder builder;
    std::vector<BuiltObject> objects;
    BoolEdgeList copy;
    copy.AppendFiltered(out, 0);
    builder.Build(copy, objects, 0, 0);
    double built = 0, perimeter = 0;
    for (const BuiltObject& o : objects) {
      if (o.kind == kOutlineRectangle) {
        built += double(o.box.right - o.box.left) * (o.box.top - o.box.bottom);
        continue;
      }
      built += static_cast<double>(ShoelaceSum(o.points.data(), static_cast<int>(o.points.size()))) / 2;
    }
    for (int i = 0; i < out.GetSize(); ++i) {
      const BoolEdge& e = *out.GetAt(i);
      perimeter += std::hypot(e.x2 - e.x1, e.y2 - e.y1);
    }
    EXPECT_NEAR(built, static_cast<double>(exact), 0.75 * perimeter + 1) << "kind " << kind << " " << Describe(a, b);
  }
  EXPECT_GT(checked, 500);
}

// Frames with many holes (touching, overlapping, slanted, islands inside holes): the indexed search of
// cut targets must give exactly the cuts of the walk over the region's pieces.
TEST(BooleanRandomTest, IndexedHoleJoiningMatchesTheWalk) {
  std::mt19937 rng(4242);
  // The last rounds hold thousands of holes, enough pieces for the index to sort its columns by radix.
  for (int round = 0; round < 404; ++round) {
    const bool large = round >= 400;
    const int field = large ? 3000 : 60;
    Shapes frame(1), holes(large ? 1500 : 4 + rng() % 20);
    frame[0].points = {{0, 0}, {field, 0}, {field, field}, {0, field}, {0, 0}};
    std::uniform_int_distribution<int> c(1, field - 5), side(1, large ? 30 : 6);
    for (Shape& h : holes) {
      int l = c(rng), b = c(rng), r = l + side(rng), t = b + side(rng);
      // Two large rounds stay rectilinear: slanted holes cross off the grid, where the index sorts
      // its columns by comparison.
      if ((!large || round >= 402) && rng() % 4 == 0) {
        int dy = static_cast<int>(rng() % 3), dx = static_cast<int>(rng() % 3);
        h.points = {{l, b}, {r, b + dy}, {l + dx, t}, {l, b}};
      } else {
        h.points = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
      }
    }
    Finish(frame[0]);
    for (Shape& h : holes) Finish(h);
    BoolEdgeList result;
    RunOp(kSubtract, frame, holes, false, result);
    if (round % 3 == 0) {
      // Islands inside some holes.
      BoolOutline island;
      island.kind = kOutlineRectangle;
      island.box = {holes[0].points[0].x, holes[0].points[0].y, holes[0].points[0].x + 1,
                    holes[0].points[0].y + 1};
      BooleanEngine::AddObjectEdges(result, island);
      BoolEdgeList merged;
      BooleanOperator op;
      op.MergeEdges(result, merged);
      result.TakeFrom(merged);
    }
    // The walk, the index's tree, and the index's sweep where the region allows it.
    std::vector<BuiltObject> built[3];
    for (int way = 0; way < 3; ++way) {
      BoolEdgeList copy;
      copy.AppendFiltered(result, 0);
      PolygonBuilder builder;
      builder.SetHoleIndexMinimum(way == 0 ? 1 << 30 : 0);
      builder.SetHoleSweepMaximum(way == 1 ? 0 : 512);
      builder.Build(copy, built[way], 0, 0);
      EXPECT_EQ(builder.UnjoinedHoleCount(), 0) << Describe(frame, holes);
    }
    for (int way = 1; way < 3; ++way) {
      ASSERT_EQ(built[0].size(), built[way].size()) << Describe(frame, holes);
      for (size_t i = 0; i < built[0].size(); ++i)
        ASSERT_EQ(built[0][i].points, built[way][i].points) << "way " << way << " " << Describe(frame, holes);
    }
  }
}

// The checker and the classifier read windings and neighbours of records outside the stretches a
// column touches; their answers must not depend on it.
TEST(BooleanRandomTest, CheckerAndClassifierMatchTheFullColumnSweep) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 1500; ++round) {
    Shape s = round % 2 ? RandomSlanted(rng) : RandomRectilinear(rng);
    Finish(s);
    for (int allowTouch : {0, 1}) {
      PolygonChecker stretched, full;
      full.SetFullColumnScan(true);
      ASSERT_EQ(stretched.Check({&s.outline}, allowTouch), full.Check({&s.outline}, allowTouch))
          << ToText(s.points.data(), s.outline.count);
      ASSERT_EQ(stretched.Flags(), full.Flags()) << ToText(s.points.data(), s.outline.count);
    }
    // Two layers of loops as the real-time check hands them over: merged, with vertical sides. Only
    // rectilinear ones: slanted collinear pieces meet at equal heights by the chance of rounding, and a
    // sweep that looks at more columns meets them more often.
    if (round % 2) continue;
    BoolEdgeList layers[2];
    for (int l = 0; l < 2; ++l) {
      Shapes boxes(1 + rng() % 3);
      for (Shape& b : boxes) b = RandomRectilinear(rng);
      for (Shape& b : boxes) Finish(b);
      BoolEdgeList merged;
      RunOp(kUnion, boxes, {}, false, merged);
      PolygonBuilder loops;
      if (merged.GetSize()) loops.BuildEdgeLoops(merged, layers[l]);
      for (int i = 0; i < layers[l].GetSize(); ++i) {
        layers[l].GetAt(i)->SetName(platform::StrFormat("%c%d", 'A' + l, layers[l].GetAt(i)->sourceId).c_str());
      }
    }
    auto classify = [&](bool fullScan) {
      LayerEdgeClassifier classifier;
      classifier.SetFullColumnScan(fullScan);
      BoolEdgeList out[2];
      classifier.ClassifyEdges(layers[0], layers[1], out[0], out[1], 1);
      std::vector<std::string> texts;
      for (int l = 0; l < 2; ++l) {
        for (int i = 0; i < out[l].GetSize(); ++i) {
          const BoolEdge& e = *out[l].GetAt(i);
          texts.push_back(platform::StrFormat("%d %.17g,%.17g-%.17g,%.17g/%d c%d %s", l, e.x1, e.y1, e.x2, e.y2,
                                              e.direction, e.classCode, e.Name() ? e.Name() : "-"));
        }
      }
      std::sort(texts.begin(), texts.end());
      return texts;
    };
    ASSERT_EQ(classify(false), classify(true)) << round;
  }
}

}  // namespace

namespace {

Shape Closed(std::vector<Point> pts) {
  Shape s;
  s.points = std::move(pts);
  s.points.push_back(s.points.front());
  return s;
}

}  // namespace

// A side along a film's side, crossed off the grid: at the rounded crossing it must keep its place, or MINUS loses or keeps area.
TEST(BooleanRandomTest, SidesAlongEachOtherCrossedOffTheGrid) {
  struct Case {
    Shapes pieces, films;
    double px, py;  // a point off every side, and whether the difference holds it
    bool inside;
  };
  const std::vector<Case> cases{
      // Two triangles less a film along the first one's upper side and a thin triangle crossing it: the
      // second triangle was lost.
      {{Closed({{44500, 66}, {44500, 187}, {44250, 399}}), Closed({{44750, 66}, {44750, 187}, {44500, 187}})},
       {Closed({{44000, 181}, {44250, 399}, {44500, 187}, {44250, 448}, {43750, 443}}), Closed({{43400, 380}, {45600, 420}, {43400, 420}})},
       44700, 170, true},
      // Openings along a surface less two films following it and a flat film: the box
      // 44500..44750 x 187..380, in none of the pieces, was kept.
      {{Closed({{44250, 278}, {44500, 66}, {44500, 187}, {44250, 399}}), Closed({{44500, 66}, {44750, 66}, {44750, 187}, {44500, 187}}),
        Closed({{44750, 66}, {45000, 183}, {45000, 328}, {44750, 211}}), Closed({{45000, 183}, {45250, 183}, {45250, 328}, {45000, 328}}),
        Closed({{45250, 183}, {45500, 201}, {45500, 346}, {45250, 328}})},
       {Closed({{43500, 367}, {43750, 394}, {44000, 181}, {44250, 399}, {44500, 187}, {44750, 187}, {45000, 304}, {45250, 304}, {45500, 322},
                {45500, 371}, {45250, 353}, {45000, 353}, {44750, 236}, {44500, 236}, {44250, 448}, {44000, 230}, {43750, 443}, {43500, 416}}),
        Closed({{43500, 246}, {43750, 273}, {44000, 60}, {44250, 278}, {44500, 66}, {44750, 66}, {45000, 183}, {45250, 183}, {45500, 201},
                {45500, 280}, {45250, 262}, {45000, 262}, {44750, 145}, {44500, 145}, {44250, 357}, {44000, 139}, {43750, 352}, {43500, 325}}),
        Closed({{43400, 380}, {45600, 380}, {45600, 420}, {43400, 420}})},
       44600.5, 300.5, false},
  };
  for (Case c : cases) {
    for (Shapes* list : {&c.pieces, &c.films})
      for (Shape& s : *list) Finish(s);
    BoolEdgeList out;
    RunOp(kSubtract, c.pieces, c.films, false, out);
    const long double exact = SlabArea(kSubtract, false, c.pieces, c.films);
    EXPECT_NEAR(ResultArea(out), double(exact), 1e-6 * double(exact)) << Describe(c.pieces, c.films);
    EXPECT_EQ(ResultWinding(out, c.px, c.py), c.inside ? 1 : 0) << Describe(c.pieces, c.films);
  }
}

namespace {

// Openings less films along their surface and a band, the surface starting at x = origin, against the
// slab oracle for 1000 seeds.
void CheckFilmsAlongASurface(int origin) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    std::mt19937 rng(seed);
    const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int segments = draw(3, 8);
    const int w = draw(0, 1) ? 25 : 250, hy = w == 25 ? 30 : 300;
    std::vector<Point> surface;
    for (int k = 0; k <= segments; ++k) surface.push_back({origin + k * w, k && draw(0, 1) ? surface.back().y : draw(0, hy)});
    Shapes pieces;
    for (int k = 0; k < segments; ++k) {
      if (draw(0, 3) == 0) continue;
      const int depth = draw(hy / 6, hy);
      Point a = surface[size_t(k)], b = surface[size_t(k + 1)];
      pieces.push_back(Closed({a, b, {b.x, b.y + depth}, {a.x, a.y + depth}}));
    }
    if (pieces.empty()) continue;
    Shapes films;
    for (int film = 0; film < 2; ++film) {
      const int above = draw(0, 1) ? 0 : draw(hy / 10, hy / 2), below = above + draw(hy / 15, hy / 3);
      std::vector<Point> outline;
      for (const Point& q : surface) outline.push_back({q.x, q.y + above});
      for (size_t k = surface.size(); k-- > 0;) outline.push_back({surface[k].x, surface[k].y + below});
      films.push_back(Closed(std::move(outline)));
    }
    const int y0 = draw(0, hy + hy / 2), y1 = y0 + draw(1, hy / 4);
    const int left = origin - w / 2, right = origin + segments * w + w / 2;
    if (draw(0, 1)) films.push_back(Closed({{left, y0}, {right, y0}, {right, y1}, {left, y1}}));
    else films.push_back(Closed({{left, y0}, {right, y1}, {left, y1 + draw(1, 20)}}));
    for (Shapes* list : {&pieces, &films})
      for (Shape& s : *list) Finish(s);
    bool ok = true;
    for (Shapes* list : {&pieces, &films})
      for (Shape& s : *list) {
        PolygonChecker checker;
        ok = ok && checker.Check({&s.outline}, 0) == 0;
      }
    if (!ok) continue;
    ++checked;
    BoolEdgeList out;
    RunOp(kSubtract, pieces, films, false, out);
    const double exact = double(SlabArea(kSubtract, false, pieces, films));
    ASSERT_NEAR(ResultArea(out), exact, 1e-9 * std::max(1.0, exact)) << "seed " << seed << " " << Describe(pieces, films);
  }
  EXPECT_GT(checked, 900);
}

}  // namespace

// Openings less films along their surface and a band, against the slab oracle (about one surface in twenty went wrong where
// sides along one another were crossed off the grid).
TEST(BooleanRandomTest, FilmsAlongASurfaceAgainstExactSlabs) { CheckFilmsAlongASurface(0); }

// The same surfaces three million units from the origin, where a rounded crossing's column moves its height along a steep
// side by more than the rounding of the heights.
TEST(BooleanRandomTest, FilmsAlongASurfaceFarFromTheOriginAgainstExactSlabs) { CheckFilmsAlongASurface(3045000); }
