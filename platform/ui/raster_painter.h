#pragma once
// The Painter on a QImage (Format_RGB32): the back buffers of views, off-screen pictures and printed
// pages rendered at printer resolution. Raster operations map to QPainter's raster composition modes, so
// every pixel can be checked. Fills and clip polygons use the pixel-centre rule of ScanPolygon; one-pixel
// lines use LinePixels, so a LineTo never draws its end point; wider geometric pens use QPainter's own
// stroker (flat caps, mitre joins). Text is drawn without antialiasing.

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <array>
#include <memory>
#include <vector>

#include "platform/base/painter.h"

namespace platform::ui {

QColor ToQColor(Color c);
Color FromQRgb(QRgb rgb);
// A new Format_RGB32 image, its pixels not set. A picture of megabytes lies in large-block memory, so
// that filling it costs a few page faults rather than thousands (a printed band or a capture is filled
// right after it is made); a null image when the memory is not there.
QImage NewRasterImage(int width, int height);
// Converts between a QImage (any format) and a Bitmap.
Bitmap ToBitmap(const QImage& image);
QImage ToQImage(const Bitmap& bitmap);

class CRasterPainter : public Painter {
 public:
  // Draws on `image`, which is converted to Format_RGB32 when it is not; the image must outlive the
  // painter, and is only complete for other readers after End().
  explicit CRasterPainter(QImage& image, DeviceKind kind = DeviceKind::kImage, int pixels_per_inch = 96);
  // Owns an image of the size, filled with `fill`.
  CRasterPainter(int width, int height, Color fill = 0xffffff, DeviceKind kind = DeviceKind::kImage,
                 int pixels_per_inch = 96);
  ~CRasterPainter() override;

  // The image drawn on (End() first when another QPainter is to use it).
  QImage& Image() { return *image_; }
  const QImage& Image() const { return *image_; }
  // Ends the QPainter; the next drawing call begins it again with the current state.
  void End();

  DeviceKind Kind() const override { return kind_; }
  int PixelsPerInch() const override { return ppi_; }
  PixRect Bounds() const override { return {0, 0, image_->width(), image_->height()}; }

  void SetPen(const Pen& pen) override { s_.pen = pen; }
  void SetBrush(const Brush& brush) override { s_.brush = brush; }
  void SetRasterOp(RasterOp op) override { s_.op = op; }
  void SetTextColor(Color c) override { s_.text_color = c; }
  void SetBackgroundColor(Color c) override { s_.background = c; }
  void SetBackgroundOpaque(bool opaque) override { s_.opaque = opaque; }
  void SetBrushOrigin(int x, int y) override { s_.brush_origin = {x, y}; }
  void SetFillMode(FillMode mode) override { s_.fill_mode = mode; }
  void SetFont(const FontSpec& font) override { s_.font = font; }
  void SaveState() override;
  void RestoreState() override;
  const Pen& CurrentPen() const override { return s_.pen; }
  RasterOp CurrentRasterOp() const override { return s_.op; }
  FillMode CurrentFillMode() const override { return s_.fill_mode; }

  void ClipRect(const PixRect& r, ClipMode mode) override;
  void ClipPolygon(const std::vector<PixPoint>& pts, ClipMode mode) override;
  void ResetClip() override;
  PixRect ClipBox() const override;

  void MoveTo(int x, int y) override { s_.position = {x, y}; }
  void LineTo(int x, int y) override;
  PixPoint CurrentPosition() const override { return s_.position; }
  void Polyline(const std::vector<PixPoint>& pts) override;
  void Segments(const std::vector<PixSegment>& segments) override;

  void Rectangle(const PixRect& r) override;
  void Polygon(const std::vector<PixPoint>& pts) override;
  void Ellipse(const PixRect& r) override;
  void FillRect(const PixRect& r, const Brush& brush) override;
  void SetPixel(int x, int y, Color c) override;
  void SetPixels(const std::vector<PixPoint>& pts, Color c) override;
  void PlotPixels(const std::vector<PixPoint>& pts) override;

  void TextOut(int x, int y, std::string_view text) override;
  void DrawText(const PixRect& box, std::string_view text, unsigned flags) override;
  PixPoint TextExtent(std::string_view text) override;

  void DrawBitmap(int x, int y, const Bitmap& bmp, RasterOp op) override;
  void CopyArea(const PixRect& src, int dx, int dy) override;
  Color GetPixel(int x, int y) const override;
  Bitmap GrabBitmap(const PixRect& r) const override;
  std::unique_ptr<Painter> CreateCompatible(int width, int height) const override;
  void CopyFrom(const Painter& src, const PixRect& r) override;

  // The QFont for a FontSpec: a negative height is the character (em) height in pixels, a positive one
  // the cell height (ascent + descent); no antialiasing.
  static QFont MakeFont(const FontSpec& spec);

 private:
  struct State {
    Pen pen;
    Brush brush;
    RasterOp op = RasterOp::kCopy;
    Color text_color = 0;
    Color background = 0xffffff;
    bool opaque = true;
    PixPoint brush_origin;
    FillMode fill_mode = FillMode::kAlternate;
    FontSpec font;
    QRegion clip;
    PixPoint position;
  };
  QPainter& P();
  // Sets the composition mode for `op` and gives the colour to draw with; false for kNop.
  bool Prepare(RasterOp op, Color& colour);
  void ApplyClip();
  bool ClippedAway() const { return s_.clip.isEmpty(); }
  QBrush MakeBrush(const Brush& brush, Color colour);
  void FillSpans(const std::vector<PixSpan>& spans, const Brush& brush);
  void FillBox(const PixRect& r, const Brush& brush);
  // Solid and pattern fills written straight into the scan lines (one QPainter fill costs more than a
  // small box's pixels). False when the fill is left to QPainter.
  bool DirectFill(const PixSpan* spans, size_t count, const PixRect* box, const Brush& brush);
  // The brush's 16 x 16 tile in the current text and background colours. The last few tiles are kept:
  // a drawing switches between a handful of patterns and colour pairs (each stipple's two passes).
  const QRgb* PatternTile(const Brush& brush);
  void StrokeSegment(int x0, int y0, int x1, int y1, int& dash_phase);
  void StrokeClosed(const std::vector<PixPoint>& pts);
  void Points(const std::vector<PixPoint>& pts, Color colour, RasterOp op);
  // A solid one-pixel line of LinePixels' pixels, written without collecting them.
  void PlotLine(int x0, int y0, int x1, int y1, Color colour, RasterOp op);
  void EndIfShared();

  std::unique_ptr<QImage> owned_;
  QImage* image_;
  DeviceKind kind_;
  int ppi_;
  QPainter qp_;
  State s_;
  std::vector<State> saved_;
  struct Tile {
    Pattern16 pattern;
    Color ink = 0, paper = 0;
    bool valid = false;
    QRgb pixels[256];
  };
  std::array<Tile, 8> tiles_;
  size_t next_tile_ = 0;
};

}  // namespace platform::ui
