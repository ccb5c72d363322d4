// Fuzz entry points of the technology's readers of outside files: the ".tec" file (current and old form)
// under the layout editor's and the technology editor's options, its colour map, the stipple list and
// the ".mtf" stroke font. The file readers read paths, so each entry writes the bytes into a private
// folder beside the fixture files they name ("stipple.lst", "old_form.lcm").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <string>
#include <string_view>

#include "editor/technology/layer_def.h"
#include "editor/technology/stipple_edit_list.h"
#include "editor/technology/tech_file.h"
#include "editor/technology/tec_options.h"
#include "editor/technology/vector_font.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/fuzz_driver.h"

namespace tech_fuzz {

using platform::testing::FuzzRequire;

std::string FixtureBytes(const char* name) {
  std::string bytes;
  platform::ReadWholeFile(platform::JoinPath(SUITE_TEST_DATA_DIR, name), &bytes);
  return bytes;
}

// The folder the entries write into, made once a process (and removed at its end); it is also the
// install folder, so no default list or map of the machine is read.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    static const std::string parent = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = parent + "/tech_fuzz-XXXXXX";
    FuzzRequire(mkdtemp(pattern.data()) != nullptr, "a private folder can be made");
    static const std::string made = pattern;
    // The remover only deletes below the folder it is given, so it is given the parent.
    std::atexit([] { platform::RemoveFolderTree(parent, made); });
    return pattern;
  }();
  return folder;
}

std::string Put(const char* name, std::string_view bytes) {
  // A plain write: the input is scratch, and thousands of them are written a run.
  const std::string path = platform::JoinPath(Folder(), name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FuzzRequire(f != nullptr, "the input can be written");
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  FuzzRequire(std::fclose(f) == 0 && written, "the input can be written");
  return path;
}

// What the rest of the editor relies on after any read, whatever its answer.
void CheckConsistent(CTechFile& tech) {
  FuzzRequire(tech.GetLayerCount() >= 0 && tech.GetLayerCount() <= kMaxLayers, "layer count within the table");
  FuzzRequire(tech.GetStippleCount() >= 2, "the two built-in patterns stay");
  FuzzRequire(tech.GetColorCount() >= 0, "a colour count");
  for (int i = 0; i < tech.GetLayerCount(); ++i) {
    LayDrawInfo info;
    FuzzRequire(tech.GetLayDrawInfo(&info, i), "every layer has its drawing");
    FuzzRequire(tech.Stipple(tech.Layer(i)->style.fill_style) != nullptr, "every fill style names a pattern");
  }
}

// Reads the technology file at `path` under both programs' options; with `round_trip`, the technology
// editor's read, when it succeeds, writes and reads back to the same bytes.
void ReadTecBothWays(const std::string& path, bool round_trip) {
  platform::ScriptedPrompts lenient;  // every prompt answered as cancelled
  platform::ScopedLogReceiver quiet([](int, std::string_view) {});
  platform::SetHomeOverride(Folder());
  {
    CTechFile tech(TecOptions::Editor(), "");
    tech.ReadTech(path.c_str());
    CheckConsistent(tech);
  }
  {
    const TecOptions options = TecOptions::TechnologyEditor(Folder());
    CTechFile tech(options, "");
    const bool read = tech.ReadTech(path.c_str());
    CheckConsistent(tech);
    const std::string written = platform::JoinPath(Folder(), "w.tec");
    if (round_trip && read && tech.GetLayerCount() > 0 && tech.WriteTech(written) == 1) {
      CTechFile again(options, "");
      const std::string rewritten = platform::JoinPath(Folder(), "w2.tec");
      if (again.ReadTech(written.c_str()) && again.WriteTech(rewritten) == 1) {
        std::string first, second;
        platform::ReadWholeFile(written, &first);
        platform::ReadWholeFile(rewritten, &second);
        FuzzRequire(first == second, "what the technology editor wrote reads back to the same bytes");
      }
    }
  }
  platform::SetHomeOverride("");
}

namespace {

void PutFixtures() {
  static const std::string list = FixtureBytes("stipple.lst"), map = FixtureBytes("old_form.lcm");
  Put("stipple.lst", list);
  Put("old_form.lcm", map);
}

}  // namespace

// The bytes as a ".tec" file (either form: the fixtures' stipple list and colour map lie beside it).
int FuzzOne(const uint8_t* data, size_t size) {
  PutFixtures();
  ReadTecBothWays(Put("t.tec", std::string_view(reinterpret_cast<const char*>(data), size)), true);
  return 0;
}

}  // namespace tech_fuzz

namespace colormap_fuzz {

// The bytes as the colour map of the old-form fixture, read alone and through the technology naming it.
int FuzzOne(const uint8_t* data, size_t size) {
  using namespace tech_fuzz;
  static const std::string old_tec = FixtureBytes("old_form.tec");
  PutFixtures();
  const std::string map = Put("old_form.lcm", std::string_view(reinterpret_cast<const char*>(data), size));
  {
    platform::ScriptedPrompts lenient;
    platform::ScopedLogReceiver quiet([](int, std::string_view) {});
    CTechFile tech{std::string()};
    tech.ReadColorMapFile(map.c_str());
    FuzzRequire(tech.GetColorCount() >= 0, "a colour count");
  }
  ReadTecBothWays(Put("t.tec", old_tec), false);
  return 0;
}

}  // namespace colormap_fuzz

namespace stipple_list_fuzz {

// The stipple editor's list of the same file: the text it writes reads back to the same text, so an edit
// session loses nothing it did not change.
void ReadAsTheEditor(const std::string& list) {
  using namespace tech_fuzz;
  platform::ScriptedPrompts lenient;
  platform::ScopedLogReceiver quiet([](int, std::string_view) {});
  CStippleList first(""), second("");
  if (!first.Read(list.c_str(), "")) return;
  FuzzRequire(first.Count() >= 2 && first.Count() <= kStippleSlots, "the count stays within the slots");
  const std::string text = first.BuildText();
  FuzzRequire(second.Read(Put("again.lst", text).c_str(), ""), "the written list reads");
  FuzzRequire(second.BuildText() == text, "the written list reads back to itself");
}

// The bytes as "stipple.lst", read alone and through the current-form fixture that names it, and as the
// stipple editor reads it.
int FuzzOne(const uint8_t* data, size_t size) {
  using namespace tech_fuzz;
  static const std::string tec = FixtureBytes("current.tec");
  PutFixtures();
  const std::string list = Put("stipple.lst", std::string_view(reinterpret_cast<const char*>(data), size));
  {
    platform::ScriptedPrompts lenient;
    platform::ScopedLogReceiver quiet([](int, std::string_view) {});
    CTechFile tech{std::string()};
    tech.ReadPatternFile(list.c_str());
    FuzzRequire(tech.GetStippleCount() >= 2, "the two built-in patterns stay");
    for (int slot = 0; slot < tech.GetStippleCount(); ++slot)
      FuzzRequire(tech.Stipple(slot) != nullptr, "every counted pattern exists");
  }
  ReadAsTheEditor(list);
  ReadTecBothWays(Put("t.tec", tec), false);
  return 0;
}

}  // namespace stipple_list_fuzz

namespace font_fuzz {

using platform::testing::FuzzRequire;

// The bytes as a ".mtf" font: what parses keeps every glyph run inside its strokes; loaded as the font
// file (a refused one falls back to the built-in font), every byte of a text has a glyph list that ends.
int FuzzOne(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StrokeFontData font;
  if (CVectorFont::ParseFontImage(bytes, &font)) {
    FuzzRequire(font.line_pitch > 0, "a usable font has a line pitch");
    FuzzRequire(font.widths.size() == size_t(uint8_t(font.count)) && font.offsets.size() == font.widths.size(),
                "one width and offset per glyph");
    for (uint16_t offset : font.offsets)
      FuzzRequire(offset < font.StrokeWordCount(), "every glyph starts inside the strokes");
  }
  platform::ScopedLogReceiver quiet([](int, std::string_view) {});
  platform::SetHomeOverride(tech_fuzz::Folder());
  CVectorFont loaded;
  const std::string path = tech_fuzz::Put("f.mtf", bytes);
  FuzzRequire(loaded.Load(path.c_str()) == 1, "a font always loads, the built-in one at worst");
  loaded.BuildGlyphTable();
  FuzzRequire(loaded.GetGlyphCount() == CVectorFont::kGlyphSlots, "every slot decoded");
  for (int c = 0; c < 256; ++c) {
    const GlyphPoint* g = loaded.GetGlyph(static_cast<char>(c));
    FuzzRequire(g != nullptr, "every byte has a glyph");
    int points = 0;
    while (!g->end && points < 0x20000) ++g, ++points;
    FuzzRequire(g->end == 1, "every glyph list ends");
  }
  Point extent;
  loaded.GetTextExtent("Ab\n\rx\n", &extent);
  FuzzRequire(extent.x >= 0 && extent.y > 0, "text has an extent");
  platform::SetHomeOverride("");
  return 0;
}

}  // namespace font_fuzz
