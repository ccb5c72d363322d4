// Properties of the selection's geometry commands on random small selections, checked against a
// coverage oracle that needs no boolean engine: every coordinate is even, so the centre of each cell of
// the grid the vertices span lies on no edge, and a point-in-polygon count there tells exactly which
// shapes cover the cell. Slice: the pieces of each object cover it exactly, each on one side of the
// line. ChoppingAtHole: the pieces cover the shape exactly and none has a hole. RemoveOverlap: the
// pieces of a layer cover each cell at most once, cover what the inputs covered, and the last shape
// stays as it was. Corner: the marks of a rectangle are its corners' squares. SizePath: a path grows
// by the amount at both ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/path.h"
#include "editor/document/object_area.h"
#include "editor/document/tests/doc_fixture.h"
#include "geometry/planar.h"

namespace {

using Ring = std::vector<Point>;

// The closed outline of a rectangle or polygon.
Ring RingOf(const CObj& o) {
  if (o.GetKind() == kKindBoundary) {
    const auto& b = static_cast<const CBoundary&>(o);
    return Ring(b.GetVertices(), b.GetVertices() + b.GetVertexCount());
  }
  const Rect& r = o.GetBox();
  return {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}};
}

// Per grid cell (over every vertex coordinate of `grid_of`), how many of `rings` contain its centre.
class Coverage {
 public:
  explicit Coverage(const std::vector<Ring>& grid_of) {
    for (const Ring& r : grid_of)
      for (const Point& p : r) xs_.insert(p.x), ys_.insert(p.y);
  }
  std::vector<int> Count(const std::vector<Ring>& rings) const {
    std::vector<int> out;
    for (auto x = xs_.begin(); std::next(x) != xs_.end(); ++x)
      for (auto y = ys_.begin(); std::next(y) != ys_.end(); ++y) {
        const int32_t cx = int32_t((int64_t(*x) + *std::next(x)) / 2), cy = int32_t((int64_t(*y) + *std::next(y)) / 2);
        int n = 0;
        for (const Ring& r : rings) n += PointInPolygon(r.data(), int(r.size()), cx, cy) ? 1 : 0;
        out.push_back(n);
      }
    return out;
  }

 private:
  std::set<int32_t> xs_, ys_;
};

std::vector<int> Covered(const std::vector<int>& counts) {
  std::vector<int> out(counts.size());
  for (size_t i = 0; i < counts.size(); ++i) out[i] = counts[i] > 0;
  return out;
}

class SelectionProperties : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    View().grid = 0;
    frame_->settings.allow_hole = 1;
    frame_->layers.current = 1;
  }
  CObj* Add(CObj* o) {
    o->SetLayer(1);
    o->SetSelected(1);
    EXPECT_EQ(top_->AddObject(o, 1), 1);
    return o;
  }
  CObj* Box(const Rect& r) {
    auto* b = new CBox(r);
    b->SetKind(kKindBox);
    return Add(b);
  }
  CObj* Polygon(const Ring& ring) {
    auto* p = new CBoundary();
    p->SetKind(kKindBoundary);
    p->SetVertices(ring.data(), int(ring.size()));
    p->RecalcBox();
    return Add(p);
  }
  // A box on the even grid of (0..2 * cells) x 1000 units.
  Rect RandomBox(std::mt19937& random, int cells) {
    std::uniform_int_distribution<int> at(0, cells - 1);
    int a = at(random), b = at(random), c = at(random), d = at(random);
    if (a == b) b = a + 1;
    if (c == d) d = c + 1;
    return Rect{std::min(a, b) * 2000, std::min(c, d) * 2000, std::max(a, b) * 2000, std::max(c, d) * 2000};
  }
  void Clear() {
    doc_->DeselectAllObjects(0);
    top_->FreeObjects();
    top_->RecomputeBox();
  }
  std::vector<CObj*> Selected() const {
    std::vector<CObj*> out;
    for (CObj* o : std::as_const(*top_).Selection()) out.push_back(o);
    return out;
  }
  std::vector<Ring> SelectedRings() const {
    std::vector<Ring> out;
    for (const CObj* o : Selected()) out.push_back(RingOf(*o));
    return out;
  }
};

TEST_F(SelectionProperties, SlicePiecesCoverEachObjectOnOneSideOfTheLine) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Clear();
    // A rectangle and an L of two boxes' outline.
    Box(RandomBox(random, 8));
    const Rect a = RandomBox(random, 8);
    const int32_t mx = a.left + 2000 * std::max(1, (a.right - a.left) / 4000), my = a.bottom + 2000 * std::max(1, (a.top - a.bottom) / 4000);
    if (mx < a.right && my < a.top)
      Polygon({{a.left, a.bottom}, {a.right, a.bottom}, {a.right, my}, {mx, my}, {mx, a.top}, {a.left, a.top}, {a.left, a.bottom}});
    const std::vector<Ring> before = SelectedRings();
    const bool vertical = round % 2 == 0;
    const int32_t at = 2000 * std::uniform_int_distribution<int>(1, 7)(random) + 1000;  // odd thousands: inside cells
    const Point p = vertical ? Point{at, -1000} : Point{-1000, at}, q = vertical ? Point{at, 20000} : Point{20000, at};
    if (!doc_->Slice(p, q)) continue;  // the line missed every object
    std::vector<Ring> grid = before;
    grid.push_back({p, q});
    const std::vector<Ring> pieces = SelectedRings();
    grid.insert(grid.end(), pieces.begin(), pieces.end());
    const Coverage coverage(grid);
    EXPECT_EQ(coverage.Count(pieces), coverage.Count(before));
    for (const CObj* o : Selected()) {
      const Rect& b = o->GetBox();
      if (vertical)
        EXPECT_TRUE(b.left >= at || b.right <= at) << b.left << " " << b.right;
      else
        EXPECT_TRUE(b.bottom >= at || b.top <= at) << b.bottom << " " << b.top;
    }
  }
}

TEST_F(SelectionProperties, ChoppedPiecesCoverTheShapeAndHaveNoHole) {
  std::mt19937 random(12);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    Clear();
    Box(Rect{0, 0, 40000, 40000});
    // Holes apart from each other and from the frame's sides: the punch keeps them as holes.
    const int holes = std::uniform_int_distribution<int>(1, 5)(random);
    std::set<int> used;
    for (int h = 0; h < holes; ++h) {
      const int slot = std::uniform_int_distribution<int>(0, 15)(random);
      if (!used.insert(slot).second) continue;
      const int32_t x = 2000 + (slot % 4) * 10000, y = 2000 + (slot / 4) * 10000;
      Box(Rect{x, y, x + 2000 * std::uniform_int_distribution<int>(1, 3)(random), y + 4000});
    }
    ASSERT_EQ(doc_->BooleanSelectedToCurrentLayer(1556), 1);  // Punch: the frame minus the holes
    ASSERT_EQ(Selected().size(), 1u);
    const std::vector<Ring> shape = SelectedRings();
    ASSERT_EQ(doc_->ChoppingHole(), 1) << DumpCell(*top_, false);
    const std::vector<Ring> pieces = SelectedRings();
    std::vector<Ring> grid = shape;
    grid.insert(grid.end(), pieces.begin(), pieces.end());
    const Coverage coverage(grid);
    EXPECT_EQ(coverage.Count(pieces), coverage.Count(shape)) << DumpCell(*top_, false);
    for (const CObj* o : Selected()) {
      std::vector<CObj*> found;
      ASSERT_EQ(doc_->FindHoles(o, &found), 1);
      EXPECT_TRUE(found.empty());
      for (CObj* h : found) delete h;
    }
  }
}

TEST_F(SelectionProperties, RemoveOverlapLeavesDisjointPiecesOfTheSameUnion) {
  std::mt19937 random(13);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Clear();
    const int n = std::uniform_int_distribution<int>(2, 7)(random);
    for (int i = 0; i < n; ++i) Box(RandomBox(random, 6));
    const std::vector<Ring> inputs = SelectedRings();
    const Ring last = inputs.back();
    ASSERT_EQ(doc_->RemoveOverlap(0), 1);
    std::vector<Ring> pieces;
    for (const CObj* o : top_->Objects())
      if (o) pieces.push_back(RingOf(*o));
    const Coverage coverage(inputs);
    const std::vector<int> counts = coverage.Count(pieces);
    EXPECT_LE(*std::max_element(counts.begin(), counts.end()), 1);
    EXPECT_EQ(Covered(counts), Covered(coverage.Count(inputs)));
    // The last shape is one of the pieces, as it was.
    bool kept = false;
    for (const Ring& r : pieces) {
      const Coverage both({r, last});
      kept = kept || both.Count({r}) == both.Count({last});
    }
    EXPECT_TRUE(kept);
  }
}

TEST_F(SelectionProperties, CornerMarksOfARectangleAreItsCornersSquares) {
  std::mt19937 random(14);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Clear();
    const Rect r = RandomBox(random, 10);
    if (r.right - r.left < 4000 || r.top - r.bottom < 4000) continue;
    Box(r);
    const double size = 1.0;
    ASSERT_EQ(doc_->Corner(90, 0, 0, size), 1);
    std::set<std::pair<int32_t, int32_t>> corners;
    for (const CObj* o : Selected()) {
      const Rect& b = o->GetBox();
      EXPECT_EQ(b.right - b.left, 1000);
      EXPECT_EQ(b.top - b.bottom, 1000);
      // Inside the rectangle, on one of its corners.
      EXPECT_TRUE(b.left >= r.left && b.right <= r.right && b.bottom >= r.bottom && b.top <= r.top);
      corners.insert({b.left == r.left ? r.left : b.right, b.bottom == r.bottom ? r.bottom : b.top});
    }
    EXPECT_EQ(corners, (std::set<std::pair<int32_t, int32_t>>{
                           {r.left, r.bottom}, {r.right, r.bottom}, {r.left, r.top}, {r.right, r.top}}));
  }
}

TEST_F(SelectionProperties, SizePathLengthensByTheAmountAtBothEnds) {
  std::mt19937 random(15);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // A rectilinear path of two to four points, its segments at least 2 um long.
    std::vector<Point> pts{{0, 0}};
    const int n = std::uniform_int_distribution<int>(2, 4)(random);
    for (int i = 1; i < n; ++i) {
      const int32_t step = 2000 * std::uniform_int_distribution<int>(1, 5)(random) * (random() % 2 ? 1 : -1);
      const Point& last = pts.back();
      pts.push_back(i % 2 ? Point{last.x + step, last.y} : Point{last.x, last.y + step});
    }
    CPath path;
    path.SetKind(kKindPath);
    path.SetWidth(500);
    path.SetCentre(pts);
    path.BuildOutline();
    const double amount = 0.25 * std::uniform_int_distribution<int>(1, 4)(random);
    ASSERT_EQ(SizePath(&path, amount), 1);
    const std::vector<Point>& grown = path.GetCentre();
    ASSERT_EQ(grown.size(), pts.size());
    const auto length = [](const std::vector<Point>& c) {
      double sum = 0;
      for (size_t i = 1; i < c.size(); ++i) sum += std::hypot(double(c[i].x) - c[i - 1].x, double(c[i].y) - c[i - 1].y);
      return sum;
    };
    EXPECT_DOUBLE_EQ(length(grown), length(pts) + 2 * amount * 1000);
    // Only the ends moved, each along its own segment.
    for (size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_EQ(grown[i], pts[i]);
    EXPECT_TRUE(grown.front().x == pts.front().x || grown.front().y == pts.front().y);
    EXPECT_TRUE(grown.back().x == pts.back().x || grown.back().y == pts.back().y);
  }
}

}  // namespace
