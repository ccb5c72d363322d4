/*
 * Checks the conversions between double and the base-16 reals of eight and four bytes, and between
 * six-field date sets and seconds since 1970. Reals are compared with fixed bit patterns as well
 * as by round trip, so an error that cancels out between encoder and decoder still shows. The date
 * test runs in a fixture that pins the time zone, because its expected seconds hold for UTC only.
 */
#include "formats/gdsii_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace formats::gdsii {
namespace {

// The top byte holds the sign and an exponent of 16 biased by 64. For 1.0 it is 0x41, so 16^1
// times the fraction 0x10.../2^56 = 1/16 gives 1; the sign bit turns 0x41 into 0xC1.
TEST(GdsiiReals, KnownBytesBothWays) {
  struct Case {
    double value;
    uint64_t bits;
  } cases[] = {
      {0.001, 0x3E4189374BC6A7F0ull},
      {1e-9, 0x3944B82FA09B5A54ull},
      {1.0, 0x4110000000000000ull},
      {-1.0, 0xC110000000000000ull},
      {0.5, 0x4080000000000000ull},
      {16.0, 0x4210000000000000ull},
      {-0.001, 0xBE4189374BC6A7F0ull},
      {0.0, 0},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that the 0.0 case fails if the encoder returns true without writing.
    uint64_t bits = 1;
    ASSERT_TRUE(DoubleToReal8(c.value, &bits)) << c.value;
    EXPECT_EQ(bits, c.bits) << c.value;
    EXPECT_EQ(Real8ToDouble(c.bits), c.value) << c.value;
  }
  uint8_t bytes[8];
  Real8ToBytes(0x3E4189374BC6A7F0ull, bytes);
  const uint8_t want[8] = {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xF0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], want[i]);
  EXPECT_EQ(Real8FromBytes(want), 0x3E4189374BC6A7F0ull);
  uint64_t bits;
  // The largest exponent is 63, so values end near 7.2e75.
  EXPECT_FALSE(DoubleToReal8(1e300, &bits));
  EXPECT_FALSE(DoubleToReal8(NAN, &bits));
}

// A nonzero first hex digit wastes at most three of the 56 fraction bits. The 53 left are just
// what a double needs, so equality can be exact.
TEST(GdsiiReals, RandomDoublesRoundTripExactly) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> exponent(-60, 60);
  for (int i = 0; i < 20000; ++i) {
    double v = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? -1 : 1);
    uint64_t bits;
    ASSERT_TRUE(DoubleToReal8(v, &bits));
    ASSERT_EQ(Real8ToDouble(bits), v);
    // The first hex digit of the fraction is never 0.
    ASSERT_NE((bits >> 52) & 0xf, 0u);
  }
}

TEST(GdsiiReals, FourByteRounding) {
  // 1/3 in 24 bits: cut gives 0x555555, nearest too (the next bit is 0); 2/3 differs.
  uint32_t cut, nearest;
  ASSERT_TRUE(DoubleToReal4(2.0 / 3, &cut, RealRounding::kCut));
  ASSERT_TRUE(DoubleToReal4(2.0 / 3, &nearest, RealRounding::kNearest));
  // 2/3 is 0.AAAAAAA... in hex, and the first bit dropped is 1, so nearest rounds the last digit
  // up to B.
  EXPECT_EQ(cut, 0x40AAAAAAu);
  EXPECT_EQ(nearest, 0x40AAAAABu);
  EXPECT_LE(Real4ToDouble(cut), 2.0 / 3);
  // Rounding that carries into a new hex digit moves the exponent.
  ASSERT_TRUE(DoubleToReal4(1.0 - 1e-12, &nearest, RealRounding::kNearest));
  // The fraction FFFFFF rounds up to 1000000, which needs a seventh digit; it becomes 100000 and
  // the exponent byte goes from 0x40 to 0x41.
  EXPECT_EQ(nearest, 0x41100000u);
  EXPECT_EQ(Real4ToDouble(0x41100000u), 1.0);
  EXPECT_EQ(Real4ToDouble(0xC1100000u), -1.0);
}

class PinnedZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    // Copied, because the setenv below may invalidate the pointer from getenv.
    if (had_) old_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Tells an unset TZ from an empty one, so TearDown can restore either.
  bool had_ = false;
  std::string old_;
};

// Years 0 and 38 count from 2000, while 70, 71 and 138 count from 1900. Year 70 is where the rules
// part: kSecond gives time 0, kFirst nothing.
TEST_F(PinnedZone, DateSetsAndTheirYears) {
  struct Case {
    int16_t year;
    DateRule rule;
    std::optional<int64_t> time;
  } cases[] = {
      {70, DateRule::kSecond, 0},
      {70, DateRule::kFirst, std::nullopt},
      {71, DateRule::kFirst, 365 * 86400},
      {0, DateRule::kFirst, 946684800},
      {38, DateRule::kSecond, 2145916800},
      {138, DateRule::kFirst, 2145916800},
      {39, DateRule::kFirst, std::nullopt},
      {2024, DateRule::kSecond, std::nullopt},
  };
  for (const Case& c : cases) {
    DateSet d{c.year, 1, 1, 0, 0, 0};
    EXPECT_EQ(DateSetToTime(d, c.rule), c.time) << c.year;
  }
  // One field is out of range in each set; the result is empty, not a date carried over as mktime
  // would do.
  EXPECT_FALSE(DateSetToTime(DateSet{100, 13, 1, 0, 0, 0}, DateRule::kFirst));
  EXPECT_FALSE(DateSetToTime(DateSet{100, 1, 0, 0, 0, 0}, DateRule::kFirst));
  EXPECT_FALSE(DateSetToTime(DateSet{100, 1, 1, 25, 0, 0}, DateRule::kFirst));
  // Past 2038 in 64 bits.
  DateSet back = TimeToDateSet(2145916800 + 86400 + 3661);
  EXPECT_EQ(back.year, 138);
  EXPECT_EQ(back.month, 1);
  EXPECT_EQ(back.day, 2);
  EXPECT_EQ(back.hour, 1);
  EXPECT_EQ(back.minute, 1);
  EXPECT_EQ(back.second, 1);
  EXPECT_EQ(DateSetToTime(back, DateRule::kSecond), 2145916800 + 86400 + 3661);
}

}  // namespace
}  // namespace formats::gdsii
