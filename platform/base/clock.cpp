/*
 * Reads the system clocks as 64-bit nanosecond counts and turns seconds into text. Local and UTC
 * formatting differ only in how the seconds are broken into calendar fields; both then share one
 * strftime loop with a fixed C locale. A separate parser turns a compiler date text into digits.
 */
#include "platform/base/clock.h"

#include <locale.h>
#include <time.h>

#include <cstdio>
#include <vector>

#include "platform/base/text.h"

namespace platform {
namespace {

int64_t ClockNs(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

locale_t CLocaleObject() {
  // Made on the first call and kept for the life of the process, so the text does not depend on
  // the locale the program has set.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

std::string Format(std::string_view pattern, const tm& parts) {
  // strftime returns 0 both for an empty result and for a buffer that is too small, so an empty
  // pattern must leave before the loop, which takes 0 as a reason to grow.
  if (pattern.empty()) return std::string();
  std::string fmt(pattern);
  std::vector<char> buffer(256);
  while (buffer.size() <= 65536) {
    size_t n = strftime_l(buffer.data(), buffer.size(), fmt.c_str(), &parts, CLocaleObject());
    if (n > 0) return std::string(buffer.data(), n);
    // The sizes tried are 256, 1024, 4096, 16384 and 65536; text that fits none of them gives an
    // empty string.
    buffer.resize(buffer.size() * 4);
  }
  return std::string();
}

}  // namespace

int64_t WallTimeSeconds() { return ClockNs(CLOCK_REALTIME) / 1000000000; }
int64_t WallTimeNs() { return ClockNs(CLOCK_REALTIME); }
int64_t MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }
int64_t MonotonicMs() { return ClockNs(CLOCK_MONOTONIC) / 1000000; }

std::string FormatLocalTime(std::string_view pattern, int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm parts{};
  if (!localtime_r(&t, &parts)) return std::string();
  return Format(pattern, parts);
}

std::string FormatUtcTime(std::string_view pattern, int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm parts{};
  if (!gmtime_r(&t, &parts)) return std::string();
  return Format(pattern, parts);
}

std::string FormatLocalTimeNow(std::string_view pattern) { return FormatLocalTime(pattern, WallTimeSeconds()); }

std::string BuildDateDigits(std::string_view date_text, std::string_view fallback) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string_view> words;
  size_t i = 0;
  // Splitting on runs of spaces copes with a padded day: "Jan  5 2024" gives "Jan", "5" and
  // "2024", and in the end "20240105".
  while (i < date_text.size()) {
    while (i < date_text.size() && date_text[i] == ' ') ++i;
    size_t start = i;
    while (i < date_text.size() && date_text[i] != ' ') ++i;
    if (i > start) words.push_back(date_text.substr(start, i - start));
  }
  if (words.size() != 3) return std::string(fallback);
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (words[0] == kMonths[m]) month = m + 1;
  std::optional<int32_t> day = ParseInt32(words[1]);
  std::optional<int32_t> year = ParseInt32(words[2]);
  if (month == 0 || !day || !year || *day < 1 || *day > 31 || words[2].size() != 4 || *year < 1000)
    return std::string(fallback);
  return StrFormat("%04d%02d%02d", *year, month, *day);
}

std::string BuildDateDigits() { return BuildDateDigits(__DATE__, "00000000"); }

}  // namespace platform
