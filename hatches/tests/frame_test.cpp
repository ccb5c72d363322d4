// The frame's integer helpers, rotation, lengths and transform, on a small pattern of the tests' own.
#include <gtest/gtest.h>

#include <climits>

#include "hatches/common/hatch_state.h"

namespace hatch {
namespace {

// Checks the integer division helpers, the wrapping of rotations, the length arithmetic and the
// transform between pattern and device points directly, with no plug-in library or drawing table
// involved. The rotation and transform tests reset a HatchState from the small descriptor below,
// then set angle and origin before they compare results. Except for the lengths, the cases stand
// in tables of input and worked result, and the input is printed on failure, so a new case is one
// more row.
const char* const kNames[2] = {"rotation", "density"};
const int32_t kDefaults[2] = {45, 5};
const SliderInfo kSliders[2] = {{"Rotation:", 1001, -6, 6, 1, 15}, {"Density:", 1002, 1, 21, 2, 1}};
// The 0 after kDefaults is the index of the rotation parameter, so it must follow "rotation" if
// kNames is reordered. The draw entry can be null because nothing here draws.
const PatternDescriptor kPattern = {"Probe", 2, kNames, kDefaults, 0, Rounding::kHalfAwayFromZero, kSliders, nullptr};

// Quotients go down, not toward zero: -12 by 11 gives -2 with remainder 10, where the plain
// operators give -1 and -1. A divisor of 0 acts like 1, so 5 stays 5 with remainder 0.
TEST(HatchFrame, IntegerHelpersFloorForPositiveDivisors) {
  struct Case {
    int64_t a, b, floor_div, positive_mod, floor_to_multiple;
  } cases[] = {
      {-1, 11, -1, 10, -11}, {-11, 11, -1, 0, -11}, {-12, 11, -2, 10, -22}, {5, 0, 5, 0, 5},
      {0, 11, 0, 0, 0},      {22, 11, 2, 0, 22},    {-1, 360, -1, 359, -360},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorDiv(c.a, c.b), c.floor_div) << c.a << "/" << c.b;
    EXPECT_EQ(PositiveMod(c.a, c.b), c.positive_mod) << c.a << "%" << c.b;
    EXPECT_EQ(FloorToMultiple(c.a, c.b), c.floor_to_multiple) << c.a << "," << c.b;
  }
}

// Stored angles run from -180 to 179, so 180 becomes -180 and 375 becomes 15.
TEST(HatchFrame, RotationWrapsIntoRangeWithExactQuarterTurns) {
  HatchState state;
  state.Reset(kPattern);
  EXPECT_EQ(state.Rotation(kPattern), 45);
  struct Case {
    int64_t degrees;
    int32_t stored;
  } cases[] = {{180, -180}, {540, -180}, {-181, 179}, {375, 15}, {-180, -180}, {179, 179}, {720, 0}};
  for (const Case& c : cases) {
    state.SetRotation(kPattern, c.degrees);
    EXPECT_EQ(state.Rotation(kPattern), c.stored) << c.degrees;
  }
  for (int64_t extreme : {int64_t{INT32_MAX}, int64_t{INT32_MIN}}) {
    state.SetRotation(kPattern, extreme);
    EXPECT_GE(state.Rotation(kPattern), -180) << extreme;
    EXPECT_LE(state.Rotation(kPattern), 179) << extreme;
  }
  struct Exact {
    int64_t degrees;
    double c, s;
  } exact[] = {{180, -1, 0}, {-90, 0, -1}, {0, 1, 0}, {90, 0, 1}, {450, 0, 1}, {-270, 0, 1}};
  // Compared without tolerance on purpose: the library cosine of a quarter turn is a tiny nonzero
  // number, which would tilt lines meant to be upright. 450 and -270 show that the exact values
  // also hold for angles that need wrapping.
  for (const Exact& e : exact) {
    state.SetRotation(kPattern, e.degrees);
    EXPECT_EQ(state.cos_rotation, e.c) << e.degrees;
    EXPECT_EQ(state.sin_rotation, e.s) << e.degrees;
  }
  state.SetRotation(kPattern, 30);
  EXPECT_DOUBLE_EQ(state.cos_rotation, 0.8660254037844387);
  EXPECT_DOUBLE_EQ(state.sin_rotation, 0.5);
  EXPECT_EQ(state.SetRotation(kPattern, 60), 30);  // the previous rotation
}

// The first three arguments are multiplied before the division, so 10 * 1 * 2 / 100 is 0.2 and
// gives 0. Three int32 limits multiply to about 2^93, too much for int64, and the result is held
// at 2^40 with its sign.
TEST(HatchFrame, LengthsTruncateTowardZeroAndNeverOverflow) {
  EXPECT_EQ(PatternLength(10, 11, 10, 100), 11);
  EXPECT_EQ(PatternLength(20, 11, 10, 100), 22);
  EXPECT_EQ(PatternLength(10, 1, 2, 100), 0);
  EXPECT_EQ(PatternLength(10, -7, 3, 10), -21);
  EXPECT_EQ(PatternLength(15, -3, 1, 10), -4);  // -4.5 cut toward zero
  EXPECT_EQ(PatternLength(INT32_MAX, INT32_MAX, INT32_MAX, 100), int64_t{1} << 40);
  EXPECT_EQ(PatternLength(INT32_MIN, INT32_MAX, INT32_MAX, 100), -(int64_t{1} << 40));
}

TEST(HatchFrame, TransformRoundsPerLibrary) {
  HatchState state;
  state.Reset(kPattern);
  // With an origin off zero, cutting the offset differs from cutting the sum: -2 + 0.71 is -1.29,
  // which would cut to -1, while the cut offset leaves -2.
  state.origin = {3, -2};
  state.SetRotation(kPattern, 45);
  const PatternTransform away(state, Rounding::kHalfAwayFromZero);
  const PatternTransform cut(state, Rounding::kTruncateOffset);
  // (4, -2) and (2, -2) lie one unit beside the origin: rotated offsets of +-0.71 in both coordinates.
  struct Case {
    int64_t x, y;
    PatternPoint away_pattern, cut_pattern;
    HatchPoint away_device, cut_device;
  } cases[] = {
      {4, -2, {4, -1}, {3, -2}, {4, -3}, {3, -2}},
      {2, -2, {2, -3}, {3, -2}, {2, -1}, {3, -2}},
      {3, 0, {2, -1}, {2, -1}, {4, -1}, {4, -1}},  // offsets of +-1.41: both give the same
      {3, -2, {3, -2}, {3, -2}, {3, -2}, {3, -2}},
  };
  for (const Case& c : cases) {
    const PatternPoint ap = state.TransformPoint({c.x, c.y}, true, Rounding::kHalfAwayFromZero);
    const PatternPoint cp = state.TransformPoint({c.x, c.y}, true, Rounding::kTruncateOffset);
    EXPECT_EQ(ap.x, c.away_pattern.x) << c.x << "," << c.y;
    EXPECT_EQ(ap.y, c.away_pattern.y) << c.x << "," << c.y;
    EXPECT_EQ(cp.x, c.cut_pattern.x) << c.x << "," << c.y;
    EXPECT_EQ(cp.y, c.cut_pattern.y) << c.x << "," << c.y;
    const HatchPoint ad = away.ToDevice(c.x, c.y), cd = cut.ToDevice(c.x, c.y);
    // False selects the pattern-to-device direction, so this must agree with ToDevice under the
    // same rounding.
    const PatternPoint back = state.TransformPoint({c.x, c.y}, false, Rounding::kTruncateOffset);
    EXPECT_TRUE(back.x == cd.x && back.y == cd.y) << c.x << "," << c.y;
    EXPECT_EQ(ad.x, c.away_device.x) << c.x << "," << c.y;
    EXPECT_EQ(ad.y, c.away_device.y) << c.x << "," << c.y;
    EXPECT_EQ(cd.x, c.cut_device.x) << c.x << "," << c.y;
    EXPECT_EQ(cd.y, c.cut_device.y) << c.x << "," << c.y;
  }
  // Far pattern points land on the int32 limits instead of wrapping.
  const HatchPoint far = away.ToDevice(int64_t{1} << 40, 0);
  // At 45 degrees the point lies about 7.8e11 units right and equally far up, hence the maximum
  // for x and the minimum for y.
  EXPECT_EQ(far.x, INT32_MAX);
  EXPECT_EQ(far.y, INT32_MIN);
}

}  // namespace
}  // namespace hatch
