#include "editor/technology/layer_palette.h"

#include <array>

namespace {

std::array<platform::Color, 256> BuildPalette() {
  // The colour cube of six levels per component (blue slowest), without black, then ten pure blues,
  // greens, reds and greys between the cube's levels, then black; entries pick from it in a spread order
  // so that neighbouring entries differ strongly.
  const platform::Color levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  const platform::Color between[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  std::array<platform::Color, 256> list{};
  size_t n = 0;
  for (platform::Color x : levels)
    for (platform::Color y : levels)
      for (platform::Color z : levels)
        if (n < 215) list[n++] = x << 16 | y << 8 | z;
  for (platform::Color factor : {0x10000u, 0x100u, 0x1u, 0x10101u})
    for (platform::Color v : between) list[n++] = v * factor;
  list[n] = 0;
  std::array<platform::Color, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = list[size_t(16 * (i % 16) + 8 * ((i / 16) % 2) + i / 32)];
  palette[125] = 0x990000;
  palette[126] = 0x001100;
  palette[212] = 0x99CC99;
  palette[244] = 0x99CC66;
  return palette;
}

}  // namespace

platform::Color LayerPalette(int index) {
  static const std::array<platform::Color, 256> palette = BuildPalette();
  return palette[size_t(index & 255)];
}

platform::Color NextPaletteColor(int* seed, platform::Color background) {
  int s = *seed;
  if (s < 0 || s > 255) s = 0;
  for (int guard = 0; guard < 256 && LayerPalette(s) == background; ++guard) s = (s + 1) & 255;
  const platform::Color c = LayerPalette(s);
  *seed = s + 1;
  return c;
}
