#pragma once
// The 256 colours new layers take, in the order they are handed out: the technology editors' Generate
// Layer and the layer pane's unknown layers walk it from the profile's "ColorIndex"/"Seed" onwards.
// Colours are 0x00BBGGRR values. The table repeats a few colours (990000, 001100, 99CC99), so it holds
// 252 distinct ones.

#include "platform/base/painter.h"

// Entry `index` (taken modulo 256).
platform::Color LayerPalette(int index);

// The profile place of the next entry to hand out.
inline constexpr char kPaletteSeedSection[] = "ColorIndex";
inline constexpr char kPaletteSeedValue[] = "Seed";

// Hands out the next entry from `*seed` (a seed outside 0..255 starts at 0), skipping entries equal to
// `background` (at most one full turn), and leaves `*seed` one past the entry taken.
platform::Color NextPaletteColor(int* seed, platform::Color background);
