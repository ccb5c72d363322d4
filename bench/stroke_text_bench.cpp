// Converts a 1,000-character text into stroke paths with the built-in font, many times, and prints the
// time of one conversion and the number of paths it makes.
#include <chrono>
#include <cstdio>
#include <string>

#include "editor/database/transform.h"
#include "editor/technology/layer_def.h"
#include "editor/technology/stroke_text.h"
#include "editor/technology/vector_font.h"

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  if (rounds < 1) rounds = 1;
  CVectorFont font;
  if (!font.LoadDefault()) {
    std::fprintf(stderr, "no font\n");
    return 1;
  }
  std::string text;
  for (int i = 0; text.size() < 1000; ++i) {
    text += static_cast<char>(32 + (i * 7) % 95);
    if (i % 60 == 59) text += '\n';
  }
  text.resize(1000);
  LayerDef def;
  def.path_width = 100;
  def.path_type = 0;
  CTransform placement;
  placement.Set(30.0, 2.0, 1, 1000, 2000);
  size_t paths = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    CStrokeText strokes(1, 0, 0, &font, &def);
    strokes.Render(0, placement, text);
    paths = strokes.TakeStrokes().size();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("characters=%zu paths=%zu seconds_per_conversion=%.6f\n", text.size(), paths, seconds / rounds);
  return 0;
}
