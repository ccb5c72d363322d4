#pragma once
// Values of the GDSII Stream format shared by its readers and writers: the excess-64, base-16 reals (8
// bytes with a 56-bit fraction, 4 bytes with a 24-bit one) and the date sets of BGNLIB and BGNSTR. Reals
// are held as their big-endian bytes packed into an unsigned integer, most significant byte first.

#include <cstdint>
#include <optional>

namespace formats::gdsii {

// What happens to fraction bits that do not fit: cut towards zero, or nearest (halves away from zero).
enum class RealRounding { kCut, kNearest };

// 0 for all-zero bytes, else sign x fraction x 16^(exponent - 64 - 14).
double Real8ToDouble(uint64_t bits);
// 0 for all-zero bytes, else sign x fraction x 16^(exponent - 64 - 6).
double Real4ToDouble(uint32_t bits);
// The normalised form (first hex digit of the fraction not 0). Every finite double whose magnitude lies
// within the format's range converts exactly to 8 bytes; smaller magnitudes lose low bits (rounded as
// asked) down to 0, larger ones and non-finite values give false.
bool DoubleToReal8(double value, uint64_t* bits, RealRounding rounding = RealRounding::kCut);
bool DoubleToReal4(double value, uint32_t* bits, RealRounding rounding = RealRounding::kCut);

// Big-endian bytes of the packed forms.
void Real8ToBytes(uint64_t bits, uint8_t out[8]);
uint64_t Real8FromBytes(const uint8_t in[8]);

// A date set: year, month, day, hour, minute, second as the file holds them.
struct DateSet {
  int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Which years a date set accepts. Both take 0..38 as 2000..2038; the first takes 71..138 as 1971..2038,
// the second 70..138 as 1970..2038.
enum class DateRule { kFirst, kSecond };

// Seconds since 1970 of the local time the set names (daylight saving as the platform decides); empty
// when a field is out of range (month 1..12, day 1..31, hour 0..24, minute and second 0..60) or the
// time does not exist. Callers use the current time then.
std::optional<int64_t> DateSetToTime(const DateSet& date, DateRule rule);
// The local time of `seconds` as a date set, the year counted from 1900.
DateSet TimeToDateSet(int64_t seconds);

}  // namespace formats::gdsii
