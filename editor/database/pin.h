#pragma once
// A pin: a polygon that carries a connection point's name, its signal direction and the sides from which
// it may be reached, and draws them as text inside its outline. Its clipboard image is the polygon's, so a
// pasted pin has no name, direction, access sides or location. A pin made by class name has kind 0.
//
// The location is the connection point the cell file stores after the vertex list; a pin read from a
// file without one (or never given one) is located at its first vertex. It moves and scales with the
// polygon; vertex edits leave it where it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/database/boundary.h"
#include "editor/database/transform.h"

class CPin : public CBoundary {
 public:
  enum Direction : uint8_t { kNone = 0, kInput = 1, kOutput = 2 };
  enum Access : uint8_t { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };

  CPin() = default;

  // Null without a name.
  const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
  // A copy of the text; null removes the name.
  void SetName(const char* name);
  uint8_t direction = kNone;
  uint8_t access = 0;

  // The connection point: the one set, else the first vertex, else (0, 0).
  Point GetLocation() const;
  bool HasLocation() const { return location_.has_value(); }
  void SetLocation(const Point& p) { location_ = p; }
  void ClearLocation() { location_.reset(); }

  // The four text lines drawn under the name: the direction, the heading, the access words.
  std::string DirectionLine() const;
  std::string AccessLine() const;

  const char* GetRuntimeClass() const override { return "CPin"; }
  CObj* Clone() const override;
  void Move(int32_t dx, int32_t dy) override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void ScaleXY(double fx, double fy) override;
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;

 private:
  void DrawText(platform::Painter* dc, const CDbView* view, int dx, int dy, const CTransform* transform) const;

  std::optional<std::string> name_;
  std::optional<Point> location_;
};

CObj* CreatePin();

// The placement of pin text line 0..4 (0 the whole box, 1 the name, 2..4 the lines below it): angle 0,
// the offset at the box's centre x and the line's height, the magnification the smaller of what fits
// the text (1000 per character plus 2000) into the box width and the line's cap. A box too flat or too
// narrow for any text gives magnification 1; the drawing then shows the small-pin line instead.
CTransform PlacePinTextLine(const CBoundary& pin, std::string_view text, int line);
