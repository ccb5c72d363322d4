#pragma once
// The painters the cell drawing hands its pixel geometry to. A painter owns no layout knowledge: the
// drawing selects a layer (its pens, brush and colour) or a system pen, then gives rectangles, polygons,
// lines and single pixels in the view's pixels; the painter fills and outlines them on its surface.
//
// Stipples are transparent: a mask pass (ink pixels made black, others kept) and a merge pass (the layer
// colour ORed into the black ink) let the lower layers show through the pattern's gaps. Hatched layers
// are filled by their plug-in in the thin pen, aligned to the database origin.
//
// CScreenPainter draws on the view's back buffer inside the rebuilt rectangle; CImagePainter on a colour
// image and a coverage mask of an instance picture; CCapturePainter on a picture with the capture's
// choices of background, fills and line colours.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/database/db_cell_view.h"
#include "editor/frame/drawing/layer_services.h"
#include "platform/base/painter.h"

class CLayoutPainter {
 public:
  CLayoutPainter(const CLayerServices* layers) : layers_(layers) {}
  virtual ~CLayoutPainter() = default;
  CLayoutPainter(const CLayoutPainter&) = delete;
  CLayoutPainter& operator=(const CLayoutPainter&) = delete;

  // False when the painter has no surface (no target or no layer list): every operation does nothing.
  bool IsValid() const { return Surface() != nullptr && layers_ != nullptr; }

  virtual void SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass);
  virtual void SelectSystemPen(bool highlight);
  virtual void RestoreTools();
  virtual void DrawImage(int x, int y, int width, int height, const CInstanceImage& image);
  virtual void Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2);
  virtual void Polygon(const LayDrawInfo& record, const platform::PixPoint* points, int count);
  virtual void Polyline(const platform::PixPoint* points, int count);
  void MoveTo(const platform::PixPoint& p) { MoveTo(p.x, p.y); }
  virtual void MoveTo(int x, int y);
  void LineTo(const platform::PixPoint& p) { LineTo(p.x, p.y); }
  virtual void LineTo(int x, int y);
  virtual void NameLineTo(const platform::PixPoint& p);
  // Separate lines in view pixels, as MoveTo and LineTo per line would draw them, handed to the
  // surface in one call.
  virtual void Segments(const std::vector<platform::PixSegment>& segments);
  virtual void SetPixel(int x, int y);
  void SetMaskPass(bool on);

  // Stroke text goes through the database's drawer, which draws with a surface's MoveTo and LineTo:
  // `draw` runs once per surface, with the pen of the current pass (the instance-name colour for
  // `names` when that colour is switched on) and the shift to add to view pixels.
  virtual void StrokeOnSurfaces(bool names, const std::function<void(platform::Painter*, int dx, int dy)>& draw);

  // The position of the database origin in this painter's pixels, for hatched fills.
  void SetHatchOrigin(int x, int y) { hatch_x_ = x, hatch_y_ = y; }
  // Set while a path is drawn: its lines take the layer's outline pen in hatch mode.
  void SetPathFlag(bool on) { path_flag_ = on; }
  bool PathFlag() const { return path_flag_; }
  // The number of shapes, lines and pixels handed to this painter.
  int64_t ItemsDrawn() const { return items_; }

  virtual platform::Painter* Surface() const = 0;

 protected:
  // The path pen rule: lines of a path on an unselected hatch-mode pass use the outline pen.
  bool CentrePenApplies() const { return hatch_mode_ && path_flag_ && !selected_ && has_centre_; }
  platform::PixPoint Shifted(int x, int y) const { return {x - shift_x_, y - shift_y_}; }
  // The two stipple passes, or the plug-in's hatch, over a shape the callback draws in the current
  // brush with the current pen.
  void FillShape(platform::Painter& s, const LayDrawInfo& record, const std::function<void()>& shape,
                 const std::function<void(platform::Painter&)>& hatch);
  void Outline(platform::Painter& s, const LayDrawInfo& record, const std::function<void()>& shape);
  void WithLinePen(platform::Painter& s, const std::function<void()>& line);
  bool FillsHatched(const LayDrawInfo& record) const;
  void SetBrush(platform::Painter& s, const platform::Brush& brush);
  void SetText(platform::Painter& s, platform::Color c);
  static platform::Pen NamePen();

  const CLayerServices* layers_;
  int shift_x_ = 0, shift_y_ = 0;
  bool selected_ = false;
  bool hatch_mode_ = false;
  bool has_centre_ = false;
  platform::Pen centre_pen_;
  bool path_flag_ = false;
  int hatch_x_ = 0, hatch_y_ = 0;
  int64_t items_ = 0;
  std::vector<platform::PixSegment> segments_;  // Segments' lines in surface pixels
  platform::Brush brush_{platform::BrushStyle::kNull, 0, {}};
  platform::Color text_ = 0xffffff;
  platform::Color background_ = 0;
  struct Saved {
    platform::Pen pen;
    platform::Brush brush;
    platform::Color text = 0;
  };
  std::vector<Saved> saved_;
  struct MaskSave {
    platform::Color text = 0, background = 0;
    platform::RasterOp op = platform::RasterOp::kCopy;
    platform::Pen pen;
  } mask_save_;
};

class CScreenPainter : public CLayoutPainter {
 public:
  // Draws on `target` inside `clip` (a rectangle of the target's pixels), which it first fills with the
  // background colour. Null target or layer list: an empty painter.
  CScreenPainter(platform::Painter* target, const platform::PixRect& clip, const CLayerServices* layers);
  ~CScreenPainter() override;
  platform::Painter* Surface() const override { return target_; }

 protected:
  CScreenPainter(platform::Painter* target, const platform::PixRect& clip, const CLayerServices* layers,
                 platform::Color background);

 private:
  void Begin(const platform::PixRect& clip, platform::Color background);
  platform::Painter* target_;
};

class CCapturePainter : public CScreenPainter {
 public:
  // `background`: the view's background colour, else white; `fill`: shapes are filled; `line_colour`:
  // outlines and lines in the layers' pens, else black.
  CCapturePainter(platform::Painter* target, const platform::PixRect& clip, const CLayerServices* layers,
                  bool background, bool fill, bool line_colour);
  void SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass) override;
  void SelectSystemPen(bool highlight) override;
  void Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) override;
  void Polygon(const LayDrawInfo& record, const platform::PixPoint* points, int count) override;
  void SetPixel(int x, int y) override;

 private:
  LayDrawInfo Adjusted(const LayDrawInfo& record) const;
  bool fill_;
  bool line_colour_;
};

class CImagePainter : public CLayoutPainter {
 public:
  // A colour image (black) and a mask (white) of width x height, made compatible with `target`; view
  // pixels are shifted by (-origin_x, -origin_y) so the image's corner is its (0, 0).
  CImagePainter(const platform::Painter* target, int width, int height, int origin_x, int origin_y,
                const CLayerServices* layers);
  ~CImagePainter() override;

  void SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass) override;
  void SelectSystemPen(bool highlight) override;
  void RestoreTools() override;
  void DrawImage(int x, int y, int width, int height, const CInstanceImage& image) override;
  void Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) override;
  void Polygon(const LayDrawInfo& record, const platform::PixPoint* points, int count) override;
  void Polyline(const platform::PixPoint* points, int count) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void NameLineTo(const platform::PixPoint& p) override;
  void Segments(const std::vector<platform::PixSegment>& segments) override;
  void SetPixel(int x, int y) override;
  void StrokeOnSurfaces(bool names, const std::function<void(platform::Painter*, int dx, int dy)>& draw) override;
  platform::Painter* Surface() const override { return colour_.get(); }

  // The picture drawn so far: the colour image and the mask.
  CInstanceImage TakeImage() const;

 private:
  void MaskShape(const LayDrawInfo& record, const std::function<void()>& shape,
                 const std::function<void(platform::Painter&)>& hatch);
  std::unique_ptr<platform::Painter> colour_;
  std::unique_ptr<platform::Painter> mask_;
  int width_, height_;
  std::vector<platform::PixSegment> shifted_;
};
