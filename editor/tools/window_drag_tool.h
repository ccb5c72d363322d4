#pragma once
// CWindowDragTool: the gesture the window-stretch and cut-and-move tools share. The user drags a window
// (square with Shift while dragging), then drags a displacement; the release erases the feedback and
// runs the echoed line "WORD  left,bottom right,top start end" with the window shown and the start plus
// the displacement shown (constrained), so the line does what the preview showed.
//
// Each phase is press-drag-release or click, move, click; a press that begins no phase only captures the
// mouse, a release without a move ends nothing. The objects the records hold stay in the cell: the
// picture leaves them out while the tool names them (HeldObjects) and the tool draws them. Cancel, a
// right drag, replacement and a closed view only drop the records and repaint.

#include <string>
#include <vector>

#include "editor/tools/mouse_tool.h"

class CWindowDragTool : public CMouseTool {
 public:
  enum State { kIdle = 0, kWindowBand = 1, kWindowShown = 2, kDisplacement = 3, kRefused = 4 };

  CWindowDragTool(CCellView* view, int mode);
  ~CWindowDragTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void EraseCrossHair() override;
  void Retire() override;
  bool IsIdle() const override { return CMouseTool::IsIdle() && !window_defined_; }
  const std::vector<int32_t>* HeldObjects() const override { return &held_; }

  int GetState() const;
  // The window in edit-cell units, normalised.
  const Rect& GetWindow() const { return window_; }
  const Point& StartPoint() const { return start_; }
  const Point& ShownDisplacement() const { return shown_; }

 protected:
  // Builds the records for the window from the selection (in order); false when none were made, the
  // message written.
  virtual bool Collect(const std::vector<CObj*>& selection) = 0;
  // The objects of the cell the records hold (they are left out of the picture).
  virtual void HeldList(std::vector<const CObj*>* out) const = 0;
  // Draws the preview at the displacement (edit-cell units) on the window image.
  virtual void DrawDisplaced(const Point& d) = 0;
  // The edit-cell box of the preview at the displacement.
  virtual Rect DisplacedExtent(const Point& d) const = 0;
  virtual void DropRecords() = 0;
  virtual std::string Word() const = 0;
  // A failed line keeps the window for another try (the stretch's refused state).
  virtual bool KeepsWindowOnFailure() const { return false; }
  // The pen of the window outline; null draws nothing.
  virtual const platform::Pen* WindowPen() const { return GetSystemPen(kSysDragPen); }
  static constexpr int kSysDragPen = 6;

  // The closed outline of the rectangle of two edit-cell corners, each corner mapped (a turned
  // edit-in-place level shows the true shape).
  void DrawWindow(const Point& a, const Point& b);
  // Shows what DrawDisplaced drew: the pixel box of the extent, grown by a few pixels.
  void ShowExtent(const Rect& edit_box);
  // The pixel shift of an edit-cell displacement.
  platform::PixPoint PixelShift(const Point& d) const;

 private:
  void BeginDisplacement(int flags, int x, int y);
  void Finish();
  // Drops the records and repaints what they held, so the picture shows the objects again.
  void ReleaseHeld();
  void RepaintHeld(const std::vector<const CObj*>& objects);
  void UpdateCursor();
  void ResetToIdleState();

  Rect window_{};
  Point start_{};
  Point shown_{};
  bool window_defined_ = false;
  bool started_ = false;
  bool refused_ = false;
  bool completed_ = false;
  std::vector<int32_t> held_;
};
