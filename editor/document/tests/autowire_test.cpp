// AutoWiring: paths and parallel polygons along one side and around a corner, packing into new cells,
// one undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/database/boundary.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/path.h"
#include "editor/document/doc_autowire.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/text.h"
#include "platform/base/scripted_prompts.h"

namespace {

using platform::testing::LogCapture;

class AutoWireTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    project_->SetLayerNames(&names_);
    project_->SetLibraryNumber(0);
  }
  static AutoWiringParams Run(const char* orientation, int wires, const char* inclination, const char* align,
                              WireSide side1, WireSide side2, int per_instance = 0) {
    AutoWiringParams p;
    p.orientation = orientation;
    p.wires = wires;
    p.inclination = inclination;
    p.align = align;
    p.side1 = side1;
    p.side2 = side2;
    p.per_instance = per_instance;
    return p;
  }
  // The objects the last step added, in id order.
  std::vector<CObj*> Added(int32_t from) const {
    std::vector<CObj*> out;
    for (int32_t id = from; id < top_->GetNextObjectId(); ++id)
      if (CObj* o = top_->GetObjectAt(id)) out.push_back(o);
    return out;
  }

  CLayerNameList names_{{"L0", "M1", "M2"}};
  platform::ScriptedPrompts prompts_;
};

TEST_F(AutoWireTest, PathsAlongEitherSideWithStaggerAndAlignment) {
  using Line = std::vector<Point>;
  struct Case {
    const char* orientation;
    const char* align;
    WireSide side1, side2;
    Line first, second;
  };
  const Case cases[] = {
      {"V", "Center", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0},
       {{500, 100000}, {500, 90000}, {10500, 10000}, {10500, 0}},
       {{2500, 100000}, {2500, 90000}, {12500, 10000}, {12500, 0}}},
      // The same run given horizontally comes out turned by a quarter.
      {"h", "Center", {100, 0, 1, 10, 1, 0}, {0, -10, 1, 10, 1, 0},
       {{100000, -500}, {90000, -500}, {10000, -10500}, {0, -10500}},
       {{100000, -2500}, {90000, -2500}, {10000, -12500}, {0, -12500}}},
      // A stagger of 2 moves the second wire's ends by 2 along the wire.
      {"vertical", "C", {0, 100, 1, 10, 1, 2}, {10, 0, 1, 10, 1, 2},
       {{500, 100000}, {500, 90000}, {10500, 10000}, {10500, 0}},
       {{2500, 102000}, {2500, 92000}, {12500, 12000}, {12500, 2000}}},
      // Side 2 has the larger pitch: it places the end by the alignment, side 1 centres it.
      {"V", "Right", {0, 100, 1, 10, 1, 0}, {10, 0, 2, 10, 2, 0},
       {{500, 100000}, {500, 90000}, {11500, 10000}, {11500, 0}},
       {{2500, 100000}, {2500, 90000}, {15500, 10000}, {15500, 0}}},
  };
  for (const Case& c : cases) {
    const int32_t first = top_->GetNextObjectId();
    ASSERT_TRUE(doc_->AutoWiring(Run(c.orientation, 2, "d", c.align, c.side1, c.side2))) << c.orientation;
    const std::vector<CObj*> wires = Added(first);
    ASSERT_EQ(wires.size(), 2u);
    const auto* a = dynamic_cast<const CPath*>(wires[0]);
    const auto* b = dynamic_cast<const CPath*>(wires[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetCentre(), c.first) << c.orientation;
    EXPECT_EQ(b->GetCentre(), c.second) << c.orientation;
    EXPECT_EQ(a->GetWidth(), 1000);
    EXPECT_EQ(a->GetLayer(), 1);
    EXPECT_TRUE(a->GetSelected() && b->GetSelected());
    EXPECT_EQ(top_->Selection().GetSize(), 2);
  }
  // One undo step each: the fourth Undo leaves the cell empty, Redo brings the run back.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(top_->CountObjects(), 0);
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(top_->CountObjects(), 2);

  // The command path settings reach the paths; without a current layer nothing is made.
  frame_->path_overrides = CPathOverrides{2, 300, 1, 0, 0};
  int32_t first = top_->GetNextObjectId();
  ASSERT_TRUE(doc_->AutoWiring(Run("V", 1, "d", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  const auto* thin = dynamic_cast<const CPath*>(Added(first)[0]);
  ASSERT_NE(thin, nullptr);
  EXPECT_EQ(thin->GetWidth(), 300);
  EXPECT_EQ(thin->GetPathType(), 1);
  frame_->layers.current = -1;
  first = top_->GetNextObjectId();
  EXPECT_FALSE(doc_->AutoWiring(Run("V", 1, "d", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  EXPECT_FALSE(doc_->AutoWiring(Run("V", 1, "s", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  frame_->layers.current = 1;
  EXPECT_FALSE(doc_->AutoWiring(Run("V", 1, "x", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  EXPECT_FALSE(doc_->AutoWiring(Run("diagonal", 1, "d", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  EXPECT_EQ(top_->GetNextObjectId(), first);
}

TEST_F(AutoWireTest, SameInclinationSharesOneSlope) {
  // Equal pitches: every wire is in one group, so every slanted section has the bundle's slope.
  ASSERT_TRUE(doc_->AutoWiring(Run("V", 3, "same", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  const std::vector<CObj*> wires = Added(0);
  ASSERT_EQ(wires.size(), 3u);
  for (const CObj* w : wires) {
    const auto* polygon = dynamic_cast<const CBoundary*>(w);
    ASSERT_NE(polygon, nullptr);
    const Point* v = polygon->GetVertices();
    // The slanted edge from the upper bend to the lower one rises 80 um over 10 um.
    EXPECT_EQ(v[1].x - v[0].x, 10000);
    EXPECT_EQ(v[1].y - v[0].y, -80000);
  }
  // Rows that leave no height to bend in are refused with a message.
  LogCapture log;
  EXPECT_FALSE(doc_->AutoWiring(Run("V", 2, "s", "C", {0, 10, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})));
  EXPECT_TRUE(log.Contains("ERROR>  The straight lengths of the two sides leave no room to bend.\r\n"));
}

// Bands of one outline share one clean-up moved along the bundle. Straddling the x axis no band is
// shared (each runs its own clean-up through the engine); moved into the first quadrant they are: the
// outlines must be the same, moved. Unequal pitches mix bands of two outlines.
TEST_F(AutoWireTest, BandsOfOneOutlineAreCleanedOnceAndMoved) {
  frame_->settings.allow_invalid_polygon = 0;
  const auto outlines = [&](double shift, double pitch2) {
    CObjArray wires;
    EXPECT_TRUE(BuildAutoWiring(*doc_, Run("V", 6, "same", "C", {shift, 50 + shift, 1, 10, 1, 0},
                                           {10 + shift, -50 + shift, 1, 10, pitch2, 0}), &wires));
    const int32_t back = -RoundToInt32(shift * 1000);
    std::string text;
    for (CObj* w : wires) {
      w->Move(back, back);
      text += w->GetRuntimeClass();
      if (const auto* p = dynamic_cast<const CBoundary*>(w))
        for (int i = 0; i < p->GetVertexCount(); ++i)
          text += " " + std::to_string(p->GetVertices()[i].x) + "," + std::to_string(p->GetVertices()[i].y);
      text += "\n";
      delete w;
    }
    return text;
  };
  for (double pitch2 : {1.0, 2.0}) {
    const std::string alone = outlines(0, pitch2);
    EXPECT_EQ(std::count(alone.begin(), alone.end(), '\n'), 6);
    EXPECT_EQ(outlines(1000, pitch2), alone) << pitch2;
  }
}

// A long bundle of paths builds its outlines on several threads: each outline is the one the path
// builds alone, and the wires come in track order.
TEST_F(AutoWireTest, LongPathBundlesGiveEachPathItsOwnOutline) {
  CObjArray wires;
  ASSERT_TRUE(BuildAutoWiring(*doc_, Run("V", 1500, "different", "C", {0, 100, 1, 10, 1, 0}, {40, 0, 0.5, 10, 1.2, 0}),
                              &wires));
  ASSERT_EQ(wires.GetSize(), 1500);
  int32_t last_x = INT32_MIN;
  for (CObj* w : wires) {
    auto* path = dynamic_cast<CPath*>(w);
    ASSERT_NE(path, nullptr);
    EXPECT_GT(path->GetCentre().front().x, last_x);
    last_x = path->GetCentre().front().x;
    CPath alone;
    alone.SetWidth(path->GetWidth());
    alone.SetPathType(path->GetPathType());
    alone.SetExtensions(path->GetExtensions());
    alone.SetCentre(path->GetCentre());
    alone.Rebuild();
    EXPECT_EQ(alone.GetOutlinePoints(), path->GetOutlinePoints());
    EXPECT_EQ(alone.GetBox(), path->GetBox());
    delete w;
  }
}

TEST_F(AutoWireTest, AroundACorner) {
  AutoWiringHVParams p;
  p.corner = "LEFTBOTTOM";
  p.wires = 1;
  p.inclination = "s";
  p.h = {0, 10, 1, 2, 1, 0};
  p.bend = {10, 10, 1, 2, 1, 0};
  p.v = {10, 0, 1, 2, 1, 0};
  // The horizontal wire, the elbow square (10,10)-(11,11) and the vertical wire come out as one polygon.
  ASSERT_TRUE(doc_->AutoWiringHV(p));
  std::vector<CObj*> made = Added(0);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetBox(), (Rect{0, 0, 11000, 11000}));
  EXPECT_EQ(made[0]->GetLayer(), 1);
  // A corner space of 0 merges every wire into one polygon.
  p.wires = 3;
  p.h.space = p.bend.space = p.v.space = 0;
  int32_t first = top_->GetNextObjectId();
  ASSERT_TRUE(doc_->AutoWiringHV(p));
  ASSERT_EQ(Added(first).size(), 1u);

  // Two wires to the upper right: elbow 0 is the square below-left of the corner, elbow 1 reaches
  // three micrometres out.
  p.corner = "RIGHTTOP";
  p.wires = 2;
  p.h = {20, 10, 1, 2, 1, 0};
  p.v = {10, 20, 1, 2, 1, 0};
  p.h.space = p.bend.space = p.v.space = 1;
  first = top_->GetNextObjectId();
  ASSERT_TRUE(doc_->AutoWiringHV(p));
  made = Added(first);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->GetBox(), (Rect{7000, 7000, 20000, 20000}));
  EXPECT_EQ(made[1]->GetBox(), (Rect{9000, 9000, 20000, 20000}));

  // Paths: each wire turns at a corner point half its width plus the pitches beyond the run's end.
  p.inclination = "d";
  p.h = {30, 0, 1, 2, 1, 0};
  p.v = {0, 30, 1, 2, 1, 0};
  first = top_->GetNextObjectId();
  ASSERT_TRUE(doc_->AutoWiringHV(p));
  made = Added(first);
  ASSERT_EQ(made.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto* path = dynamic_cast<const CPath*>(made[size_t(i)]);
    ASSERT_NE(path, nullptr);
    const std::vector<Point>& c = path->GetCentre();
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[3].x - c[4].x, i == 0 ? 500 : 2500);
    EXPECT_EQ(c[4].y, c[3].y);
  }
  EXPECT_FALSE(doc_->AutoWiringHV([&] {
    AutoWiringHVParams bad = p;
    bad.corner = "MIDDLE";
    return bad;
  }()));
}

// The frames and words the builders take: a horizontal run is the vertical run of its groups turned by a
// quarter ((x, y) given as (-y, x)) and turned back; the inclination words in any case; LEFTTOP's corner
// pieces and RIGHTBOTTOM's corner points; runs of unequal counts build nothing.
TEST_F(AutoWireTest, FramesWordsCornersAndUnequalRuns) {
  // Path centres; polygon rings without their closing vertex.
  const auto points = [](const CObjArray& wires) {
    std::vector<std::vector<Point>> out;
    for (const CObj* w : wires) {
      if (const auto* p = dynamic_cast<const CPath*>(w)) {
        out.push_back(p->GetCentre());
      } else if (const auto* b = dynamic_cast<const CBoundary*>(w)) {
        out.emplace_back(b->GetVertices(), b->GetVertices() + b->GetVertexCount() - 1);
      }
    }
    return out;
  };
  const auto build = [&](const AutoWiringParams& params) {
    CObjArray wires;
    const bool ok = BuildAutoWiring(*doc_, params, &wires);
    std::vector<std::vector<Point>> out = points(wires);
    for (CObj* w : wires) delete w;
    return ok ? out : std::vector<std::vector<Point>>{};
  };
  for (const char* inclination : {"d", "s"}) {
    SCOPED_TRACE(inclination);
    // Right port (10, 5) and left port (0, 0) run as the vertical upper port (-5, 10) and lower (0, 0).
    const auto h = build(Run("H", 2, inclination, "C", {10, 5, 1, 2, 1, 0}, {0, 0, 1, 2, 1, 0}));
    auto v = build(Run("V", 2, inclination, "C", {-5, 10, 1, 2, 1, 0}, {0, 0, 1, 2, 1, 0}));
    ASSERT_EQ(h.size(), 2u);
    for (auto& wire : v)
      for (Point& q : wire) q = {q.y, -q.x};
    // The clean-up of a polygon may start its ring anywhere: rings are compared from their least vertex.
    const auto from_least = [&](std::vector<std::vector<Point>> wires) {
      if (inclination[0] == 's')
        for (auto& ring : wires)
          std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end(), [](const Point& a, const Point& b) {
                        return std::make_pair(a.x, a.y) < std::make_pair(b.x, b.y);
                      }), ring.end());
      return wires;
    };
    EXPECT_EQ(from_least(h), from_least(v));
  }
  const auto same = build(Run("V", 3, "same", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0}));
  ASSERT_EQ(same.size(), 3u);
  for (const char* word : {"Same", "S", "s"})
    EXPECT_EQ(build(Run("V", 3, word, "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})), same) << word;
  const auto different = build(Run("V", 3, "Different", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0}));
  ASSERT_EQ(different.size(), 3u);
  EXPECT_NE(different, same);
  EXPECT_EQ(build(Run("V", 3, "d", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})), different);
  EXPECT_TRUE(build(Run("V", 3, "slanted", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0})).empty());

  const auto corner = [&](const char* type, const char* inclination, WireSide h, WireSide c, WireSide v, int n,
                          std::vector<CObj*>* out) {
    AutoWiringHVParams p;
    p.corner = type;
    p.wires = n;
    p.inclination = inclination;
    p.h = h;
    p.bend = c;
    p.v = v;
    CObjArray wires;
    const bool ok = BuildAutoWiringHV(*doc_, p, &wires);
    out->assign(wires.begin(), wires.end());
    return ok;
  };
  std::vector<CObj*> made;
  // LEFTTOP: H on the left with wire 0 on top, V above with wire 0 leftmost; corner (10, 10), width 1.
  // Wire 0's piece is the square (10, 9)-(11, 10) and wire 1's the L reaching (12, 8): each wire's union
  // covers its piece.
  ASSERT_TRUE(corner("LEFTTOP", "s", {0, 10, 1, 2, 1, 0}, {10, 10, 1, 2, 1, 0}, {10, 20, 1, 2, 1, 0}, 2, &made));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->GetBox(), (Rect{0, 9000, 11000, 20000}));
  EXPECT_EQ(made[1]->GetBox(), (Rect{0, 7000, 13000, 20000}));
  for (CObj* o : made) delete o;
  // RIGHTBOTTOM, different inclination: wire 1 turns 0.5 + 2 um short of its horizontal path's end.
  ASSERT_TRUE(corner("RIGHTBOTTOM", "d", {30, 14, 1, 2, 1, 0}, {10, 10, 1, 2, 1, 0}, {10, -20, 1, 2, 1, 0}, 2, &made));
  ASSERT_EQ(made.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto* path = dynamic_cast<const CPath*>(made[size_t(i)]);
    ASSERT_NE(path, nullptr);
    const std::vector<Point>& c = path->GetCentre();
    ASSERT_GE(c.size(), 5u);
    EXPECT_EQ(c[3].x - c[4].x, i == 0 ? 500 : 2500) << i;
    EXPECT_EQ(c[4].y, c[3].y) << i;
  }
  for (CObj* o : made) delete o;
  // A vertical run with no room to bend builds no wire while the horizontal one builds two: nothing.
  LogCapture log;
  EXPECT_FALSE(corner("LEFTBOTTOM", "s", {0, 10, 1, 2, 1, 0}, {10, 10, 1, 2, 1, 0}, {10, 5, 1, 8, 1, 0}, 2, &made));
  EXPECT_TRUE(made.empty());
}

TEST_F(AutoWireTest, WiresPackedIntoNewCells) {
  AddCell("TOP_1");  // a name taken: the next free number is used
  ASSERT_TRUE(doc_->AutoWiring(Run("V", 5, "d", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0}, 2)));
  const std::vector<CObj*> placed = Added(0);
  ASSERT_EQ(placed.size(), 3u);
  const char* names[] = {"TOP_0", "TOP_2", "TOP_3"};
  const int counts[] = {2, 2, 1};
  for (int g = 0; g < 3; ++g) {
    const auto* instance = dynamic_cast<const CInstance*>(placed[size_t(g)]);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetCellName(), names[g]);
    CCell* cell = project_->FindCell(names[g], kFindPlain);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->CountObjects(), counts[g]);
    EXPECT_TRUE(platform::FileExists(cell->GetFilePath()));
    EXPECT_EQ(instance->GetBox(), cell->GetBox());  // placed where its wires were drawn
  }
  EXPECT_NE(ReadFileBytes(project_->GetFullPath()).find("TOP_3"), std::string::npos);
  // Undo takes the instances out; the cells stay.
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(top_->CountObjects(), 0);
  EXPECT_NE(project_->FindCell("TOP_3", kFindPlain), nullptr);

  // A read-only project gets no new cells.
  prompts_.AnswerMessageBox(platform::IDNO);
  project_->SetReadOnly(1);
  ASSERT_EQ(project_->IsReadOnly(), 1);
  LogCapture log;
  const int cells = project_->Cells().GetSize();
  EXPECT_FALSE(doc_->AutoWiring(Run("V", 2, "d", "C", {0, 100, 1, 10, 1, 0}, {10, 0, 1, 10, 1, 0}, 1)));
  EXPECT_TRUE(log.Contains("ERROR>  Project has read-only attribute.\r\n"));
  EXPECT_EQ(project_->Cells().GetSize(), cells);
  EXPECT_EQ(top_->CountObjects(), 0);
  project_->SetReadOnly(0);
}

TEST(AutoWireHelpers, SlantedWidthAndSignOfProduct) {
  EXPECT_DOUBLE_EQ(SlantedWidth(0, 5, 2), 2);
  EXPECT_NEAR(SlantedWidth(3, 4, 1), 1.25, 1e-12);
  EXPECT_NEAR(SlantedWidth(-3, -4, 1), 1.25, 1e-12);
  EXPECT_EQ(SignOfProduct(-2, -3), 1);
  EXPECT_EQ(SignOfProduct(0, -3), 0);
  EXPECT_EQ(SignOfProduct(2, -3), -1);
}

}  // namespace
