#pragma once
// The editor's single-stroke font: loaded from a ".mtf" file (or the built-in image), decoded once into
// ready glyph point lists for drawing, and kept raw for the text-to-path conversion, which needs the
// font units. Also a fixed set of small symbol glyphs for numeric annotations.
//
// ".mtf" layout (big-endian): 27 bytes description, first code (u8), glyph count n (s8, 1..127),
// height h (s8; line pitch 2h/3 truncated), stroke word count N (u16), n advance widths (s8), n glyph
// offsets (u16, in stroke words), N stroke words of two bytes: first byte bit 7 = point (0 ends the
// glyph) and x in bits 0-6 (7-bit two's complement); second byte bit 7 = pen down and y in bits 0-6.
// A file is usable only when every count, offset and glyph run lies inside it, the glyphs cover the
// codes 32..127 and the line pitch is positive; any other file is unreadable and the next fall-back runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/database/label.h"

// The loaded font, tables as read (offsets in machine order, stroke words in file byte order).
struct StrokeFontData {
  std::string description;
  uint8_t fixed_pitch = 1;   // always 1: text is set at fixed pitch
  uint8_t first = 0;
  int8_t count = 0;
  uint16_t default_index = 0;  // 127 - first
  int8_t line_pitch = 0;
  int8_t max_width = -1;
  std::vector<int8_t> widths;
  std::vector<uint16_t> offsets;
  std::vector<uint8_t> strokes;  // 2 bytes per word

  int StrokeWordCount() const { return static_cast<int>(strokes.size() / 2); }
  // The glyph index of a text byte: byte - first in 8 bits, the default index when outside the table.
  int GlyphIndexOf(char c) const;
};

class CVectorFont : public CLabelFont {
 public:
  static constexpr int kGlyphSlots = 96;  // codes 32..126, then the default glyph
  static constexpr int kUnitsPerFontUnit = 60;

  CVectorFont();
  ~CVectorFont() override = default;
  CVectorFont(const CVectorFont&) = delete;
  CVectorFont& operator=(const CVectorFont&) = delete;

  // Load("default.mtf", folder), then BuildGlyphTable; 1 on success, 0 on failure (no glyph table).
  int LoadDefault(std::string_view folder = {});
  // Tries the named file (a relative name resolves against `folder`, or the current folder when it is
  // empty; the process folder is never changed), then "default.mtf" in the data folder, then the
  // built-in image. A file that loads logs ">  Load font file: '<path>'\r\n" (level 0); the built-in
  // font loads silently; when even that fails, the level-1 message ">  Fail to load font file. Text will
  // not be displayed.\r\n>  Check your Orvek Home Directory.\r\n" and 0. A null or empty name: 0 at once.
  int Load(const char* name, std::string_view folder = {});
  // 1 when the file parses as a usable font (see above); `data` is replaced only then.
  static int ReadFontFile(const std::string& path, StrokeFontData* data);
  // The same on bytes in memory.
  static int ParseFontImage(std::string_view bytes, StrokeFontData* data);
  static int LoadBuiltInFont(StrokeFontData* data);
  // The 1,704-byte built-in image: "Orvek typeface:Simplex", codes 32..127, h 24, 692 stroke words.
  static const std::string& BuiltInFontImage();

  // Decodes the glyphs of codes 32..126 into slots 0..94 and the default glyph into slot 95.
  void BuildGlyphTable();
  int GetGlyphCount() const { return glyph_count_; }
  const StrokeFontData* GetFontData() const { return loaded_ ? &data_ : nullptr; }

  // (width of the longest line, line pitch x lines) in font units; "\r" restarts the line's width, every
  // "\n" (a trailing one too) adds a line. (0, 0) without a font.
  void GetTextExtent(std::string_view text, Point* out) const;
  // Codes 32..127 give their slot (127 the default glyph), every other byte the default glyph; null
  // until the glyph table is built. Lists end with {0, 0, 0, 1}.
  const GlyphPoint* GetGlyph(char c) const override;
  // The symbol glyphs of "0"-"9", "e", "+", "-", ".", "(", ")" and "`" (a degree mark; "°" in UTF-8 is
  // not one byte and has none); null for anything else. Cells are 7 units wide, y grows downward.
  static const GlyphPoint* GetSymbolGlyph(char c);

  // CLabelFont
  int GetLinePitch() const override { return loaded_ ? data_.line_pitch : 0; }
  Point MeasureText(std::string_view text) const override;

 private:
  // Loads `path` into the font data; true on success.
  bool TryFile(const std::string& path);

  StrokeFontData data_;
  bool loaded_ = false;
  int glyph_count_ = 0;
  std::vector<GlyphPoint> glyph_points_[kGlyphSlots];
};
