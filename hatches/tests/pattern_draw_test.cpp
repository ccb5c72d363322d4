// What the four patterns draw: exact segment lists on a recording table, pixels through the host's table
// against a direct model of each lattice, the fill rules shared by all four, and input that must draw
// finitely.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "hatches/common/hatch_state.h"
#include "hatches/tests/hatch_test_support.h"

namespace hatch_test {
namespace {

using PatternDraw = HatchPluginTest;
using Segments = std::vector<std::string>;

std::string Seg(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return std::to_string(x0) + "," + std::to_string(y0) + "-" + std::to_string(x1) + "," + std::to_string(y1);
}

Segments Recorded(CHatchBinding& binding, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RecordingTable table;
  binding.Rectangle(table.Table(), x1, y1, x2, y2);
  return table.segments;
}

TEST_F(PatternDraw, CrossesAtTheDefaultsAreSevenPixelBarsElevenApart) {
  CHatchBinding& crosses = Bind("Crosses");
  Segments expected;
  for (int y : {0, 11})
    for (int x : {-11, 0, 11}) {  // the first column lies at or left of the widened box
      expected.push_back(Seg(x - 3, y, x + 4, y));
      expected.push_back(Seg(x, y - 3, x, y + 4));
    }
  EXPECT_EQ(Recorded(crosses, 0, 0, 12, 12), expected);
}

TEST_F(PatternDraw, ZigzagRowsTurnEveryHalfPeriodAndIncludeTheBottomLine) {
  CHatchBinding& zigzags = Bind("Zigzags", "[ Zigzags 0 11 22 11 ]");
  Segments expected;
  for (int y : {-11, 0, 11, 22}) {  // 22 is the snapped bottom line
    expected.push_back(Seg(-11, y, 0, y + 11));
    expected.push_back(Seg(0, y + 11, 11, y));
    expected.push_back(Seg(11, y, 22, y + 11));
    expected.push_back(Seg(22, y + 11, 33, y));
  }
  EXPECT_EQ(Recorded(zigzags, 0, 0, 12, 1), expected);
}

TEST_F(PatternDraw, StripesRunAlternatelyFromTheLeftAndFromTheRight) {
  CHatchBinding& stripes = Bind("Stripes", "[ Stripes 0 5 ]");
  EXPECT_EQ(Recorded(stripes, 0, 0, 10, 10), (Segments{Seg(-5, 0, 14, 0), Seg(14, 5, -5, 5), Seg(-5, 10, 14, 10)}));
}

TEST_F(PatternDraw, CrossesRoundHalfAwayAndVendrilsCutTowardZero) {
  // One mark at the origin (3, -2), rotated 45 degrees: its bar ends are a unit off the origin, where
  // the two rules give different pixels.
  CHatchBinding& crosses = Bind("Crosses", "[ Crosses 10 45 1000 1000 0 1 0 ]");
  CHatchBinding& vendrils = Bind("Vendrils", "[ Vendrils 10 45 1000 1000 0 1 ]");
  for (CHatchBinding* b : {&crosses, &vendrils}) b->SetOrigin({3, -2});
  const Segments c = Recorded(crosses, 0, -5, 7, 2), v = Recorded(vendrils, 0, -5, 7, 2);
  EXPECT_EQ(c, (Segments{Seg(2, -1, 4, -3), Seg(2, -3, 4, -1)}));
  EXPECT_EQ(v, (Segments{Seg(3, -2, 4, -3)}));
}

// The pixels of a lattice pattern at rotation 0, from its definition: horizontal bars of half-length
// `wing` on every lattice point (row k shifted by k * shear), vertical bars `shift` below them (crosses),
// or single pixels for a wing of 0 or less.
struct Lattice {
  int64_t row_pitch, column_pitch, shear, wing, shift;
  bool vertical;
};
bool LatticePixel(const Lattice& l, HatchPoint origin, int64_t x, int64_t y) {
  for (int64_t k = -200; k <= 200; ++k) {
    const int64_t row = origin.y + k * l.row_pitch;
    const int64_t d = hatch::PositiveMod(x - origin.x - k * l.shear, l.column_pitch);
    const int64_t across = std::min(d, l.column_pitch - d);
    if (l.wing <= 0) {
      if (y == row && d == 0) return true;
      continue;
    }
    if (y == row && across <= l.wing) return true;
    if (l.vertical && d == 0 && std::llabs(y - (row + l.shift)) <= l.wing) return true;
  }
  return false;
}

TEST_F(PatternDraw, PatternsAtRightAnglesMatchTheirDefinitionPixelForPixel) {
  using Model = bool (*)(HatchPoint origin, int64_t x, int64_t y);
  struct Case {
    const char* identifier;
    const char* text;
    int32_t scale10;
    HatchPoint origin;
    Lattice lattice;        // the model of crosses and vendrils
    Model pixel = nullptr;  // the model of stripes and zigzags
  } cases[] = {
      {"Crosses", "[ Crosses 10 0 11 11 0 3 0 ]", 10, {0, 0}, {11, 11, 0, 3, 0, true}},
      {"Crosses", "[ Crosses 10 0 11 11 0 3 0 ]", 20, {0, 0}, {22, 22, 0, 6, 0, true}},
      {"Crosses", "[ Crosses 10 0 11 11 0 0 5 ]", 10, {0, 0}, {11, 11, 0, 0, 0, true}},  // a dot on the row
      {"Crosses", "[ Crosses 10 0 11 11 3 0 0 ]", 10, {5, 7}, {11, 11, 3, 0, 0, true}},
      {"Crosses", "[ Crosses 10 0 9 13 -4 2 5 ]", 10, {-3, 2}, {9, 13, -4, 2, 5, true}},
      {"Crosses", "[ Crosses 10 0 9 13 0 2 -14 ]", 10, {1, 1}, {9, 13, 0, 2, -14, true}},
      {"Crosses", "[ Crosses 10 0 0 7 0 0 0 ]", 10, {0, 0}, {1, 7, 0, 0, 0, true}},  // row distance 0
      {"Crosses", "[ Crosses 20 0 11 11 0 3 0 ]", 10, {2, 3}, {22, 22, 0, 6, 0, true}},
      // Bars reaching their neighbours: rows and columns unbroken, or rows only under shear.
      {"Crosses", "[ Crosses 10 0 3 4 0 2 1 ]", 10, {1, 2}, {3, 4, 0, 2, 1, true}},
      {"Crosses", "[ Crosses 10 0 3 4 1 2 1 ]", 10, {1, 2}, {3, 4, 1, 2, 1, true}},
      {"Crosses", "[ Crosses 10 0 6 1 0 0 0 ]", 10, {1, 2}, {6, 1, 0, 0, 0, true}},  // dots on every column
      {"Vendrils", "[ Vendrils 10 0 11 11 0 3 ]", 10, {0, 0}, {11, 11, 0, 3, 0, false}},
      {"Vendrils", "[ Vendrils 10 0 11 7 0 3 ]", 10, {4, 4}, {11, 7, 0, 3, 0, false}},  // unbroken rows
      {"Vendrils", "[ Vendrils 10 0 6 10 3 1 ]", 10, {0, 0}, {6, 10, 3, 1, 0, false}},
      // Lines density * scale10 / 10 apart, one through the origin.
      {"Stripes", "[ Stripes 0 5 ]", 20, {3, 7}, {},
       [](HatchPoint o, int64_t, int64_t y) { return hatch::PositiveMod(y - o.y, 10) == 0; }},
      {"Stripes", "[ Stripes 90 3 ]", 10, {5, 0}, {},
       [](HatchPoint o, int64_t x, int64_t) { return hatch::PositiveMod(x - o.x, 3) == 0; }},
      // Rows 11 apart, turning every 11 units between the row line and 11 units below it.
      {"Zigzags", "[ Zigzags 0 11 22 11 ]", 10, {0, 0}, {},
       [](HatchPoint o, int64_t x, int64_t y) {
         return hatch::PositiveMod(y - o.y - std::llabs(hatch::PositiveMod(x - o.x, 22) - 11), 11) == 0;
       }},
      {"Zigzags", "[ Zigzags 0 7 10 5 ]", 10, {2, 3}, {},
       [](HatchPoint o, int64_t x, int64_t y) {
         return hatch::PositiveMod(y - o.y - std::llabs(hatch::PositiveMod(x - o.x, 10) - 5), 7) == 0;
       }},
  };
  for (const Case& c : cases) {
    CHatchBinding& b = Bind(c.identifier, c.text);
    b.SetScale10(c.scale10);
    b.SetOrigin(c.origin);
    Pixels expected;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (c.pixel ? c.pixel(c.origin, x, y) : LatticePixel(c.lattice, c.origin, x, y)) expected.insert({x, y});
    EXPECT_EQ(FillPixels(b, 0, 0, 64, 64), expected) << c.text << " scale " << c.scale10;
  }
  // Column distance 7 with wing 3: every pixel of a row line is set.
  CHatchBinding& dashes = Bind("Vendrils", "[ Vendrils 10 0 11 7 0 3 ]");
  EXPECT_EQ(FillPixels(dashes, 0, 0, 64, 64).size(), 64u * 6u);  // rows 0, 11, 22, 33, 44, 55
}

TEST_F(PatternDraw, StripesAtTheDefaultRotationRiseToTheRight) {
  CHatchBinding& stripes = Bind("Stripes");
  const Pixels drawn = FillPixels(stripes, 0, 0, 64, 64);
  ASSERT_GT(drawn.size(), 300u);
  for (const auto& [x, y] : drawn) {
    if (x + 1 < 64 && y >= 1) {
      EXPECT_TRUE(drawn.count({x + 1, y - 1})) << x << "," << y;
    }
    EXPECT_FALSE(drawn.count({x + 1, y + 1})) << x << "," << y;
  }
}

const char* const kIdentifiers[] = {"Crosses", "Vendrils", "Zigzags", "Stripes"};

TEST_F(PatternDraw, EveryPatternFillsByTheSameRules) {
  // Stripes are drawn one straight line per stripe from the box's own ends, so at angles off the axes a
  // seam may move a line by a pixel; on the axes they continue exactly, as the other patterns do at
  // their defaults.
  const char* const texts[] = {"[ Crosses 10 0 11 11 0 3 0 ]", "[ Vendrils 10 0 11 11 0 3 ]",
                               "[ Zigzags 45 11 22 11 ]", "[ Stripes 0 5 ]"};
  for (int i = 0; i < 4; ++i) {
    const char* id = kIdentifiers[i];
    CHatchBinding& b = Bind(id, texts[i]);
    b.SetOrigin({-7, 5});
    const Pixels whole = FillPixels(b, 0, 0, 64, 64);
    ASSERT_FALSE(whole.empty()) << id;
    // Swapped corners fill the same pixels.
    EXPECT_EQ(FillPixels(b, 40, 30, 5, 5), FillPixels(b, 5, 5, 40, 30)) << id;
    EXPECT_EQ(FillPixels(b, 40, 5, 5, 30), FillPixels(b, 5, 5, 40, 30)) << id;
    // Abutting rectangles give the pixels of one covering both, and the pixels run x1..x2-1, y1..y2-1.
    for (const auto& [first, second] :
         {std::pair<HatchRect, HatchRect>{{0, 0, 64, 27}, {0, 27, 64, 64}},  // on a lattice row
          {{0, 0, 64, 30}, {0, 30, 64, 64}},                                  // on a stripe
          {{0, 0, 26, 64}, {26, 0, 64, 64}}}) {                               // on a lattice column
      Pixels joined = FillPixels(b, first.left, first.top, first.right, first.bottom);
      for (const auto& p : joined) {
        EXPECT_TRUE(p.first >= first.left && p.first < first.right && p.second >= first.top && p.second < first.bottom)
            << id << " " << p.first << "," << p.second;
      }
      const Pixels rest = FillPixels(b, second.left, second.top, second.right, second.bottom);
      joined.insert(rest.begin(), rest.end());
      EXPECT_EQ(joined, whole) << id << " split at " << second.left << "," << second.top;
    }
    // Nothing outside the host's clip.
    PixelPainter clipped;
    clipped.ClipRect({10, 12, 40, 41}, platform::ClipMode::kReplace);
    b.Rectangle(clipped, 0, 0, 64, 64);
    EXPECT_FALSE(clipped.pixels.empty()) << id;
    for (const auto& [x, y] : clipped.pixels) EXPECT_TRUE(x >= 10 && x < 40 && y >= 12 && y < 41) << id;
  }
}

TEST_F(PatternDraw, TheTableComesBackAsItWasAndOnlyWhatItOffersIsCalled) {
  for (const char* id : kIdentifiers) {
    CHatchBinding& b = Bind(id);
    RecordingTable table;
    table.MoveTo(33, 44);
    b.Rectangle(table.Table(), 5, 6, 20, 30);
    const HatchPoint p = table.Position();
    EXPECT_EQ(p.x, 33) << id;
    EXPECT_EQ(p.y, 44) << id;
    EXPECT_EQ(table.Depth(), 0) << id;
    EXPECT_EQ(table.max_depth, 1) << id;
    EXPECT_EQ(table.ClipBox().right, 64) << id;
    ASSERT_EQ(table.clips.size(), 1u) << id;
    const std::vector<HatchPoint>& corners = table.clips[0];
    ASSERT_EQ(corners.size(), 5u);
    const HatchPoint want[5] = {{5, 6}, {20, 6}, {20, 30}, {5, 30}, {5, 6}};
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(corners[i].x == want[i].x && corners[i].y == want[i].y) << id << i;
    EXPECT_EQ(table.clip_modes[0], HATCH_CLIP_INTERSECT) << id;
    EXPECT_FALSE(table.segments.empty()) << id;

    // A polygon of 0 or 1 point, or no point list, draws nothing and leaves the table alone.
    RecordingTable untouched;
    const HatchPoint one[1] = {{3, 3}};
    b.Polygon(untouched.Table(), one, 1);
    b.Polygon(untouched.Table(), one, 0);
    Module(id)->Table().polygon(untouched.Table(), nullptr, 4);
    Module(id)->Table().rectangle(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(untouched.max_depth, 0) << id;
    EXPECT_TRUE(untouched.clips.empty() && untouched.segments.empty()) << id;

    // A table too small for the entries the plug-in calls draws nothing.
    RecordingTable old;
    old.Table()->size = offsetof(HatchDraw, GetClipBox);
    b.Rectangle(old.Table(), 0, 0, 64, 64);
    EXPECT_EQ(old.max_depth, 0) << id;
    EXPECT_TRUE(old.segments.empty()) << id;
  }
}

TEST_F(PatternDraw, AbsurdStatesDrawFinitelyInsideTheShape) {
  const int32_t big = INT32_MAX, small = INT32_MIN;
  struct Case {
    const char* identifier;
    std::string text;
    int32_t scale10;
  } cases[] = {
      {"Crosses", "[ Crosses 10 0 -5 -5 -3 -3 -3 ]", 10},
      {"Crosses", "[ Crosses 10 0 11 11 0 3 0 ]", -10},
      {"Crosses", "[ Crosses 10 0 11 11 0 3 0 ]", 0},
      {"Crosses", "[ Crosses 10 0 11 11 0 3 0 ]", big},
      {"Crosses", "[ Crosses 10 0 11 11 0 2147483647 2147483647 ]", 10},
      {"Crosses", "[ Crosses 10 0 11 11 2147483647 3 -2147483648 ]", 10},
      {"Crosses", "[ Crosses " + std::to_string(big) + " " + std::to_string(big) + " 1 1 1 1 1 ]", 10},
      {"Crosses", "[ Crosses -2147483648 -2147483648 -2147483648 -2147483648 -2147483648 -2147483648 -2147483648 ]",
       10},
      {"Crosses", "[ Crosses 10 30 1 1 0 2147483647 0 ]", 10},  // bars far longer than they need to join
      {"Vendrils", "[ Vendrils 10 30 1 1 0 2147483647 ]", 10},
      {"Vendrils", "[ Vendrils 10 0 0 0 0 0 ]", 10},
      {"Vendrils", "[ Vendrils 10 30 11 11 -2147483648 2147483647 ]", 10},
      {"Vendrils", "[ Vendrils 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 ]", big},
      {"Zigzags", "[ Zigzags 45 0 0 0 ]", 10},
      {"Zigzags", "[ Zigzags 45 11 1 11 ]", 10},  // a half period of 0
      {"Zigzags", "[ Zigzags 45 -5 -5 -5 ]", 10},
      {"Zigzags", "[ Zigzags 17 2147483647 2147483647 2147483647 ]", 10},
      {"Zigzags", "[ Zigzags 17 3 4 2147483647 ]", 10},
      {"Zigzags", "[ Zigzags 45 11 22 11 ]", small},
      {"Stripes", "[ Stripes 45 0 ]", 10},
      {"Stripes", "[ Stripes 45 -2147483648 ]", 10},
      {"Stripes", "[ Stripes 2147483647 2147483647 ]", 10},
      {"Stripes", "[ Stripes 30 5 ]", big},
  };
  for (const Case& c : cases) {
    CHatchBinding& b = Bind(c.identifier, c.text);
    b.SetScale10(c.scale10);
    b.SetOrigin({c.scale10 == big ? INT32_MAX - 5 : -3, INT32_MIN + 9});
    RecordingTable table;
    b.Rectangle(table.Table(), 2, 3, 60, 50);
    EXPECT_LT(table.segments.size(), 100000u) << c.text;
    const Pixels pixels = FillPixels(b, 2, 3, 60, 50);
    for (const auto& [x, y] : pixels) EXPECT_TRUE(x >= 2 && x < 60 && y >= 3 && y < 50) << c.text;
  }
}

}  // namespace
}  // namespace hatch_test
