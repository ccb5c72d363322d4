#pragma once
// CSelectTool: every view's default tool. In idle (mode 10) a click, a band or, under a turned
// edit-in-place level, a four-corner polygon becomes a selection command; resting the pointer arms a drag
// (12 move, 27 copy with Ctrl, 29 a vertex, 30 an edge or a circle's or ellipse's handle, 31 and 32 their
// Shift forms), with the cursor showing which; a press in an armed state runs that drag.
//
// Every gesture ends in one command line, echoed as typed and run through the interpreter ("Select",
// "SelectWindow", ..., "Move", "CopyTo", "EditVertex", "CShapeChange", "EShapeChange", "Attribute"), so a
// drag and its typed line make the same change, undo step and journal line. Drags work on private copies:
// nothing in the cell changes before the command, and a cancelled drag only repaints. While a move or a
// reshape drags, the edit-in-progress flag hides the selection from the view's picture and the tool draws
// it; a copy drag leaves the originals shown.
//
// The view's timers 0 (hover, 300 ms), 1 (press and hold, 200 ms) and 4 (a selected object under an
// unselected one, 100 ms) are this tool's.

#include <memory>
#include <string>
#include <vector>

#include "editor/database/obj.h"
#include "editor/tools/edit_rulers.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/moving_selection.h"

// Cursor ids of the select tool's states.
enum SelectCursor : int {
  kCursorSelect = 315,
  kCursorOverObject = 282,
  kCursorMoveArmed = 204,
  kCursorCopyArmed = 197,
  kCursorVertexArmed = 222,
  kCursorEdgeHorizontal = 390,
  kCursorEdgeVertical = 387,
  kCursorEdgeDiagonalDown = 388,
  kCursorEdgeDiagonalUp = 389,
  kCursorRotate = 467,
};

// The select tool's timer ids and periods.
enum SelectTimer : int { kHoverTimer = 0, kHoldTimer = 1, kOverlapTimer = 4 };
inline constexpr int kHoverMs = 300, kHoldMs = 200, kOverlapMs = 100;

// The command line of an object's shape as the reshape drags commit it: "EditVertex" with every vertex
// (a rectangle by its five outline points), "CShapeChange" for a circle, "EShapeChange" for an ellipse.
struct ShapeLine {
  std::string word;
  std::vector<std::string> args;
  bool operator==(const ShapeLine&) const = default;
};
ShapeLine ShapeLineOf(const CObj& object);

class CSelectTool : public CMouseTool {
 public:
  explicit CSelectTool(CCellView* view);
  ~CSelectTool() override;

  bool IsIdle() const override { return CMouseTool::IsIdle() && (mode_ == kModeSelect); }
  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnLButtonDblClk(int flags, int x, int y) override;
  void OnKeyDown(int key, int repeat, int flags) override;
  void OnKeyUp(int key, int repeat, int flags) override;
  void OnTimer(int id) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void CancelDrag() override;
  void ResetToIdle() override;
  void Retire() override;

  // What lies under a client pixel: 0 nothing (or outside), 1 an unselected object, 2 a selected one,
  // 3 a vertex, 4..7 an edge by direction (vertical, horizontal, 45, 135 degrees), 8 a selected object
  // under an unselected nearest one, 10 an ellipse's rotation part; sets the edit index for 3..7.
  int HitCodeAt(int x, int y);
  int HitCodeAtCursor();
  int EditIndex() const { return edit_index_; }
  void OnHoverTimer();
  void OnHoldTimer();
  void OnOverlapTimer();

 private:
  // --- idle: selection ---
  void IdlePress(int x, int y);
  void IdleMove(int flags, int x, int y);
  void IdleRelease(int flags);
  void DrawBand();
  platform::PixRect BandRect() const;
  // Back to mode 10 with the arrow and the hover timer.
  void BecomeIdle();
  void SetMode(int mode, int cursor);
  void StartTimer(int id, int ms);
  void KillTimer(int id);

  // --- drags (select_drags.cpp) ---
  void BeginMove(int x, int y, bool copy);
  void DragSelection(int flags, const Point& p);
  void EndMove();
  void BeginReshape(int x, int y);
  void DragShape(const Point& p);
  void EndShapeEdit();
  // The object under reshape, found again by id; null (the gesture ends quietly) when it went away.
  CObj* EditedObject() const;
  void DrawEditedObject();
  void EraseEditedObject();
  void DrawRulers();
  void EraseRulers();
  // Repaints the selection's extent with the picture rebuilt (with or without the selection).
  void InvalidateSelectionArea();
  void DrawMoveFeedback();
  // Ends a drag on the screen and in the tool; the cell was never changed.
  void DropDrag();
  bool ManyObjects() const;

  // The last client pixel of a move (moves to the same pixel are dropped).
  platform::PixPoint last_pixel_{INT32_MIN, INT32_MIN};
  platform::PixPoint press_pixel_{};
  int edit_index_ = -1;
  int circle_handle_ = -1;
  int ellipse_handle_ = -1;
  int saved_cursor_ = kCursorSelect;
  // The shown target of a move or copy drag (the object-snapped point under object snapping).
  Point target_{};
  bool many_ = false;
  CMovingSelection moving_{5, 6, kSysDrag};
  // Reshape: the id and address of the edited object, its working copy (what is shown and committed)
  // and the geometry every step starts from, and the line of the untouched shape.
  int32_t edited_id_ = -1;
  const CObj* edited_ = nullptr;
  std::unique_ptr<CObj> work_;
  std::unique_ptr<CObj> start_;
  ShapeLine start_line_;
  CEdgeNeighbourhood edge_{};
  platform::PixRect work_shown_{};
  RulerBox rulers_{};
};
