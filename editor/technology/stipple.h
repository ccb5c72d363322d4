#pragma once
// One fill pattern of a technology: a name, a 16 x 16 monochrome bitmap and a hatch binding through
// which a plug-in may draw the fill.
//
// Bitmap rows as they lie in memory (platform::Pattern16): a 0 bit is ink. In the stipple list a row is
// the word W = ~memory (a 1 bit is ink); pixel x of a row is bit 7 - x of W for x < 8 and bit 23 - x for
// x >= 8, so the low byte holds the left eight pixels, each byte most significant bit first.

#include <cstdint>
#include <memory>
#include <string>

#include "editor/technology/hatch_module.h"
#include "platform/base/painter.h"

constexpr size_t kStippleNameMax = 20;
constexpr int kStippleSlots = 256;

class CStipple {
 public:
  CStipple() = default;
  CStipple(const CStipple&) = delete;
  CStipple& operator=(const CStipple&) = delete;

  std::string name;  // at most kStippleNameMax characters
  platform::Pattern16 bitmap;  // in-memory rows (0 bit = ink)
  bool has_bitmap = false;     // the built-ins "empty" and "solid" have none
  std::unique_ptr<CHatchBinding> hatch;
  // The hatch word of the list line when the pattern's plug-in was not found: written back as read.
  std::string kept_hatch_word;
  // Read from a stipple list (written back even in the built-in slots 0 and 1).
  bool from_list = false;

  // The row word of the list file for row `row` (1 bits ink), 0..0xffff.
  uint16_t FileRow(int row) const { return static_cast<uint16_t>(~bitmap.rows[row]); }
  // A pattern brush of the bitmap; a null brush when there is no bitmap.
  platform::Brush MakeBrush() const;
  // Sets the name, cut to kStippleNameMax.
  void SetName(const std::string& text) { name = text.substr(0, kStippleNameMax); }
};
