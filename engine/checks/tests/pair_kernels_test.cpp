#include "engine/checks/pair_kernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/checks/tests/check_fixture.h"

namespace engine {
namespace {

using testing::Edge;

class PairKernelsTest : public testing::RunTest {
 protected:
  void TearDown() override {
    FreePairList(&pairs_);
    SetUseLimitedExtensions(false);
    RunTest::TearDown();
  }
  // The pairs of reference r against one candidate c, both side types 1 (spacing).
  int Pairs(const EdgeRecord& r, const EdgeRecord& c, int code, double v, uint32_t options = 0, double w = 0,
            int side_a = 1, int side_b = 1) {
    ClearPairList(&pairs_);
    EXPECT_TRUE(FindEdgePairs(r, side_a, &c, 1, side_b, code, v, v * v, w, w * w, options, &pairs_));
    return pairs_.count;
  }
  PairList pairs_{};
};

// The reference of the tables: (0,0) to (10000,0), dir 1; its exterior window lies on the -y side.
const EdgeRecord kRef = Edge(0, 0, 10000, 0, 1);

TEST_F(PairKernelsTest, ParallelCandidatesByRangeAndFacing) {
  struct Case {
    double y;
    int dir, code;
    int pairs;
  } cases[] = {
      {-1500, 2, 3, 1}, {-1500, 1, 3, 0},  // dir 1 faces away: dropped in the second pass
      {-2000, 2, 3, 0}, {-2000, 2, 4, 1}, {-2000, 2, 5, 1},  // on the border: code 1
      {-1500, 2, 5, 0},                                     // equal only on the border
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pairs(kRef, Edge(0, c.y, 10000, c.y, c.dir), c.code, 2000), c.pairs) << c.y << " " << c.dir << " " << c.code;
    if (c.pairs == 1 && c.code == 3) {
      const EdgePairRecord& p = pairs_.storage[0];
      EXPECT_EQ(p.candA0, 0);
      EXPECT_EQ(p.candA1, 1);
      EXPECT_EQ(p.refA0, 0);
      EXPECT_EQ(p.refA1, 1);
      EXPECT_EQ(p.candPieces, 1);
    }
  }
}

TEST_F(PairKernelsTest, ClippingTable) {
  struct Case {
    CheckWindow w;
    FrameSegment c;
    int code;
    double t0, t1;
  } cases[] = {
      // Past the window end with extension 2000: clipped at x = 12000.
      {{-2000, 12000, -2000, 0}, {11000, -1000, 15000, -1000}, 2, 0, 0.25},
      // Collinear with the reference and overlapping it: along the border.
      {{-2000, 12000, -2000, 0}, {5000, 0, 20000, 0}, 1, 0, 7000.0 / 15000},
      // Wholly inside.
      {{-2000, 12000, -2000, 0}, {0, -1500, 10000, -1500}, 0, 0, 1},
      // A vertical candidate leaving through the far side, both window orientations and travels.
      {{-2000, 12000, 0, 2000}, {5000, 1000, 5000, 3000}, 2, 0, 0.5},
      {{-2000, 12000, 0, 2000}, {5000, 3000, 5000, 1000}, 2, 0.5, 1},
      {{-2000, 12000, -2000, 0}, {5000, -1000, 5000, -3000}, 2, 0, 0.5},
      // Corner region: inside the extension.
      {{-2000, 12000, -2000, 0}, {11500, -1800, 11500, -5000}, 2, 0, 0.0625},
      // Oblique through two sides, and one touching at its own end.
      {{0, 100, 0, 100}, {-50, 0, 50, 100}, 2, 0.5, 1},
      {{0, 100, 0, 100}, {100, 100, 200, 300}, 1, 0, 0},
      {{0, 100, 0, 100}, {200, 0, 300, 100}, 255, 1, 0},
  };
  for (const Case& c : cases) {
    double t0, t1;
    EXPECT_EQ(ClipEdgeToWindow(c.w, c.c, &t0, &t1), c.code) << c.c.x1 << "," << c.c.y1;
    if (c.code != 255) {
      EXPECT_NEAR(t0, c.t0, 1e-12) << c.c.x1 << "," << c.c.y1;
      EXPECT_NEAR(t1, c.t1, 1e-12) << c.c.x1 << "," << c.c.y1;
    }
  }
}

TEST_F(PairKernelsTest, WindowExtensionsFollowOptionsAndTheLimitedState) {
  CheckWindow w = BuildCheckWindow(10000, 1, 1, 2000, 0);
  EXPECT_EQ(w.xL, -2000);
  EXPECT_EQ(w.xR, 12000);
  EXPECT_EQ(w.yB, -2000);
  EXPECT_EQ(w.yT, 0);
  w = BuildCheckWindow(10000, 1, 2, 2000, 0);
  EXPECT_EQ(w.yB, 0);
  EXPECT_EQ(w.yT, 2000);
  SetUseLimitedExtensions(true);
  SetEndExtensions(500, 0);
  w = BuildCheckWindow(10000, 2, 1, 2000, 0);
  EXPECT_EQ(w.xL, -500);
  EXPECT_EQ(w.xR, 10000);
  EXPECT_EQ(w.yT, 2000);
  w = BuildCheckWindow(10000, 1, 1, 2000, 0x4000);
  EXPECT_EQ(w.xL, 0);
  EXPECT_EQ(FirstEndExtension(), 0);
}

TEST_F(PairKernelsTest, CornerTestRejectsPairsOnlyNearerThanTheDistanceAcrossTheCorner) {
  const EdgeRecord c = Edge(11500, -5000, 11500, -1800, 2);
  EXPECT_EQ(Pairs(kRef, c, 3, 2000), 0);
  // Without the corner test the second pass from the candidate still has to see the reference.
  PassResult r;
  EXPECT_EQ(MeasureEdgeAgainstCandidates(kRef, &c, 1, 1, 3, 2000, 4e6, 0, 0, false, 0, &r), 1);
  EXPECT_EQ(MeasureEdgeAgainstCandidates(kRef, &c, 1, 1, 3, 2000, 4e6, 0, 0, true, 0, &r), 0);
  EXPECT_EQ(MeasureEdgeAgainstCandidates(kRef, &c, 1, 1, 4, 2000, 4e6, 0, 0, true, 0, &r), 0);
}

TEST_F(PairKernelsTest, GreaterThanAndBetweenGiveThePiecesOutsideTheWindow) {
  // The candidate's middle third lies inside the window of 2000 (x from 0 to 10000 with no extension).
  const EdgeRecord c = Edge(-10000, -1000, 20000, -1000, 2);
  PassResult r;
  ASSERT_EQ(MeasureEdgeAgainstCandidates(kRef, &c, 1, 1, 7, 2000, 4e6, 0, 0, false, 0x4000, &r), 1);
  EXPECT_EQ(r.pieces, 2);
  EXPECT_NEAR(r.a1, 1.0 / 3, 1e-12);
  EXPECT_NEAR(r.b0, 2.0 / 3, 1e-12);
  // Range 9 between 500 and 1500: a candidate at 1000 lies between; at 300 inside the inner window.
  EXPECT_EQ(MeasureEdgeAgainstCandidates(kRef, &c, 1, 1, 9, 500, 25e4, 1500, 2.25e6, false, 0x4000, &r), 1);
  const EdgeRecord nearer = Edge(0, -300, 10000, -300, 2);
  EXPECT_EQ(MeasureEdgeAgainstCandidates(kRef, &nearer, 1, 1, 9, 500, 25e4, 1500, 2.25e6, false, 0x4000, &r), 0);
}

TEST_F(PairKernelsTest, AShortViolationNextToALongRailIsFound) {
  // A 10 mm rail and a 0.5 unit stub 100 units away: the stub's piece on the rail is 1/20000 of its
  // parameter, below any relative tolerance of 0.0001.
  const EdgeRecord rail = Edge(0, 0, 10000000, 0, 1);
  const EdgeRecord stub = Edge(5000000, -100, 5000000.5, -100, 2);
  EXPECT_EQ(Pairs(stub, rail, 3, 200), 1);
  EXPECT_EQ(Pairs(rail, stub, 3, 200), 1);
}

TEST_F(PairKernelsTest, ObliqueReferencesMeasureInTheirFrame) {
  // Two parallel 45-degree edges 1000 apart facing each other.
  const double s = 1000 / std::sqrt(2.0);
  const EdgeRecord a = Edge(0, 0, 10000, 10000, 1), b = Edge(s, -s, 10000 + s, 10000 - s, 2);
  EXPECT_EQ(Pairs(a, b, 3, 1200), 1);
  EXPECT_EQ(Pairs(a, b, 3, 900), 0);
}

TEST_F(PairKernelsTest, LimitingCallbackByCornerAngle) {
  // C runs from (0,0) to (10000,0) with dir 1; N shares C's first end.
  const EdgeRecord c = Edge(0, 0, 10000, 0, 1);
  struct Case {
    double nx, ny;
    double expected;
  } cases[] = {
      {-1000 * std::cos(M_PI / 4), 1000 * std::sin(M_PI / 4), 707.1068},   // 135 degrees
      {0, 1000, 0},                                                          // 90 degrees
      {1000, 1000, 0},                                                       // 45 degrees
      {-1000 * std::cos(M_PI / 9), -1000 * std::sin(M_PI / 9), 2000},        // 200 degrees: unchanged
  };
  for (const Case& k : cases) {
    SetEndExtensions(2000, 2000);
    EXPECT_TRUE(LimitEndExtensionsWidth(Edge(0, 0, k.nx, k.ny), c));
    EXPECT_NEAR(FirstEndExtension(), k.expected, 1e-3) << k.nx << "," << k.ny;
    EXPECT_EQ(SecondEndExtension(), 2000);
  }
  SetEndExtensions(2000, 2000);
  EXPECT_FALSE(LimitEndExtensionsWidth(Edge(5, 5, 6, 6), c));
  // The spacing form measures the other way round: 135 degrees for width is 225 for spacing.
  EXPECT_TRUE(LimitEndExtensionsSpacing(Edge(0, 0, -1000 * std::cos(M_PI / 4), 1000 * std::sin(M_PI / 4)), c));
  EXPECT_EQ(FirstEndExtension(), 2000);
}

TEST_F(PairKernelsTest, UnknownRangeCodesFailTheSearch) {
  const EdgeRecord c = Edge(0, -1500, 10000, -1500, 2);
  for (int code : {0, 6, 10, 17}) {
    ClearPairList(&pairs_);
    EXPECT_FALSE(FindEdgePairs(kRef, 1, &c, 1, 1, code, 2000, 4e6, 0, 0, 0, &pairs_)) << code;
    EXPECT_EQ(pairs_.count, 0);
  }
  EXPECT_TRUE(Run().failed);
}

TEST_F(PairKernelsTest, HelpersTable) {
  EXPECT_EQ(EdgeOrientationClass(Edge(0, 0, 0, 5), Edge(1, 1, 4, 1)), 3);
  EXPECT_EQ(EdgeOrientationClass(Edge(0, 0, 5, 5), Edge(0, 1, 5, 6)), 1);
  EXPECT_EQ(EdgeOrientationClass(Edge(0, 0, 5, 5), Edge(0, 5, 5, 0)), 3);
  EXPECT_EQ(EdgeOrientationClass(Edge(0, 0, 5, 0), Edge(0, 1, 5, 6)), 2);
  EXPECT_TRUE(ProjectionsOverlap(Edge(0, 0, 10, 0), Edge(10, 5, 20, 5)));  // touching counts
  EXPECT_FALSE(ProjectionsOverlap(Edge(0, 0, 10, 0), Edge(11, 5, 20, 5)));
  EXPECT_EQ(PointSegmentDistanceSquared(0, 0, 10, 0, 5, 3), 9);
  EXPECT_EQ(PointSegmentDistanceSquared(0, 0, 10, 0, 13, 4), 25);
  EXPECT_EQ(PointSegmentDistanceSquared(2, 2, 2, 2, 5, 6), 25);
  double x, y;
  PointOnEdgeAtParameter(Edge(3, 0, 3, 10), 0.3, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 3);
}

TEST_F(PairKernelsTest, CandidateListGrowsAndResetsToItsNormalRoom) {
  ASSERT_TRUE(InitCandidateEdges());
  for (int i = 0; i < 250; ++i) ASSERT_TRUE(AppendCandidateEdge(Edge(i, 0, i + 1, 0)));
  EXPECT_EQ(CandidateEdges().count, 250);
  EXPECT_EQ(CandidateEdges().capacity, 300);
  ASSERT_TRUE(ResetCandidateEdges());
  EXPECT_EQ(CandidateEdges().capacity, 100);
  EXPECT_EQ(CandidateEdges().count, 0);
  FreeCandidateEdges();
}

}  // namespace
}  // namespace engine
