#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor/document/tests/doc_fixture.h"
#include "editor/tools/path_entry.h"
#include "editor/tools/polygon_entry.h"
#include "editor/tools/snap_geometry.h"

namespace {

using Points = std::vector<Point>;

CPolygonEntry Polygon(const Points& clicks, int mode) {
  CPolygonEntry entry;
  entry.Start(clicks.front());
  for (size_t i = 1; i < clicks.size(); ++i) entry.Click(mode, clicks[i]);
  return entry;
}

TEST(PolygonEntry, ClicksAndClosingPerMode) {
  struct Case {
    const char* name;
    int mode;
    Points clicks;
    Points closed;
  };
  const Case cases[] = {
      {"straight", kSnapStraight, {{0, 0}, {10000, 0}, {10000, 5000}}, {{0, 0}, {10000, 0}, {10000, 5000}, {0, 0}}},
      {"vert", kSnapVertFirst, {{0, 0}, {3000, 2000}}, {{0, 0}, {0, 2000}, {3000, 2000}, {3000, 0}, {0, 0}}},
      {"hor", kSnapHorFirst, {{0, 0}, {3000, 2000}}, {{0, 0}, {3000, 0}, {3000, 2000}, {0, 2000}, {0, 0}}},
      // The way back is a 45-degree line: nothing is appended, the edge to the first vertex is implied.
      {"1seg diagonal back", kSnapOneSeg, {{0, 0}, {10000, 0}, {5000, 5000}}, {{0, 0}, {10000, 0}, {5000, 5000}}},
      // Axis-parallel legs have their corner at the clicked point, and a click on a 45-degree line has
      // none: in both cases the clicked point comes twice.
      {"2seg corner back", kSnapTwoSeg, {{0, 0}, {10000, 0}, {10000, 3000}},
       {{0, 0}, {10000, 0}, {10000, 0}, {10000, 3000}, {10000, 3000}, {3000, 3000}, {0, 0}}},
      {"2seg twice", kSnapTwoSeg, {{0, 0}, {3000, 3000}, {3000, 0}},
       {{0, 0}, {3000, 3000}, {3000, 3000}, {3000, 0}, {3000, 0}, {0, 0}, {0, 0}}},
      {"too few to close", kSnapStraight, {{0, 0}, {1000, 0}}, {{0, 0}, {1000, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Polygon(c.clicks, c.mode).ClosedOutline(c.mode), c.closed) << c.name;
}

TEST(PolygonEntry, RubberLegs) {
  PolygonLeg cursor, closing;
  CPolygonEntry one = Polygon({{0, 0}}, kSnapStraight);
  one.RubberLegs(kSnapStraight, {5000, 1000}, &cursor, &closing);
  EXPECT_EQ(cursor.count, 1);  // a single line from the vertex to the cursor
  EXPECT_EQ(closing.count, 0);
  CPolygonEntry two = Polygon({{0, 0}, {10000, 0}}, kSnapStraight);
  two.RubberLegs(kSnapStraight, {5000, 1000}, &cursor, &closing);
  ASSERT_EQ(cursor.count, 2);
  EXPECT_EQ(cursor.points[1], (Point{0, 0}));
  // 1seg: no closing leg while Q lies on a diagonal through the first vertex.
  two.RubberLegs(kSnapOneSeg, {10000, 10000}, &cursor, &closing);
  EXPECT_EQ(cursor.points[0], (Point{10000, 10000}));
  EXPECT_EQ(closing.count, 0);
  two.RubberLegs(kSnapOneSeg, {10000, 4000}, &cursor, &closing);
  ASSERT_EQ(closing.count, 2);
  EXPECT_EQ(closing.points[0], (Point{4000, 4000}));
  EXPECT_EQ(closing.points[1], (Point{0, 0}));
  EXPECT_EQ(two.FeedbackRect(cursor, closing), (Rect{0, 0, 10000, 4000}));
  one.RubberLegs(kSnapVertFirst, {5000, 1000}, &cursor, &closing);  // one vertex already shows a closed figure
  EXPECT_EQ(cursor.count + closing.count, 4);
}

TEST(PolygonEntry, TakeBackNeverTheFirstVertex) {
  CPolygonEntry entry = Polygon({{0, 0}, {1000, 1000}, {2000, 0}, {3000, 5000}}, kSnapVertFirst);
  EXPECT_EQ(entry.Vertices().size(), 7u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(entry.TakeBack());
  EXPECT_FALSE(entry.TakeBack());
  EXPECT_EQ(entry.Vertices(), (Points{{0, 0}}));
}

class PolygonValidity : public DocTest {};

TEST_F(PolygonValidity, RulesAndDocumentCheck) {
  const CPolygonEntry bow_tie = Polygon({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}, kSnapStraight);
  const CPolygonEntry square = Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, kSnapStraight);
  // A square with a square hole, reached along one slit that runs there and back.
  const CPolygonEntry keyhole = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}, {25, 50}, {25, 75},
                                         {75, 75}, {75, 25}, {25, 25}, {25, 50}, {0, 50}},
                                        kSnapStraight);
  PolygonRules rules;
  EXPECT_EQ(bow_tie.IsInvalid(kSnapStraight, rules, doc_), 1);
  EXPECT_EQ(square.IsInvalid(kSnapStraight, rules, doc_), 0);
  EXPECT_EQ(square.IsInvalid(kSnapStraight, rules, nullptr), 1);
  EXPECT_EQ(Polygon({{0, 0}, {5, 5}}, kSnapStraight).IsInvalid(kSnapStraight, rules, nullptr), 0);
  EXPECT_EQ(keyhole.IsInvalid(kSnapStraight, rules, doc_), 1);
  rules.allow_hole = 1;
  frame_->settings.allow_hole = 1;  // the document's self-AND reads the same preference
  EXPECT_EQ(keyhole.IsInvalid(kSnapStraight, rules, doc_), 0);
  rules.allow_invalid = 1;
  EXPECT_EQ(bow_tie.IsInvalid(kSnapStraight, rules, doc_), 0);

  // 10,000 points and more skip the check while the preference says so.
  Points zigzag{{0, 0}};
  for (int i = 1; i < 9999; ++i) zigzag.push_back(Point{i * 10, (i % 2) * 10 + (i == 5000 ? -100000 : 0)});
  zigzag.push_back(Point{50000, 5000});  // 10,001 closed points
  const CPolygonEntry large = Polygon(zigzag, kSnapStraight);
  rules = PolygonRules{};
  EXPECT_EQ(large.IsInvalid(kSnapStraight, rules, nullptr), 0);
  rules.skip_large_check = 0;
  EXPECT_EQ(large.IsInvalid(kSnapStraight, rules, nullptr), 1);
}

CPathEntry Path(const Points& presses, bool ctrl, int mode = kSnapStraight, int32_t width = 1000) {
  CPathEntry entry;
  entry.SetWidth(width);
  entry.Start(presses.front(), ctrl);
  for (size_t i = 1; i < presses.size(); ++i)
    entry.Press(ConstrainNext(mode, entry.Vertices().back(), presses[i]), ctrl);
  return entry;
}

TEST(PathEntry, ThreeCtrlPressesMakeOneCurveAndTakeBackStraightens) {
  CPathEntry entry = Path({{0, 0}, {1000, 1000}, {2000, 0}}, true);
  const Points& v = entry.Vertices();
  EXPECT_LE(v.size(), 23u);
  EXPECT_GT(v.size(), 3u);
  EXPECT_EQ(v.front(), (Point{0, 0}));
  EXPECT_EQ(v.back(), (Point{2000, 0}));
  EXPECT_NE(std::find(v.begin(), v.end(), Point{1000, 1000}), v.end());
  ASSERT_TRUE(entry.TakeBack());
  EXPECT_EQ(entry.Vertices(), (Points{{0, 0}, {1000, 1000}}));
  ASSERT_TRUE(entry.TakeBack());
  EXPECT_EQ(entry.Vertices(), (Points{{0, 0}}));
  EXPECT_FALSE(entry.TakeBack());
}

TEST(PathEntry, PlainPressesAndTheRunStart) {
  CPathEntry vert = Path({{0, 0}, {3000, 2000}}, false, kSnapVertFirst);
  EXPECT_EQ(vert.Vertices(), (Points{{0, 0}, {0, 2000}, {3000, 2000}}));
  ASSERT_TRUE(vert.TakeBack());  // both vertices of the press
  EXPECT_EQ(vert.Vertices(), (Points{{0, 0}}));
  // A press that adds nothing new is ignored.
  EXPECT_FALSE(vert.Press(ConstrainNext(kSnapStraight, {0, 0}, {0, 0}), false));

  // The run starts at its own first vertex: the leg from the last plain vertex stays straight.
  CPathEntry entry = Path({{0, 0}, {5000, 0}}, false);
  for (Point p : {Point{6000, 1000}, Point{7000, 0}, Point{8000, 1000}})
    entry.Press(ConstrainNext(kSnapStraight, entry.Vertices().back(), p), true);
  const Points& v = entry.Vertices();
  ASSERT_GT(v.size(), 5u);
  EXPECT_EQ(v[0], (Point{0, 0}));
  EXPECT_EQ(v[1], (Point{5000, 0}));
  EXPECT_EQ(v[2], (Point{6000, 1000}));
  EXPECT_EQ(v.back(), (Point{8000, 1000}));
  // The preview bends through the pending point too; without Ctrl after a plain press it is straight.
  const Points curve = entry.PreviewCentreLine(ConstrainNext(kSnapStraight, v.back(), {9000, 0}), true);
  EXPECT_GT(curve.size(), v.size() + 5);
  EXPECT_EQ(curve.back(), (Point{9000, 0}));
  CPathEntry plain = Path({{0, 0}, {5000, 0}}, false);
  EXPECT_EQ(plain.PreviewCentreLine(ConstrainNext(kSnapVertFirst, {5000, 0}, {6000, 1000}), true),
            (Points{{0, 0}, {5000, 0}, {5000, 1000}, {6000, 1000}}));
}

TEST(PathEntry, ThinningThresholdAndTrailingRepeats) {
  EXPECT_EQ(CPathEntry::ThinningThreshold(0), 1);
  EXPECT_EQ(CPathEntry::ThinningThreshold(1000), 11);
  EXPECT_EQ(CPathEntry::ThinningThreshold(100000), 1001);
  const Points presses{{0, 0}, {10000, 10000}, {20000, 0}, {30000, 10000}};
  EXPECT_EQ(Path(presses, true, kSnapStraight, 0).Vertices().size(), 34u);
  const CPathEntry wide = Path(presses, true, kSnapStraight, 100000);
  EXPECT_LT(wide.Vertices().size(), 34u);
  for (size_t i = 1; i < wide.Vertices().size(); ++i) {
    const Point a = wide.Vertices()[i - 1], b = wide.Vertices()[i];
    EXPECT_TRUE(std::hypot(double(b.x) - a.x, double(b.y) - a.y) >= 1001 ||
                std::find(presses.begin(), presses.end(), b) != presses.end())
        << i;
  }
  // A wider path later (a layer change) thins the run again in place: what is left over repeats the end.
  CPathEntry narrow = Path({{0, 0}, {10000, 10000}, {20000, 0}}, true, kSnapStraight, 0);
  narrow.SetWidth(1000000);
  narrow.Press(ConstrainNext(kSnapStraight, {20000, 0}, {30000, 10000}), true);
  const Points& v = narrow.Vertices();
  EXPECT_EQ(v.size(), 24u);
  EXPECT_EQ(v.back(), (Point{30000, 10000}));
  EXPECT_EQ(v[v.size() - 2], v.back());
}

}  // namespace
