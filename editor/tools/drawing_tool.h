#pragma once
// What the drawing tools share on top of the mouse-tool base: the layer of a gesture kept by its index
// (a technology loaded meanwhile frees the display records, so the record is fetched at every use),
// cursor points with or without gravity, the preferences the tools read, and feedback polylines drawn
// over the window image in copy mode.

#include <vector>

#include "editor/tools/mouse_tool.h"
#include "editor/tools/polygon_entry.h"
#include "geometry/geo_types.h"

struct LayerDef;
namespace platform {
struct Pen;
}

// The key code of Backspace in key messages.
inline constexpr int kKeyBackspace = 8;

class CDrawingTool : public CMouseTool {
 public:
  explicit CDrawingTool(CCellView* view) : CMouseTool(view) {}

 protected:
  // Takes the current layer for a new gesture; false (and no layer) when none is current.
  bool TakeCurrentLayer();
  // The display record of the gesture's layer; null without one or when its index no longer names a
  // layer.
  const LayDrawInfo* GestureLayer() const;
  // The technology's definition of the gesture's layer, or null.
  const LayerDef* GestureLayerDef() const;
  // The pen of the layer current now, else the layer pane's foreground pen (tools without a layer of
  // their own).
  const platform::Pen* CurrentOrForegroundPen() const;

  // The grid-snapped edit-cell point of a client pixel, with gravity when asked (no object excluded,
  // the selection included).
  Point CursorPoint(int x, int y, bool gravity);
  Point WithGravity(const Point& p);

  // Shift or Ctrl as the view's received events left them (the keys' state at this moment).
  bool ShiftHeld() const;
  bool CtrlHeld() const;
  // The frame's snap mode.
  int SnapMode() const;
  // "SCircleSize" brought into 4 to 10000.
  int CircleEdges() const;
  PolygonRules ValidityRules() const;

  // No gesture under way: the cross-hair follows the point.
  void FollowCrossHair(const Point& p);
  // The feedback for `p` is drawn: the cross-hair goes there, `p` becomes the current point and the
  // drag flag is set.
  void FeedbackDrawnAt(const Point& p);

  // Draws the edit-cell points as one polyline with the pen and shows the pixels; nothing without a pen,
  // a window image or two points.
  void DrawPolyline(const std::vector<Point>& points, const platform::Pen* pen);

  int layer_ = -1;
};

// The box of a rectangle's two corners.
Rect CornerBox(const Point& a, const Point& b);
// The union of two boxes (kEmptyBox is neutral).
Rect UnionBox(const Rect& a, const Rect& b);
