/*
 * Wraps a stipple's in-memory rows, unchanged, as a pattern brush for the painter.
 */
#include "editor/technology/stipple.h"

platform::Brush CStipple::MakeBrush() const {
  platform::Brush brush;
  if (!has_bitmap) {
    brush.style = platform::BrushStyle::kNull;
    return brush;
  }
  brush.style = platform::BrushStyle::kPattern;
  brush.pattern = bitmap;
  return brush;
}
