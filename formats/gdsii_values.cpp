#include "formats/gdsii_values.h"

#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace formats::gdsii {
namespace {

// Magnitude as fraction x 16^(e - digits), with `digits` hex digits of fraction. Returns false when the
// value is too large; an exponent below the range shifts the fraction right.
bool Encode(double value, int fraction_bits, uint64_t* fraction, int* exponent, RealRounding rounding) {
  double a = std::fabs(value);
  int b2;
  double m = std::frexp(a, &b2);        // a = m * 2^b2, 0.5 <= m < 1
  uint64_t mant = uint64_t(std::ldexp(m, 53));  // exact: a = mant * 2^(b2 - 53)
  int e = b2 >= 0 ? (b2 + 3) / 4 : -((-b2) / 4);  // smallest e with a < 16^e
  if (std::ldexp(1.0, 4 * e) <= a) ++e;
  // fraction = a * 16^(digits - e) = mant * 2^(b2 - 53 + fraction_bits - 4e)
  int shift = b2 - 53 + fraction_bits - 4 * e;
  if (e + 64 < 0) {
    // Below the range: keep the smallest exponent and shift the fraction further.
    shift -= 4 * (-64 - e);
    e = -64;
  }
  if (e + 64 > 127) return false;
  uint64_t f;
  if (shift >= 0) {
    f = mant << shift;
  } else if (-shift >= 64) {
    f = 0;
    if (rounding == RealRounding::kNearest && -shift == 64 && (mant >> 63)) f = 1;
  } else {
    int s = -shift;
    f = mant >> s;
    if (rounding == RealRounding::kNearest && ((mant >> (s - 1)) & 1)) ++f;
  }
  if (f >> fraction_bits) {  // rounding carried into a new digit
    f >>= 4;
    ++e;
    if (e + 64 > 127) return false;
  }
  *fraction = f;
  *exponent = e;
  return true;
}

}  // namespace

double Real8ToDouble(uint64_t bits) {
  if (bits == 0) return 0.0;
  int exponent = int((bits >> 56) & 0x7f);
  double v = std::ldexp(double(bits & 0x00ffffffffffffffull), 4 * (exponent - 64 - 14));
  return (bits >> 63) ? -v : v;
}

double Real4ToDouble(uint32_t bits) {
  if (bits == 0) return 0.0;
  int exponent = int((bits >> 24) & 0x7f);
  double v = std::ldexp(double(bits & 0x00ffffffu), 4 * (exponent - 64 - 6));
  return (bits >> 31) ? -v : v;
}

bool DoubleToReal8(double value, uint64_t* bits, RealRounding rounding) {
  if (!std::isfinite(value)) return false;
  if (value == 0) {
    *bits = 0;
    return true;
  }
  uint64_t f;
  int e;
  if (!Encode(value, 56, &f, &e, rounding)) return false;
  *bits = f == 0 ? 0 : (uint64_t(value < 0) << 63) | (uint64_t(e + 64) << 56) | f;
  return true;
}

bool DoubleToReal4(double value, uint32_t* bits, RealRounding rounding) {
  if (!std::isfinite(value)) return false;
  if (value == 0) {
    *bits = 0;
    return true;
  }
  uint64_t f;
  int e;
  if (!Encode(value, 24, &f, &e, rounding)) return false;
  *bits = f == 0 ? 0 : (uint32_t(value < 0) << 31) | (uint32_t(e + 64) << 24) | uint32_t(f);
  return true;
}

void Real8ToBytes(uint64_t bits, uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(bits >> (56 - 8 * i));
}

uint64_t Real8FromBytes(const uint8_t in[8]) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | in[i];
  return v;
}

std::optional<int64_t> DateSetToTime(const DateSet& d, DateRule rule) {
  int year;
  const int first_century_year = rule == DateRule::kFirst ? 71 : 70;
  if (d.year >= 0 && d.year <= 38) year = 2000 + d.year;
  else if (d.year >= first_century_year && d.year <= 138) year = 1900 + d.year;
  else return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 || d.hour > 24 || d.minute < 0 ||
      d.minute > 60 || d.second < 0 || d.second > 60)
    return std::nullopt;
  // The dates of one stream are mostly the same few; mktime reads the zone file at every call. The last
  // answer is kept with its zone setting.
  struct Last {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string zone;
    bool has_zone = false;
    std::optional<int64_t> seconds;
    bool valid = false;
  };
  thread_local Last last;
  const char* zone = std::getenv("TZ");
  if (last.valid && last.year == year && last.month == d.month && last.day == d.day && last.hour == d.hour &&
      last.minute == d.minute && last.second == d.second && last.has_zone == (zone != nullptr) &&
      (!zone || last.zone == zone))
    return last.seconds;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  tm.tm_isdst = -1;
  errno = 0;
  std::time_t t = std::mktime(&tm);
  std::optional<int64_t> seconds;
  if (!(t == std::time_t(-1) && errno != 0)) seconds = int64_t(t);
  last = Last{year, d.month, d.day, d.hour, d.minute, d.second, zone ? zone : "", zone != nullptr, seconds, true};
  return seconds;
}

DateSet TimeToDateSet(int64_t seconds) {
  std::time_t t = std::time_t(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateSet d;
  d.year = int16_t(tm.tm_year);
  d.month = int16_t(tm.tm_mon + 1);
  d.day = int16_t(tm.tm_mday);
  d.hour = int16_t(tm.tm_hour);
  d.minute = int16_t(tm.tm_min);
  d.second = int16_t(tm.tm_sec);
  return d;
}

}  // namespace formats::gdsii
