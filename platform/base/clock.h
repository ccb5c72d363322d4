#pragma once
// Wall time, local-time text and a monotonic clock. Time text is always formatted in the C locale ("%p"
// gives "AM"/"PM" on every desktop); local time follows TZ.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

int64_t WallTimeSeconds();  // seconds since 1970 UTC
int64_t WallTimeNs();       // nanoseconds since 1970 UTC
int64_t MonotonicNs();      // never goes back; only differences mean anything
int64_t MonotonicMs();

// strftime of `seconds` (since 1970 UTC) in local time, C locale; "" for an empty pattern.
std::string FormatLocalTime(std::string_view pattern, int64_t seconds);
std::string FormatUtcTime(std::string_view pattern, int64_t seconds);
std::string FormatLocalTimeNow(std::string_view pattern);

// The build date as eight digits "YYYYMMDD" from a compiler date text ("Oct  6 2017" gives "20171006").
// A text that is not three words "Mon D YYYY" with a known month gives `fallback` unchanged.
std::string BuildDateDigits(std::string_view date_text, std::string_view fallback);
// The date this file of the platform layer was compiled.
std::string BuildDateDigits();

}  // namespace platform
