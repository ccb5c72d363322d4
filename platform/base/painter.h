#pragma once
// The drawing surface the data layers draw on (the stand-in for a device context). It is Qt-free so the
// database, the technology model and the plug-ins' host can draw without a display; platform/ui supplies
// the implementation on QImage, and RecordingPainter (recording_painter.h) logs calls for tests.
//
// Coordinates are device pixels, y downwards. Conventions follow the classic device context: Rectangle and
// FillRect exclude the right and bottom edges, LineTo leaves out its end point and moves the current
// position there, polygons close themselves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Colour in the 0x00BBGGRR form (red in the low byte).
using Color = uint32_t;
constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr uint8_t RedOf(Color c) { return static_cast<uint8_t>(c & 0xff); }
constexpr uint8_t GreenOf(Color c) { return static_cast<uint8_t>((c >> 8) & 0xff); }
constexpr uint8_t BlueOf(Color c) { return static_cast<uint8_t>((c >> 16) & 0xff); }

struct PixPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PixPoint&) const = default;
};

// left/top inclusive, right/bottom exclusive when drawn.
struct PixRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const PixRect&) const = default;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

enum class PenStyle { kSolid, kDash, kDot, kDashDot, kDashDotDot, kNull };

struct Pen {
  PenStyle style = PenStyle::kSolid;
  int width = 0;          // 0 or 1: one pixel whatever the scale
  Color color = 0;
  bool geometric = false; // geometric pens have flat caps and mitre joins; cosmetic ones are one pixel
  bool operator==(const Pen&) const = default;
};

enum class BrushStyle { kNull, kSolid, kPattern };

// A 16x16 monochrome pattern. Row r is `rows[r]`; pixel x of a row is bit (7 - x) for x < 8 and bit
// (23 - x) for x >= 8 of the 16-bit word as it lies in memory (low byte first). A 0 bit is ink, drawn in
// the text colour; a 1 bit is drawn in the background colour (when the background mode is opaque).
struct Pattern16 {
  uint16_t rows[16] = {};
  bool operator==(const Pattern16&) const = default;
  bool IsInk(int x, int y) const;
};

struct Brush {
  BrushStyle style = BrushStyle::kSolid;
  Color color = 0;        // solid brushes
  Pattern16 pattern;      // pattern brushes
  bool operator==(const Brush&) const = default;
};

// Raster operations between the pen or brush colour P and the destination D.
enum class RasterOp { kCopy, kMask /* D & P */, kMerge /* D | P */, kXor /* D ^ P */, kBlack, kWhite, kNot, kNop };

enum class FillMode { kAlternate, kWinding };
enum class ClipMode { kIntersect, kReplace };
enum class DeviceKind { kScreen, kPrinter, kImage };

struct FontSpec {
  std::string family = "DejaVu Sans";
  // The device context's sign convention: > 0 is the cell height, < 0 the character height, in pixels.
  int height = -12;
  int weight = 400;       // 400 normal, 700 bold
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

enum TextFlags : unsigned {
  kTextLeft = 0,
  kTextCenter = 1u << 0,
  kTextVCenter = 1u << 1,
  kTextEndEllipsis = 1u << 2,
  kTextSingleLine = 1u << 3,
};

class Painter {
 public:
  virtual ~Painter() = default;

  virtual DeviceKind Kind() const = 0;
  virtual int PixelsPerInch() const = 0;
  virtual PixRect Bounds() const = 0;

  // State. Each setter returns nothing; SaveState/RestoreState push and pop all of it (pen, brush,
  // colours, modes, clip, current position, font).
  virtual void SetPen(const Pen& pen) = 0;
  virtual void SetBrush(const Brush& brush) = 0;
  virtual void SetRasterOp(RasterOp op) = 0;
  virtual void SetTextColor(Color c) = 0;
  virtual void SetBackgroundColor(Color c) = 0;
  virtual void SetBackgroundOpaque(bool opaque) = 0;
  // The pattern phase; taken modulo 16.
  virtual void SetBrushOrigin(int x, int y) = 0;
  virtual void SetFillMode(FillMode mode) = 0;
  virtual void SetFont(const FontSpec& font) = 0;
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;

  // Clipping: combine with (kIntersect) or replace (kReplace) the current clip. An empty polygon or
  // rectangle clips everything away.
  virtual void ClipRect(const PixRect& r, ClipMode mode) = 0;
  virtual void ClipPolygon(const std::vector<PixPoint>& pts, ClipMode mode) = 0;
  virtual void ResetClip() = 0;
  virtual PixRect ClipBox() const = 0;

  // Lines in the current pen and raster op.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual PixPoint CurrentPosition() const = 0;
  virtual void Polyline(const std::vector<PixPoint>& pts) = 0;

  // Filled shapes: interior in the brush, outline in the pen.
  virtual void Rectangle(const PixRect& r) = 0;
  virtual void Polygon(const std::vector<PixPoint>& pts) = 0;
  virtual void Ellipse(const PixRect& r) = 0;
  // Fills without outline, in `brush` and the current raster op.
  virtual void FillRect(const PixRect& r, const Brush& brush) = 0;
  virtual void SetPixel(int x, int y, Color c) = 0;
  virtual void SetPixels(const std::vector<PixPoint>& pts, Color c) = 0;

  // Text in the current font and text colour; opaque mode fills the text box with the background.
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void DrawText(const PixRect& box, std::string_view text, unsigned flags) = 0;
  virtual PixPoint TextExtent(std::string_view text) = 0;
};

}  // namespace platform
