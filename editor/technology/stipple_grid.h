#pragma once
// The stipple editor's 16 x 16 cell grid, apart from any window: its picture on a painter and where a
// press lands. The grid is 194 x 194 pixels: grey lines two pixels wide at x = 12k and y = 12k (k =
// 0..16), the 9 x 9 cells between them, black when inked. Grid column c shows bit 15 - c of the row word,
// so the grid reads a row's hexadecimal digits left to right as the stipple list holds them; on the
// pattern brush column c falls on pixel (c + 8) mod 16.

#include "platform/base/painter.h"

inline constexpr int kStippleGridSize = 194;
inline constexpr int kStippleGridPitch = 12;

// Whether cell (row from the top, column) of the in-memory rows (0 bits ink) is inked.
bool StippleGridInk(const platform::Pattern16& bitmap, int row, int column);
// The cell's box in grid pixels (right and bottom exclusive).
platform::PixRect StippleGridCellBox(int row, int column);
// Draws the lines and, when `cells`, every cell of `bitmap` into the grid's box at (0, 0).
void DrawStippleGrid(platform::Painter& dc, const platform::Pattern16& bitmap, bool cells);
// The cell a press at (x, y) hits as row * 16 + column (row from the top), or -1 outside the 16 x 16
// cells (the outer two pixels on the right and at the bottom are no cell).
int StippleGridHit(int x, int y);
// Toggles the ink of cell `hit` (StippleGridHit's form); false when it is no cell.
bool ToggleStippleGridCell(platform::Pattern16* bitmap, int hit);
