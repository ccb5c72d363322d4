#include "editor/verification/xsection/process_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <utility>

#include "editor/verification/xsection/tests/exact_regions.h"
#include "geometry/boolean_engine.h"
#include "platform/base/text.h"

namespace {

const LayerLookup kTech = [](std::string_view n) { return n == "poly" || n == "metal1" || n == "diff"; };

// One region in a canonical text: "R(l,b;r,t)", or "P(...)" counter-clockwise from its smallest vertex.
std::string Canon(const BuiltObject& o) {
  if (o.kind == kOutlineRectangle)
    return platform::StrFormat("R(%d,%d;%d,%d)", o.box.left, o.box.bottom, o.box.right, o.box.top);
  std::vector<Point> p = o.points;
  if (p.size() > 1 && p.front() == p.back()) p.pop_back();
  if (!BooleanEngine::IsPointListCounterClockwise(o.points.data(), int(o.points.size()))) std::reverse(p.begin(), p.end());
  auto least = std::min_element(p.begin(), p.end(), [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::rotate(p.begin(), least, p.end());
  // Vertices on a straight run are no corners.
  exact_regions::EraseInLine(p);
  std::string s = "P(";
  for (size_t i = 0; i < p.size(); ++i) s += platform::StrFormat("%s%d,%d", i ? ";" : "", p[i].x, p[i].y);
  return s + ")";
}

std::vector<std::string> Regions(const ProcessStep& step) {
  std::vector<std::string> out;
  for (const BuiltObject& o : step.regions) out.push_back(Canon(o));
  std::sort(out.begin(), out.end());
  return out;
}

std::string Text(const std::vector<Point>& pts) {
  std::string s;
  for (size_t i = 0; i < pts.size(); ++i) s += platform::StrFormat("%s%d,%d", i ? ";" : "", pts[i].x, pts[i].y);
  return s;
}

using Strings = std::vector<std::string>;

class SimulationTest : public ::testing::Test {
 protected:
  void Add(const char* layer, int op, const char* mask, float depth, float angle = 90, float undercut = 0) {
    auto s = std::make_unique<ProcessStep>();
    s->number = int32_t(steps_.size()) + 1;
    s->layer = layer;
    s->operation = op;
    s->mask = mask;
    s->depth = depth;
    s->angle = angle;
    s->undercut = undercut;
    steps_.push_back(std::move(s));
  }
  // A shape of `layer` over [x0, x1] um under the line y = 0.5.
  void Shape(const char* layer, int32_t x0, int32_t x1) {
    shapes_.push_back({layer, {{x0, 0}, {x1, 0}, {x1, 1000}, {x0, 1000}, {x0, 0}}});
  }
  void Run() {
    float total = 0;
    for (auto& s : steps_)
      if (s->operation == kProcessDeposit) total += s->depth;
    const CutLine line{kCutHorizontal, 0.5};
    Simulate(steps_, MakeSectionPlane(steps_, total, line, 0, 10000), line, shapes_, kTech);
  }
  const ProcessStep& At(size_t i) const { return *steps_[i]; }
  // The first steps of a gate process (deposits, an angled etch, an implant, an etch with undercut)
  // over forty poly lines with diffusion under every third: the start of the mixed definitions.
  void AddGateSteps() {
    Add("substrate", kProcessDeposit, "/", 2);
    Add("oxidation", kProcessDeposit, "/", 0.1f);
    Add("poly", kProcessEtch, "Notpoly", 0.15f, 60);
    Add("diff", kProcessImplant, "diff", 0.2f);
    Add("poly", kProcessDeposit, "/", 0.2f);
    Add("poly", kProcessEtch, "poly|Notdiff", 0.1f, 90, 0.02f);
    for (int i = 0; i < 40; ++i) {
      Shape("poly", i * 250, i * 250 + 120);
      if (i % 3 == 0) Shape("diff", i * 250 + 60, i * 250 + 300);
    }
  }

  ProcessStepList steps_;
  std::vector<CutShape> shapes_;
};

TEST_F(SimulationTest, SubstrateAndDepositOnAFlatSurface) {
  Add("substrate", kProcessDeposit, "/", 1);
  Add("oxidation", kProcessDeposit, "/", 0.2f);
  Run();
  EXPECT_EQ(Regions(At(0)), Strings{"R(0,200;10000,1200)"});
  EXPECT_EQ(Text(At(0).profile), "0,200;10000,200");
  EXPECT_EQ(Regions(At(1)), Strings{"R(0,0;10000,200)"});
  EXPECT_EQ(Text(At(1).profile), "0,0;10000,0");
  EXPECT_TRUE(At(1).openings.empty());
}

TEST_F(SimulationTest, EtchThenDepositLeavesTheWallBare) {
  Add("substrate", kProcessDeposit, "/", 1);
  Add("poly", kProcessEtch, "poly", 0.3f);
  Add("CVD", kProcessDeposit, "/", 0.2f);
  Shape("poly", 4000, 6000);
  Run();
  EXPECT_EQ(At(1).openings, (std::vector<double>{4, 6}));
  EXPECT_EQ(Regions(At(1)), Strings{"R(4000,200;6000,500)"});
  EXPECT_EQ(Text(At(1).profile), "0,200;4000,200;4000,500;6000,500;6000,200;10000,200");
  EXPECT_EQ(Regions(At(2)), (Strings{"R(0,0;4000,200)", "R(4000,300;6000,500)", "R(6000,0;10000,200)"}));
  EXPECT_EQ(Text(At(2).profile), "0,0;4000,0;4000,300;6000,300;6000,0;10000,0");
}

TEST_F(SimulationTest, EtchShapesAngleUndercutAndRange) {
  struct Case {
    const char* name;
    int32_t x0, x1;
    float angle, undercut, depth;
    Strings removed;
  } cases[] = {
      {"45 degrees", 2000, 6000, 45, 0, 0.2f, {"P(2000,0;6000,0;5800,200;2200,200)"}},
      {"V groove", 2000, 2200, 45, 0, 0.2f, {"P(2000,0;2200,0;2100,100)"}},
      {"undercut", 4000, 6000, 90, 0.2f, 0.2f, {"R(3800,0;6200,200)"}},
      {"outside the range", 20000, 30000, 90, 0, 0.2f, {}},
      {"angle 0", 2000, 6000, 0, 0, 0.2f, {}},
      {"into the substrate", 4000, 6000, 90, 0, 0.5f, {"R(4000,0;6000,500)"}},
  };
  for (const Case& c : cases) {
    steps_.clear();
    shapes_.clear();
    Add("substrate", kProcessDeposit, "/", 1);
    Add("poly", kProcessEtch, "poly", c.depth, c.angle, c.undercut);
    Shape("poly", c.x0, c.x1);
    Run();
    EXPECT_EQ(Regions(At(1)), c.removed) << c.name;
    if (c.removed.empty()) {
      EXPECT_EQ(At(1).profile, At(0).profile) << c.name;
    }
  }
}

BuiltObject Outline(std::vector<Point> pts) {
  BuiltObject o;
  o.kind = kOutlinePolygon;
  pts.push_back(pts.front());
  o.points = std::move(pts);
  o.box = kEmptyBox;
  for (const Point& q : o.points) GrowBox(o.box, q.x, q.y);
  return o;
}

TEST(UpperChain, WalksTheUpperSideAndLeavesOutACutToAHole) {
  struct Case {
    const char* name;
    std::vector<Point> outline;
    const char* chain;
  } cases[] = {
      {"counter-clockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "-5,-5;0,0;10,0"},
      {"clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, "-5,-5;0,0;10,0"},
      {"a cut to a hole", {{0, 0}, {4, 0}, {4, 3}, {4, 6}, {6, 6}, {6, 3}, {4, 3}, {4, 0}, {10, 0}, {10, 10}, {0, 10}},
       "-5,-5;0,0;4,0;10,0"},
      {"a slit down a wall", {{0, 0}, {4, 0}, {4, 5}, {4, 0}, {10, 0}, {10, 10}, {0, 10}}, "-5,-5;0,0;4,0;10,0"},
      {"a repeat below the side", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 6}, {4, 6}, {6, 10}, {0, 10}}, "-5,-5;0,0;10,0"},
  };
  for (const Case& c : cases) {
    std::vector<Point> profile{{-5, -5}};
    AppendUpperChain(Outline(c.outline), profile);
    EXPECT_EQ(Text(profile), c.chain) << c.name;
  }
}

TEST(UpperChain, APolygonThroughAVertexTwiceGivesItsLoopToo) {
  const BuiltObject plain = Outline({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}});
  std::vector<BuiltObject> regions{plain};
  SplitAndMergeRegions(regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].points, plain.points);

  // A cut to a hole: the loops through the cut's ends fill the hole.
  regions = {Outline({{0, 0}, {4, 0}, {4, 3}, {4, 6}, {6, 6}, {6, 3}, {4, 3}, {4, 0}, {10, 0}, {10, 10}, {0, 10}})};
  SplitAndMergeRegions(regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(Canon(regions[0]), "R(0,0;10,10)");
}

TEST_F(SimulationTest, AnAngledEtchThroughManyOpeningsTakesEachOnesOwnGroove) {
  // Enough openings that their inward walls' wedges are taken apart side by side.
  Add("substrate", kProcessDeposit, "/", 1);
  Add("poly", kProcessEtch, "poly", 0.01f, 45);
  Strings grooves;
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t x0 = i * 32 + 1, x1 = x0 + 30;
    Shape("poly", x0, x1);
    grooves.push_back(platform::StrFormat("P(%d,0;%d,0;%d,10;%d,10)", x0, x1, x1 - 10, x0 + 10));
  }
  Run();
  std::sort(grooves.begin(), grooves.end());
  EXPECT_EQ(Regions(At(1)), grooves);
}

TEST_F(SimulationTest, FilmAndSubstrateGoTogetherAndALoosePieceGoesWithTheEtch) {
  Add("substrate", kProcessDeposit, "/", 1);
  Add("oxidation", kProcessDeposit, "/", 0.2f);
  Add("poly", kProcessEtch, "poly", 0.5f);
  Shape("poly", 4000, 6000);
  Run();
  EXPECT_EQ(Regions(At(2)), Strings{"R(4000,0;6000,500)"});

  // Two openings whose outward walls meet under the strip between them: the strip is cut loose.
  steps_.clear();
  shapes_.clear();
  Add("substrate", kProcessDeposit, "/", 1);
  Add("poly", kProcessEtch, "poly", 0.3f, 135);
  Add("CVD", kProcessDeposit, "/", 0.1f);
  Shape("poly", 2000, 4000);
  Shape("poly", 4200, 6000);
  Run();
  EXPECT_EQ(Regions(At(1)), Strings{"P(1700,400;2000,100;6000,100;6300,400)"});
  EXPECT_EQ(Text(At(1).profile), "0,100;2000,100;1700,400;6300,400;6000,100;10000,100");
  // The film grows on what is seen from above: the floor between the overhangs and the top.
  EXPECT_EQ(Regions(At(2)), (Strings{"R(0,0;2000,100)", "R(2000,300;6000,400)", "R(6000,0;10000,100)"}));
}

TEST_F(SimulationTest, ImplantUnderNotIsBlockedByFilms) {
  Add("substrate", kProcessDeposit, "/", 1);
  Add("CVD", kProcessDeposit, "/", 0.1f);
  Add("diff", kProcessImplant, "Notpoly", 0.3f);
  Shape("poly", 4000, 6000);
  Run();
  EXPECT_EQ(Regions(At(2)), (Strings{"R(0,100;4000,300)", "R(6000,100;10000,300)"}));
  EXPECT_EQ(At(2).profile, At(1).profile);
  ComputeVisibleRegions(steps_, 3, nullptr);
  // The implanted zone hides the substrate under it.
  EXPECT_EQ(At(0).visible_loops.size(), 1u);
  EXPECT_EQ(At(2).visible_loops.size(), 2u);

  // Outward walls that meet under the strip between two openings: the implant takes the strip cut
  // loose, as the etch of that shape does, before the films block it.
  for (const bool film : {false, true}) {
    steps_.clear();
    shapes_.clear();
    Add("substrate", kProcessDeposit, "/", 1);
    if (film) Add("CVD", kProcessDeposit, "/", 0.1f);
    Add("diff", kProcessImplant, "poly", 0.3f, 135);
    Shape("poly", 2000, 4000);
    Shape("poly", 4200, 6000);
    Run();
    EXPECT_EQ(Regions(At(film ? 2 : 1)), film ? Strings{"P(1700,300;1900,100;6100,100;6300,300)"}
                                              : Strings{"P(1700,300;2000,0;6000,0;6300,300)"});
  }
}

TEST_F(SimulationTest, ReleaseLeavesTheFilmOverTheCavity) {
  Add("substrate", kProcessDeposit, "/", 1);
  Add("poly", kProcessDeposit, "/", 0.2f);
  Add("poly", kProcessEtch, "Notpoly", 0.2f);
  Add("metal1", kProcessDeposit, "/", 0.3f);
  Add("poly", kProcessRelease, "/", 0);
  Add("CVD", kProcessDeposit, "/", 0.1f);
  Shape("poly", 3000, 7000);
  Run();
  EXPECT_EQ(Regions(At(2)), (Strings{"R(0,400;3000,600)", "R(7000,400;10000,600)"}));
  EXPECT_EQ(Regions(At(4)), Strings{"P(3000,400;7000,400;7000,600;3000,600)"});
  EXPECT_EQ(Text(At(4).profile), Text(At(3).profile));
  EXPECT_EQ(Text(At(4).profile), "0,300;3000,300;3000,100;7000,100;7000,300;10000,300");
  ComputeVisibleRegions(steps_, 6, nullptr);
  EXPECT_TRUE(At(1).visible_loops.empty());  // the released layer draws nothing
  EXPECT_EQ(At(3).visible_loops.size(), 1u);
  // Before the release the island still shows.
  ComputeVisibleRegions(steps_, 4, nullptr);
  EXPECT_EQ(At(1).visible_loops.size(), 1u);
  // Asked for some steps only, those get the same loops and the others none.
  std::vector<std::vector<std::vector<Point>>> whole;
  for (size_t k = 0; k < 4; ++k) whole.push_back(At(k).visible_loops);
  ComputeVisibleRegions(steps_, 4, nullptr, [](size_t k) { return k == 1; });
  EXPECT_EQ(At(1).visible_loops, whole[1]);
  EXPECT_TRUE(At(0).visible_loops.empty());
  EXPECT_TRUE(At(3).visible_loops.empty());
}

// Simulate finishes regions beside the next steps: every step must come out as the operations run one
// after the other give it, whatever the order the threads end in.
TEST_F(SimulationTest, SimulateGivesWhatTheOperationsGiveOneAfterTheOther) {
  AddGateSteps();
  Add("diff", kProcessImplant, "Notpoly", 0.3f);
  Add("oxidation", kProcessRelease, "/", 0);
  Add("CVD", kProcessDeposit, "/", 0.1f);
  Add("metal1", kProcessEtch, "diff", 0.2f, 45);
  Add("diff", kProcessImplant, "poly", 0.25f);
  for (int round = 0; round < 3; ++round) {
    Run();
    ProcessStepList alone;
    for (const auto& s : steps_) {
      alone.push_back(std::make_unique<ProcessStep>(*s));
      alone.back()->ClearWorkingLists();
      alone.back()->openings = s->openings;
    }
    alone[0]->regions = At(0).regions;
    alone[0]->profile = At(0).profile;
    for (size_t i = 1; i < alone.size(); ++i) {
      ProcessStep& step = *alone[i];
      const ProcessStep& prev = *alone[i - 1];
      switch (step.operation) {
        case kProcessDeposit: Deposit(prev, step); break;
        case kProcessEtch: Etch(prev, step, alone, i); break;
        case kProcessImplant: ImplantDiffuse(prev, step, alone, i, kTech); break;
        case kProcessRelease: Release(alone, i); break;
      }
    }
    for (size_t i = 0; i < alone.size(); ++i) {
      EXPECT_EQ(Text(At(i).profile), Text(alone[i]->profile)) << "step " << i;
      ASSERT_EQ(At(i).regions.size(), alone[i]->regions.size()) << "step " << i;
      for (size_t r = 0; r < alone[i]->regions.size(); ++r) {
        EXPECT_EQ(At(i).regions[r].kind, alone[i]->regions[r].kind) << "step " << i;
        EXPECT_EQ(Text(At(i).regions[r].points), Text(alone[i]->regions[r].points)) << "step " << i << " region " << r;
      }
    }
    EXPECT_FALSE(At(10).regions.empty());
  }
}

// A page reuses what an earlier page found for a step only when the same material, unchanged, hides
// it: whatever the order of the pages and whatever changed in between, every page equals the page
// computed from nothing.
TEST_F(SimulationTest, PagesEqualPagesComputedFromNothingWhateverCameBefore) {
  AddGateSteps();
  Add("oxidation", kProcessRelease, "/", 0);
  Add("CVD", kProcessDeposit, "/", 0.1f);
  Add("diff", kProcessImplant, "Notpoly", 0.25f);
  Add("metal1", kProcessDeposit, "/", 0.1f);
  Run();
  using Page = std::vector<std::vector<std::vector<Point>>>;
  const auto page = [&](size_t count, bool from_nothing) {
    if (from_nothing)
      for (auto& s : steps_) s->visible_memo = {};
    Rect extent = kEmptyBox;
    ComputeVisibleRegions(steps_, count, &extent);
    Page loops;
    for (auto& s : steps_) loops.push_back(s->visible_loops);
    loops.push_back({{{extent.left, extent.bottom}, {extent.right, extent.top}}});
    return loops;
  };
  // Moves a step's first polygon region a unit to the right (the list keeps its size).
  const auto nudge = [&](size_t step) {
    for (BuiltObject& o : steps_[step]->regions)
      if (o.kind == kOutlinePolygon) {
        for (Point& q : o.points) ++q.x;
        ++o.box.left, ++o.box.right;
        return;
      }
    FAIL() << "step " << step << " has no polygon to move";
  };
  const struct {
    const char* what;
    std::vector<size_t> pages;  // shown in turn; the last is compared
    int nudged;                 // a step changed before the last page, or -1
  } cases[] = {
      {"in order", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -1},
      {"again", {10, 10}, -1},
      {"back and forth", {10, 4, 8, 5, 10, 9}, -1},
      {"after a deposit on top", {9, 10}, -1},
      {"past the release", {6, 7}, -1},
      {"an occluding etch changed", {10, 10}, 2},
      {"a drawn implant changed", {9, 10}, 3},
  };
  // The same pages through a record of its own, on a thread of its own beside the steps' search.
  const auto own_page = [&](VisibleSearch& own, size_t count) {
    Rect extent = kEmptyBox;
    ComputeVisibleRegions(std::as_const(steps_), count, own, &extent);
    Page loops = own.loops;
    loops.push_back({{{extent.left, extent.bottom}, {extent.right, extent.top}}});
    return loops;
  };
  for (const auto& c : cases) {
    Run();
    VisibleSearch own;
    Page own_shown;
    std::thread beside([&] {
      for (size_t i = 0; i + 1 < c.pages.size(); ++i) own_page(own, c.pages[i]);
    });
    for (size_t i = 0; i + 1 < c.pages.size(); ++i) page(c.pages[i], false);
    beside.join();
    if (c.nudged >= 0) nudge(size_t(c.nudged));
    beside = std::thread([&] { own_shown = own_page(own, c.pages.back()); });
    const Page shown = page(c.pages.back(), false);
    beside.join();
    const Page from_nothing = page(c.pages.back(), true);
    EXPECT_EQ(shown, from_nothing) << c.what;
    EXPECT_EQ(own_shown, from_nothing) << c.what << " (a record of its own)";
  }
}

// The exact judge: of two answers to boxes and a slanted piece less a film crossing them off the grid,
// the engine's and the same with one region lost or one kept too many, it finds the lost region's
// area on the side of the answer that holds it, and no difference between answers drawn alike.
TEST(ColumnSplit, TheExactJudgeFindsWhichAnswerHoldsTheRegions) {
  const std::vector<BuiltObject> taken{Outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}), Outline({{200, 0}, {300, 0}, {300, 80}, {200, 80}}),
                                       Outline({{400, 10}, {500, 40}, {500, 90}, {400, 60}})};
  const BuiltObject film = Outline({{-10, 20}, {510, 27}, {510, 33}, {-10, 26}});
  const std::vector<BoolOutline> blocking{{film.kind, film.box, film.points.data(), int32_t(film.points.size())}};
  const std::vector<BuiltObject> right = MergedLessByColumns(taken, blocking, 1);
  ASSERT_EQ(right.size(), 6u);
  EXPECT_EQ(exact_regions::Judge(taken, blocking, right, right).differing, 0u);
  std::vector<BuiltObject> lost = right;
  lost.erase(lost.begin() + 2);
  const long double area = [&] {
    const std::vector<Point> l = exact_regions::LoopOf(right[2]);
    long double a2 = 0;
    for (size_t i = 0; i + 1 < l.size(); ++i) a2 += (long double)l[i].x * l[i + 1].y - (long double)l[i + 1].x * l[i].y;
    return std::fabs(a2) / 2;
  }();
  for (bool swapped : {false, true}) {
    const exact_regions::Verdict v = swapped ? exact_regions::Judge(taken, blocking, lost, right) : exact_regions::Judge(taken, blocking, right, lost);
    EXPECT_NEAR(double(swapped ? v.second_right : v.first_right), double(area), 50) << swapped;  // within the rounding of its vertices
    EXPECT_GE(swapped ? v.widest_second_right : v.widest_first_right, 1) << swapped;
    EXPECT_LT(swapped ? v.widest_first_right : v.widest_second_right, 1) << swapped;  // the lost region's rounding
  }
  // A region kept that the film covers: the other answer is right there.
  std::vector<BuiltObject> kept = right;
  kept.push_back(Outline({{220, 24}, {280, 24}, {280, 28}, {220, 28}}));
  const exact_regions::Verdict v = exact_regions::Judge(taken, blocking, right, kept);
  EXPECT_NEAR(double(v.first_right), 240, 1e-9);
  EXPECT_EQ(v.second_right, 0);
  EXPECT_LT(v.widest_both_wrong, 1);
}

// The material under openings along a surface (a piece per segment, some openings reaching deeper
// than others, some side by side with no gap) less films that follow the same surface over the whole
// stretch - long outlines whose sides run along the pieces' sides, flat over some gaps (where a column
// edge can cut them) and slanted over others: split over columns, the regions are the single call's,
// drawn alike but for vertices along straight sides; where they are not, the exact windings of the
// inputs show the split's to be the right ones (but for the rounding of crossings to the grid).
TEST(ColumnSplit, SplitCallsGiveTheRegionsOfTheWholeCall) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int segments = draw(150, 600);
    std::vector<Point> surface;
    for (int k = 0; k <= segments; ++k) surface.push_back({k * 250, k && draw(0, 1) ? surface.back().y : draw(0, 300)});
    std::vector<BuiltObject> taken;
    for (int k = 0; k < segments;) {
      const int width = draw(1, 4), depth = draw(50, 250);
      for (int j = k; j < k + width && j < segments; ++j) {
        Point a = surface[size_t(j)], b = surface[size_t(j + 1)];
        // On a flat segment an opening may begin or end inside it.
        if (a.y == b.y && j == k) a.x += draw(0, 200);
        if (a.y == b.y && (j + 1 == k + width || j + 1 == segments)) b.x = std::max(a.x + 10, b.x - draw(0, 200));
        taken.push_back(Outline({a, b, {b.x, b.y + depth}, {a.x, a.y + depth}}));
      }
      k += width + draw(0, 2);  // the next opening after a gap of up to two segments, or none
    }
    std::vector<BuiltObject> films;
    for (int film = 0; film < 3; ++film) {
      const int above = draw(0, 1) ? 0 : draw(30, 150), below = above + (draw(0, 2) ? draw(20, 100) : 50);
      std::vector<Point> outline;
      for (const Point& q : surface) outline.push_back({q.x, q.y + above});
      for (size_t k = surface.size(); k-- > 0;) outline.push_back({surface[k].x, surface[k].y + below});
      films.push_back(Outline(std::move(outline)));
    }
    std::vector<BoolOutline> blocking;
    for (const BuiltObject& o : films) blocking.push_back({o.kind, o.box, o.points.data(), int32_t(o.points.size())});
    const std::vector<BuiltObject> whole = MergedLessByColumns(taken, blocking, 1);
    ASSERT_FALSE(whole.empty());
    for (size_t parts : {2, 7, 16}) {
      const exact_regions::Verdict v = exact_regions::Judge(taken, blocking, whole, MergedLessByColumns(taken, blocking, parts));
      EXPECT_LT(v.widest_first_right, 1) << "seed " << seed << ", " << parts << " parts: the single call is right over "
                                         << double(v.first_right) << ", the split over " << double(v.second_right);
    }
  }
}

// Five pieces less two films along their surface and a flat film (a rectangle) crossing their slanted
// sides off the grid: the difference must not hold the box 44500..44750 x 187..380, which lies in none
// of the pieces (the engine once kept it where a piece's slanted side ran along a film's side).
TEST(ColumnSplit, TheEngineTakesNothingOutsideThePieces) {
  const std::vector<BuiltObject> pieces{
      Outline({{44250, 278}, {44500, 66}, {44500, 187}, {44250, 399}}), Outline({{44500, 66}, {44750, 66}, {44750, 187}, {44500, 187}}),
      Outline({{44750, 66}, {45000, 183}, {45000, 328}, {44750, 211}}), Outline({{45000, 183}, {45250, 183}, {45250, 328}, {45000, 328}}),
      Outline({{45250, 183}, {45500, 201}, {45500, 346}, {45250, 328}})};
  std::vector<BuiltObject> films{
      Outline({{43500, 367}, {43750, 394}, {44000, 181}, {44250, 399}, {44500, 187}, {44750, 187}, {45000, 304}, {45250, 304}, {45500, 322},
               {45500, 371}, {45250, 353}, {45000, 353}, {44750, 236}, {44500, 236}, {44250, 448}, {44000, 230}, {43750, 443}, {43500, 416}}),
      Outline({{43500, 246}, {43750, 273}, {44000, 60}, {44250, 278}, {44500, 66}, {44750, 66}, {45000, 183}, {45250, 183}, {45500, 201},
               {45500, 280}, {45250, 262}, {45000, 262}, {44750, 145}, {44500, 145}, {44250, 357}, {44000, 139}, {43750, 352}, {43500, 325}})};
  BuiltObject flat;
  flat.kind = kOutlineRectangle;
  flat.box = Rect{43400, 380, 45600, 420};
  films.push_back(flat);
  std::vector<BoolOutline> blocking;
  for (const BuiltObject& o : films) blocking.push_back({o.kind, o.box, o.points.data(), int32_t(o.points.size())});
  // (44600.5, 300.5), inside the box, by the crossings of a ray to the right.
  for (const BuiltObject& o : MergedLessByColumns(pieces, blocking, 1)) {
    bool inside = false;
    for (size_t i = 0, j = o.points.size() - 1; i < o.points.size(); j = i++) {
      const Point &a = o.points[i], &b = o.points[j];
      if ((a.y > 300.5) != (b.y > 300.5) && 44600.5 < a.x + (b.x - a.x) * (300.5 - a.y) / double(b.y - a.y)) inside = !inside;
    }
    EXPECT_FALSE(inside) << Canon(o);
  }
}

// Two pieces less a flat film and five films along a surface, from a seeded cross-section's last
// implant: the films' sides join the difference at points where other sides cross, and the engine
// misplaces an area of about 22,800 beside them (without the piece 2,000 to the left, a smaller one:
// what goes wrong depends on what else a call holds; xsection_bench --split-check 10 shows the implant's
// split and single call differing there).
TEST(ColumnSplit, DISABLED_TheEngineMisplacesNoAreaWhereSidesJoinAtACrossing) {
  const std::vector<BuiltObject> taken{
      Outline({{3976184, 600}, {3976288, 600}, {3976288, 800}, {3976184, 800}}),
      Outline({{3978100, 300}, {3978119, 300}, {3978178, 634}, {3978292, 700}, {3978300, 700}, {3978300, 900},
               {3978305, 900}, {3978305, 800}, {3978419, 734}, {3978439, 623}, {3978458, 612}, {3978458, 511},
               {3978478, 400}, {3978478, 600}, {3978895, 600}, {3978905, 606}, {3978954, 884}, {3979044, 936},
               {3979133, 884}, {3979182, 606}, {3979192, 600}, {3980078, 600}, {3980078, 800}, {3979192, 800},
               {3979182, 806}, {3979133, 1084}, {3979044, 1136}, {3978954, 1084}, {3978905, 806}, {3978895, 800},
               {3978478, 800}, {3978478, 600}, {3978458, 711}, {3978458, 812}, {3978439, 823}, {3978419, 934},
               {3978305, 1000}, {3978305, 1100}, {3978300, 1100}, {3978300, 900}, {3978292, 900}, {3978178, 834},
               {3978119, 500}, {3978100, 500}})};
  std::vector<BuiltObject> films{
      Outline({{3978895, 400}, {3979044, 486}, {3979192, 400}, {3980198, 400}, {3980198, 500}, {3979192, 500},
               {3979044, 586}, {3978895, 500}, {3978478, 500}, {3978305, 600}, {3978292, 600}, {3978119, 500},
               {3978058, 500}, {3978058, 400}, {3978119, 400}, {3978292, 500}, {3978305, 500}, {3978478, 400}}),
      Outline({{3979192, 500}, {3980043, 500}, {3980078, 300}, {3980138, 300}, {3980138, 400}, {3980078, 400},
               {3980043, 600}, {3979192, 600}, {3979044, 686}, {3978895, 600}, {3978478, 600}, {3978305, 700},
               {3978292, 700}, {3978119, 600}, {3978118, 600}, {3978118, 500}, {3978119, 500}, {3978292, 600},
               {3978305, 600}, {3978478, 500}, {3978895, 500}, {3979044, 586}}),
      Outline({{3979044, 586}, {3979192, 500}, {3980138, 500}, {3980138, 600}, {3979192, 600}, {3979044, 686},
               {3978895, 600}, {3978478, 600}, {3978400, 645}, {3978305, 700}, {3978292, 700}, {3978119, 600},
               {3978118, 600}, {3978118, 500}, {3978119, 500}, {3978292, 600}, {3978305, 600}, {3978400, 545},
               {3978478, 500}, {3978895, 500}}),
      Outline({{3978100, 500}, {3978100, 600}, {3978058, 600}, {3978058, 500}}),
      Outline({{3978100, 300}, {3978119, 300}, {3978292, 400}, {3978300, 400}, {3978300, 500}, {3978292, 500},
               {3978119, 400}, {3978100, 400}})};
  BuiltObject flat;
  flat.kind = kOutlineRectangle;
  flat.box = Rect{-1000, 500, 4001000, 600};
  films.insert(films.begin(), flat);
  std::vector<BoolOutline> blocking;
  for (const BuiltObject& o : films) blocking.push_back({o.kind, o.box, o.points.data(), int32_t(o.points.size())});
  EXPECT_LT(exact_regions::WidestMisplaced(taken, blocking, MergedLessByColumns(taken, blocking, 1), 3976000, 3980300), 1);
}

TEST(ShadowTest, OverhangsFromEitherSideAreHidden) {
  // A mushroom: ground at 100, stem 4..6 up to 50, cap 2..8 from 50 up to 40.
  const std::vector<Point> mushroom{{0, 100}, {4, 100}, {4, 50}, {2, 50}, {2, 40}, {8, 40},
                                    {8, 50}, {6, 50}, {6, 100}, {10, 100}};
  EXPECT_EQ(Text(RemoveShadowedProfile(mushroom)), "0,100;2,100;2,50;2,40;8,40;8,50;8,100;10,100");
  const std::vector<Point> flat{{0, 5}, {10, 5}};
  EXPECT_EQ(RemoveShadowedProfile(flat), flat);
}

}  // namespace
