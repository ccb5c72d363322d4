#pragma once
// The pattern state every hatch plug-in keeps, and what a plug-in tells the frame about its pattern.
// Compiled into each plug-in (static, hidden), so every library has its own copy of everything here.

#include <cstdint>

#include "platform/base/hatch_draw.h"

namespace hatch {

// How a library turns transformed coordinates into integers.
enum class Rounding {
  kHalfAwayFromZero,  // each coordinate rounded to the nearest integer, halves away from zero
  kTruncateOffset,    // the rotated offset from the origin cut toward zero, then the origin added
};

constexpr int kMaxParameters = 8;

struct HatchState;
struct PatternPoint {
  int64_t x;
  int64_t y;
};

// Covers the table's clip box with the pattern of `state`, through the table's entries only.
using DrawRoutine = void (*)(HatchDraw* table, const HatchState& state);

// One slider of the setup dialog. The position shown is value / factor (truncated toward zero); a moved
// slider stores position * factor.
struct SliderInfo {
  const char* label;
  int32_t control_id;
  int32_t minimum;
  int32_t maximum;
  int32_t tick;
  int32_t factor;
};

// Everything the frame needs to know of one pattern.
struct PatternDescriptor {
  const char* identifier;
  int32_t parameter_count;            // 1..kMaxParameters
  const char* const* parameter_names;  // parameter_count names, in text-form order
  const int32_t* defaults;            // parameter_count values
  int32_t rotation_index;             // the parameter that is the rotation in degrees
  Rounding rounding;
  const SliderInfo* sliders;  // one per parameter, same order
  DrawRoutine draw;
};

// FloorDiv(a, b): the floor of a / b for b > 0; b = 0 counts as 1. Truncating division as the base.
int64_t FloorDiv(int64_t a, int64_t b);
// (b + a rem b) rem b: in 0..b-1 for b > 0; b = 0 counts as 1.
int64_t PositiveMod(int64_t a, int64_t b);
// b * FloorDiv(a, b).
int64_t FloorToMultiple(int64_t a, int64_t b);

struct HatchState {
  int32_t scale10;
  HatchPoint origin;
  int32_t parameters[kMaxParameters];
  double cos_rotation;
  double sin_rotation;

  // scale10 10, origin (0, 0), the pattern's defaults.
  void Reset(const PatternDescriptor& pattern);
  // Every field of `other`.
  void CopyFrom(const HatchState& other) { *this = other; }
  // Stores `degrees` brought into -180..179 and its cosine and sine (exact for multiples of 90);
  // returns the rotation before.
  int32_t SetRotation(const PatternDescriptor& pattern, int64_t degrees);
  int32_t Rotation(const PatternDescriptor& pattern) const { return parameters[pattern.rotation_index]; }

  // Writes "[ <identifier> <p1> ... ]" into `buffer` of `size` bytes, cut to fit and terminated when
  // size > 0; returns the length of the whole text form.
  int32_t Freeze(const PatternDescriptor& pattern, char* buffer, int32_t size) const;
  // Parses a text form: "[", the identifier (ASCII case ignored), every parameter as a decimal int32,
  // "]" (directly behind the last number or after blanks); anything after it is ignored. All or nothing:
  // false leaves the state as it was. scale10 and origin are never touched.
  bool Melt(const PatternDescriptor& pattern, const char* text);

  // Carries a point between device space and pattern space (rotation about the origin) with `rounding`.
  // Drawing routines make one PatternTransform per call instead.
  PatternPoint TransformPoint(PatternPoint p, bool to_pattern, Rounding rounding) const;
};

// A length of the pattern: (scale10 * value * factor) / divisor, truncated toward zero, computed without
// overflow and held to +-2^40 (far beyond any device), so callers can add and multiply in 64 bits.
int64_t PatternLength(int32_t scale10, int32_t value, int32_t factor, int32_t divisor);

// A state's rotation about its origin, with its library's rounding.
class PatternTransform {
 public:
  PatternTransform(const HatchState& state, Rounding rounding);

  // Device space to pattern space.
  PatternPoint ToPattern(int64_t x, int64_t y) const;
  // Pattern space to device space; results beyond int32 are held at its limits.
  HatchPoint ToDevice(int64_t x, int64_t y) const;
  // True for a rotation that is a multiple of 90 degrees: integers map to integers exactly.
  bool IsAxisAligned() const { return axis_aligned_; }
  int64_t OriginX() const { return ox_; }
  int64_t OriginY() const { return oy_; }

 private:
  int64_t Round(double offset, int64_t origin) const;
  int64_t ox_, oy_;
  double c_, s_;
  Rounding rounding_;
  bool axis_aligned_;
};

}  // namespace hatch
