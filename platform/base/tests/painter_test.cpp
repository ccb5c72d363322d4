#include "platform/base/painter.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/base/line_pixel_collector.h"
#include "platform/base/line_pixels.h"

namespace platform {
namespace {

TEST(Pattern16Test, RowWordBitOrderAndInkPolarity) {
  // File words (set bit = ink) as a stipple list writes them, low 16 bits only.
  struct Case {
    uint16_t ink_word;
    std::vector<int> inked_x;
  } cases[] = {
      {0x0080, {0}}, {0x8000, {8}}, {0x0001, {7}}, {0x0100, {15}}, {0xffff, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {0x0000, {}},
  };
  for (const Case& c : cases) {
    uint16_t words[16] = {};
    words[0] = c.ink_word;
    const Pattern16 p = Pattern16::FromInkWords(words);
    EXPECT_EQ(p.rows[0], static_cast<uint16_t>(~c.ink_word));
    for (int x = 0; x < 16; ++x) {
      const bool expected = std::find(c.inked_x.begin(), c.inked_x.end(), x) != c.inked_x.end();
      EXPECT_EQ(p.IsInk(x, 0), expected) << std::hex << c.ink_word << " x=" << std::dec << x;
    }
    EXPECT_FALSE(p.IsInk(0, 1));
  }
}

TEST(Pattern16Test, CoordinatesWrapModulo16IncludingNegative) {
  uint16_t words[16] = {};
  words[15] = 0x0100;  // pixel 15 of the last row
  const Pattern16 p = Pattern16::FromInkWords(words);
  EXPECT_TRUE(p.IsInk(15, 15));
  EXPECT_TRUE(p.IsInk(-1, -1));
  EXPECT_TRUE(p.IsInk(31, 47));
  EXPECT_FALSE(p.IsInk(-2, -1));
}

TEST(RasterOpTest, CombinesSourceAndDestination) {
  const Color d = 0x00f0f0f0, p = 0x003c3c3c;
  EXPECT_EQ(ApplyRasterOp(RasterOp::kCopy, d, p), p);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kMask, d, p), 0x00303030u);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kMerge, d, p), 0x00fcfcfcu);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kXor, d, p), 0x00ccccccu);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kBlack, d, p), 0u);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kWhite, d, p), 0x00ffffffu);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kNot, d, p), 0x000f0f0fu);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kNop, d, p), d);
  EXPECT_EQ(ApplyRasterOp(RasterOp::kXor, ApplyRasterOp(RasterOp::kXor, d, p), p), d);
}

TEST(LinePixelsTest, LeavesOutTheEndPointInEveryDirection) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<PixPoint> expected;
  } cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}}},
      {0, 0, 0, -2, {{0, 0}, {0, -1}}},
      {0, 0, 2, 2, {{0, 0}, {1, 1}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {5, 5, 5, 5, {}},
      {0, 0, 1, 0, {{0, 0}}},  // a one-pixel stub: LineTo(x + 1)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinePixels(c.x0, c.y0, c.x1, c.y1), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

TEST(LinePixelsTest, ChainedSegmentsCoverSharedVerticesOnce) {
  // A closed XOR chain must touch each vertex exactly once, or it flips twice and vanishes.
  const std::vector<PixPoint> chain = {{0, 0}, {7, 3}, {2, 9}, {0, 0}};
  std::vector<PixPoint> all;
  for (size_t i = 1; i < chain.size(); ++i) {
    auto seg = LinePixels(chain[i - 1].x, chain[i - 1].y, chain[i].x, chain[i].y);
    all.insert(all.end(), seg.begin(), seg.end());
  }
  for (const PixPoint& v : chain) EXPECT_EQ(std::count(all.begin(), all.end(), v), 1) << v.x << "," << v.y;
}

// The collector keeps what a one-pixel device would set for lines, relative to its origin, and says
// when a pen could not be replayed as plain pixels.
TEST(LinePixelsTest, AWalkInABoxGivesTheWholeWalksPixelsThereWithTheirSteps) {
  // Random lines in every direction against boxes they cross, miss or hold: the boxed walk gives exactly
  // the whole walk's pixels whose major coordinate lies in the box, with the same step numbers.
  uint32_t seed = 12345;
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  };
  for (int round = 0; round < 3000; ++round) {
    const int range = round % 3 == 0 ? 7 : 60;
    const int x0 = next(range), y0 = next(range), x1 = next(range), y1 = next(range);
    const int left = next(range), top = next(range);
    const int right = left + std::abs(next(range)), bottom = top + std::abs(next(range));
    const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    std::vector<std::array<int64_t, 3>> want, got;
    int64_t step = 0;
    ForEachLinePixel(x0, y0, x1, y1, [&](int x, int y) {
      const int m = x_major ? x : y;
      if (m >= (x_major ? left : top) && m < (x_major ? right : bottom)) want.push_back({step, x, y});
      ++step;
    });
    const int64_t steps = ForEachLinePixelIn(x0, y0, x1, y1, left, top, right, bottom,
                                             [&](int64_t i, int x, int y) { got.push_back({i, x, y}); });
    EXPECT_EQ(steps, step);
    ASSERT_EQ(got, want) << x0 << "," << y0 << " -> " << x1 << "," << y1 << " in " << left << "," << top << " "
                         << right << "," << bottom;
  }
}

TEST(LinePixelsTest, ALineFarPastTheBoxWalksOnlyTheBoxsSpan) {
  // A zoomed-in view turns a long edge into a line billions of pixels long: only the window's span is walked.
  int64_t calls = 0, inside = 0;
  const int64_t steps = ForEachLinePixelIn(-2000000000, -1000000000, 2000000000, 1000000001, 0, 0, 1600, 1000,
                                           [&](int64_t, int x, int y) {
                                             ++calls;
                                             if (x >= 0 && x < 1600 && y >= 0 && y < 1000) ++inside;
                                           });
  EXPECT_EQ(steps, int64_t{4000000000});
  EXPECT_EQ(calls, 1600);
  EXPECT_GT(inside, 0);
}

TEST(LinePixelCollectorTest, KeepsTheLinesPixelsFromItsOrigin) {
  CLinePixelCollector c({10, 20});
  c.SetPen(Pen{PenStyle::kSolid, 1, 0, false});
  c.MoveTo(10, 20);
  c.LineTo(17, 23);
  c.LineTo(12, 29);
  c.Polyline({{0, 0}, {3, 0}});
  c.FillRect({0, 0, 50, 50}, Brush{});  // fills set nothing
  std::vector<PixPoint> want;
  for (auto [x0, y0, x1, y1] : {std::array{10, 20, 17, 23}, std::array{17, 23, 12, 29}, std::array{0, 0, 3, 0}})
    for (const PixPoint& p : LinePixels(x0, y0, x1, y1)) want.push_back({p.x - 10, p.y - 20});
  EXPECT_EQ(c.Pixels(), want);
  EXPECT_TRUE(c.Plain());
  c.SetPen(Pen{PenStyle::kNull, 1, 0, false});
  c.LineTo(40, 40);
  EXPECT_EQ(c.Pixels().size(), want.size());
  EXPECT_TRUE(c.Plain());
  c.SetPen(Pen{PenStyle::kDot, 1, 0, false});
  c.LineTo(0, 40);
  EXPECT_FALSE(c.Plain());
  CLinePixelCollector wide;
  wide.SetPen(Pen{PenStyle::kSolid, 3, 0, false});
  wide.LineTo(5, 0);
  EXPECT_FALSE(wide.Plain());
}

TEST(PixRectTest, IntersectionOfDisjointRectanglesIsEmpty) {
  EXPECT_EQ((PixRect{0, 0, 10, 10}.Intersected({5, 5, 20, 20})), (PixRect{5, 5, 10, 10}));
  EXPECT_TRUE((PixRect{0, 0, 10, 10}.Intersected({10, 0, 20, 10})).IsEmpty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(ScanPolygonTest, PixelCentresInsideUnderTheFillMode) {
  const PixRect limit{-100, -100, 100, 100};
  // A 4x3 rectangle covers exactly its pixels, right and bottom edges excluded.
  auto rect = ScanPolygon({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, FillMode::kAlternate, limit);
  EXPECT_EQ(rect, (std::vector<PixSpan>{{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}));
  // Two overlapping squares drawn as one self-overlapping outline: the overlap is a hole only when
  // alternating.
  const std::vector<PixPoint> twice = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_EQ(ScanPolygon(twice, FillMode::kAlternate, limit), (std::vector<PixSpan>{{0, 2, 4}, {1, 2, 4}}));
  EXPECT_EQ(ScanPolygon(twice, FillMode::kWinding, limit), (std::vector<PixSpan>{{0, 0, 4}, {1, 0, 4}}));
  // Limit and degenerate input.
  EXPECT_EQ(ScanPolygon({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, FillMode::kAlternate, {1, 1, 3, 2}),
            (std::vector<PixSpan>{{1, 1, 3}}));
  EXPECT_TRUE(ScanPolygon({{0, 0}, {4, 4}}, FillMode::kAlternate, limit).empty());
  EXPECT_TRUE(ScanPolygon({{0, 0}, {4, 0}, {8, 0}}, FillMode::kAlternate, limit).empty());
}

}  // namespace
}  // namespace platform
