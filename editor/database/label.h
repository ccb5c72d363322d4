#pragma once
// The label object (kind 8): a text placed at an origin, justified about it and drawn with the editor's
// stroke font through its placement (angle, magnification, reflection; the offset is always the origin).
// Also the stroke-text drawer that labels, pins and instance names share, and the seam through which
// the database reads the stroke font that the technology layer owns.
//
// Label text is a byte string: every byte other than "\n" is one character cell 1000 units wide before
// the placement's magnification, every line 1000 units high. Carriage returns are removed when a text
// is set, so measuring, justifying and drawing count the same cells.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/database/obj.h"
#include "editor/database/transform.h"

// One point of a decoded glyph: x, y in units of 1/1000 of a character cell (60 per font unit, the
// baseline two font units above the cell's bottom); pen 1 draws a line to the point, 0 moves; a record
// with end 1 closes the glyph's list.
struct GlyphPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t pen = 0;
  int32_t end = 0;
};

// What labels need of the stroke font.
class CLabelFont {
 public:
  virtual ~CLabelFont() = default;
  // Font units per text line; always > 0 for a loaded font.
  virtual int GetLinePitch() const = 0;
  // Width of the longest line and pitch x lines, in font units.
  virtual Point MeasureText(std::string_view text) const = 0;
  // The glyph of a byte (the default glyph for codes without one); null without a glyph table.
  virtual const GlyphPoint* GetGlyph(char c) const = 0;
};

// The font labels are measured and drawn with (installed by the main frame; not owned). Null: labels
// measure (0, 0) and draw no text.
const CLabelFont* LabelFont();
const CLabelFont* SetLabelFont(const CLabelFont* font);

// Draws `text` literally (a percent sign is a character like any other) with the label font, justified
// by `justification` about the placement's origin: the first line on top, lines 1000 apart, every byte
// advancing 1000. Glyph points are mapped through `transform` and the view's device mapping, shifted by
// (dx, dy). Nothing without a painter, view, transform, font or text.
void DrawStrokeText(platform::Painter* dc, const CDbView* view, int dx, int dy, const CTransform* transform,
                    int justification, std::string_view text);
// The same for a text built printf-style in the C locale (at most 4095 bytes); only for formats of the
// program's own, never for stored text.
void DrawStrokeTextF(platform::Painter* dc, const CDbView* view, int dx, int dy, const CTransform* transform,
                     int justification, const char* format, ...) __attribute__((format(printf, 7, 8)));

// Coordinate n of a rectangle: 1 bottom, 2 right, 3 top, any other value left.
int32_t RectSide(const Rect& r, int n);
// The object's box lies inside the rectangle, edges included.
int BoxInRect(const CObj& obj, const Rect& r);

class CText : public CObj {
 public:
  CText() = default;
  ~CText() override;

  int32_t GetOriginX() const { return origin_.x; }
  int32_t GetOriginY() const { return origin_.y; }
  const Point& GetOrigin() const { return origin_; }
  void SetOrigin(const Point& p) { origin_ = p; }
  // Horizontal code (0 left, 1 centre, 2 right) plus vertical code (0 bottom, 4 middle, 8 top).
  int32_t GetJustification() const { return justification_; }
  void SetJustification(int32_t j) { justification_ = j; }
  int32_t GetSpare() const { return spare_; }
  void SetSpare(int32_t v) { spare_ = v; }
  // Null when the label has no text. SetText copies the text without its carriage returns; null or
  // empty leaves no text.
  const char* GetText() const { return text_ ? text_->c_str() : nullptr; }
  void SetText(const char* text);
  // Null when the label has no placement. SetPlacement copies it; null removes it.
  const CTransform* GetPlacement() const { return placement_.get(); }
  CTransform* GetPlacement() { return placement_.get(); }
  void SetPlacement(const CTransform* t);

  // The placement with its offset replaced by the origin (the default placement when there is none).
  CTransform PlacementAtOrigin() const;
  // The text rectangle in text units, before the placement: the font's extent x 1000 / line pitch,
  // justified as the drawing justifies (horizontal 3 counts as left, vertical 12 as bottom).
  Rect TextRect() const;
  // False when the box RecalcBox would compute from the origin does not fit int32 (a file's origin or
  // magnification taking the text beyond the coordinate range).
  bool RecalcBoxFits() const;
  // The box, lowered on the descender side when the last line holds g, p, q or y and the placement is
  // a right angle.
  Rect GetTextBox() const;
  // The five corners (left, top), (right, top), (right, bottom), (left, bottom), (left, top) mapped
  // through the placement at the origin; 0 without a placement.
  int TextPolygon(Point out[5]) const;
  // The origin marker: the square of +-3 pixels around the origin in the active view; false without one.
  bool OriginMarkerRect(Rect* out) const;
  int OriginMarkerInRect(const Rect& r) const;
  int OriginMarkerTouchesRect(const Rect& r) const;
  int OriginMarkerInsideObject(const CObj* selector) const;
  int OriginMarkerTouchesObject(const CObj* selector) const;
  int TextInsidePolygon(const CObj* polygon) const;
  int TextTouchesRect(const Rect& r) const;
  int TextOverlapsPolygon(const CObj* polygon) const;
  int PolygonInsideText(const CObj* polygon) const;
  // Smallest distance from the area's centre to the box edges and/or the origin; kNoDistance when
  // neither is asked.
  int32_t PickDistance(const Rect& area, bool box_edges, bool origin) const;
  // The origin marker lies inside the area (the label origin pick of the tools and commands).
  int HitOrigin(const Rect& area) const { return OriginMarkerInRect(area); }

  const char* GetRuntimeClass() const override { return "CText"; }
  void Serialize(CArchive& ar) override;
  int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  int RecalcBox() override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;

 private:
  bool ContentOn(const CDbSettings& s) const;
  bool OriginOn(const CDbSettings& s) const;

  Point origin_;
  int32_t justification_ = 0;
  int32_t spare_ = 0;
  std::unique_ptr<std::string> text_;
  std::unique_ptr<CTransform> placement_;
};

CObj* CreateText();
