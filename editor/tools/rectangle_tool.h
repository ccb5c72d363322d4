#pragma once
// The rectangle tool (mode 2) and the four tools that draw the rectangle operand of a boolean edit of
// the selection (modes 16 to 19). A rectangle is spanned by press, drag and release, or by a click, a
// move and a second click; Shift makes it a square. The tools stay installed after each rectangle.

#include "editor/tools/draw_commands.h"
#include "editor/tools/drawing_tool.h"

class CRectangleTool : public CDrawingTool {
 public:
  explicit CRectangleTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  int RefreshLayer() override;
  void Retire() override;

  // The box of two corners (min x, min y, max x, max y).
  static Rect GetFeedbackRect(const Point& a, const Point& b) { return CornerBox(a, b); }

 protected:
  // The pen the band is drawn with now; null: the band is not drawn.
  virtual const platform::Pen* BandPen() const;
  // Whether corners snap to objects (the rectangle tool) or stay on the grid (the boolean tools, which
  // also leave the cross-hair off after a band).
  virtual bool UsesGravity() const { return true; }
  // The warning or the command for the rectangle.
  virtual void BuildCommand(const Rect& r);
  // The outline of the anchor point and `p` (four corners and the first again).
  void DrawBand(const Point& p);
  // Ends the gesture without a command.
  void ResetGesture();
};

// AddRectangle, SubtractRectangle, IntersectRectangle and CutoutRectangle: no layer of their own, no
// gravity; they end themselves at the first paint after the selection became empty.
class CBooleanRectangleTool : public CRectangleTool {
 public:
  CBooleanRectangleTool(CCellView* view, const BooleanToolKind& kind);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void DrawFeedback() override;
  void EraseFeedback() override;
  int RefreshLayer() override { return 0; }

 protected:
  const platform::Pen* BandPen() const override { return CurrentOrForegroundPen(); }
  bool UsesGravity() const override { return false; }
  void BuildCommand(const Rect& r) override;

 private:
  const BooleanToolKind& kind_;
};
