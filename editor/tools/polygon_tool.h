#pragma once
// The polygon tool (mode 3) and the four tools that draw the polygon operand of a boolean edit of the
// selection (modes 20 to 23). Each click adds one, two or three vertices by the snap mode (Shift turns
// "straight" into "1seg" and the others into "straight"); a right release or a double click closes the
// outline in the style of the set mode, checks it and issues the command; Backspace takes the last
// click back.

#include "editor/tools/draw_commands.h"
#include "editor/tools/drawing_tool.h"
#include "editor/tools/snap_geometry.h"
#include "editor/tools/polygon_entry.h"

class CPolygonTool : public CDrawingTool {
 public:
  explicit CPolygonTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnLButtonDblClk(int flags, int x, int y) override;
  void OnKeyDown(int key, int repeat, int flags) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  int RefreshLayer() override;
  void Retire() override;

  const CPolygonEntry& Entry() const { return entry_; }

 protected:
  // Whether the first click needs a current layer (and keeps it for the command).
  virtual bool NeedsLayer() const { return true; }
  virtual const platform::Pen* BandPen() const;
  // Issues the command for the closed outline; the tool is reset first.
  virtual void BuildCommand(std::vector<Point> closed);
  void DrawRubberBand();
  void ResetGesture();
  int EffectiveMode() const { return EffectiveSnapMode(SnapMode(), ShiftHeld()); }
  // Completion by a right release (`double_click` false) or a double click.
  void Complete(bool double_click, int flags, int x, int y);

  CPolygonEntry entry_;
  PolygonLeg cursor_leg_;
  PolygonLeg closing_leg_;
};

// AddPoly, SubtractPoly, IntersectPoly and CutoutPoly: no layer, the band in the pen of the layer current
// at each draw; they end themselves at the first paint after the selection became empty.
class CBooleanPolygonTool : public CPolygonTool {
 public:
  CBooleanPolygonTool(CCellView* view, const BooleanToolKind& kind);
  void DrawFeedback() override;
  int RefreshLayer() override { return 0; }

 protected:
  bool NeedsLayer() const override { return false; }
  const platform::Pen* BandPen() const override { return CurrentOrForegroundPen(); }
  void BuildCommand(std::vector<Point> closed) override;

 private:
  const BooleanToolKind& kind_;
};
