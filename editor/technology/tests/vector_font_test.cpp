/*
 * Checks how the stroke font parses its image, scales glyphs, measures text and falls back from
 * one file to the next. Two helpers turn a glyph's points into strings such as "M8,0 D8,2", so
 * expected shapes can be written inline. The glyph and extent tests share one loaded font, while
 * the refusal and load tests change single bytes of the built-in image or cut it short.
 */
#include "editor/technology/vector_font.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/base/install.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// Writes M for a pen-up move and D for a pen-down stroke, and stops at the end point without
// printing it. A null glyph gives an empty string.
std::string GlyphText(const GlyphPoint* g) {
  std::string out;
  for (; g && !g->end; ++g) {
    if (!out.empty()) out += ' ';
    out += (g->pen ? "D" : "M") + std::to_string(g->x) + "," + std::to_string(g->y);
  }
  return out;
}

// The glyph in font units, without the baseline lift.
std::string FontUnits(const GlyphPoint* g) {
  std::string out;
  for (; g && !g->end; ++g) {
    if (!out.empty()) out += ' ';
    // Undoes y = (units + 2) * 60: a stored 120 gives 120 / 60 - 2 = 0, and -120 gives -4, the
    // foot of the g.
    out += (g->pen ? "D" : "M") + std::to_string(g->x / 60) + "," + std::to_string(g->y / 60 - 2);
  }
  return out;
}

// The path does not exist, so Load has to fall back, and BuildGlyphTable must follow it before
// GetGlyph has points to return. The font is built once and kept for the whole run.
CVectorFont* BuiltInFont() {
  static CVectorFont* font = [] {
    auto* f = new CVectorFont();
    f->Load("/nonexistent/none.mtf");
    f->BuildGlyphTable();
    return f;
  }();
  return font;
}

TEST(VectorFontTest, BuiltInImageLayout) {
  const std::string& image = CVectorFont::BuiltInFontImage();
  // 32 header bytes, 96 two-byte offsets, 96 one-byte widths and 692 two-byte words make 32 + 192
  // + 96 + 1384 = 1704.
  ASSERT_EQ(image.size(), 1704u);
  StrokeFontData d;
  ASSERT_EQ(CVectorFont::ParseFontImage(image, &d), 1);
  EXPECT_EQ(d.description, "Orvek typeface:Simplex");
  EXPECT_EQ(d.first, 32);
  EXPECT_EQ(d.count, 96);
  EXPECT_EQ(d.line_pitch, 16);
  EXPECT_EQ(d.max_width, 16);
  EXPECT_EQ(d.default_index, 95);
  EXPECT_EQ(d.StrokeWordCount(), 692);
  const std::vector<uint16_t> head(d.offsets.begin(), d.offsets.begin() + 7);
  // A glyph takes one word per point and one for its end: the space is word 0 alone, and the four
  // points of '!' fill words 1 to 5, so the next glyph starts at 6.
  EXPECT_EQ(head, (std::vector<uint16_t>{0, 1, 6, 11, 20, 31, 44}));
  EXPECT_EQ(d.offsets.back(), 687);
  for (int8_t w : d.widths) EXPECT_EQ(w, 16);
}

TEST(VectorFontTest, TellingGlyphs) {
  const CVectorFont* font = BuiltInFont();
  ASSERT_EQ(font->GetGlyphCount(), 96);
  struct Case {
    char c;
    const char* points;
  } cases[] = {
      {' ', ""},
      {'!', "M8,0 D8,2 M8,4 D8,14"},
      {'A', "M2,0 D8,14 D14,0 M4,4 D12,4"},
      {'O', "M6,0 D2,4 D2,10 D6,14 D10,14 D14,10 D14,4 D10,0 D6,0"},
      {'g', "M6,-4 D10,-4 D12,-2 D12,10 D6,10 D4,8 D4,4 D6,2 D12,2"},
      {'\x7f', "M4,2 D12,2 D12,12 D4,2"},
  };
  for (const Case& c : cases) EXPECT_EQ(FontUnits(font->GetGlyph(c.c)), c.points) << c.c;
  // 60 units per font unit, baseline lifted by two font units.
  EXPECT_EQ(GlyphText(font->GetGlyph('!')), "M480,120 D480,240 M480,360 D480,960");
  // Bytes without a glyph of their own take the default glyph.
  for (char c : {'\x80', '\xff', '\x01', '\r', '\0'}) EXPECT_EQ(font->GetGlyph(c), font->GetGlyph('\x7f')) << int(c);
  // Every glyph stays inside its 1000-unit cell apart from descenders and brackets.
  for (int c = 32; c < 128; ++c) {
    for (const GlyphPoint* g = font->GetGlyph(static_cast<char>(c)); !g->end; ++g) {
      EXPECT_TRUE(g->x >= 0 && g->x <= 960 && g->y >= -120 && g->y <= 1080) << c;
    }
  }
  CVectorFont empty;
  EXPECT_EQ(empty.GetGlyph('A'), nullptr);
}

// The width is that of the longest line, and a newline adds a line of 16 even at the end of the
// text: "ab\ncdef" gives 4 * 16 = 64 by 2 * 16 = 32. A carriage return starts the width over
// without adding a line, so "abc\rd" stays 48 wide.
TEST(VectorFontTest, TextExtent) {
  const CVectorFont* font = BuiltInFont();
  struct Case {
    const char* text;
    int w, h;
  } cases[] = {
      {"", 0, 16},           {"\n", 0, 32},         {"AB", 32, 16},  {"ab\ncdef", 64, 32},
      {"abc\rd", 48, 16},    {"\x80\x01", 32, 16},  {"jog\n", 48, 32},
  };
  for (const Case& c : cases) {
    Point e;
    font->GetTextExtent(c.text, &e);
    EXPECT_EQ(e, (Point{c.w, c.h})) << c.text;
  }
  Point e{5, 5};
  CVectorFont().GetTextExtent("AB", &e);
  EXPECT_EQ(e, (Point{0, 0}));
}

// The symbol set is reached without a font object and has no default glyph: characters outside it,
// capital E among them, give null.
TEST(VectorFontTest, SymbolGlyphs) {
  for (char c : std::string("0123456789e+-.()`")) EXPECT_NE(CVectorFont::GetSymbolGlyph(c), nullptr) << c;
  for (char c : std::string("aEx ,/")) EXPECT_EQ(CVectorFont::GetSymbolGlyph(c), nullptr) << c;
  EXPECT_EQ(GlyphText(CVectorFont::GetSymbolGlyph('`')), "M1,3 D1,1 D3,1 D3,3 D1,3");
}

std::string WithByte(std::string image, size_t at, uint8_t value) {
  image[at] = static_cast<char>(value);
  return image;
}

// The cases reach fields by position: byte 27 holds the first code, 28 the count, and the offsets
// begin at 32. First code 0 with count 100 covers codes 0 to 99, short of 127; the offset bytes 02
// B4 make 692, one past the last word index, 691.
TEST(VectorFontTest, UnusableFilesAreRefused) {
  const std::string image = CVectorFont::BuiltInFontImage();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header only", image.substr(0, 31)},
      {"count 0", WithByte(image, 28, 0)},
      {"count -1", WithByte(image, 28, 0xFF)},
      {"first above space", WithByte(image, 27, 33)},
      {"codes short of 127", WithByte(WithByte(image, 27, 0), 28, 100)},
      {"pitch 0", WithByte(image, 29, 1)},
      {"word count past the end", WithByte(image, 30, 0x7F)},
      {"offset past the table", WithByte(WithByte(image, 32 + 96, 0x02), 32 + 97, 0xB4)},
      {"unended last glyph", WithByte(image, image.size() - 2, 0x80)},
      {"one byte short", image.substr(0, image.size() - 1)},
  };
  for (const Case& c : cases) {
    StrokeFontData d;
    d.count = 42;
    EXPECT_EQ(CVectorFont::ParseFontImage(c.bytes, &d), 0) << c.what;
    EXPECT_EQ(d.count, 42) << c.what;  // untouched on failure
  }
  // Every truncation is refused; random damage never reads outside the bytes.
  for (size_t n = 0; n < image.size(); n += 7) {
    StrokeFontData d;
    EXPECT_EQ(CVectorFont::ParseFontImage(image.substr(0, n), &d), 0) << n;
  }
  // The fixed seed repeats the same damage on each run. Damage to a stroke or the description can
  // still parse, so either result is accepted and a parsed font must merely have stroke words.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = image;
    for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    CVectorFont font;
    StrokeFontData d;
    if (CVectorFont::ParseFontImage(bytes, &d)) {
      ASSERT_GE(d.StrokeWordCount(), 1);
    }
  }
}

class VectorFontLoadTest : public platform::testing::TempDirTest {};

TEST_F(VectorFontLoadTest, FallBackOrder) {
  platform::SetHomeOverride(TempDir());
  platform::testing::LogCapture log;
  const std::string& image = CVectorFont::BuiltInFontImage();

  // Neither the named file nor the data folder's: the built-in font, silently.
  CVectorFont builtin;
  EXPECT_EQ(builtin.Load("missing.mtf", TempDir()), 1);
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_NE(builtin.GetFontData(), nullptr);
  EXPECT_EQ(builtin.GetFontData()->description, "Orvek typeface:Simplex");

  // A named file relative to the given folder.
  std::string custom = WithByte(image, 0, 'Z');
  WriteTempFile("fonts/mine.mtf", custom);
  CVectorFont named;
  EXPECT_EQ(named.Load("fonts/mine.mtf", TempDir()), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 0);
  EXPECT_EQ(log.Lines()[0].text, ">  Load font file: '" + TempPath("fonts/mine.mtf") + "'\r\n");
  EXPECT_EQ(named.GetFontData()->description[0], 'Z');

  // A damaged named file falls back to the data folder's "default.mtf".
  log.Clear();
  // 100 bytes end inside the offset table, which runs from byte 32 to 223. The refused file leaves
  // no log line; the one expected line names the file that was loaded instead.
  WriteTempFile("bad.mtf", image.substr(0, 100));
  const std::string data_file = platform::GetDataFilePath(TempDir(), "default.mtf");
  WriteTempFile("data/vantrix/default.mtf", WithByte(image, 0, 'D'));
  CVectorFont fallback;
  EXPECT_EQ(fallback.Load("bad.mtf", TempDir()), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, ">  Load font file: '" + data_file + "'\r\n");
  EXPECT_EQ(fallback.GetFontData()->description[0], 'D');

  // The start-up load builds the glyph table from the folder's "default.mtf".
  WriteTempFile("default.mtf", WithByte(image, 0, 'S'));
  CVectorFont startup;
  EXPECT_EQ(startup.GetGlyph('A'), nullptr);
  EXPECT_EQ(startup.LoadDefault(TempDir()), 1);
  EXPECT_EQ(startup.GetGlyphCount(), 96);
  EXPECT_EQ(startup.GetFontData()->description[0], 'S');
  EXPECT_NE(startup.GetGlyph('A'), nullptr);

  EXPECT_EQ(CVectorFont().Load(""), 0);
  EXPECT_EQ(CVectorFont().Load(nullptr), 0);
  platform::SetHomeOverride("");
}

// Compares the files byte for byte, so a change to the shipped font or to the built-in image has
// to be made to both.
TEST(VectorFontDataTest, ShippedDefaultFontIsTheBuiltInImage) {
  StrokeFontData d;
  const std::string path = std::string(SUITE_TEST_DATA_DIR) + "/../../../../data/vantrix/default.mtf";
  ASSERT_EQ(CVectorFont::ReadFontFile(path, &d), 1) << path;
  std::string bytes = platform::testing::TempDirTest::ReadFileBytes(path);
  EXPECT_EQ(bytes, CVectorFont::BuiltInFontImage());
}

}  // namespace
