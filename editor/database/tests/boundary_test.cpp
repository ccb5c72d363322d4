/*
 * Checks the polygon class CBoundary on small rings whose results can be worked out by hand. A
 * test usually builds a ring from a point list, calls an operation and compares the return value,
 * the vertices as text and often the bounding box. Rings mostly repeat their first point at the
 * end, so several expectations turn on whether that closing entry follows an edit of the first.
 * The fixture supplies settings, a view and a current frame, and some operations read the frame's
 * settings without being passed them.
 */
#include "editor/database/boundary.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "editor/database/archive.h"
#include "editor/database/box.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/transform.h"
#include "platform/base/recording_painter.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using Pts = std::vector<Point>;

// The array comes from new[] and is not freed here: AdoptVertices hands it over to the polygon.
// RecalcBox runs last because it needs the vertices in place.
std::unique_ptr<CBoundary> Poly(const Pts& pts) {
  auto b = std::make_unique<CBoundary>();
  b->SetKind(kKindBoundary);
  Point* v = new Point[pts.size()];
  std::copy(pts.begin(), pts.end(), v);
  b->AdoptVertices(v, static_cast<int>(pts.size()));
  b->RecalcBox();
  return b;
}

std::string Text(const CBoundary& b) { return ToText(b.GetVertices(), b.GetVertexCount()); }

Rect Area(int x, int y, int half) { return {x - half, y - half, x + half, y + half}; }

const Pts kSquare{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}};

class BoundaryTest : public ::testing::Test {
 protected:
  BoundaryTest() : scoped_(&frame_) {
    view_.settings = &settings_;
    frame_.settings = &settings_;
    frame_.view = &view_;
  }
  FakeSettings settings_;
  FakeView view_;
  FakeFrame frame_;
  // Declared last so that it is built after frame_, whose address it takes, and destroyed before
  // it.
  ScopedFrame scoped_;
};

TEST_F(BoundaryTest, RectangleTestAndConversion) {
  struct Case {
    Pts pts;
    int rect;
  } cases[] = {
      {{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 1},
      {{{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, 1},
      {{{0, 0}, {10, 0}, {12, 5}, {0, 5}, {0, 0}}, 0},
      {{{0, 0}, {10, 0}, {10, 5}, {0, 0}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Poly(c.pts)->IsRectangle(), c.rect) << ToText(c.pts.data(), 4);
  auto p = Poly(cases[0].pts);
  p->SetId(3);
  p->SetGroup(8);
  // ToBox carries id and group over but not this property list, and the caller owns the box it
  // returns.
  p->SetProperties(new PropertyNode);
  std::unique_ptr<CBox> box(p->ToBox());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetBox(), (Rect{0, 0, 10, 5}));
  EXPECT_EQ(box->GetKind(), kKindBox);
  EXPECT_EQ(box->GetId(), 3);
  EXPECT_EQ(box->GetGroup(), 8);
  EXPECT_EQ(box->GetProperties(), nullptr);
  EXPECT_EQ(Poly(cases[2].pts)->ToBox(), nullptr);
}

TEST_F(BoundaryTest, VertexEdits) {
  auto p = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  // SetVertex on entry 0 moves the closing entry too and updates the box, while SetVertexAt writes
  // one entry alone and here leaves the ring open.
  p->SetVertex(0, {-5, -5});
  EXPECT_EQ(Text(*p), "(-5,-5;10,0;10,10;0,10;-5,-5)");
  EXPECT_EQ(p->GetBox(), (Rect{-5, -5, 10, 10}));
  p->SetVertexAt(0, {0, 0});
  EXPECT_EQ(Text(*p), "(0,0;10,0;10,10;0,10;-5,-5)");
  EXPECT_EQ(p->SetVertex(5, {1, 1}), 0);

  // InsertVertex takes an edge code, twice the edge's number counted from 1, so 2 is the edge from
  // vertex 0 to 1. Odd codes belong to vertices, and 10 would be an edge starting at the closing
  // entry.
  auto q = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(q->InsertVertex(3, {5, 5}), 0);   // odd
  EXPECT_EQ(q->InsertVertex(10, {5, 5}), 0);  // beyond
  EXPECT_EQ(q->InsertVertex(2, {5, -3}), 1);  // splits edge 0 -> 1
  EXPECT_EQ(Text(*q), "(0,0;5,-3;10,0;10,10;0,10;0,0)");
  EXPECT_EQ(q->GetBox(), (Rect{0, 0, 10, 10}));  // not recomputed

  // MoveEdge counts edges from 0 and adds an offset to both ends. With (0, -2), edge 3 from (0,
  // 10) to the closing (0, 0) becomes (0, 8) to (0, -2). Edge 4 would start at the closing entry
  // and is refused.
  struct MoveCase {
    int edge;
    const char* result;
  } moves[] = {
      {0, "(0,-2;10,-2;10,10;0,10;0,-2)"},  // first edge: the closing vertex follows
      {3, "(0,-2;10,0;10,10;0,8;0,-2)"},     // ends at the closing vertex: the first follows
      {1, "(0,0;10,-2;10,8;0,10;0,0)"},
      {4, nullptr},
  };
  for (const MoveCase& m : moves) {
    auto r = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(r->MoveEdge(m.edge, {0, -2}), m.result ? 1 : 0) << m.edge;
    if (m.result) {
      EXPECT_EQ(Text(*r), m.result) << m.edge;
    }
  }
  auto circle = Poly(kSquare);
  circle->SetKind(kKindCircle);
  EXPECT_EQ(circle->MoveEdge(0, {1, 1}), 0);
}

TEST_F(BoundaryTest, HandlesAndPicking) {
  // FindHandle codes run round the ring: vertex i is 2i + 1 and the edge after it 2i + 2. Vertex 2
  // at (100, 100) is therefore 5, the left edge after vertex 3 is 8, and 0 means no hit.
  auto p = Poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  EXPECT_EQ(p->FindHandle(&view_, Area(100, 100, 3), 1), 5);
  EXPECT_EQ(p->FindHandle(&view_, Area(2, 50, 3), 0), 8);
  EXPECT_EQ(p->FindHandle(&view_, Area(50, 50, 3), 0), 0);
  int index = -1;
  // PickHandle returns a class, 5 for a horizontal edge, and puts the position in index. Edges
  // count from 1 there, so vertex 2 to 3 is 3.
  EXPECT_EQ(p->PickHandle(&view_, Area(50, 98, 3), &index), 5);
  EXPECT_EQ(index, 3);
  auto diag = Poly({{0, 0}, {100, 100}, {0, 100}, {0, 0}});
  EXPECT_EQ(diag->PickHandle(&view_, Area(50, 49, 3), &index), 6);  // 45 degrees
  view_.angle = -90;  // a reflected placement: -45 is 135
  EXPECT_EQ(diag->PickHandle(&view_, Area(50, 49, 3), &index), 7);
  int mode = 0, distance = 0;
  EXPECT_EQ(p->PickTest(&view_, Area(30, 20, 2), &settings_, &mode, &distance, -1), 1);
  EXPECT_EQ(distance, 20);
  // Mode 1 selects by area. A rectangle wholly inside the polygon touches no edge and encloses
  // nothing, so it misses under both settings; stretched to x = -10 it crosses the left edge and
  // hits.
  mode = 1;
  for (bool all : {false, true}) {
    settings_.include_all = all;
    EXPECT_EQ(p->PickTest(&view_, Rect{10, 10, 20, 20}, &settings_, &mode, nullptr, -1), 0) << all;
  }
  settings_.include_all = false;
  EXPECT_EQ(p->PickTest(&view_, Rect{-10, 10, 20, 20}, &settings_, &mode, nullptr, -1), 1);
}

// The argument is the selecting polygon. Without include_all a crossing of the outlines is enough;
// with it the argument must enclose p, so crossing fails and around succeeds.
TEST_F(BoundaryTest, TouchedByObject) {
  auto p = Poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  auto crossing = Poly({{50, 50}, {200, 50}, {200, 200}, {50, 200}, {50, 50}});
  auto around = Poly({{-10, -10}, {200, -10}, {200, 200}, {-10, 200}, {-10, -10}});
  auto inner = Poly({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
  EXPECT_EQ(p->TouchedByObject(crossing.get(), &settings_), 1);
  EXPECT_EQ(p->TouchedByObject(inner.get(), &settings_), 0);
  settings_.include_all = true;
  EXPECT_EQ(p->TouchedByObject(crossing.get(), &settings_), 0);
  EXPECT_EQ(p->TouchedByObject(around.get(), &settings_), 1);
  EXPECT_EQ(p->TouchedByObject(around.get(), nullptr), 0);
  EXPECT_EQ(p->ContainsPolygon(inner->GetVertices(), 5), 1);
  EXPECT_EQ(p->TouchesPolygon(crossing->GetVertices(), 5, &crossing->GetBox()), 1);
  // The vertices still cross p, so the 0 comes from the box alone: a caller must pass the box that
  // belongs to the vertices.
  Rect far{1000, 1000, 2000, 2000};
  EXPECT_EQ(p->TouchesPolygon(crossing->GetVertices(), 5, &far), 0);
}

// A vertex goes when it repeats a neighbour or lies on the line through its neighbours. That also
// removes a spike: (10,0), (20,0), (10,0) shrinks to one (10,0), which stays as a corner. When the
// first vertex of a closed ring goes, the ring starts and closes at the next one, as (0,5) giving
// way to (0,0) shows.
TEST_F(BoundaryTest, RemoveRedundantVertices) {
  struct Case {
    Pts in;
    int changed;
    const char* out;
  } cases[] = {
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, "(0,0;10,0;10,10;0,10;0,0)"},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, "(0,0;10,0;10,10;0,10;0,0)"},
      {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, "(0,0;10,0;10,10;0,10;0,0)"},
      {{{0, 0}, {10, 0}, {20, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, "(0,0;10,0;10,10;0,10;0,0)"},
      // The first vertex lies on the closing edge's line.
      {{{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, 1, "(0,0;10,0;10,10;0,10;0,0)"},
      // Open rings, and a slanted one: the wrap from the last vertex to the first counts as well.
      {{{0, 0}, {10, 0}, {10, 10}}, 0, "(0,0;10,0;10,10)"},
      {{{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, "(0,0;10,0;10,10;0,10)"},
      {{{0, 0}, {10, 3}, {7, 12}, {0, 0}}, 0, "(0,0;10,3;7,12;0,0)"},
      {{{0, 0}, {10, 3}, {20, 6}, {7, 12}, {0, 0}}, 1, "(0,0;20,6;7,12;0,0)"},
  };
  for (const Case& c : cases) {
    auto p = Poly(c.in);
    EXPECT_EQ(p->RemoveRedundantVertices(), c.changed) << c.out;
    EXPECT_EQ(Text(*p), c.out);
  }
  // The spike is gone but the box is left for RecalcBox.
  auto spike = Poly(cases[3].in);
  spike->RemoveRedundantVertices();
  EXPECT_EQ(spike->GetBox().right, 20);
  settings_.disable_rr = true;
  EXPECT_EQ(Poly(cases[0].in)->RemoveRedundantVertices(), 1);  // only big polygons are skipped
  frame_.settings = nullptr;
  EXPECT_EQ(Poly(cases[0].in)->RemoveRedundantVertices(), 0);
}

TEST_F(BoundaryTest, FilletCorners) {
  platform::testing::LogCapture log;
  auto p = Poly(kSquare);
  EXPECT_EQ(p->FilletCorners(9.9, 4, 0), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  The radius must be over 0.01 um.  \r\n");
  EXPECT_EQ(log.Lines()[0].level, 2);
  EXPECT_EQ(p->GetVertexCount(), 5);

  EXPECT_EQ(p->FilletCorners(1000, 4, 0), 1);
  // Each of the four corners turns into segments + 1 points: 4 * 5 = 20, plus the closing entry.
  ASSERT_EQ(p->GetVertexCount(), 21);
  const Point* v = p->GetVertices();
  EXPECT_EQ(v[0], (Point{0, 1000}));   // corner 0 starts on the edge from the last vertex
  EXPECT_EQ(v[4], (Point{1000, 0}));
  // The arc's centre is (1000, 1000), so each coordinate is 1000 - 1000 * cos 45 = 292.9, rounded.
  EXPECT_EQ(v[2], (Point{293, 293}));  // the arc's middle
  EXPECT_EQ(v[5], (Point{9000, 0}));
  EXPECT_EQ(v[20], v[0]);
  EXPECT_EQ(p->GetBox(), (Rect{0, 0, 10000, 10000}));

  auto c = Poly(kSquare);
  // Mode 1 pays no heed to the 7: two points a corner and the closing entry make nine.
  EXPECT_EQ(c->FilletCorners(1000, 7, 1), 1);  // chamfer: one cut per corner
  EXPECT_EQ(Text(*c), "(0,1000;1000,0;9000,0;10000,1000;10000,9000;9000,10000;1000,10000;0,9000;0,1000)");

  log.Clear();
  auto big = Poly(kSquare);
  EXPECT_EQ(big->FilletCorners(20000, 4, 0), 0);  // too big for every corner: one message
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 1);
  EXPECT_EQ(big->GetVertexCount(), 5);
}

TEST_F(BoundaryTest, FilletCornersEqualsCornerByCorner) {
  // Rounding every corner at once must give what rounding them one after the other gives, each corner
  // seeing its neighbours already rounded.
  platform::testing::LogCapture log;
  std::mt19937 rng(7);
  for (int iter = 0; iter < 300; ++iter) {
    Pts pts;
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) pts.push_back({static_cast<int32_t>(rng() % 20000), static_cast<int32_t>(rng() % 20000)});
    pts.push_back(pts[0]);
    const int mode = static_cast<int>(iter % 2);
    // A chamfer adds one point whatever count is asked for, so segments must be 1 in mode 1 or the
    // index steps below would be wrong.
    const int segments = mode == 1 ? 1 : 1 + static_cast<int>(rng() % 5);
    const double radius = 10 + rng() % 3000;
    auto all = Poly(pts), each = Poly(pts);
    all->FilletCorners(radius, segments, mode);
    int limit = each->GetVertexCount() - 1;
    for (int i = 0; i < limit; ++i) {
      // A rounded corner puts segments + 1 points in place of one, so the index skips the new
      // points and the limit grows with them. With 4 segments at corner 0 the arc takes entries 0
      // to 4, i becomes 4, and the loop goes on at 5, the next original corner.
      if (each->FilletCorner(radius, i, segments, mode)) {
        i += segments;
        limit += segments;
      }
    }
    ASSERT_EQ(Text(*all), Text(*each)) << ToText(pts.data(), static_cast<int>(pts.size())) << " r " << radius;
  }
}

TEST_F(BoundaryTest, FilletOneCorner) {
  auto p = Poly(kSquare);
  EXPECT_EQ(p->FilletCorner(1000, 4, 2, 0), 0);  // the closing entry
  EXPECT_EQ(p->FilletCorner(1000, 2, 2, 0), 1);
  EXPECT_EQ(Text(*p), "(0,0;10000,0;10000,9000;9707,9707;9000,10000;0,10000;0,0)");
}

TEST_F(BoundaryTest, SerializeCountZeroAndVertices) {
  CBoundary empty;
  CArchive out;
  empty.Serialize(out);
  EXPECT_EQ(out.Bytes().size(), 28u + 4u);
  auto p = Poly({{1, 2}, {3, 4}, {5, 0}, {1, 2}});
  CArchive out2;
  p->Serialize(out2);
  // An archive built over bytes makes the same Serialize read instead of write.
  CArchive in(out2.Bytes());
  CBoundary back;
  back.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(Text(back), Text(*p));
}

TEST_F(BoundaryTest, EdgeMoves) {
  // A trapezoid: the slanted edge 2 (vertex 1 -> 2) moved through (12, 5) keeps its slope and its ends
  // stay on the bottom and top edges.
  auto t = Poly({{0, 0}, {10, 0}, {5, 10}, {0, 10}, {0, 0}});
  // The slope is 10 / -5 = -2. Through (12, 5) that line meets y = 0 at x = 14.5 and y = 10 at x =
  // 9.5; the fractions are dropped, giving 14 and 9.
  EXPECT_EQ(t->MoveEdgeParallel(2, {12, 5}), 1);
  EXPECT_EQ(Text(*t), "(0,0;14,0;9,10;0,10;0,0)");
  auto s = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(s->MoveEdgeParallel(2, {15, 3}), 1);  // vertical edge moves sideways
  EXPECT_EQ(Text(*s), "(0,0;15,0;15,10;0,10;0,0)");
  EXPECT_EQ(s->GetBox().right, 15);
  EXPECT_EQ(s->MoveEdgeParallel(1, {7, -4}), 1);  // horizontal edge 0 -> 1 moves down
  EXPECT_EQ(Text(*s), "(0,-4;15,-4;15,10;0,10;0,-4)");

  CEdgeNeighbourhood rec;
  auto u = Poly({{0, 0}, {10, 0}, {5, 10}, {0, 10}, {0, 0}});
  ASSERT_EQ(u->GetEdgeNeighbourhood(2, &rec), 1);
  EXPECT_EQ(rec.vertex[0], 0);
  EXPECT_EQ(rec.vertex[1], 1);
  EXPECT_EQ(rec.vertex[2], 2);
  EXPECT_EQ(rec.vertex[3], 3);
  EXPECT_TRUE(rec.edge_sloped);
  EXPECT_DOUBLE_EQ(rec.edge_slope, -2);
  // Edge 0 is the closing edge. The repeated last entry is passed over, so its start is given as
  // vertex 3 and not 4.
  ASSERT_EQ(u->GetEdgeNeighbourhood(0, &rec), 1);  // wraps: edge 3 -> 0 ... vertex 3 -> 0
  EXPECT_EQ(rec.vertex[0], 2);
  EXPECT_EQ(rec.vertex[1], 3);
  EXPECT_EQ(rec.vertex[2], 0);
  ASSERT_EQ(u->GetEdgeNeighbourhood(2, &rec), 1);
  EXPECT_EQ(u->MoveEdgeByNeighbourhood({12, 5}, rec), 1);
  EXPECT_EQ(Text(*u), "(0,0;14,0;9,10;0,10;0,0)");

  EXPECT_EQ(Poly({{0, 0}, {10, 0}, {0, 0}})->MoveEdgeParallel(1, {1, 1}), 0);
}

TEST_F(BoundaryTest, ParallelNeighbourShiftsPerpendicular) {
  // Edge 2 (vertex 1 -> 2) has slope 1 and so has its next edge (vertex 2 -> 3).
  auto p = Poly({{0, 0}, {10, 0}, {20, 10}, {30, 20}, {0, 20}, {0, 0}});
  // The next edge is parallel to the moved line and never crosses it, so vertex 2 takes the foot
  // of its perpendicular instead: (20 + 10) / 2 = 15 for both coordinates.
  EXPECT_EQ(p->MoveEdgeParallel(2, {10, 10}), 1);  // the line y = x
  const Point* v = p->GetVertices();
  EXPECT_EQ(v[1], (Point{0, 0}));  // slid along the bottom edge to meet y = x
  EXPECT_EQ(v[2], (Point{15, 15}));  // (20, 10) dropped perpendicular onto y = x
}

TEST_F(BoundaryTest, FarVerticesAtHighZoomStayOnTheirLines) {
  // At 1000 pixels per unit the far vertices lie beyond the int32 device range; the visible part of the
  // slanted edge must still run along device y = -x / 2.
  view_.ppu = 1000;
  view_.clip = {-500, -500, 500, 500};
  // The far vertex lands at device x = 10000000 * 1000 = 10^10, past the int32 limit of about 2.1
  // * 10^9. Device y points down, so the edge leaves the clip area at (500, -250).
  auto p = Poly({{0, 0}, {10000000, 5000000}, {0, 5000000}, {0, 0}});
  platform::RecordingPainter dc;
  CTransform identity;
  p->Draw(&dc, &view_, 0, 0, 0, &identity);
  ASSERT_EQ(dc.Lines().size(), 1u);
  EXPECT_EQ(dc.Lines()[0], "Polyline 0,0 500,-250 500,-500 0,-500 0,0");
  // Open lines take the same path: a centre line from the far point back through the view.
  dc.Clear();
  const Point line[] = {{10000000, 5000000}, {0, 0}, {0, -100}};
  EXPECT_EQ(DrawClippedPoints(&dc, view_, line, 3, nullptr, 0, 0, false), 3);
  EXPECT_EQ(dc.Lines()[0], "Polyline 500,-250 0,0 0,500");
}

TEST_F(BoundaryTest, ScalingAndCentroidFailure) {
  auto p = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  p->Scale(2);
  EXPECT_EQ(Text(*p), "(-5,-5;15,-5;15,15;-5,15;-5,-5)");
  EXPECT_EQ(p->GetBox(), (Rect{-5, -5, 15, 15}));
  // Each flag says that the coordinate after it is the fixed point. About -5, the side at 15 goes
  // to -5 + 20 * 0.5 = 5.
  std::unique_ptr<CObj> copy(p->ScaledCopy(0.5, true, -5, true, -5));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetBox(), (Rect{-5, -5, 5, 5}));
  // Collinear points enclose no area and so have no centroid: Scale leaves the ring alone, and
  // ScaledCopy returns null unless the fixed point is given.
  auto flat = Poly({{0, 0}, {10, 0}, {20, 0}, {0, 0}});
  flat->Scale(3);
  EXPECT_EQ(Text(*flat), "(0,0;10,0;20,0;0,0)");
  EXPECT_EQ(flat->ScaledCopy(2, false, 0, false, 0), nullptr);
  EXPECT_NE(std::unique_ptr<CObj>(flat->ScaledCopy(2, true, 0, true, 0)), nullptr);
}

TEST_F(BoundaryTest, CopiesAreDeep) {
  auto p = Poly({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
  p->SetGroup(4);
  std::unique_ptr<CBoundary> c(static_cast<CBoundary*>(p->Clone()));
  ASSERT_TRUE(c);
  EXPECT_NE(c->GetVertices(), p->GetVertices());
  EXPECT_EQ(Text(*c), Text(*p));
  EXPECT_EQ(c->GetGroup(), 4);
  CBoundary target;
  target.SetGroup(9);
  target.CopyGeometry(p.get());
  EXPECT_EQ(Text(target), Text(*p));
  EXPECT_EQ(target.GetGroup(), 9);
  // Two points make no polygon and are refused; three open ones are accepted and closed with a
  // fourth entry.
  EXPECT_EQ(target.SetVertices(p->GetVertices(), 2), 0);
  const Point open[] = {{0, 0}, {5, 0}, {5, 5}};
  EXPECT_EQ(target.SetVertices(open, 3), 1);
  EXPECT_EQ(Text(target), "(0,0;5,0;5,5;0,0)");
}

}  // namespace
