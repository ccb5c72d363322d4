/*
 * Checks CRasterPainter by drawing on small in-memory pictures and reading the pixels back.
 * Expected results come from hand-worked values, from ScanPolygon's spans, from a second painter
 * driven call by call, or from QPainter doing the same fill. Spans and rectangles are half-open,
 * so right and bottom edges lie outside. Several tests also count the changed pixels, which
 * catches stray drawing as well as missing drawing.
 */
#include "platform/ui/raster_painter.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <random>

#include "platform/ui/app_start.h"

namespace platform::ui {
namespace {

constexpr Color kBack = Rgb(0x20, 0x40, 0x60);
constexpr Color kLayer = Rgb(0xff, 0x99, 0x33);
// With no outline, a polygon's changed pixels can be compared directly with the spans of
// ScanPolygon.
const Pen kNullPen{PenStyle::kNull, 0, 0, false};

class RasterPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  // Pixels of `p` that differ from `c`.
  static int CountNot(const CRasterPainter& p, Color c) {
    int n = 0;
    for (int y = 0; y < p.Image().height(); ++y)
      for (int x = 0; x < p.Image().width(); ++x) n += p.GetPixel(x, y) != c;
    return n;
  }
};

// The low byte of an ink word holds pixels 0 to 7 and the high byte pixels 8 to 15, each with its
// highest bit leftmost. So row 0 is 0x0080, row 8 is 0x8000 and row 9 is 0x4000.
Pattern16 Diagonal() {
  uint16_t ink[16];
  for (int r = 0; r < 16; ++r) ink[r] = r < 8 ? static_cast<uint16_t>(0x80 >> r) : static_cast<uint16_t>(0x8000 >> (r - 8));
  return Pattern16::FromInkWords(ink);  // pixel (r, r) of each row
}

TEST_F(RasterPainterTest, TwoPassStippleColoursInkAndKeepsTheBackgroundInTheGaps) {
  CRasterPainter p(40, 40, kBack);
  const std::vector<PixPoint> shape = {{2, 2}, {37, 4}, {30, 36}, {4, 30}};
  Brush brush{BrushStyle::kPattern, 0, Diagonal()};
  p.SetBrush(brush);
  p.SetPen(kNullPen);
  // Mask pass: ink black on white, ANDed.
  p.SetTextColor(0);
  // White paper ANDed leaves the picture alone while black ink clears it to 0. Without this pass
  // the merge would mix layer and background: 0x20, 0x40, 0x60 ORed with 0xff, 0x99, 0x33 gives
  // 0xff, 0xd9, 0x73.
  p.SetBackgroundColor(0xffffff);
  p.SetRasterOp(RasterOp::kMask);
  p.Polygon(shape);
  // Merge pass: ink in the layer colour on black, ORed.
  p.SetTextColor(kLayer);
  // Black paper ORed changes nothing, and the ink lands on pixels already cleared, so they take
  // exactly the layer colour.
  p.SetBackgroundColor(0);
  p.SetRasterOp(RasterOp::kMerge);
  p.Polygon(shape);
  const std::vector<PixSpan> inside = ScanPolygon(shape, FillMode::kAlternate, p.Bounds());
  auto is_inside = [&](int x, int y) {
    for (const PixSpan& s : inside)
      if (s.y == y && x >= s.x0 && x < s.x1) return true;
    return false;
  };
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // The pattern is looked up by picture coordinates, not from the shape's corner, so
      // neighbouring shapes with the same brush origin join without a seam.
      const bool ink = is_inside(x, y) && brush.pattern.IsInk(x, y);
      inked += ink;
      ASSERT_EQ(p.GetPixel(x, y), ink ? kLayer : kBack) << x << "," << y;
    }
  }
  // Guards against a pass in which no pixel was expected to carry ink.
  EXPECT_GT(inked, 40);
}

TEST_F(RasterPainterTest, BrushOriginShiftsThePatternModulo16) {
  uint16_t ink[16] = {0x0080};  // pixel (0, 0) only
  const Brush brush{BrushStyle::kPattern, 0, Pattern16::FromInkWords(ink)};
  // Negative origins wrap upwards: -15 + 16 = 1 and -14 + 16 = 2. Origins of 16 or more wrap down:
  // 19 becomes 3 and 16 becomes 0.
  struct Case {
    int ox, oy, ink_x, ink_y;
  } cases[] = {{0, 0, 0, 0}, {3, 5, 3, 5}, {-15, -14, 1, 2}, {19, 16, 3, 0}};
  for (const Case& c : cases) {
    CRasterPainter p(16, 16, 0xffffff);
    p.SetTextColor(0);
    p.SetBackgroundColor(0xffffff);
    p.SetBrushOrigin(c.ox, c.oy);
    p.FillRect({0, 0, 16, 16}, brush);
    EXPECT_EQ(p.GetPixel(c.ink_x, c.ink_y), 0u) << c.ox << "," << c.oy;
    // The filled square is exactly one pattern tile, so whatever the origin, one ink pixel must
    // appear and no second one.
    EXPECT_EQ(CountNot(p, 0xffffff), 1);
  }
}

TEST_F(RasterPainterTest, RasterOpsOnSolidFills) {
  // The brush colour is 0x0f0f0f over 0x336699, so mask gives 0x030609, merge 0x3f6f9f and xor
  // 0x3c6996. The last four operations yield results that do not depend on the brush colour.
  struct Case {
    RasterOp op;
    Color expected;
  } cases[] = {
      {RasterOp::kCopy, 0x0f0f0f}, {RasterOp::kMask, 0x0f0f0f & 0x336699}, {RasterOp::kMerge, 0x0f0f0f | 0x336699},
      {RasterOp::kXor, 0x0f0f0f ^ 0x336699}, {RasterOp::kBlack, 0}, {RasterOp::kWhite, 0xffffff},
      {RasterOp::kNot, 0x336699 ^ 0xffffff}, {RasterOp::kNop, 0x336699},
  };
  for (const Case& c : cases) {
    CRasterPainter p(4, 4, 0x336699);
    p.SetRasterOp(c.op);
    p.FillRect({0, 0, 2, 2}, Brush{BrushStyle::kSolid, 0x0f0f0f, {}});
    EXPECT_EQ(p.GetPixel(1, 1), c.expected) << static_cast<int>(c.op);
    // The box ends before column 2 and row 2, so this pixel must stay untouched under every
    // operation.
    EXPECT_EQ(p.GetPixel(2, 2), 0x336699u);
  }
}

TEST_F(RasterPainterTest, XorDrawnTwiceRestoresAndClosedChainsKeepTheirVertices) {
  CRasterPainter p(30, 30, kBack);
  p.SetPen({PenStyle::kSolid, 1, 0xffffff, false});
  p.SetRasterOp(RasterOp::kXor);
  // Under XOR a pixel drawn twice returns to the background. If each side drew both of its ends,
  // all four corners would vanish, so every vertex may be drawn once per chain.
  const std::vector<PixPoint> band = {{3, 3}, {25, 3}, {25, 20}, {3, 20}, {3, 3}};
  p.Polyline(band);
  EXPECT_EQ(p.GetPixel(3, 3), kBack ^ 0xffffff);  // the shared first/last vertex flipped once
  EXPECT_EQ(p.GetPixel(25, 20), kBack ^ 0xffffff);
  p.Polyline(band);
  EXPECT_EQ(CountNot(p, kBack), 0);
}

TEST_F(RasterPainterTest, LineToLeavesOutItsEndPoint) {
  CRasterPainter p(20, 20, 0xffffff);
  p.SetPen({PenStyle::kSolid, 0, 0, false});
  p.MoveTo(2, 5);
  p.LineTo(9, 5);  // a 7-pixel bar
  EXPECT_EQ(p.CurrentPosition(), (PixPoint{9, 5}));
  EXPECT_EQ(p.GetPixel(8, 5), 0u);
  EXPECT_EQ(p.GetPixel(9, 5), 0xffffffu);
  p.MoveTo(4, 10);
  p.LineTo(5, 10);  // a one-pixel wing
  // Columns 2 to 8 of the bar make seven pixels and the wing adds one at column 4, eight in all.
  EXPECT_EQ(CountNot(p, 0xffffff), 8);
}

TEST_F(RasterPainterTest, LinesFarPastTheImageDrawOnlyWhatShowsWithTheirDashesInStep) {
  // At a deep zoom an edge's ends lie billions of pixels outside the window: the line must draw what the
  // window shows, a dashed one with its pattern counted from its far start, without walking or gathering
  // the pixels outside.
  const int x0 = -2000000003;
  CRasterPainter p(40, 10, 0xffffff);
  p.SetPen({PenStyle::kDash, 1, 0, false});  // 18 on, 6 off
  p.MoveTo(x0, 4);
  // The line spans 4000000003 pixels, more than a 32-bit int holds, so its length needs wider
  // arithmetic.
  p.LineTo(2000000000, 4);
  for (int x = 0; x < 40; ++x) {
    // Column 0 lies 2000000003 pixels from the start, which is 11 into the 24-pixel period. So
    // columns 0 to 6 are on, 7 to 12 off, and 13 to 30 on again.
    const bool on = (int64_t{x} - x0) % 24 < 18;
    EXPECT_EQ(p.GetPixel(x, 4), on ? 0u : 0xffffffu) << x;
  }
  p.SetPen({PenStyle::kSolid, 1, 0, false});
  p.MoveTo(5, -2000000000);
  p.LineTo(5, 2000000000);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(p.GetPixel(5, y), 0u) << y;
}

TEST_F(RasterPainterTest, SegmentsDrawWhatOneLinePerCallDraws) {
  // Crossing, overlapping, zero-length and off-picture lines, more than one inner block of them, in
  // pens of every kind and raster ops that do and do not repeat to the same pixels.
  std::mt19937 random(7);
  // The range reaches 20 pixels past the 80 by 80 picture on each side, so many lines cross its
  // edge or the clip's.
  std::uniform_int_distribution<int> coordinate(-20, 100);
  std::vector<PixSegment> segments;
  for (int i = 0; i < 600; ++i) {
    const PixPoint a{coordinate(random), coordinate(random)};
    // Diagonals step by -6 to 6 in both directions, and a step of 0 yields a zero-length line.
    const int kind = i % 4;  // horizontal, vertical, diagonal, any
    const PixPoint b = kind == 0 ? PixPoint{coordinate(random), a.y}
                       : kind == 1 ? PixPoint{a.x, coordinate(random)}
                       : kind == 2 ? PixPoint{a.x + (i % 13) - 6, a.y + (i % 13) - 6}
                                   : PixPoint{coordinate(random), coordinate(random)};
    segments.push_back({a, b});
  }
  segments.push_back({{40, 40}, {40, 40}});
  segments.push_back({{-2000000000, 33}, {2000000000, 33}});
  segments.push_back({{47, 2000000000}, {47, -2000000000}});
  const Pen pens[] = {{PenStyle::kSolid, 1, kLayer, false}, {PenStyle::kSolid, 3, kLayer, false},
                      {PenStyle::kDash, 1, kLayer, false}, {PenStyle::kDashDot, 3, kLayer, true}};
  // Copy gives the same pixel however often it is drawn, but XOR and NOT flip it on each visit. A
  // batch that merged the overlaps of separate lines would therefore show up under those two.
  for (const Pen& pen : pens)
    for (RasterOp op : {RasterOp::kCopy, RasterOp::kXor, RasterOp::kNot}) {
      CRasterPainter each(80, 80, kBack), batch(80, 80, kBack);
      // Both painters get the same pen, operation, clip and position, so a difference can come
      // only from the way the lines are issued.
      for (CRasterPainter* p : {&each, &batch}) {
        p->SetPen(pen);
        p->SetRasterOp(op);
        p->ClipRect({5, 3, 77, 70}, ClipMode::kReplace);
        p->MoveTo(11, 12);
      }
      // This is the reference: each line starts with its own MoveTo and leaves out its end point,
      // which Segments must reproduce for every entry.
      for (const PixSegment& s : segments) {
        each.MoveTo(s.a.x, s.a.y);
        each.LineTo(s.b.x, s.b.y);
      }
      batch.Segments(segments);
      // Unlike LineTo, Segments must leave the current position where it was.
      EXPECT_EQ(batch.CurrentPosition(), (PixPoint{11, 12}));
      int differing = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) differing += each.GetPixel(x, y) != batch.GetPixel(x, y);
      EXPECT_EQ(differing, 0) << "pen width " << pen.width << " style " << int(pen.style) << " op " << int(op);
      EXPECT_GT(CountNot(batch, kBack), 500);
    }
}

TEST_F(RasterPainterTest, RectangleExcludesRightAndBottomWithCornersInAnyOrder) {
  // Both corner orders describe columns 2 to 5 and rows 2 to 4. Of those 12 pixels, 10 are frame
  // and 2 are interior, at (3, 3) and (4, 3).
  for (PixRect r : {PixRect{2, 2, 6, 5}, PixRect{6, 5, 2, 2}}) {
    CRasterPainter p(10, 10, 0xffffff);
    p.SetPen({PenStyle::kSolid, 1, Rgb(255, 0, 0), false});
    p.SetBrush({BrushStyle::kSolid, Rgb(0, 0, 255), {}});
    p.Rectangle(r);
    EXPECT_EQ(p.GetPixel(2, 2), Rgb(255, 0, 0));
    EXPECT_EQ(p.GetPixel(5, 4), Rgb(255, 0, 0));
    EXPECT_EQ(p.GetPixel(3, 3), Rgb(0, 0, 255));
    EXPECT_EQ(p.GetPixel(6, 4), 0xffffffu);
    EXPECT_EQ(p.GetPixel(5, 5), 0xffffffu);
    EXPECT_EQ(CountNot(p, 0xffffff), 12);
  }
  CRasterPainter q(10, 10, 0xffffff);
  q.SetPen(kNullPen);
  q.SetBrush({BrushStyle::kSolid, 0, {}});
  q.Rectangle({2, 2, 6, 5});
  // With the null pen the brush also covers the places where the frame would be, so the area stays
  // 12 pixels.
  EXPECT_EQ(CountNot(q, 0xffffff), 12);
}

TEST_F(RasterPainterTest, ClipIntersectReplaceSaveRestore) {
  CRasterPainter p(20, 20, 0xffffff);
  const Brush black{BrushStyle::kSolid, 0, {}};
  p.ClipRect({0, 0, 10, 20}, ClipMode::kIntersect);
  p.SaveState();
  p.ClipPolygon({{0, 0}, {20, 0}, {0, 20}}, ClipMode::kIntersect);
  // A pixel belongs to the triangle when its centre does, that is when x + y + 1 < 20. At x = 0
  // the last such row is 18, so the exclusive bottom is 19, not 20.
  EXPECT_EQ(p.ClipBox(), (PixRect{0, 0, 10, 19}));
  p.FillRect({0, 0, 20, 20}, black);
  EXPECT_EQ(p.GetPixel(9, 9), 0u);       // centre 9.5 + 9.5 < 20
  EXPECT_EQ(p.GetPixel(9, 10), 0xffffffu);
  // This pixel is inside the triangle but right of the first rectangle, so it shows that the
  // earlier clip still holds.
  EXPECT_EQ(p.GetPixel(12, 0), 0xffffffu);
  // The new rectangle shares no pixel with the clip before it. An intersection would be empty, so
  // the ink at (16, 16) proves the replacement.
  p.ClipRect({15, 15, 18, 18}, ClipMode::kReplace);
  p.FillRect({0, 0, 20, 20}, black);
  EXPECT_EQ(p.GetPixel(16, 16), 0u);
  // Two points enclose no area, so intersecting with them must leave an empty clip rather than
  // none at all.
  p.ClipPolygon({{1, 1}, {3, 3}}, ClipMode::kIntersect);
  EXPECT_TRUE(p.ClipBox().IsEmpty());
  p.RestoreState();
  // Restoring undoes every clip change since the save, the replacement included, but keeps the
  // rectangle set before it.
  EXPECT_EQ(p.ClipBox(), (PixRect{0, 0, 10, 20}));
}

TEST_F(RasterPainterTest, MaskedCopyAndOverlappingCopyArea) {
  CRasterPainter p(8, 4, kBack);
  // A mask of 0 lets the picture through and white keeps the destination. Transparency comes from
  // the mask alone, so near-black picture pixels must be copied exactly.
  Bitmap colour(2, 2, 0), mask(2, 2, 0xffffff);
  colour.Set(0, 0, kLayer);
  mask.Set(0, 0, 0);
  colour.Set(1, 1, 0x000001);  // black-ish picture pixel where the mask shows
  mask.Set(1, 1, 0);
  p.DrawMaskedBitmap(1, 1, colour, mask);
  EXPECT_EQ(p.GetPixel(1, 1), kLayer);
  EXPECT_EQ(p.GetPixel(2, 1), kBack);
  EXPECT_EQ(p.GetPixel(2, 2), 0x000001u);
  // Shift right by 2 over itself.
  CRasterPainter q(6, 1, 0);
  for (int x = 0; x < 6; ++x) q.SetPixel(x, 0, static_cast<Color>(x + 1));
  // Copying left to right in place would read pixels already overwritten and give 1, 2, 1, 2, 1,
  // 2.
  q.CopyArea({0, 0, 4, 1}, 2, 0);
  EXPECT_EQ(q.GrabBitmap({0, 0, 6, 1}).pixels, (std::vector<Color>{1, 2, 1, 2, 3, 4}));
  // A rectangle reaching past the picture: what lies outside it reads 0, as GetPixel gives.
  const Bitmap past = q.GrabBitmap({4, -1, 8, 1});
  // Rows -1 and 0 and columns 4 to 7 were asked for. Only columns 4 and 5 of row 0 exist, and
  // after the copy above they hold 3 and 4.
  ASSERT_EQ(past.width, 4);
  ASSERT_EQ(past.height, 2);
  EXPECT_EQ(past.pixels, (std::vector<Color>{0, 0, 0, 0, 3, 4, 0, 0}));
}

TEST_F(RasterPainterTest, DiagonalCopyAreaOverItselfAndInsideAClip) {
  const int w = 7, h = 5;
  // Each pixel gets its own nonzero value, since x + 1 stays below 16, so a wrong pixel tells
  // where it was read from.
  const auto fill = [&](CRasterPainter& p) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.SetPixel(x, y, static_cast<Color>(y * 16 + x + 1));
  };
  // The shifts cover all four sign combinations, because the order in which an overlapping copy
  // may go depends on the direction.
  struct Case {
    int dx, dy;
    bool clipped;
  } cases[] = {{2, 1, false}, {-2, -1, false}, {3, -2, false}, {-1, 3, false}, {2, 1, true}};
  for (const Case& c : cases) {
    CRasterPainter p(w, h, 0);
    fill(p);
    // The source is trimmed so that both it and its shifted copy lie in the picture: for (3, -2)
    // it is columns 0 to 3 and rows 2 to 4, landing on columns 3 to 6 and rows 0 to 2.
    const PixRect src{std::max(0, -c.dx), std::max(0, -c.dy), std::min(w, w - c.dx), std::min(h, h - c.dy)};
    const PixRect clip{1, 1, 5, 4};
    if (c.clipped) p.ClipRect(clip, ClipMode::kIntersect);
    p.CopyArea(src, c.dx, c.dy);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The clip limits where pixels are written, not where they are read. With shift (2, 1),
        // pixel (2, 1) still takes its value from (0, 0), which is outside the clip.
        const bool moved = x - c.dx >= src.left && x - c.dx < src.right && y - c.dy >= src.top &&
                           y - c.dy < src.bottom &&
                           (!c.clipped || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom));
        const Color want = moved ? static_cast<Color>((y - c.dy) * 16 + (x - c.dx) + 1) : static_cast<Color>(y * 16 + x + 1);
        ASSERT_EQ(p.GetPixel(x, y), want) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
}

TEST_F(RasterPainterTest, FontHeightSignAndTextBoxes) {
  // A negative height sets the em size in pixels, while a positive one sets the whole cell, ascent
  // plus descent. The same 20 therefore gives a smaller em in the second font.
  const QFont em = CRasterPainter::MakeFont({"DejaVu Sans", -20, 400, false});
  EXPECT_EQ(em.pixelSize(), 20);
  const QFont cell = CRasterPainter::MakeFont({"DejaVu Sans", 20, 700, false});
  EXPECT_NEAR(QFontMetrics(cell).height(), 20, 1);
  EXPECT_LT(cell.pixelSize(), 20);
  EXPECT_EQ(cell.weight(), QFont::Bold);

  CRasterPainter p(120, 20, 0xffffff);
  p.SetFont({"DejaVu Sans", -12, 400, false});
  const PixPoint extent = p.TextExtent("Metal1");
  EXPECT_GT(extent.x, 20);
  p.SetBackgroundColor(Rgb(0, 255, 0));
  p.SetBackgroundOpaque(true);
  p.TextOut(0, 0, "Metal1");
  // The opaque box must reach the last column of the measured extent, so TextExtent and TextOut
  // have to agree on the width.
  EXPECT_EQ(p.GetPixel(extent.x - 1, 0), Rgb(0, 255, 0));  // opaque box in B
  EXPECT_EQ(p.GetPixel(extent.x + 1, 0), 0xffffffu);
  // An ellipsis keeps the text inside its box.
  CRasterPainter q(120, 20, 0xffffff);
  q.SetBackgroundOpaque(false);
  q.DrawText({0, 0, 30, 20}, "A rather long layer name", kTextEndEllipsis | kTextSingleLine);
  int right = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x)
      if (q.GetPixel(x, y) != 0xffffff) right = std::max(right, x);
  // The lower bound rules out an empty result, which would also stay inside the box.
  EXPECT_GE(right, 5);
  EXPECT_LT(right, 30);
}

// The fills written into the scan lines against Qt's own raster engine doing the same fill: random boxes
// and polygons, every raster operation, solid and pattern brushes at random origins, over a noisy
// picture, unclipped, in one clip rectangle and in a polygon clip of many rectangles.
TEST_F(RasterPainterTest, FillsAgreeWithQPainterPixelForPixel) {
  std::mt19937 rng(7);
  const auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const RasterOp ops[] = {RasterOp::kCopy,  RasterOp::kMask, RasterOp::kMerge, RasterOp::kXor,
                          RasterOp::kBlack, RasterOp::kWhite, RasterOp::kNot, RasterOp::kNop};
  // Copy, black and white all use plain source mode here; the last two get their fixed colour from
  // the brush below. Nop also lands in the default but is never drawn.
  const auto composition = [](RasterOp op) {
    switch (op) {
      case RasterOp::kMask: return QPainter::RasterOp_SourceAndDestination;
      case RasterOp::kMerge: return QPainter::RasterOp_SourceOrDestination;
      case RasterOp::kXor: return QPainter::RasterOp_SourceXorDestination;
      case RasterOp::kNot: return QPainter::RasterOp_NotDestination;
      default: return QPainter::CompositionMode_Source;
    }
  };
  constexpr int kW = 48, kH = 40;
  for (int round = 0; round < 400; ++round) {
    QImage base(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) base.setPixel(x, y, qRgb(any(0, 255), any(0, 255), any(0, 255)));
    // The operation changes each round, the brush kind every 8 and the clip kind every 16, so 48
    // rounds pair every operation with both brush kinds and all three clips.
    const RasterOp op = ops[round % 8];
    const bool pattern = (round / 8) % 2 == 1;
    Brush brush{pattern ? BrushStyle::kPattern : BrushStyle::kSolid, Color(any(0, 0xffffff)), {}};
    for (uint16_t& row : brush.pattern.rows) row = uint16_t(any(0, 0xffff));
    const Color ink = Color(any(0, 0xffffff)), paper = Color(any(0, 0xffffff));
    const int ox = any(-40, 40), oy = any(-40, 40);
    const int clip_kind = (round / 16) % 3;
    const PixRect clip_box{any(-5, 20), any(-5, 20), any(20, 55), any(20, 45)};
    const std::vector<PixPoint> clip_shape = {{any(0, 10), any(-3, 5)}, {any(40, 50), any(5, 15)}, {any(20, 30), any(35, 45)}};
    const bool box = round % 3 != 0;
    // The ranges overlap, so left may exceed right and top may exceed bottom; FillRect has to
    // accept such boxes.
    const PixRect r{any(-10, 40), any(-10, 30), any(0, 60), any(0, 50)};
    std::vector<PixPoint> shape;
    for (int k = any(3, 7); k > 0; --k) shape.push_back({any(-8, kW + 8), any(-8, kH + 8)});

    // Three fills in one painter: the colours swapped, then another pattern (the tiles it keeps must
    // follow both).
    Brush other = brush;
    // The XOR flips 8 of the 16 bits in every row, so a tile kept from the previous pattern cannot
    // pass for the new one.
    for (uint16_t& row : other.pattern.rows) row = uint16_t(row ^ 0x5a5a);
    const struct {
      const Brush& brush;
      Color ink, paper;
    } fills[] = {{brush, ink, paper}, {brush, paper, ink}, {other, ink, paper}};
    QImage fast = base.copy();
    {
      CRasterPainter p(fast);
      p.SetBrushOrigin(ox, oy);
      p.SetRasterOp(op);
      if (clip_kind == 1) p.ClipRect(clip_box, ClipMode::kIntersect);
      if (clip_kind == 2) p.ClipPolygon(clip_shape, ClipMode::kIntersect);
      p.SetPen(kNullPen);
      for (const auto& f : fills) {
        p.SetTextColor(f.ink);
        p.SetBackgroundColor(f.paper);
        // Polygon draws with the brush set here, while FillRect is handed its brush as an
        // argument.
        p.SetBrush(f.brush);
        if (box)
          p.FillRect(r, f.brush);
        else
          p.Polygon(shape);
      }
      p.End();
    }
    QImage slow = base.copy();
    // Nop must change nothing, so the untouched copy is already the expected picture.
    if (op != RasterOp::kNop) {
      QPainter q(&slow);
      QRegion clip(0, 0, kW, kH);
      if (clip_kind == 1) clip &= QRegion(QRect(clip_box.left, clip_box.top, clip_box.Width(), clip_box.Height()));
      if (clip_kind == 2) {
        QRegion shape_region;
        // The clip is built from ScanPolygon's spans, not from a Qt polygon, whose edge pixels
        // could differ. The comparison thus concerns the fills, not the polygon scan.
        for (const PixSpan& sp : ScanPolygon(clip_shape, FillMode::kAlternate, {0, 0, kW, kH}))
          shape_region += QRect(sp.x0, sp.y, sp.x1 - sp.x0, 1);
        clip &= shape_region;
      }
      q.setClipRegion(clip);
      q.setCompositionMode(composition(op));
      for (const auto& f : fills) {
        QBrush qbrush(ToQColor(op == RasterOp::kBlack ? 0 : op == RasterOp::kWhite ? 0xffffff : f.brush.color));
        // Black, white and NOT ignore the pattern, so a solid brush is enough for them.
        if (pattern && op != RasterOp::kBlack && op != RasterOp::kWhite && op != RasterOp::kNot) {
          QImage tile(16, 16, QImage::Format_RGB32);
          for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
              tile.setPixel(x, y, ToQColor(f.brush.pattern.IsInk(x, y) ? f.ink : f.paper).rgb());
          qbrush = QBrush(tile);
          // The remainder in C++ keeps the sign, so 16 is added before the second one: -40 gives
          // -8 and then 8.
          q.setBrushOrigin(((ox % 16) + 16) % 16, ((oy % 16) + 16) % 16);
        }
        if (box) {
          // Corners are sorted because QRect is given a width and height, which must not be
          // negative here.
          const PixRect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                          std::max(r.top, r.bottom)};
          q.fillRect(QRect(n.left, n.top, n.Width(), n.Height()), qbrush);
        } else {
          for (const PixSpan& sp : ScanPolygon(shape, FillMode::kAlternate, {0, 0, kW, kH}))
            q.fillRect(QRect(sp.x0, sp.y, sp.x1 - sp.x0, 1), qbrush);
        }
      }
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(fast.pixel(x, y) & 0xffffff, slow.pixel(x, y) & 0xffffff)
            << "round " << round << " op " << int(op) << (pattern ? " pattern" : " solid") << " clip " << clip_kind
            << (box ? " box" : " polygon") << " at " << x << "," << y;
        // RGB32 pixels stay opaque in memory (pixel() would hide a lost alpha byte).
        ASSERT_EQ(qAlpha(reinterpret_cast<const QRgb*>(fast.constScanLine(y))[x]), 255);
      }
  }
}

}  // namespace
}  // namespace platform::ui
