#pragma once
// CSizeTool: the tool of "GSize" given without arguments. It shows the size box, the bounding box of the
// selection (arcs and inexact circles and ellipses by their true boxes). A click in a zone chooses the
// fixed position (a side, a corner or the centre); a drag of an edge or corner the position leaves free
// reshapes the box, and the release runs the echoed line "gsize POS dx dy micro", dx and dy being how far
// each moving side travelled outwards. The tool stays, measures the new selection and keeps the position;
// a right click forgets the position, a second one ends the tool.
//
// While a drag runs, the selection stays in the cell and is left out of the picture (HeldObjects); the
// tool draws scaled copies (at most 200 objects in view and 10,000 vertices) or the box with its
// diagonals. The size questions are answered in memory for the tool's life (CSizePromptScope): the
// profile is never written. A construction that fails says why and leaves the mode 52.

#include <vector>

#include "editor/document/size_prompts.h"
#include "editor/tools/mouse_tool.h"

class CSizeTool : public CMouseTool {
 public:
  enum Position { kL = 0, kR, kT, kB, kC, kLT, kLB, kRT, kRB, kNone };
  enum ElementKind { kNoElement = 0, kCorner = 1, kEdge = 2 };

  explicit CSizeTool(CCellView* view);
  ~CSizeTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;
  const std::vector<int32_t>* HeldObjects() const override { return &held_; }

  // Measures the selection: 1 when it can be sized; 0 with the message (empty selection, a label or
  // instance, a question cancelled).
  int ComputeSelectionBox();
  // The zone of the point (L, R, T, B, C, LT, LB, RT, RB tested in that order, edges included), stored as
  // the fixed position; kNone clears the chosen flag.
  int PickFixedPosition(const Point& p);
  // The element of the size box under the client pixel that the fixed position leaves free: the cursor
  // code 4 (about vertical edge), 5 (about horizontal edge), 6 or 7 (corners); 0 for none.
  int ClassifyDragElement(int x, int y);
  // Reshapes the size box for a drag position; 0 without a position or an element.
  int UpdateBox(int32_t x, int32_t y);
  // The Shift rule of a corner drag for the fixed position.
  static Point ConstrainDragPoint(const Rect& box, const Point& p, int position);
  // The line's amounts for a change of width w and height h (database units): halves rounded half away
  // from zero in database units.
  static void SizeAmounts(int position, int32_t w, int32_t h, int32_t* dx, int32_t* dy);
  // The true box of a circle, arc or ellipse (its outline's box for other objects).
  static Rect TrueBox(const CObj& o);

  int FixedPosition() const { return fixed_; }
  bool PositionChosen() const { return chosen_; }
  const Rect& SizeBox() const { return size_box_; }
  const Rect& MeasuredBox() const { return measured_box_; }
  int DragElementIndex() const { return element_index_; }
  int DragElementKind() const { return element_kind_; }
  bool LivePreview() const { return live_preview_; }
  // Sets the size box directly (tests, and the box the preview is drawn from).
  void SetSizeBox(const Rect& box) { size_box_ = box; }

 private:
  bool HoldSelection();
  void ReleaseHeld();
  void IssueSizeCommand();
  void UpdateCursor();
  bool BeyondFixedSide(const Point& p) const;
  void DrawBoxFeedback();
  void DrawFixedPositionMark(int position);
  void DrawScaledPreview();
  void RestoreArea(const Point& p);
  void RepaintObjects(const std::vector<const CObj*>& objects);
  std::vector<const CObj*> Selected() const;

  CSizePromptScope prompts_;
  bool chosen_ = false;
  int fixed_ = kNone;
  int hover_ = kNone;
  Rect size_box_{};
  Rect measured_box_{};
  Rect shown_area_{kNoPointX, 0, 0, 0};
  int element_index_ = -1;
  int element_kind_ = kNoElement;
  bool live_preview_ = true;
  std::vector<int32_t> held_;
  std::vector<const CObj*> held_objects_;
};
