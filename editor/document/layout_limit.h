#pragma once
// The layout area every editing result stays inside: -1e9 to +1e9 database units on both axes
// (+-1,000,000 um at the default unit). A command that turns, mirrors, repeats or moves objects predicts
// the box of each result in 64 bits before it changes anything, so that a result beyond the area (or
// beyond int32, where the mapping would saturate) is refused while cell, selection and undo chain are
// still as they were.

#include <cstdint>

#include "editor/database/transform.h"
#include "geometry/geo_types.h"

inline constexpr int64_t kLayoutLimit = 1000000000;

// A box in 64 bits; empty until the first point is added.
struct CBox64 {
  int64_t left = 0, bottom = 0, right = 0, top = 0;
  bool empty = true;
  void Add(int64_t x, int64_t y);
  void Add(const CBox64& other);
};

// The rectangle as a 64-bit box.
CBox64 Box64Of(const Rect& r);
// The box of the rectangle's four corners under the placement, in doubles and rounded as the mapping
// rounds, so it holds every vertex the mapping of an object inside the rectangle can give.
CBox64 MappedBox64(const CTransform& t, const Rect& r);
// The rectangle moved by (dx, dy), without saturation.
CBox64 ShiftedBox64(const Rect& r, int64_t dx, int64_t dy);
// True when the box lies within +-kLayoutLimit on every side (a side exactly at the limit passes); an
// empty box passes.
bool WithinLayoutArea(const CBox64& box);
// WithinLayoutArea; when false, "ERROR>\tCell boundary limitation exceed detected.\r\n" (level 2).
bool CheckLayoutArea(const CBox64& box);
