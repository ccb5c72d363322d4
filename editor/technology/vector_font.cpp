/*
 * Turns a stroke font into point lists that can be drawn directly. Load tries the named file, then
 * the default file, then an image encoded from the glyph strings below, and all three pass through
 * ParseFontImage, which rejects anything that could send later code outside its tables.
 * BuildGlyphTable then decodes the raw strokes into the lists GetGlyph returns, so it has to run
 * after a load. Text measuring needs only the loaded tables, and the symbol glyphs need no font at
 * all.
 */
#include "editor/technology/vector_font.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "editor/technology/tech_services.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptionSize = 27;
// The largest file the format can describe: the header, 127 glyphs with one width byte and two
// offset bytes each, and 65535 stroke words of two bytes, 131483 bytes in total.
constexpr size_t kMaxFontFileSize = 32 + 3 * 127 + 2 * 65535;

// Glyphs of the built-in font, codes 32..127, on a 16-unit cell: "M" moves, "D" draws to x,y.
const char* const kBuiltInGlyphs[96] = {
    "",  // 32
    "M8,0 D8,2 M8,4 D8,14",  // 33 !
    "M6,16 D6,12 M10,16 D10,12",  // 34 "
    "M6,0 D6,14 M10,0 D10,14 M2,4 D14,4 M2,10 D14,10",  // 35 #
    "M12,12 D4,12 D2,10 D4,7 D12,7 D14,4 D12,2 D2,2 M8,14 D8,0",  // 36 $
    "M2,0 D14,14 M4,14 D2,12 D4,10 D6,12 D4,14 M12,4 D10,2 D12,0 D14,2 D12,4",  // 37 %
    "M14,0 D4,11 D6,14 D8,14 D10,11 D2,4 D2,2 D4,0 D8,0 D14,6",  // 38 &
    "M8,16 D8,12",  // 39 '
    "M10,16 D7,12 D6,6 D7,0 D10,-4",  // 40 (
    "M6,16 D9,12 D10,6 D9,0 D6,-4",  // 41 )
    "M8,4 D8,12 M4,6 D12,10 M4,10 D12,6",  // 42 *
    "M8,3 D8,11 M4,7 D12,7",  // 43 +
    "M8,2 D8,0 D6,-3",  // 44 ,
    "M4,7 D12,7",  // 45 -
    "M8,0 D8,1",  // 46 .
    "M2,-2 D14,16",  // 47 /
    "M6,0 D2,4 D2,10 D6,14 D10,14 D14,10 D14,4 D10,0 D6,0",  // 48 0
    "M5,11 D8,14 D8,0 M5,0 D11,0",  // 49 1
    "M2,12 D4,14 D12,14 D14,12 D14,9 D2,0 D14,0",  // 50 2
    "M2,14 D14,14 D8,8 D12,8 D14,6 D14,2 D12,0 D4,0 D2,2",  // 51 3
    "M11,0 D11,14 D2,4 D14,4",  // 52 4
    "M14,14 D2,14 D2,8 D12,8 D14,6 D14,2 D12,0 D2,0",  // 53 5
    "M12,14 D6,14 D2,10 D2,2 D4,0 D12,0 D14,2 D14,6 D12,8 D2,8",  // 54 6
    "M2,14 D14,14 D6,0",  // 55 7
    "M4,7 D2,9 D2,12 D4,14 D12,14 D14,12 D14,9 D12,7 D4,7 D2,5 D2,2 D4,0 D12,0 D14,2 D14,5 D12,7",  // 56 8
    "M14,6 D4,6 D2,8 D2,12 D4,14 D12,14 D14,12 D14,4 D10,0 D4,0",  // 57 9
    "M8,0 D8,1 M8,7 D8,8",  // 58 :
    "M8,2 D8,0 D6,-3 M8,7 D8,8",  // 59 ;
    "M13,13 D3,7 D13,1",  // 60 <
    "M3,5 D13,5 M3,9 D13,9",  // 61 =
    "M3,13 D13,7 D3,1",  // 62 >
    "M2,12 D4,14 D12,14 D14,12 D14,10 D8,6 D8,4 M8,1 D8,0",  // 63 ?
    "M12,4 D12,10 D6,10 D5,6 D7,4 D14,4 D14,12 D11,14 D5,14 D2,11 D2,3 D5,0 D13,0",  // 64 @
    "M2,0 D8,14 D14,0 M4,4 D12,4",  // 65 A
    "M2,0 D2,14 D11,14 D13,12 D13,9 D11,7 D2,7 M11,7 D14,5 D14,2 D12,0 D2,0",  // 66 B
    "M14,12 D12,14 D4,14 D2,12 D2,2 D4,0 D12,0 D14,2",  // 67 C
    "M2,0 D2,14 D10,14 D14,10 D14,4 D10,0 D2,0",  // 68 D
    "M14,14 D2,14 D2,0 D14,0 M2,7 D10,7",  // 69 E
    "M14,14 D2,14 D2,0 M2,7 D10,7",  // 70 F
    "M14,12 D12,14 D4,14 D2,12 D2,2 D4,0 D12,0 D14,2 D14,6 D9,6",  // 71 G
    "M2,0 D2,14 M14,0 D14,14 M2,7 D14,7",  // 72 H
    "M5,14 D11,14 M8,14 D8,0 M5,0 D11,0",  // 73 I
    "M12,14 D12,3 D9,0 D5,0 D2,3",  // 74 J
    "M2,0 D2,14 M14,14 D2,5 M6,9 D14,0",  // 75 K
    "M2,14 D2,0 D14,0",  // 76 L
    "M2,0 D2,14 D8,6 D14,14 D14,0",  // 77 M
    "M2,0 D2,14 D14,0 D14,14",  // 78 N
    "M6,0 D2,4 D2,10 D6,14 D10,14 D14,10 D14,4 D10,0 D6,0",  // 79 O
    "M2,0 D2,14 D12,14 D14,12 D14,9 D12,7 D2,7",  // 80 P
    "M6,0 D2,4 D2,10 D6,14 D10,14 D14,10 D14,4 D10,0 D6,0 M10,4 D14,0",  // 81 Q
    "M2,0 D2,14 D12,14 D14,12 D14,9 D12,7 D2,7 M8,7 D14,0",  // 82 R
    "M14,12 D12,14 D4,14 D2,12 D2,9 D4,7 D12,7 D14,5 D14,2 D12,0 D4,0 D2,2",  // 83 S
    "M2,14 D14,14 M8,14 D8,0",  // 84 T
    "M2,14 D2,3 D5,0 D11,0 D14,3 D14,14",  // 85 U
    "M2,14 D8,0 D14,14",  // 86 V
    "M2,14 D5,0 D8,8 D11,0 D14,14",  // 87 W
    "M2,0 D14,14 M2,14 D14,0",  // 88 X
    "M2,14 D8,7 D14,14 M8,7 D8,0",  // 89 Y
    "M2,14 D14,14 D2,0 D14,0",  // 90 Z
    "M10,16 D6,16 D6,-4 D10,-4",  // 91 [
    "M2,16 D14,-2",  // 92
    "M6,16 D10,16 D10,-4 D6,-4",  // 93 ]
    "M4,10 D8,14 D12,10",  // 94 ^
    "M2,-2 D14,-2",  // 95 _
    "M6,16 D10,12",  // 96 `
    "M4,10 D10,10 D12,8 D12,0 M12,6 D5,6 D3,4 D3,2 D5,0 D12,0",  // 97 a
    "M2,14 D2,0 M2,2 D4,0 D10,0 D12,2 D12,8 D10,10 D4,10 D2,8",  // 98 b
    "M12,8 D10,10 D4,10 D2,8 D2,2 D4,0 D10,0 D12,2",  // 99 c
    "M12,14 D12,0 M12,2 D10,0 D4,0 D2,2 D2,8 D4,10 D10,10 D12,8",  // 100 d
    "M2,5 D12,5 D12,8 D10,10 D4,10 D2,8 D2,2 D4,0 D10,0 D12,2",  // 101 e
    "M12,14 D7,13 D6,0 M3,10 D10,10",  // 102 f
    "M6,-4 D10,-4 D12,-2 D12,10 D6,10 D4,8 D4,4 D6,2 D12,2",  // 103 g
    "M2,14 D2,0 M2,8 D4,10 D10,10 D12,8 D12,0",  // 104 h
    "M8,0 D8,10 M8,13 D8,14",  // 105 i
    "M10,10 D10,-2 D8,-4 D4,-4 M10,13 D10,14",  // 106 j
    "M2,14 D2,0 M12,10 D2,3 M5,5 D12,0",  // 107 k
    "M6,14 D8,14 D8,0 M5,0 D11,0",  // 108 l
    "M2,10 D2,0 M2,8 D4,10 D6,10 D8,8 D8,0 M8,8 D10,10 D12,10 D14,8 D14,0",  // 109 m
    "M2,10 D2,0 M2,8 D4,10 D10,10 D12,8 D12,0",  // 110 n
    "M4,0 D2,2 D2,8 D4,10 D10,10 D12,8 D12,2 D10,0 D4,0",  // 111 o
    "M2,10 D2,-4 M2,8 D4,10 D10,10 D12,8 D12,2 D10,0 D4,0 D2,2",  // 112 p
    "M12,10 D12,-4 M12,8 D10,10 D4,10 D2,8 D2,2 D4,0 D10,0 D12,2",  // 113 q
    "M2,10 D2,0 M2,6 D6,10 D12,10",  // 114 r
    "M12,8 D10,10 D4,10 D2,8 D4,5 D10,5 D12,2 D10,0 D4,0 D2,2",  // 115 s
    "M6,14 D6,2 D8,0 D11,0 M3,10 D11,10",  // 116 t
    "M2,10 D2,2 D4,0 D10,0 D12,2 M12,10 D12,0",  // 117 u
    "M2,10 D7,0 D12,10",  // 118 v
    "M2,10 D4,0 D7,7 D10,0 D12,10",  // 119 w
    "M2,0 D12,10 M2,10 D12,0",  // 120 x
    "M2,10 D7,0 M12,10 D6,-2 D4,-4",  // 121 y
    "M2,10 D12,10 D2,0 D12,0",  // 122 z
    "M10,16 D8,14 D8,8 D6,6 D8,4 D8,-2 D10,-4",  // 123 {
    "M8,16 D8,-4",  // 124 |
    "M6,16 D8,14 D8,8 D10,6 D8,4 D8,-2 D6,-4",  // 125 }
    "M3,6 D6,8 D10,6 D13,8",  // 126 ~
    "M4,2 D12,2 D12,12 D4,2",  // 127
};

// Bit 7 is a flag in both bytes of a stroke word and is masked off; bit 6 is the sign. 0x7C is 124
// - 128 = -4, and the range is -64 to 63.
int SignExtend7(uint8_t v) { return (v & 0x40) ? static_cast<int>(v & 0x7F) - 128 : static_cast<int>(v & 0x7F); }

// Builds the same byte image a font file would hold, so the built-in font needs no loading path of
// its own. The strokes are encoded first because the header needs their count and the offset table
// comes before them.
std::string EncodeBuiltInFont() {
  std::vector<uint8_t> words;
  std::vector<uint16_t> offsets;
  for (const char* glyph : kBuiltInGlyphs) {
    // The vector holds bytes, two per stroke word, while offsets count words. The offset is taken
    // before the glyph's first word is added.
    offsets.push_back(static_cast<uint16_t>(words.size() / 2));
    for (const char* p = glyph; *p;) {
      while (*p == ' ') ++p;
      if (!*p) break;
      const int pen = *p == 'D' ? 1 : 0;
      // The %n result is the number of characters read after the letter, which is how far to step
      // to the next command. It starts at 0, so the pointer still moves past the letter when no
      // number matches.
      int x = 0, y = 0, used = 0;
      std::sscanf(p + 1, "%d,%d%n", &x, &y, &used);
      p += 1 + used;
      // The set top bit marks a point, so that x = 0 is not taken for the end word. "D10,-4"
      // becomes 0x8A 0xFC: 10 with the point bit, then 0x7C with the pen bit.
      words.push_back(static_cast<uint8_t>(0x80 | (x & 0x7F)));
      words.push_back(static_cast<uint8_t>((pen << 7) | (y & 0x7F)));
    }
    // Each glyph gets an end word, even the empty one for the space. Without it a decoder would
    // run on into the next glyph.
    words.push_back(0);
    words.push_back(0);
  }
  std::string image("Orvek typeface:Simplex");
  // Pads the text with zero bytes to the fixed field length; the parser cuts the description at
  // the first of them.
  image.resize(kDescriptionSize, '\0');
  const size_t n_words = words.size() / 2;
  // First code, glyph count and height. 32 + 96 = 128 just meets the coverage the parser demands,
  // and a height of 24 gives a line pitch of 2 * 24 / 3 = 16.
  image += static_cast<char>(32);
  image += static_cast<char>(96);
  image += static_cast<char>(24);
  image += static_cast<char>((n_words >> 8) & 0xFF);
  image += static_cast<char>(n_words & 0xFF);
  // Each glyph advances 16 units, the width of the cell the strokes are drawn on.
  image.append(96, static_cast<char>(16));
  for (uint16_t o : offsets) {
    image += static_cast<char>(o >> 8);
    image += static_cast<char>(o & 0xFF);
  }
  image.append(reinterpret_cast<const char*>(words.data()), words.size());
  return image;
}

// Symbol glyphs: 7-unit cells, y downward from the top.
#define M(x, y) {x, y, 0, 0}
// The third member is the pen flag and the fourth the end mark, as in the lists BuildGlyphTable
// makes, so both kinds can be walked the same way.
#define D(x, y) {x, y, 1, 0}
#define END {0, 0, 0, 1}
// These points are handed out as they stand, without the scaling and shift of the font glyphs.
// They use x from 0 to 6 and y from 0 to 9.
const GlyphPoint kSym0[] = {M(2, 1), D(5, 1), M(5, 2), D(5, 8), M(4, 8), D(1, 8), M(1, 7), D(1, 1), END};
const GlyphPoint kSym1[] = {M(2, 3), D(4, 1), D(4, 9), END};
const GlyphPoint kSym2[] = {M(1, 2), D(2, 1), D(5, 1), M(5, 2), D(5, 4), D(1, 8), D(6, 8), END};
const GlyphPoint kSym3[] = {M(1, 2), D(2, 1), D(5, 1), M(5, 2), D(5, 4), M(4, 4), D(2, 4),
                            M(5, 5), D(5, 8), M(4, 8), D(2, 8), D(0, 6), END};
const GlyphPoint kSym4[] = {M(4, 8), D(4, 1), D(1, 7), D(6, 7), END};
const GlyphPoint kSym5[] = {M(5, 1), D(1, 1), D(1, 4), D(5, 4), M(5, 5), D(5, 8), M(4, 8), D(2, 8), D(0, 6), END};
const GlyphPoint kSym6[] = {M(5, 2), D(4, 1), D(1, 1), M(1, 2), D(1, 8), D(5, 8), M(5, 7), D(5, 4), M(4, 4), D(1, 4), END};
const GlyphPoint kSym7[] = {M(2, 8), D(5, 1), D(0, 1), END};
const GlyphPoint kSym8[] = {M(1, 3), D(1, 2), D(2, 1), D(4, 1), D(5, 2), D(5, 3), D(4, 4), D(2, 4),
                            D(1, 5), D(1, 7), D(2, 8), D(4, 8), D(5, 7), D(5, 4), END};
const GlyphPoint kSym9[] = {M(4, 5), D(2, 5), D(1, 4), D(1, 2), D(2, 1), D(4, 1), D(5, 2), D(5, 7),
                            D(4, 8), D(2, 8), D(0, 6), END};
const GlyphPoint kSymE[] = {M(5, 7), D(4, 8), D(2, 8), D(1, 7), D(1, 3), D(2, 2), D(4, 2), D(5, 3),
                            D(5, 5), D(1, 5), END};
const GlyphPoint kSymPlus[] = {M(1, 5), D(6, 5), M(3, 3), D(3, 8), END};
const GlyphPoint kSymMinus[] = {M(1, 5), D(6, 5), END};
const GlyphPoint kSymDot[] = {M(2, 7), D(2, 8), D(3, 8), D(3, 6), END};
const GlyphPoint kSymOpen[] = {M(6, 9), D(5, 9), D(4, 8), D(3, 8), D(3, 7), D(3, 2), D(3, 1), D(4, 1),
                               D(5, 0), D(6, 0), END};
const GlyphPoint kSymClose[] = {M(0, 9), D(1, 9), D(2, 8), D(3, 8), D(3, 7), D(3, 2), D(2, 1), D(1, 1),
                                D(1, 0), END};
const GlyphPoint kSymDegree[] = {M(1, 3), D(1, 1), D(3, 1), D(3, 3), D(1, 3), END};
#undef M
#undef D
#undef END

}  // namespace

int StrokeFontData::GlyphIndexOf(char c) const {
  // The difference wraps in 8 bits and is then read as signed, so bytes far outside the table turn
  // negative. With first = 32, "A" gives 65 - 32 = 33, while a newline gives 10 - 32 = -22 and
  // takes the default index.
  const int index = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint8_t>(c) - first));
  return (index < 0 || index >= count) ? default_index : index;
}

CVectorFont::CVectorFont() = default;

const std::string& CVectorFont::BuiltInFontImage() {
  // Encoded on the first call and kept until the program ends, so the reference stays valid for
  // callers.
  static const std::string image = EncodeBuiltInFont();
  return image;
}

// Fills a local copy and moves it out at the very end, so a rejected image leaves the caller's
// data untouched. TryFile depends on this because it passes the live font.
int CVectorFont::ParseFontImage(std::string_view bytes, StrokeFontData* data) {
  if (!data || bytes.size() < kHeaderSize) return 0;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  StrokeFontData d;
  d.description.assign(bytes.data(), kDescriptionSize);
  d.description.resize(d.description.find('\0') == std::string::npos ? kDescriptionSize : d.description.find('\0'));
  d.fixed_pitch = 1;
  d.first = byte(27);
  d.count = static_cast<int8_t>(byte(28));
  const int height = static_cast<int8_t>(byte(29));
  const size_t n_words = (static_cast<size_t>(byte(30)) << 8) | byte(31);
  const int n = d.count;
  // The count is a signed byte, so 128 and above arrive negative and fail here. Reaching code 127
  // also keeps the default index, 127 - first, inside the tables: with first = 32 at least 96
  // glyphs are needed.
  if (n < 1 || d.first > 32 || d.first + n < 128) return 0;
  d.line_pitch = static_cast<int8_t>(2 * height / 3);
  // A height of 1 truncates to a pitch of 0 and is refused, as lines would then fall on top of
  // each other.
  if (d.line_pitch <= 0) return 0;
  // Has to come before the tables are read, since the loops below index the bytes without further
  // checks. Extra bytes at the end are accepted.
  if (bytes.size() < kHeaderSize + 3 * static_cast<size_t>(n) + 2 * n_words) return 0;
  d.default_index = static_cast<uint16_t>(127 - d.first);
  size_t pos = kHeaderSize;
  for (int i = 0; i < n; ++i) d.widths.push_back(static_cast<int8_t>(byte(pos++)));
  for (int i = 0; i < n; ++i, pos += 2) d.offsets.push_back(static_cast<uint16_t>((byte(pos) << 8) | byte(pos + 1)));
  d.strokes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + 2 * n_words));
  // Follows each glyph to its end word. This also catches an offset beyond the table, and it is
  // what lets BuildGlyphTable decode without a bound of its own.
  for (uint16_t offset : d.offsets) {
    size_t w = offset;
    while (w < n_words && (d.strokes[2 * w] & 0x80)) ++w;
    if (w >= n_words) return 0;  // the run leaves the table without an end word
  }
  for (int8_t width : d.widths) d.max_width = std::max(d.max_width, width);
  *data = std::move(d);
  return 1;
}

int CVectorFont::ReadFontFile(const std::string& path, StrokeFontData* data) {
  // A regular file only (a FIFO or device named as the font is refused), and none above the bound.
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info) || info.size > int64_t(kMaxFontFileSize)) return 0;
  std::string bytes;
  // The size is checked again on the bytes actually read, because the file can change after its
  // size was queried.
  if (!platform::ReadWholeFile(path, &bytes) || bytes.size() > kMaxFontFileSize) return 0;
  return ParseFontImage(bytes, data);
}

int CVectorFont::LoadBuiltInFont(StrokeFontData* data) { return ParseFontImage(BuiltInFontImage(), data); }

bool CVectorFont::TryFile(const std::string& path) {
  // On failure the data and the loaded flag stay as they were, so a font loaded earlier remains in
  // use.
  if (!ReadFontFile(path, &data_)) return false;
  loaded_ = true;
  platform::LogText(platform::kLogNormal, ">  Load font file: '" + path + "'\r\n");
  return true;
}

// Replaces only the raw tables. Glyphs decoded from an earlier font stay in place until
// BuildGlyphTable runs again.
int CVectorFont::Load(const char* name, std::string_view folder) {
  if (!name || !*name) return 0;
  std::string path(name);
  if (!folder.empty() && !platform::IsAbsolutePath(path)) path = platform::JoinPath(folder, path);
  if (TryFile(path)) return 1;
  if (TryFile(TechDataFile("default.mtf"))) return 1;
  if (LoadBuiltInFont(&data_)) {
    loaded_ = true;
    return 1;
  }
  platform::LogText(platform::kLogWarning,
                    ">  Fail to load font file. Text will not be displayed.\r\n>  Check your Orvek Home Directory.\r\n");
  return 0;
}

int CVectorFont::LoadDefault(std::string_view folder) {
  if (!Load("default.mtf", folder)) return 0;
  BuildGlyphTable();
  return 1;
}

// Decoding again rewrites the vectors, so pointers obtained from GetGlyph before this call must
// not be used afterwards.
void CVectorFont::BuildGlyphTable() {
  if (!loaded_) return;
  glyph_count_ = 0;
  const auto decode = [&](int index, std::vector<GlyphPoint>& out) {
    out.clear();
    for (size_t w = data_.offsets[static_cast<size_t>(index)]; data_.strokes[2 * w] & 0x80; ++w) {
      const uint8_t bx = data_.strokes[2 * w], by = data_.strokes[2 * w + 1];
      // Scales by 60 and lifts y by two font units, so a stroke at y = -2 lands on 0. In the
      // built-in "A", "M2,0" becomes (120, 120) with the pen up and "D8,14" becomes (480, 960)
      // with the pen down.
      out.push_back({kUnitsPerFontUnit * SignExtend7(bx), kUnitsPerFontUnit * (SignExtend7(by) + 2), by >> 7, 0});
    }
    out.push_back({0, 0, 0, 1});
  };
  for (int c = 32; c <= 126; ++c) {
    decode(data_.GlyphIndexOf(static_cast<char>(c)), glyph_points_[c - 32]);
    ++glyph_count_;
  }
  // The default index belongs to code 127, so the last slot serves both that code and bytes
  // without a glyph. The count ends at 96.
  decode(data_.default_index, glyph_points_[95]);
  ++glyph_count_;
}

void CVectorFont::GetTextExtent(std::string_view text, Point* out) const {
  if (!out) return;
  if (!loaded_) {
    *out = {0, 0};
    return;
  }
  // Sums are kept in 64 bits and clamped at the end, so very long text cannot overflow the 32-bit
  // result. The height starts at one line, so empty text measures zero by one line pitch.
  int64_t width = 0, height = data_.line_pitch, run = 0;
  for (char c : text) {
    // A zero byte ends the text even when the view is longer.
    if (c == '\0') break;
    if (c == '\n') {
      height += data_.line_pitch;
      run = 0;
    } else if (c == '\r') {
      run = 0;
    } else {
      // The parser always sets fixed_pitch, so parsed fonts advance by the widest glyph. In the
      // built-in font "AB\nC" measures 32 wide, from two cells of 16, and 32 high, from two lines
      // of 16.
      run += data_.fixed_pitch ? data_.max_width : data_.widths[static_cast<size_t>(data_.GlyphIndexOf(c))];
      width = std::max(width, run);
    }
  }
  *out = {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX))};
}

Point CVectorFont::MeasureText(std::string_view text) const {
  Point p;
  GetTextExtent(text, &p);
  return p;
}

const GlyphPoint* CVectorFont::GetGlyph(char c) const {
  if (glyph_count_ == 0) return nullptr;
  // The cast makes bytes from 0x80 up negative whether or not plain char is signed, so they take
  // slot 95 together with the control codes. The returned pointer belongs to this font object.
  const int code = static_cast<int8_t>(c);
  return glyph_points_[(code >= 32 && code <= 127) ? code - 32 : 95].data();
}

// The tables are constants, so the result stays valid for the whole run and needs no loaded font.
// Callers must handle null for other characters.
const GlyphPoint* CVectorFont::GetSymbolGlyph(char c) {
  switch (c) {
    case '0': return kSym0;
    case '1': return kSym1;
    case '2': return kSym2;
    case '3': return kSym3;
    case '4': return kSym4;
    case '5': return kSym5;
    case '6': return kSym6;
    case '7': return kSym7;
    case '8': return kSym8;
    case '9': return kSym9;
    case 'e': return kSymE;
    case '+': return kSymPlus;
    case '-': return kSymMinus;
    case '.': return kSymDot;
    case '(': return kSymOpen;
    case ')': return kSymClose;
    case '`': return kSymDegree;
    default: return nullptr;
  }
}
