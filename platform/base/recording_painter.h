#pragma once
// A Painter without pixels for tests: every call is logged as one text line, and the state a caller can
// read back (clip box, current position, pen, brush, raster op, font) is kept as a real device would.
//
// Line forms (numbers in decimal, colours as 6 hex digits BBGGRR):
//   "MoveTo 3,4"  "LineTo 5,6"  "Polyline 0,0 5,0 5,5"  "Polygon 0,0 5,0 5,5"  "Rectangle 0,0,10,10"
//   "Ellipse 0,0,10,10"  "FillRect 0,0,10,10 solid 0000ff"  "SetPixel 1,2 ffffff"  "SetPixels 3 ffffff"  "PlotPixels 3"
//   "SetPen solid 1 0000ff"  "SetBrush pattern"  "SetRasterOp xor"  "ClipRect 0,0,5,5 intersect"
//   "ClipPolygon 0,0 5,0 5,5 replace"  "ResetClip"  "SaveState"  "RestoreState"  "TextOut 1,2 text"
//   "DrawText 0,0,10,10 1 text"  "DrawBitmap 1,2 4x4 mask"  "CopyArea 0,0,5,5 1,1"
// Colour, mode and font setters log "SetTextColor 0000ff", "SetBackgroundColor ...",
// "SetBackgroundOpaque 1", "SetBrushOrigin 3,4", "SetFillMode winding", "SetFont DejaVu Sans -12 400 0".
// The clip of a polygon is kept as its bounding box (enough for ClipBox). Text extent is 7 pixels per
// character by 13.

#include <string>
#include <vector>

#include "platform/base/painter.h"

namespace platform {

class RecordingPainter : public Painter {
 public:
  explicit RecordingPainter(PixRect bounds = {0, 0, 1000, 1000}, DeviceKind kind = DeviceKind::kImage,
                            int pixels_per_inch = 96);

  const std::vector<std::string>& Lines() const { return lines_; }
  // All lines joined with "\n" (each line ended by "\n").
  std::string Text() const;
  void Clear() { lines_.clear(); }

  const Pen& CurrentPen() const override { return state_.pen; }
  const Brush& CurrentBrush() const { return state_.brush; }
  RasterOp CurrentRasterOp() const override { return state_.op; }
  FillMode CurrentFillMode() const override { return state_.fill_mode; }
  const FontSpec& CurrentFont() const { return state_.font; }
  Color TextColor() const { return state_.text_color; }
  Color BackgroundColor() const { return state_.background; }
  bool BackgroundOpaque() const { return state_.opaque; }
  PixPoint BrushOrigin() const { return state_.brush_origin; }
  size_t SavedStates() const { return saved_.size(); }

  DeviceKind Kind() const override { return kind_; }
  int PixelsPerInch() const override { return ppi_; }
  PixRect Bounds() const override { return bounds_; }

  void SetPen(const Pen& pen) override;
  void SetBrush(const Brush& brush) override;
  void SetRasterOp(RasterOp op) override;
  void SetTextColor(Color c) override;
  void SetBackgroundColor(Color c) override;
  void SetBackgroundOpaque(bool opaque) override;
  void SetBrushOrigin(int x, int y) override;
  void SetFillMode(FillMode mode) override;
  void SetFont(const FontSpec& font) override;
  void SaveState() override;
  void RestoreState() override;

  void ClipRect(const PixRect& r, ClipMode mode) override;
  void ClipPolygon(const std::vector<PixPoint>& pts, ClipMode mode) override;
  void ResetClip() override;
  PixRect ClipBox() const override { return state_.clip; }

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  PixPoint CurrentPosition() const override { return state_.position; }
  void Polyline(const std::vector<PixPoint>& pts) override;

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
  Color GetPixel(int, int) const override { return 0; }
  Bitmap GrabBitmap(const PixRect& r) const override;
  std::unique_ptr<Painter> CreateCompatible(int width, int height) const override;

  // Short names used in the log.
  static const char* Name(RasterOp op);
  static const char* Name(PenStyle style);
  static const char* Name(BrushStyle style);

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
    PixRect clip;
    PixPoint position;
  };
  void Log(std::string line) { lines_.push_back(std::move(line)); }

  PixRect bounds_;
  DeviceKind kind_;
  int ppi_;
  State state_;
  std::vector<State> saved_;
  std::vector<std::string> lines_;
};

}  // namespace platform
