#pragma once
// A surface that draws nothing and keeps the pixels its one-pixel lines would set (LinePixels' pixels of
// every LineTo and Polyline segment, in drawing order, repeats kept), less a chosen origin. A figure
// drawn on it once can be stamped at many places with PlotPixels, which costs a fraction of stroking it
// again each time. Everything else it is asked to draw is ignored; the pen, clip and position are kept
// as a device keeps them.

#include <vector>

#include "platform/base/painter.h"

namespace platform {

class CLinePixelCollector final : public Painter {
 public:
  // Pixels are kept as offsets from `origin`.
  explicit CLinePixelCollector(PixPoint origin = {}) : origin_(origin) {}

  const std::vector<PixPoint>& Pixels() const { return pixels_; }
  // Every line so far was drawn with a solid pen of one pixel in the copy mode: PlotPixels in that pen
  // sets exactly these pixels.
  bool Plain() const { return plain_; }
  std::vector<PixPoint> TakePixels() { return std::move(pixels_); }

  DeviceKind Kind() const override { return DeviceKind::kImage; }
  int PixelsPerInch() const override { return 96; }
  PixRect Bounds() const override { return {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}; }

  void SetPen(const Pen& pen) override { pen_ = pen; }
  void SetBrush(const Brush&) override {}
  void SetRasterOp(RasterOp op) override { op_ = op; }
  void SetTextColor(Color) override {}
  void SetBackgroundColor(Color) override {}
  void SetBackgroundOpaque(bool) override {}
  void SetBrushOrigin(int, int) override {}
  void SetFillMode(FillMode) override {}
  void SetFont(const FontSpec&) override {}
  void SaveState() override { saved_.push_back({pen_, op_, position_}); }
  void RestoreState() override;
  const Pen& CurrentPen() const override { return pen_; }
  RasterOp CurrentRasterOp() const override { return op_; }

  void ClipRect(const PixRect&, ClipMode) override {}
  void ClipPolygon(const std::vector<PixPoint>&, ClipMode) override {}
  void ResetClip() override {}
  PixRect ClipBox() const override { return Bounds(); }

  void MoveTo(int x, int y) override { position_ = {x, y}; }
  void LineTo(int x, int y) override;
  PixPoint CurrentPosition() const override { return position_; }
  void Polyline(const std::vector<PixPoint>& pts) override;

  void Rectangle(const PixRect&) override {}
  void Polygon(const std::vector<PixPoint>&) override {}
  void Ellipse(const PixRect&) override {}
  void FillRect(const PixRect&, const Brush&) override {}
  void SetPixel(int, int, Color) override {}
  void SetPixels(const std::vector<PixPoint>&, Color) override {}
  void PlotPixels(const std::vector<PixPoint>&) override {}
  void TextOut(int, int, std::string_view) override {}
  void DrawText(const PixRect&, std::string_view, unsigned) override {}
  PixPoint TextExtent(std::string_view) override { return {}; }
  void DrawBitmap(int, int, const Bitmap&, RasterOp) override {}
  void CopyArea(const PixRect&, int, int) override {}
  Color GetPixel(int, int) const override { return 0; }
  Bitmap GrabBitmap(const PixRect& r) const override;
  std::unique_ptr<Painter> CreateCompatible(int, int) const override { return nullptr; }

 private:
  void Segment(int x0, int y0, int x1, int y1);

  struct Saved {
    Pen pen;
    RasterOp op;
    PixPoint position;
  };
  PixPoint origin_;
  Pen pen_;
  RasterOp op_ = RasterOp::kCopy;
  PixPoint position_;
  std::vector<Saved> saved_;
  std::vector<PixPoint> pixels_;
  bool plain_ = true;
};

}  // namespace platform
