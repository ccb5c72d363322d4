#pragma once
// The drawing surface the data layers draw on (the stand-in for a device context). It is Qt-free so the
// database, the technology model and the plug-ins' host can draw without a display; platform/ui supplies
// the implementation on QImage, and RecordingPainter (recording_painter.h) logs calls for tests.
//
// Coordinates are device pixels, y downwards. Conventions follow the classic device context: Rectangle and
// FillRect exclude the right and bottom edges, LineTo leaves out its end point and moves the current
// position there, polygons close themselves. A pixel belongs to a filled shape or a clip polygon when its
// centre (x + 0.5, y + 0.5) lies inside under the fill mode.

#include <cstdint>
#include <memory>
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

// A line from `a` towards `b`.
struct PixSegment {
  PixPoint a;
  PixPoint b;
  bool operator==(const PixSegment&) const = default;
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
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  // The common part; an empty rectangle when they do not overlap.
  PixRect Intersected(const PixRect& o) const;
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
  // Whether pixel (x, y) is ink; both coordinates are taken modulo 16 (negative ones too).
  bool IsInk(int x, int y) const;
  // Builds the in-memory rows from the file form, where a set bit of each word marks ink.
  static Pattern16 FromInkWords(const uint16_t ink[16]);
};

struct Brush {
  BrushStyle style = BrushStyle::kSolid;
  Color color = 0;        // solid brushes
  Pattern16 pattern;      // pattern brushes
  bool operator==(const Brush&) const = default;
};

// Raster operations between the pen or brush colour P and the destination D.
enum class RasterOp { kCopy, kMask /* D & P */, kMerge /* D | P */, kXor /* D ^ P */, kBlack, kWhite, kNot, kNop };

// A Qt-free picture in 0x00BBGGRR pixels, row by row from the top.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Color> pixels;  // width * height
  Bitmap() = default;
  Bitmap(int32_t w, int32_t h, Color fill = 0)
      : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(static_cast<size_t>(width) * height, fill) {}
  Color At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  void Set(int32_t x, int32_t y, Color c) { pixels[static_cast<size_t>(y) * width + x] = c; }
  bool operator==(const Bitmap&) const = default;
};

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
  kTextRight = 1u << 4,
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
  virtual const Pen& CurrentPen() const = 0;
  virtual RasterOp CurrentRasterOp() const = 0;
  // The rule polygons are filled (and clip polygons taken) with.
  virtual FillMode CurrentFillMode() const { return FillMode::kAlternate; }

  // Clipping: combine with (kIntersect) or replace (kReplace) the current clip. An empty polygon or
  // rectangle clips everything away.
  virtual void ClipRect(const PixRect& r, ClipMode mode) = 0;
  virtual void ClipPolygon(const std::vector<PixPoint>& pts, ClipMode mode) = 0;
  virtual void ResetClip() = 0;
  virtual PixRect ClipBox() const = 0;

  // Lines in the current pen and raster op. LineTo draws from the current position up to, but not
  // including, (x, y). Polyline draws its segments the same way (the last point is left out, every inner
  // vertex drawn once) and neither uses nor moves the current position; fewer than 2 points draw nothing.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual PixPoint CurrentPosition() const = 0;
  virtual void Polyline(const std::vector<PixPoint>& pts) = 0;
  // Separate lines, each drawn as MoveTo(a) then LineTo(b) would draw it (b left out, a styled pen's
  // pattern starting at a), in list order; the current position is left as it was. Many short lines in
  // one call: a surface may set up its pen once for all of them.
  virtual void Segments(const std::vector<PixSegment>& segments) {
    const PixPoint at = CurrentPosition();
    for (const PixSegment& s : segments) {
      MoveTo(s.a.x, s.a.y);
      LineTo(s.b.x, s.b.y);
    }
    MoveTo(at.x, at.y);
  }

  // Filled shapes: interior in the brush, outline in the pen.
  virtual void Rectangle(const PixRect& r) = 0;
  virtual void Polygon(const std::vector<PixPoint>& pts) = 0;
  virtual void Ellipse(const PixRect& r) = 0;
  // Fills without outline, in `brush` and the current raster op.
  virtual void FillRect(const PixRect& r, const Brush& brush) = 0;
  virtual void SetPixel(int x, int y, Color c) = 0;
  virtual void SetPixels(const std::vector<PixPoint>& pts, Color c) = 0;
  // Pixels in the current pen colour combined by the current raster op, inside the clip (the batch form
  // of one-pixel line pieces; the pen style is not applied, a null pen draws nothing).
  virtual void PlotPixels(const std::vector<PixPoint>& pts) = 0;

  // Text in the current font and text colour; opaque mode fills the text box with the background.
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void DrawText(const PixRect& box, std::string_view text, unsigned flags) = 0;
  virtual PixPoint TextExtent(std::string_view text) = 0;

  // Pictures. DrawBitmap combines each pixel of `bmp` placed at (x, y) with the destination by `op`
  // (kMask ANDs, kMerge ORs, kXor XORs, kCopy replaces), inside the clip. CopyArea moves the pixels of
  // `src` by (dx, dy) on this surface; source and destination may overlap. GetPixel gives 0 outside
  // Bounds(); GrabBitmap reads a rectangle (parts outside Bounds() read 0).
  virtual void DrawBitmap(int x, int y, const Bitmap& bmp, RasterOp op) = 0;
  virtual void CopyArea(const PixRect& src, int dx, int dy) = 0;
  virtual Color GetPixel(int x, int y) const = 0;
  virtual Bitmap GrabBitmap(const PixRect& r) const = 0;
  // A new off-screen surface of the same family (an image of the given size, kind kImage, this painter's
  // pixels per inch), cleared to white; nullptr when the size is not positive.
  virtual std::unique_ptr<Painter> CreateCompatible(int width, int height) const = 0;
  // Copies the pixels of `r` from `src` to the same place here, inside the clip (a window restored from
  // its back buffer). Surfaces of one family override it with a direct copy.
  virtual void CopyFrom(const Painter& src, const PixRect& r) {
    if (!r.IsEmpty()) DrawBitmap(r.left, r.top, src.GrabBitmap(r), RasterOp::kCopy);
  }

  // Masked copy: the destination ANDed with `mask` (black where the picture shows, white elsewhere), then
  // ORed with `colour` (which must be black where the mask is white). Both have the same size.
  void DrawMaskedBitmap(int x, int y, const Bitmap& colour, const Bitmap& mask) {
    DrawBitmap(x, y, mask, RasterOp::kMask);
    DrawBitmap(x, y, colour, RasterOp::kMerge);
  }
};

// The dotted focus rectangle: every other pixel of the border of `r` (right and bottom excluded) XORed
// with white, the phase fixed by the rectangle's top-left corner, so that a second call with the same
// rectangle restores the pixels exactly. Nothing for an empty rectangle.
void DrawFocusRect(Painter& painter, const PixRect& r);

// Applies `op` to destination `d` with source `p` (0x00BBGGRR values; the top byte stays 0).
Color ApplyRasterOp(RasterOp op, Color d, Color p);

// One run of pixels [x0, x1) in row y.
struct PixSpan {
  int32_t y = 0;
  int32_t x0 = 0;
  int32_t x1 = 0;
  bool operator==(const PixSpan&) const = default;
};

// The pixels whose centres lie inside the closed polygon under `mode`, within `limit`, as spans sorted
// by row and then by x, disjoint and not touching within a row. Fewer than 3 points give none.
std::vector<PixSpan> ScanPolygon(const std::vector<PixPoint>& pts, FillMode mode, const PixRect& limit);

// The box the points span: left and top the least coordinates, right and bottom the greatest (so the
// last column and row of points lie outside it). Empty (inverted) for no points.
PixRect PointsBounds(const std::vector<PixPoint>& pts);

// The pixels of a one-pixel line from (x0, y0) towards (x1, y1), the end point left out, in drawing
// order (Bresenham, ties rounded away from the start). A zero-length line gives none.
std::vector<PixPoint> LinePixels(int x0, int y0, int x1, int y1);

}  // namespace platform
