/*
 * Tests how a path's centre line, width, end type and optional end extensions become a closed
 * outline, and how that outline fares under editing, scaling, copying, archiving, picking and
 * drawing. MakePath sets the inputs first and calls Rebuild last, since the outline is derived
 * from all of them. Many expected shapes are exact vertex lists, so a change in rounding or in the
 * starting vertex makes them fail. The arc step count is set through a free function and outlives
 * a single path.
 */
#include "editor/database/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/transform.h"
#include "platform/base/recording_painter.h"

namespace {

std::unique_ptr<CPath> MakePath(std::vector<Point> centre, int width, int type,
                                std::optional<std::pair<int32_t, int32_t>> ext = std::nullopt) {
  auto p = std::make_unique<CPath>();
  p->SetKind(kKindPath);
  p->SetCentre(std::move(centre));
  p->SetWidth(width);
  p->SetPathType(type);
  p->SetExtensions(ext);
  p->Rebuild();
  return p;
}

std::string Outline(const CPath& p) { return ToText(p.GetOutline(), p.GetOutlineCount()); }

// The outline as a vertex set (the closing copy left out) for outlines whose starting vertex the merge
// chooses.
std::vector<std::pair<int, int>> Corners(const CPath& p) {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i + 1 < p.GetOutlineCount(); ++i) v.emplace_back(p.GetOutline()[i].x, p.GetOutline()[i].y);
  std::sort(v.begin(), v.end());
  return v;
}

// Shoelace sum, positive for a counter-clockwise outline with y up. It relies on the closing copy,
// as the loop does not wrap round. For (0,-5;100,-5;100,5;0,5;0,-5) the terms are 500, 1000, 500
// and 0, and half their sum is 1000. Doubles keep products of large coordinates from overflowing
// an int.
double Area(const CPath& p) {
  double a = 0;
  for (int i = 1; i < p.GetOutlineCount(); ++i) {
    const Point& u = p.GetOutline()[i - 1];
    const Point& w = p.GetOutline()[i];
    a += double(u.x) * w.y - double(w.x) * u.y;
  }
  return a / 2;
}

// gtest builds a new fixture for each test, so a setting switched off in one does not reach the
// next. `scoped` takes the address of `frame` and must be declared after it, so that it is
// destroyed first.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.settings = &settings;
    view.settings = &settings;
  }
  FakeSettings settings;
  FakeView view;
  FakeFrame frame;
  ScopedFrame scoped{&frame};
};

TEST_F(PathTest, StraightOutlineByEndType) {
  // At width 10 the sides lie at y -5 and 5. Type 2 adds half the width at each end, giving x -5
  // to 105; type 4 adds its own pair, 3 before the start and 7 past the end, giving -3 to 107.
  struct Case {
    int type;
    std::optional<std::pair<int32_t, int32_t>> ext;
    const char* outline;
  } cases[] = {
      {0, std::nullopt, "(0,-5;100,-5;100,5;0,5;0,-5)"},
      {2, std::nullopt, "(-5,-5;105,-5;105,5;-5,5;-5,-5)"},
      {4, std::make_pair(3, 7), "(-3,-5;107,-5;107,5;-3,5;-3,-5)"},
      {4, std::nullopt, "(0,-5;100,-5;100,5;0,5;0,-5)"},  // no pair: no extension
      {9, std::nullopt, "(0,-5;100,-5;100,5;0,5;0,-5)"},  // unknown types build square ends
  };
  for (const Case& c : cases) {
    auto p = MakePath({{0, 0}, {100, 0}}, 10, c.type, c.ext);
    EXPECT_EQ(Outline(*p), c.outline) << c.type;
  }
  auto p = MakePath({{0, 0}, {100, 0}}, 10, 0);
  EXPECT_EQ(p->GetBox(), (Rect{0, -5, 100, 5}));
}

TEST_F(PathTest, ZeroWidthTracesThereAndBack) {
  auto p = MakePath({{0, 0}, {10, 0}, {10, 5}}, 0, 0);
  EXPECT_EQ(Outline(*p), "(0,0;10,0;10,5;10,0;0,0)");
  EXPECT_EQ(p->GetBox(), (Rect{0, 0, 10, 5}));
}

TEST_F(PathTest, JoinsAndDiagonals) {
  // A right angle: square inner corner, mitred outer corner.
  auto right = MakePath({{0, 0}, {100, 0}, {100, 100}}, 10, 0);
  EXPECT_EQ(Corners(*right), (std::vector<std::pair<int, int>>{{0, -5}, {0, 5}, {95, 5}, {95, 100}, {105, -5}, {105, 100}}));
  // The mitred corner makes the horizontal leg 105 long and 10 high; the vertical leg adds only
  // the 95 above it, so the sum is 2000.
  EXPECT_DOUBLE_EQ(Area(*right), 105 * 10 + 10 * 95);
  // The same turning right.
  auto down = MakePath({{0, 0}, {100, 0}, {100, -100}}, 10, 0);
  EXPECT_EQ(Corners(*down), (std::vector<std::pair<int, int>>{{0, -5}, {0, 5}, {95, -100}, {95, -5}, {105, -100}, {105, 5}}));
  // 45 degrees: 0.708 h per component.
  auto diag = MakePath({{0, 0}, {100, 100}}, 10, 0);
  EXPECT_EQ(Corners(*diag), (std::vector<std::pair<int, int>>{{-4, 4}, {4, -4}, {96, 104}, {104, 96}}));
  // A turn sharper than a right angle is bevelled: the outer lines run on by h |cos| of the turn.
  auto sharp = MakePath({{0, 0}, {100, 0}, {0, 100}}, 10, 0);
  const auto corners = Corners(*sharp);
  // Half the width is 5 and the turn is 135 degrees, so the lower side runs on by 5 * 0.707 = 3.5
  // past x 100, which rounds to 104.
  EXPECT_NE(std::find(corners.begin(), corners.end(), std::make_pair(104, -5)), corners.end()) << Outline(*sharp);
  EXPECT_GT(Area(*sharp), 0);
  // A round path: about 50 chords per end.
  auto round = MakePath({{0, 0}, {100000, 0}}, 10000, 1);
  EXPECT_EQ(round->GetBox(), (Rect{-5000, -5000, 105000, 5000}));
  EXPECT_GE(round->GetOutlineCount(), 90);
  EXPECT_LE(round->GetOutlineCount(), 110);
  // Round joins stay inside the width.
  auto bend = MakePath({{0, 0}, {100, 0}, {100, 100}}, 10, 1);
  EXPECT_EQ(bend->GetBox(), (Rect{-5, -5, 105, 105}));
}

// Outlines are stored in cell files and checked by the verification engine as stored: keep them exact.
TEST_F(PathTest, GoldenSlantedOutlines) {
  // Rounding is part of these strings. On a diagonal of width 100 each offset component is 0.708 *
  // 50 = 35.4, stored as 35, while the inner corner lies twice the unrounded value below the
  // centre vertex: 1000 - 70.8 gives 929.
  struct Case {
    std::vector<Point> centre;
    int width, type;
    const char* outline;
  } cases[] = {
      // A diagonal right angle.
      {{{0, 0}, {1000, 1000}, {2000, 0}}, 100, 0,
       "(965,1035;-35,35;35,-35;1000,929;1965,-35;2035,35;1035,1035;1000,1071;965,1035)"},
      // 701/700 of the width on a slant, plain and extended.
      {{{0, 0}, {1000, 500}}, 100, 0, "(978,545;-22,45;22,-45;1022,455;978,545)"},
      {{{0, 0}, {1000, 500}}, 100, 2, "(1022,567;-67,22;-22,-67;1067,478;1022,567)"},
      // Bevelled left and right turns (type 4 without an extension pair has none).
      {{{0, 0}, {1000, 0}, {300, 80}}, 100, 0, "(0,-50;1050,-50;1055,44;306,130;297,50;0,50;0,-50)"},
      {{{0, 0}, {1000, 0}, {300, -80}}, 100, 4, "(0,-50;297,-50;306,-130;1055,-44;1050,50;0,50;0,-50)"},
  };
  // The last two rows mirror each other in y, so left and right turns have to round alike.
  for (const Case& c : cases) EXPECT_EQ(Outline(*MakePath(c.centre, c.width, c.type)), c.outline);
}

// A square inner corner between diagonal legs: the outline turns at the point where the two inner sides
// meet, with no spike of zero area there and no notch cut into the path (the union once left both, from
// nearly collinear edges of opposite sense through the corner).
TEST_F(PathTest, SquareCornersOnDiagonals) {
  struct Case {
    const char* what;
    std::vector<Point> centre;
    int width, type;
    std::optional<std::pair<int32_t, int32_t>> ext;
    const char* outline;
  } cases[] = {
      {"right turn", {{0, 0}, {-5102, 5102}, {4571, 14775}}, 2586, 0, std::nullopt,
       "(-6017,6017;-6933,5102;-6017,4187;-915,-915;915,915;-3271,5102;5486,13860;3656,15690;-6017,6017)"},
      {"left turn, then a long leg", {{0, 0}, {-4397, -4397}, {-12226, 3432}, {-9609, 6049}}, 1407, 0,
       std::nullopt,
       "(-13222,3432;-4397,-5393;498,-498;-498,498;-4397,-3401;-11230,3432;-9111,5551;-10107,6547;-13222,3432)"},
      {"extended ends, a short last leg", {{0, 0}, {-5199, -5199}, {-8496, -1902}, {-8496, 365}}, 1843, 4,
       std::make_pair(550, 558),
       "(-9418,-2285;-9148,-2554;-5851,-5851;-5199,-6504;-4547,-5851;1041,-264;-264,1041;-5199,-3894;-7575,-1519;"
       "-7575,923;-9418,923;-9418,-2285)"},
      {"a last leg shorter than half the width", {{0, 0}, {10000, 10000}, {9500, 10500}}, 2808, 4,
       std::make_pair(500, 300), "(8012,10000;-1348,640;640,-1348;11988,10000;10282,11706;8294,9718;8012,10000)"},
      {"a first leg shorter than half the width", {{0, 0}, {-600, 600}, {9400, 10600}}, 2808, 4,
       std::make_pair(300, 500), "(-2588,600;-782,-1206;1206,782;1388,600;10748,9960;8760,11948;-2588,600)"},
  };
  // In the first row half the width is 1293, and the inner corner lies 2 * 0.708 * 1293, about
  // 1831, to the right of the centre vertex: -5102 + 1831 = -3271. An exact 0.7071 would give
  // -3273, so the factor shows in the result.
  for (const Case& c : cases) {
    const auto p = MakePath(c.centre, c.width, c.type, c.ext);
    EXPECT_EQ(Outline(*p), c.outline) << c.what;
  }
}

TEST_F(PathTest, ArcStepsAreClamped) {
  for (int steps : {2, -7}) {  // too few (or none) become the fewest that still turn: 4
    SetPathArcSteps(steps);
    EXPECT_EQ(PathArcSteps(), 4);
    // Four steps to the full circle leave each round end one point between its two side corners,
    // (-50,0) and (1050,0), which makes six corners in all.
    auto p = MakePath({{0, 0}, {1000, 0}}, 100, 1);
    EXPECT_EQ(Corners(*p), (std::vector<std::pair<int, int>>{{-50, 0}, {0, -50}, {0, 50}, {1000, -50}, {1000, 50}, {1050, 0}}));
  }
  SetPathArcSteps(20000);
  EXPECT_EQ(PathArcSteps(), 10000);
  // Zero is not clamped to 4 but gives 100. Ending on it also keeps the 20000 above from reaching
  // JoinsAndDiagonals, which expects 90 to 110 outline points.
  SetPathArcSteps(0);
  EXPECT_EQ(PathArcSteps(), 100);
}

TEST_F(PathTest, CleaningTheCentreLine) {
  CPath p;
  // The line doubles back from x 10 to 5, so the turning vertex goes and the last point stays.
  // Both cleaners handle this and return 1, against 0 when there is nothing to remove.
  p.SetCentre({{0, 0}, {10, 0}, {5, 0}});
  EXPECT_EQ(p.RemoveRedundantPoints(), 1);
  EXPECT_EQ(ToText(p.GetVertices(), p.GetVertexCount()), "(0,0;5,0)");
  p.SetCentre({{0, 0}, {10, 0}, {5, 0}});
  EXPECT_EQ(p.RemoveSpikes(), 1);
  EXPECT_EQ(ToText(p.GetVertices(), p.GetVertexCount()), "(0,0;5,0)");
  p.SetCentre({{0, 0}, {0, 0}, {5, 0}, {5, 0}, {10, 1}, {10, 9}});
  p.RemoveRedundantPoints();
  EXPECT_EQ(ToText(p.GetVertices(), p.GetVertexCount()), "(0,0;5,0;10,1;10,9)");
  p.SetCentre({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(p.RemoveSpikes(), 0);
  CPath empty;
  EXPECT_EQ(empty.RemoveRedundantPoints(), 0);
}

TEST_F(PathTest, CleaningKeepsEachMarkWithItsVertex) {
  CPath p;
  // Of the doubled start the first copy survives with its mark 1; (5,0) lies on a straight run and
  // goes together with mark 3. That leaves 1, 4 and 5.
  p.SetCentre({{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 9}});
  p.GetVertexFlags() = {1, 2, 3, 4, 5};
  p.RemoveRedundantPoints();
  EXPECT_EQ(ToText(p.GetVertices(), p.GetVertexCount()), "(0,0;10,0;10,9)");
  EXPECT_EQ(p.GetVertexFlags(), (std::vector<int32_t>{1, 4, 5}));
  // The new point lands between the first and second vertex with mark 0, and the later marks move
  // up with their vertices.
  EXPECT_EQ(p.InsertVertex(2, {5, 5}), 1);
  EXPECT_EQ(ToText(p.GetVertices(), p.GetVertexCount()), "(0,0;5,5;10,0;10,9)");
  EXPECT_EQ(p.GetVertexFlags(), (std::vector<int32_t>{1, 0, 4, 5}));
  p.SetCentre({{0, 0}, {10, 0}, {5, 0}, {5, 9}});
  p.GetVertexFlags() = {7, 8, 9, 6};
  EXPECT_EQ(p.RemoveSpikes(), 1);
  EXPECT_EQ(p.GetVertexFlags(), (std::vector<int32_t>{7, 9, 6}));
  // Marks that do not run one per vertex cannot be kept in step.
  p.GetVertexFlags() = {1};
  p.RemoveRedundantPoints();
  EXPECT_TRUE(p.GetVertexFlags().empty());
}

TEST_F(PathTest, MovingSegmentsAndVertices) {
  // A horizontal or vertical segment takes one coordinate from `to`. A slanted one moves onto the
  // parallel through `to`, in the third row y = 100 + x / 2. A shared vertex slides along its
  // neighbour, here to (1000,600), while an open end moves at right angles, from (0,0) to
  // (-40,80).
  struct Case {
    std::vector<Point> centre;
    int edge;
    Point to;
    const char* moved;
  } cases[] = {
      {{{0, 0}, {1000, 0}, {1000, 1000}}, 1, {500, 200}, "(0,200;1000,200;1000,1000)"},   // horizontal
      {{{0, 0}, {1000, 0}, {1000, 1000}}, 2, {700, 500}, "(0,0;700,0;700,1000)"},         // vertical, towards -x
      {{{0, 0}, {1000, 500}, {1000, 1500}}, 1, {0, 100}, "(-40,80;1000,600;1000,1500)"},   // slanted, open start
      {{{0, 0}, {1000, 0}, {2000, 1000}}, 2, {1000, 100}, "(0,0;900,0;1950,1050)"},       // slanted, open end
  };
  for (const Case& c : cases) {
    auto p = MakePath(c.centre, 10, 0);
    EXPECT_EQ(p->MoveEdgeParallel(c.edge, c.to), 1);
    EXPECT_EQ(ToText(p->GetVertices(), p->GetVertexCount()), c.moved) << c.edge;
  }
  auto p = MakePath({{0, 0}, {1000, 0}, {1000, 1000}}, 10, 0);
  // Segments count from 1, so three vertices give segments 1 and 2; both neighbours of that range
  // are refused and the path stays as it was.
  EXPECT_EQ(p->MoveEdgeParallel(0, {0, 0}), 0);
  EXPECT_EQ(p->MoveEdgeParallel(3, {0, 0}), 0);
  // SetVertex drops the spike it makes; SetVertexAt only rebuilds the outline.
  p->SetVertex(2, {500, 0});
  EXPECT_EQ(ToText(p->GetVertices(), p->GetVertexCount()), "(0,0;500,0)");
  EXPECT_EQ(p->GetBox(), (Rect{0, -5, 500, 5}));
  auto q = MakePath({{0, 0}, {1000, 0}, {1000, 1000}}, 10, 0);
  // Here 4 reaches the third vertex, as the box now ends at y 500, whereas SetVertex calls that
  // vertex 2. The two methods number vertices differently.
  q->SetVertexAt(4, {1000, 500});
  EXPECT_EQ(q->GetVertexCount(), 3);
  EXPECT_EQ(q->GetBox(), (Rect{0, -5, 1005, 500}));
}

TEST_F(PathTest, DegenerateCentreLinesKeepTheOldOutline) {
  auto p = MakePath({{0, 0}, {100, 0}}, 10, 0);
  const std::string before = Outline(*p);
  // One distinct point gives no direction to offset, so the earlier outline stays. An outline is
  // therefore no sign that the present centre line can form a path.
  p->SetCentre({{7, 7}});
  p->BuildOutline();
  EXPECT_EQ(Outline(*p), before);
  p->SetCentre({{7, 7}, {7, 7}});
  p->BuildOutline();
  EXPECT_EQ(Outline(*p), before);
}

TEST_F(PathTest, OnceRebuiltEqualsRebuiltPerPoint) {
  // The list mixes doubled points, (500,0) on a straight run and a reversal from (1000,700) to
  // (1000,300). Cleaning after each point must end at the same vertices as cleaning once.
  const std::vector<Point> pts = {{0, 0}, {0, 0}, {500, 0}, {1000, 0}, {1000, 700}, {1000, 300}, {200, 900}, {200, 900}};
  CPath once, each;
  once.SetWidth(120);
  each.SetWidth(120);
  for (const Point& q : pts) {
    once.AppendCentrePoint(q);
    each.AppendCentrePoint(q);
    each.Rebuild();
  }
  once.Rebuild();
  EXPECT_EQ(ToText(once.GetVertices(), once.GetVertexCount()), ToText(each.GetVertices(), each.GetVertexCount()));
  EXPECT_EQ(Outline(once), Outline(each));
}

TEST_F(PathTest, ScalingKeepsWidthsSensible) {
  auto p = MakePath({{0, 0}, {1000, 0}}, 100, 4, std::make_pair(10, 20));
  p->SetId(5);
  p->SetGroup(3);
  std::unique_ptr<CObj> same(p->ScaledCopyXY(2, 2, true, 0, true, 0));
  ASSERT_NE(dynamic_cast<CPath*>(same.get()), nullptr);
  EXPECT_EQ(static_cast<CPath*>(same.get())->GetWidth(), 200);
  EXPECT_EQ(static_cast<CPath*>(same.get())->GetExtensions(), std::make_pair(20, 40));
  // Uneven factors would need a different width for each direction, so the copy comes back as a
  // boundary with the scaled outline and the same id. The x range -10 to 1020 doubles to -20 to
  // 2040, while y keeps -50 to 50.
  std::unique_ptr<CObj> uneven(p->ScaledCopyXY(2, 1, true, 0, true, 0));
  auto* poly = dynamic_cast<CBoundary*>(uneven.get());
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetKind(), kKindBoundary);
  EXPECT_EQ(poly->GetId(), 5);
  EXPECT_EQ(poly->GetBox(), (Rect{-20, -50, 2040, 50}));
  std::unique_ptr<CObj> mirrored(p->ScaledCopy(-1, true, 0, true, 0));
  EXPECT_EQ(static_cast<CPath*>(mirrored.get())->GetWidth(), 100);
  EXPECT_EQ(mirrored->GetBox(), (Rect{-1020, -50, 10, 50}));
  p->ScaleXY(2, 3);
  EXPECT_EQ(p->GetWidth(), 600);
}

TEST_F(PathTest, CopiesAndArchive) {
  auto p = MakePath({{0, 0}, {100, 0}, {100, 50}}, 10, 4, std::make_pair(1, 2));
  p->SetId(9);
  p->SetGroup(4);
  p->GetVertexFlags() = {1, 0, 1};
  std::unique_ptr<CObj> clone(p->Clone());
  auto* c = static_cast<CPath*>(clone.get());
  EXPECT_EQ(c->GetId(), 9);
  EXPECT_EQ(c->GetGroup(), 4);
  EXPECT_TRUE(c->GetVertexFlags().empty());
  EXPECT_EQ(Outline(*c), Outline(*p));

  CPath target;
  CBox box(Rect{0, 0, 5, 5});
  box.SetKind(kKindBox);
  // A box is no path, so the target stays empty. A path without extensions, copied below, leaves
  // the pair (0,0) rather than an absent one.
  target.CopyGeometry(&box);
  EXPECT_EQ(target.GetVertexCount(), 0);
  CPath plain;
  auto q = MakePath({{0, 0}, {10, 0}}, 2, 0);
  target.CopyGeometry(q.get());
  EXPECT_EQ(target.GetExtensions(), std::make_pair(0, 0));

  CArchive out;
  // Serialize works both ways: an archive made empty collects bytes, one made from bytes gives
  // them back. The read must use up exactly what was written.
  p->Serialize(out);
  CArchive in(out.Bytes());
  CPath back;
  back.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(Outline(back), Outline(*p));
  EXPECT_EQ(back.GetExtensions(), std::make_pair(1, 2));
  EXPECT_EQ(back.GetBox(), p->GetBox());
  // A count past the bytes fails the archive instead of reading beyond them.
  std::string bytes = out.Bytes();
  // A failed read must also leave the path without vertices, not with a partly filled list.
  bytes[28 + 8] = '\x7f';
  bytes.resize(60);
  CArchive bad(bytes);
  CPath broken;
  broken.Serialize(bad);
  EXPECT_TRUE(bad.Failed());
  EXPECT_EQ(broken.GetVertexCount(), 0);
}

TEST_F(PathTest, PickingAndHandles) {
  auto p = MakePath({{0, 0}, {1000, 0}, {1000, 1000}}, 100, 0);
  int index = -1;
  EXPECT_EQ(p->PickHandle(&view, Rect{990, -10, 1010, 10}, &index), 3);
  EXPECT_EQ(index, 1);
  // Vertices are numbered from 0 and segments from 1 here, so the corner and the first segment
  // both give index 1; the return value tells them apart.
  EXPECT_EQ(p->PickHandle(&view, Rect{490, -10, 510, 10}, &index), 5);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(p->PickHandle(&view, Rect{490, 20, 510, 40}, &index), 2);  // inside, off the centre line
  // FindHandle counts vertices and segments in one run along the path: the third vertex is 5 and
  // the second segment 4.
  EXPECT_EQ(p->FindHandle(&view, Rect{990, 990, 1010, 1010}, 1), 5);
  EXPECT_EQ(p->FindHandle(&view, Rect{990, 490, 1010, 510}, 0), 4);
  // (400,900) is 600 from the vertical leg and 900 from the horizontal one. (400,-900) is 900 from
  // the horizontal leg and about 1082 from the corner, the nearest point of the other. Segments
  // count from 0 here.
  EXPECT_EQ(p->NearestCentreSegment({400, 900}, 0), 1);
  EXPECT_EQ(p->NearestCentreSegment({400, -900}, 0), 0);
  CPath one;
  one.SetCentre({{1, 1}});
  EXPECT_EQ(one.NearestCentreSegment({1, 1}, 0), -1);

  // An area inside a wide path selects it by its centre line only.
  int mode = 1;
  const Rect inside{400, -20, 600, 20};
  EXPECT_EQ(p->PickTest(&view, inside, &settings, &mode, nullptr, -1), 1);
  settings.kind_selectable[kKindFlagPC] = false;
  // The area from y 10 to 20 lies inside the path but touches neither the centre line at y 0 nor
  // the side at y 50, so it selects nothing.
  EXPECT_EQ(p->PickTest(&view, Rect{400, 10, 600, 20}, &settings, &mode, nullptr, -1), 0);
  settings.kind_visible[kKindFlagPB] = false;
  settings.kind_visible[kKindFlagPC] = false;
  EXPECT_EQ(p->IsSelectable(&settings), 0);
}

TEST_F(PathTest, NarrowPathsDrawOnlyTheirCentreLine) {
  view.scroll_y = 500;
  CTransform identity;
  // Width 3 draws the centre line alone and width 4 starts with an outline polyline, so the switch
  // lies between them in this view. The y of 0 comes out as 500 because of the scroll offset set
  // above.
  auto narrow = MakePath({{0, 0}, {100, 0}}, 3, 0);
  platform::RecordingPainter dc;
  narrow->Draw(&dc, &view, 0, 0, 0, &identity);
  EXPECT_EQ(dc.Text(), "MoveTo 0,500\nLineTo 100,500\n");
  auto wide = MakePath({{0, 0}, {100, 0}}, 4, 0);
  dc.Clear();
  wide->Draw(&dc, &view, 0, 0, 0, &identity);
  ASSERT_EQ(dc.Lines().size(), 3u);
  EXPECT_EQ(dc.Lines()[0].rfind("Polyline", 0), 0u);
  settings.kind_visible[kKindFlagPB] = false;
  settings.kind_visible[kKindFlagPC] = false;
  dc.Clear();
  wide->Draw(&dc, &view, 0, 0, 0, &identity);
  EXPECT_TRUE(dc.Lines().empty());
}

}  // namespace
