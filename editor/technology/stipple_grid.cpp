/*
 * Draws the cell grid and maps between pixels, cells and bitmap bits. A press goes through
 * StippleGridHit to a cell number, which ToggleStippleGridCell turns into the same row and bit
 * that StippleGridInk tests when drawing.
 */
#include "editor/technology/stipple_grid.h"

namespace {

constexpr platform::Color kGridLine = 0x808080;
constexpr int kCells = 16;
constexpr int kCellSide = 9;

platform::Brush Solid(platform::Color c) {
  platform::Brush b;
  b.style = platform::BrushStyle::kSolid;
  b.color = c;
  return b;
}

}  // namespace

bool StippleGridInk(const platform::Pattern16& bitmap, int row, int column) {
  // Column 0 tests 0x8000, so a row of 0x7fff is inked there alone. The masks wrap an index
  // outside 0..15 back into the bitmap.
  return (bitmap.rows[row & 15] & (1u << (15 - (column & 15)))) == 0;
}

platform::PixRect StippleGridCellBox(int row, int column) {
  // The cells lie one pixel off the lines' near side: x from 2 + 12c, the bottom row's lower edge at 192.
  const int left = 2 + kStippleGridPitch * column;
  // Cell 0 covers x 2 to 11 but y 3 to 12: the spare pixel lies right of a cell and above it.
  const int bottom = kStippleGridPitch * (row + 1);
  return {left, bottom - kCellSide, left + kCellSide, bottom};
}

void DrawStippleGrid(platform::Painter& dc, const platform::Pattern16& bitmap, bool cells) {
  const int span = kCells * kStippleGridPitch;
  for (int k = 0; k <= kCells; ++k) {
    const int at = kStippleGridPitch * k;
    dc.FillRect({0, at, span + 2, at + 2}, Solid(kGridLine));
    dc.FillRect({at, 0, at + 2, span + 2}, Solid(kGridLine));
  }
  if (!cells) return;
  for (int row = 0; row < kCells; ++row)
    for (int column = 0; column < kCells; ++column)
      dc.FillRect(StippleGridCellBox(row, column), Solid(StippleGridInk(bitmap, row, column) ? 0x000000 : 0xFFFFFF));
}

int StippleGridHit(int x, int y) {
  // Division truncates toward zero, so without this test x = -5 would count as column 0.
  if (x < 0 || y < 0) return -1;
  const int column = x / kStippleGridPitch;
  const int row = y / kStippleGridPitch;
  if (column >= kCells || row >= kCells) return -1;
  return row * kCells + column;
}

bool ToggleStippleGridCell(platform::Pattern16* bitmap, int hit) {
  if (hit < 0 || hit >= kCells * kCells) return false;
  bitmap->rows[hit / kCells] ^= static_cast<uint16_t>(1u << (15 - hit % kCells));
  return true;
}
