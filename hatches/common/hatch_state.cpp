/*
 * Keeps a pattern's parameters, converts them to and from text, and maps points between device and
 * pattern space. SetRotation is the one place here that computes the cosine and sine, and both
 * Reset and Melt finish through it. PatternTransform copies those values and the origin when it is
 * built, so a transform made before a state change keeps using the old ones. The integer helpers
 * round toward minus infinity, so lattices stay even across zero.
 */
#include "hatches/common/hatch_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace hatch {

int64_t FloorDiv(int64_t a, int64_t b) {
  if (b == 0) b = 1;
  // For negative a the numerator is shifted so that truncation gives the floor: with b = 10, -1
  // becomes -10 / 10 = -1 and -11 becomes -20 / 10 = -2.
  return a < 0 ? (a + 1 - b) / b : a / b;
}

int64_t PositiveMod(int64_t a, int64_t b) {
  if (b == 0) b = 1;
  // The first remainder may be negative, and adding b repairs that: -3 with b = 10 gives 7. The
  // second remainder brings 13 back to 3.
  return (b + a % b) % b;
}

int64_t FloorToMultiple(int64_t a, int64_t b) {
  if (b == 0) b = 1;
  return b * FloorDiv(a, b);
}

int64_t PatternLength(int32_t scale10, int32_t value, int32_t factor, int32_t divisor) {
  constexpr int64_t kLimit = int64_t{1} << 40;
  if (divisor == 0) divisor = 1;
  // Three int32 factors can need more than 64 bits. Dividing last keeps fractions as long as
  // possible: 15 * 3 * 1 / 10 gives 4.
  const __int128 product = static_cast<__int128>(scale10) * value * factor / divisor;
  if (product > kLimit) return kLimit;
  if (product < -kLimit) return -kLimit;
  return static_cast<int64_t>(product);
}

void HatchState::Reset(const PatternDescriptor& pattern) {
  scale10 = 10;
  origin = {0, 0};
  // Slots past the pattern's own count are zeroed too, so no field stays uninitialised.
  for (int i = 0; i < kMaxParameters; ++i) parameters[i] = 0;
  for (int i = 0; i < pattern.parameter_count; ++i) parameters[i] = pattern.defaults[i];
  cos_rotation = 1.0;
  sin_rotation = 0.0;
  SetRotation(pattern, parameters[pattern.rotation_index]);
}

int32_t HatchState::SetRotation(const PatternDescriptor& pattern, int64_t degrees) {
  int32_t& rotation = parameters[pattern.rotation_index];
  // Copied first, because rotation refers to the slot that is about to be overwritten. The wrap
  // turns 270 into -90, 180 into -180 and -190 into 170.
  const int32_t before = rotation;
  // In 64 bits, so that the largest int32 angles wrap like every other.
  rotation = static_cast<int32_t>(PositiveMod(degrees + 180, 360) - 180);
  // The library cosine of 90 degrees is not exactly 0, and PatternTransform recognises
  // axis-aligned rotations by exact comparison, so these angles get literal values. 180 needs no
  // case because it has already become -180.
  switch (rotation) {
    case -180: cos_rotation = -1.0; sin_rotation = 0.0; break;
    case -90: cos_rotation = 0.0; sin_rotation = -1.0; break;
    case 0: cos_rotation = 1.0; sin_rotation = 0.0; break;
    case 90: cos_rotation = 0.0; sin_rotation = 1.0; break;
    default: {
      const double radians = rotation * (M_PI / 180.0);
      cos_rotation = std::cos(radians);
      sin_rotation = std::sin(radians);
    }
  }
  return before;
}

int32_t HatchState::Freeze(const PatternDescriptor& pattern, char* buffer, int32_t size) const {
  // The longest form: "[ " + identifier + 12 characters per number + " ]" fits easily.
  char text[64 + 12 * kMaxParameters + 256];
  int length = std::snprintf(text, sizeof text, "[ %.200s", pattern.identifier);
  for (int i = 0; i < pattern.parameter_count; ++i)
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), " %d", parameters[i]);
  length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), " ]");
  if (buffer && size > 0) {
    // One byte is kept for the terminator. A text of 10 characters in a buffer of 10 is cut to 9,
    // and the returned 10 tells the caller that 11 bytes are needed.
    const int32_t n = length < size ? length : size - 1;
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
  }
  return length;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void SkipBlanks(const char*& p) {
  while (*p && IsBlank(*p)) ++p;
}

// The next run of non-blank characters, at most 255 long; false when it is longer.
bool ReadToken(const char*& p, char (&token)[256]) {
  SkipBlanks(p);
  size_t n = 0;
  while (p[n] && !IsBlank(p[n])) {
    if (n == sizeof token - 1) return false;
    token[n] = p[n];
    ++n;
  }
  token[n] = '\0';
  p += n;
  return true;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both strings must end together, so a mere prefix does not match.
  return *a == *b;
}

// A signed decimal int32 after optional blanks; false for no digits or a value beyond int32.
bool ReadInt32(const char*& p, int32_t* value) {
  SkipBlanks(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The limit is the magnitude of INT32_MIN, whose sign is applied later. Testing after each
    // digit also keeps v from overflowing on long input.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  // Rejects 2147483648 but lets -2147483648 through.
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool HatchState::Melt(const PatternDescriptor& pattern, const char* text) {
  if (!text) return false;
  const char* p = text;
  char token[256];
  // The bracket must be followed by a blank, since "[name" would be read as a single token and
  // refused.
  if (!ReadToken(p, token) || std::strcmp(token, "[") != 0) return false;
  if (!ReadToken(p, token) || !EqualsIgnoringAsciiCase(token, pattern.identifier)) return false;
  // Numbers are collected here and stored only after the closing bracket is found, so a failure
  // halfway leaves the state untouched.
  int32_t values[kMaxParameters];
  for (int i = 0; i < pattern.parameter_count; ++i)
    if (!ReadInt32(p, &values[i])) return false;
  if (!ReadToken(p, token) || std::strcmp(token, "]") != 0) return false;
  for (int i = 0; i < pattern.parameter_count; ++i)
    if (i != pattern.rotation_index) parameters[i] = values[i];
  SetRotation(pattern, values[pattern.rotation_index]);
  return true;
}

PatternPoint HatchState::TransformPoint(PatternPoint p, bool to_pattern, Rounding rounding) const {
  const PatternTransform t(*this, rounding);
  if (to_pattern) return t.ToPattern(p.x, p.y);
  const HatchPoint d = t.ToDevice(p.x, p.y);
  return {d.x, d.y};
}

PatternTransform::PatternTransform(const HatchState& state, Rounding rounding)
    : ox_(state.origin.x),
      oy_(state.origin.y),
      c_(state.cos_rotation),
      s_(state.sin_rotation),
      rounding_(rounding),
      axis_aligned_((c_ == 0.0 || c_ == 1.0 || c_ == -1.0) && (s_ == 0.0 || s_ == 1.0 || s_ == -1.0)) {}

int64_t PatternTransform::Round(double offset, int64_t origin) const {
  // Casting a double beyond int64 is undefined, so values are held first. The limit also leaves
  // room to add an int32 origin without overflow.
  constexpr double kLimit = 4.0e18;
  if (rounding_ == Rounding::kTruncateOffset) {
    // The two modes can differ by a pixel: origin 10 with offset -2.7 gives 8 here, but 7 when the
    // sum is rounded.
    const double cut = std::trunc(offset);
    return origin + static_cast<int64_t>(cut > kLimit ? kLimit : cut < -kLimit ? -kLimit : cut);
  }
  const double v = std::round(static_cast<double>(origin) + offset);
  return static_cast<int64_t>(v > kLimit ? kLimit : v < -kLimit ? -kLimit : v);
}

PatternPoint PatternTransform::ToPattern(int64_t x, int64_t y) const {
  const double dx = static_cast<double>(x - ox_), dy = static_cast<double>(y - oy_);
  return {Round(dx * c_ - dy * s_, ox_), Round(dx * s_ + dy * c_, oy_)};
}

HatchPoint PatternTransform::ToDevice(int64_t x, int64_t y) const {
  const double dx = static_cast<double>(x - ox_), dy = static_cast<double>(y - oy_);
  auto hold = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  // The inverse of ToPattern's rotation, with the sine's sign swapped. At 90 degrees about (0, 0),
  // ToPattern takes (0, 5) to (-5, 0) and this brings it back.
  return {hold(Round(dx * c_ + dy * s_, ox_)), hold(Round(-dx * s_ + dy * c_, oy_))};
}

}  // namespace hatch
