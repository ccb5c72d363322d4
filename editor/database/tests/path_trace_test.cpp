#include "editor/database/path_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "editor/database/boundary.h"
#include "editor/database/path.h"
#include "editor/database/tests/db_fakes.h"
#include "geometry/curve_points.h"

namespace {

struct PathCase {
  const char* what;
  std::vector<Point> centre;
  int width;
  int type;
  std::optional<std::pair<int32_t, int32_t>> ext;
};

// The path as the database builds it (cleaned centre line, union outline).
std::unique_ptr<CPath> Built(const PathCase& c) {
  auto p = std::make_unique<CPath>();
  p->SetKind(kKindPath);
  p->SetCentre(c.centre);
  p->SetWidth(c.width);
  p->SetPathType(c.type);
  p->SetExtensions(c.ext);
  p->Rebuild();
  return p;
}

// The trace of the same cleaned centre line, cleaned of redundant vertices as the union's outline is.
bool Traced(const CPath& p, std::vector<Point>* out) {
  std::vector<Point> trace;
  if (!TracePathOutline(p, &trace)) return false;
  CBoundary polygon;
  Point* pts = new Point[trace.size()];
  std::copy(trace.begin(), trace.end(), pts);
  polygon.AdoptVertices(pts, static_cast<int>(trace.size()));
  polygon.RemoveRedundantVertices();
  out->assign(polygon.GetVertices(), polygon.GetVertices() + polygon.GetVertexCount());
  return true;
}

// The closed cycle without its slivers: a vertex where the outline runs back along itself within a
// thousandth of a radian. The union leaves such a spike where two nearly collinear edges of opposite
// sense fail to cancel (an inner square corner on diagonals); it encloses no area.
std::vector<Point> WithoutSpikes(std::vector<Point> v) {
  if (v.size() < 2) return v;
  v.pop_back();
  for (bool removed = true; removed && v.size() > 3;) {
    removed = false;
    for (size_t i = 0; i < v.size() && v.size() > 3; ++i) {
      const Point& a = v[(i + v.size() - 1) % v.size()];
      const Point& b = v[i];
      const Point& c = v[(i + 1) % v.size()];
      const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, wx = double(c.x) - b.x, wy = double(c.y) - b.y;
      const double cross = ux * wy - uy * wx, dot = ux * wx + uy * wy;
      if (dot < 0 && std::fabs(cross) <= 1e-3 * std::hypot(ux, uy) * std::hypot(wx, wy)) {
        v.erase(v.begin() + long(i));
        removed = true;
      }
    }
  }
  v.push_back(v.front());
  return v;
}

// Equal as closed vertex cycles, the same way round (the union chooses its own first vertex), slivers
// of no area aside.
bool SameCycle(const std::vector<Point>& trace, const std::vector<Point>& outline) {
  const std::vector<Point> a = WithoutSpikes(trace), b = WithoutSpikes(outline);
  if (a.size() != b.size() || a.size() < 2) return false;
  const size_t n = a.size() - 1;  // both closed
  for (size_t k = 0; k < n; ++k) {
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = a[i] == b[(i + k) % n];
    if (same) return true;
  }
  return false;
}

// Whether every vertex of each closed outline lies within `tolerance` of the other's edges.
bool WithinOf(const std::vector<Point>& a, const std::vector<Point>& b, double tolerance) {
  const auto distance = [](const Point& p, const Point& u, const Point& w) {
    const double dx = double(w.x) - u.x, dy = double(w.y) - u.y, px = double(p.x) - u.x, py = double(p.y) - u.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * dx, py - t * dy);
  };
  const auto one_way = [&](const std::vector<Point>& from, const std::vector<Point>& to) {
    for (const Point& p : from) {
      double best = 1e300;
      for (size_t i = 1; i < to.size() && best > tolerance; ++i) best = std::min(best, distance(p, to[i - 1], to[i]));
      if (best > tolerance) return false;
    }
    return true;
  };
  return one_way(a, b) && one_way(b, a);
}

std::string Text(const std::vector<Point>& v) { return ToText(v.data(), static_cast<int>(v.size())); }

class PathTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { frame.settings = &settings; }
  // The trace agrees with the union wherever it accepts, vertex for vertex, or with `tolerance` within
  // that distance (a curve's slight turns between a diagonal and an oblique segment, whose offsets differ
  // a little, give steps below one unit that the two round apart); `must_accept` says it has to accept.
  void Check(const PathCase& c, bool must_accept, double tolerance = 0) {
    const auto p = Built(c);
    std::vector<Point> trace;
    const bool accepted = Traced(*p, &trace);
    if (must_accept) {
      EXPECT_TRUE(accepted) << c.what;
    }
    if (accepted) {
      EXPECT_TRUE(tolerance > 0 ? WithinOf(trace, p->GetOutlinePoints(), tolerance)
                                : SameCycle(trace, p->GetOutlinePoints()))
          << c.what << " width " << c.width << " type " << c.type << "\n trace " << Text(trace) << "\n union "
          << Text(p->GetOutlinePoints());
    }
  }
  FakeSettings settings;
  FakeFrame frame;
  ScopedFrame scoped{&frame};
};

// The outline stored in cell files is the union's; the preview's trace must show that very shape.
TEST_F(PathTraceTest, AgreesWithTheUnionOnJoinsAndEnds) {
  const std::vector<Point> zig = {{0, 0}, {10000, 0}, {10000, 8000}, {17000, 15000}, {30000, 15000}, {21000, 3000}};
  const std::vector<Point> oblique = {{0, 0}, {7001, 2999}, {9000, 13003}, {2000, 14000}, {-5003, 6011}};
  const std::vector<Point> sharp = {{0, 0}, {20000, 0}, {1000, 3000}, {21000, 6000}};
  const std::vector<Point> right_turns = {{0, 0}, {0, 10000}, {10000, 10000}, {10000, 0}, {4000, -6000}};
  for (int type : {0, 1, 2, 4}) {
    for (int width : {1000, 1001, 2999}) {
      const std::optional<std::pair<int32_t, int32_t>> ext =
          type == 4 ? std::optional(std::make_pair(700, -300)) : std::nullopt;
      Check({"straight", {{0, 0}, {10000, 0}}, width, type, ext}, true);
      Check({"slanted", {{0, 0}, {7000, 3001}}, width, type, ext}, true);
      Check({"square and 45 degree joins", zig, width, type, ext}, true);
      Check({"oblique joins", oblique, width, type, ext}, true);
      Check({"sharp cut corners", sharp, width, type, ext}, true);
      Check({"right turns", right_turns, width, type, ext}, true);
      Check({"collinear run", {{0, 0}, {5000, 0}, {5000, 0}, {9000, 0}, {9000, 7000}}, width, type, ext}, true);
      Check({"square corners on diagonals", {{0, 0}, {-5102, 5102}, {4571, 14775}, {-4397, 23941}, {-9000, 19338}},
             width, type, ext}, true);
    }
  }
}

TEST_F(PathTraceTest, CurvesAgreeWithTheUnion) {
  // Smooth curves through control points, as the path tool makes them, at widths the curve allows.
  std::vector<double> xs, ys;
  for (int i = 0; i < 40; ++i) {
    xs.push_back(i * 3000.0);
    ys.push_back((i % 2) * 2000.0);
  }
  std::vector<Point> wave;
  InterpolateCurve(xs, ys, &wave);
  std::vector<double> cx, cy;
  for (int i = 0; i < 24; ++i) {
    const double a = i * 0.5;
    cx.push_back(std::cos(a) * (20000 + 600 * i));
    cy.push_back(std::sin(a) * (20000 + 600 * i));
  }
  std::vector<Point> spiral;
  InterpolateCurve(cx, cy, &spiral);
  for (int type : {0, 1, 2}) {
    for (int width : {200, 999, 1000}) {
      Check({"wave", wave, width, type, std::nullopt}, true, 1.0);
      Check({"spiral", spiral, width, type, std::nullopt}, true, 1.0);
    }
  }
  // Wider than the curve bends: the inner side folds, the union decides, both agree where accepted.
  for (int width : {4000, 9000}) Check({"wave, wide", wave, width, 0, std::nullopt}, false, 1.0);
}

TEST_F(PathTraceTest, RefusesWhatOnlyTheUnionKnows) {
  const auto refused = [&](const char* what, std::vector<Point> centre, int width, bool cleaned) {
    CPath p;
    p.SetKind(kKindPath);
    p.SetCentre(std::move(centre));
    p.SetWidth(width);
    if (cleaned) p.Rebuild();
    std::vector<Point> out = {{1, 2}};
    EXPECT_FALSE(TracePathOutline(p, &out)) << what;
    EXPECT_EQ(out.size(), 1u) << what;
  };
  refused("self-crossing", {{0, 0}, {10000, 0}, {10000, 10000}, {5000, 10000}, {5000, -5000}}, 1000, true);
  refused("parallel legs closer than the width", {{0, 0}, {10000, 0}, {10000, 800}, {0, 800}}, 1000, true);
  refused("end cap on the start", {{0, 0}, {10000, 0}, {10000, 3000}, {0, 3000}, {0, 500}}, 1000, true);
  refused("reversal", {{0, 0}, {10000, 0}, {4000, 0}}, 1000, false);
  refused("segment shorter than its corner", {{0, 0}, {10000, 0}, {10000, 100}, {0, 300}}, 1000, true);
  refused("width 0", {{0, 0}, {10000, 0}}, 0, true);
  refused("one point", {{5, 5}, {5, 5}}, 1000, false);
}

TEST_F(PathTraceTest, RandomPathsAgreeWithTheUnion) {
  std::mt19937 random(28);
  int accepted = 0, total = 0;
  for (int run = 0; run < 400; ++run) {
    const int width = 200 + int(random() % 3000);
    const int type = int(random() % 5) == 3 ? 4 : int(random() % 3);
    std::vector<Point> centre = {{0, 0}};
    double heading = double(random() % 628) / 100;
    for (int k = 0; k < 3 + int(random() % 30); ++k) {
      heading += (double(random() % 2000) / 1000 - 1) * 1.3;
      const double step = width * (0.6 + double(random() % 400) / 100);
      const Point& b = centre.back();
      // Every fourth path snaps its legs to the octagonal directions, as drawing under snap modes does.
      const double h = run % 4 == 0 ? std::round(heading / (3.14159265358979323846 / 4)) * (3.14159265358979323846 / 4) : heading;
      centre.push_back({b.x + int32_t(std::lround(step * std::cos(h))), b.y + int32_t(std::lround(step * std::sin(h)))});
    }
    const std::optional<std::pair<int32_t, int32_t>> ext =
        type == 4 ? std::optional(std::make_pair(int32_t(random() % 900), int32_t(random() % 900) - 300)) : std::nullopt;
    PathCase c{"random", centre, width, type, ext};
    const auto p = Built(c);
    std::vector<Point> trace;
    ++total;
    if (!Traced(*p, &trace)) continue;
    ++accepted;
    ASSERT_TRUE(SameCycle(trace, p->GetOutlinePoints())) << "run " << run << " width " << width << " type " << type
                                                         << "\n centre " << Text(p->GetCentre()) << "\n trace "
                                                         << Text(trace) << "\n union " << Text(p->GetOutlinePoints());
  }
  EXPECT_GT(accepted, total / 3);
}

}  // namespace
