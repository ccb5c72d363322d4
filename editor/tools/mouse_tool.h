#pragma once
// CMouseTool: the base of every interactive tool of the editor. A tool lives in one cell view, which
// owns it and hands it its mouse, key and paint events (CViewTool). The base keeps the gesture flags,
// the anchor and current points, the cross-hair and the gravity marker, writes the coordinate read-out
// and offers the conversions, constraints and the command protocol that all tools share.
//
// Contract for derived tools:
// - Points from the view are client pixels; SnappedPosition turns one into a grid-snapped edit-cell
//   point, ToClient an edit-cell point back into a pixel. Gravity snapping is a separate, later step
//   (View()->GravitySnap).
// - Feedback is drawn on View()->ClientPainter() (the window image; null before the first paint) and
//   removed by copying rectangles back from the back buffer (View()->BlitBackBuffer, InvalidatePoint) or,
//   for XOR bands, by drawing them again. Show what you drew with View()->ShowClientRect.
// - Retire() is where a tool takes its feedback off the window (the view calls it when the tool stops
//   being current); override it, do your part, then call CMouseTool::Retire(). Destructors draw nothing.
// - A finished gesture clears its flags and erases its feedback first, then calls IssueCommand and
//   touches nothing of itself afterwards: the command may have replaced the tool. From DrawFeedback a
//   tool that wants to end itself calls PostCancel() instead of running "Cancel".

#include <cstdint>
#include <string>
#include <vector>

#include "editor/frame/view/view_tool.h"
#include "editor/technology/layer_def.h"
#include "geometry/geo_types.h"
#include "platform/base/painter.h"

class CCell;
class CCellView;
class CCommand;
class CObj;

// Mode ids of the tools (the view, "Cancel", "Zoom" and "LayerChange" test them).
enum MouseToolMode : int {
  kModeZoom = 0,
  kModePan = 1,
  kModeRectangle = 2,
  kModePolygon = 3,
  kModeEllipse = 4,
  kModeArc = 5,
  kModePath = 6,
  kModeLabel = 7,
  kModeInstance = 8,
  kModeRuler = 9,
  kModeSelect = 10,
  kModeMoveOrigin = 11,
  kModeSelectMove = 12,
  kModeMove = 13,
  kModeAddVertex = 14,
  kModeDeleteVertex = 15,
  kModeSelectCopy = 27,
  kModeSelectVertex = 29,
  kModeSelectEdge = 30,
  kModeSelectVertexShift = 31,
  kModeSelectEdgeShift = 32,
  kModeWindowStretch = 26,
  kModeEdgeMove = 38,
  kModeVertexMove = 39,
  kModeOrthogonalStretch = 41,
  kModeCutAndMove = 42,
  kModeSize = 44,
  kModeBreakPath = 24,
  kModeCoordinate = 28,
  kModeSlice = 47,
  kModeNoTool = 52,
};

// Cursor ids (the platform's cursor table draws them).
enum MouseToolCursor : int {
  kCursorZoomIn = 271,
  kCursorZoomOut = 391,
  kCursorPan = 203,
  kCursorBreakPath = 184,
  kCursorCoordinate = 195,
  kCursorMoveOrigin = 293,
};

// "No point" in the x of a point list entry.
inline constexpr int32_t kNoPointX = INT32_MIN;

class CMouseTool : public CViewTool {
 public:
  explicit CMouseTool(CCellView* view);
  ~CMouseTool() override;
  CMouseTool(const CMouseTool&) = delete;
  CMouseTool& operator=(const CMouseTool&) = delete;

  // --- CViewTool state ---
  int Mode() const override { return mode_; }
  // Tracking, drag, auxiliary and left-button flags all clear.
  bool IsIdle() const override { return !tracking_ && !drag_ && !aux_ && !left_button_; }
  bool IsTracking() const override { return tracking_; }
  bool IsDragging() const override { return drag_; }
  bool IsEditInProgress() const override { return edit_in_progress_; }
  bool IsLeftButtonDown() const override { return left_button_; }
  bool AllowsUndoRedo() const override { return undo_redo_; }
  void LastMousePosition(int* x, int* y) const override;
  Point LastCrossHairPoint() const override { return cross_hair_; }
  void SetLastCrossHairPoint(const Point& p) override { cross_hair_ = p; }
  int CursorId() const override { return cursor_; }
  int CrossHairStyle() const { return cross_hair_style_; }
  const Point& AnchorPoint() const { return anchor_; }
  const Point& CurrentPoint() const { return current_; }

  // --- the operations, with the base behaviour ---
  // Left-button flag from the flags, mouse captured.
  void OnLButtonDown(int flags, int x, int y) override;
  // Left-button flag, capture released, and (but for the select tool) the button-up read-out.
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  // The coordinate read-out and the gravity marker; then the point becomes the last mouse position.
  void OnMouseMove(int flags, int x, int y) override;
  void OnLButtonDblClk(int flags, int x, int y) override;
  void OnKeyDown(int /*key*/, int /*repeat*/, int /*flags*/) override {}
  void OnKeyUp(int /*key*/, int /*repeat*/, int /*flags*/) override {}
  void EraseFeedback() override {}
  void DrawFeedback() override {}
  // Restores the screen area of an edit-cell rectangle (grown by 5 pixels) from the back buffer, then
  // erases the cross-hair. Nothing for a rectangle whose left is a no-point value.
  virtual void InvalidatePoint(const Rect& world);
  // The cross-hair style from "SCursor": 1, 2 or 3, anything else 0.
  void LoadCrossHairStyle() override;
  static int IsShiftDown(int flags) { return (flags & kMouseShift) ? 1 : 0; }
  // The point moved onto the 45-degree diagonal through the anchor by shortening its longer leg.
  static Point SnapDiagonal(const Point& anchor, const Point& p);
  // The current drawing layer's display record (name and pens), or null.
  virtual const LayDrawInfo* GetCurrentLayer() const;
  virtual const LayDrawInfo* GetLayerDisplay(int index) const;
  virtual const platform::Pen* GetSystemPen(int kind) const;
  // Draws the cross-hair at an edit-cell point and makes it the last cross-hair point; erases nothing.
  virtual void DrawCrossHair(const Point& p);
  // Removes the cross-hair drawn at the last cross-hair point (the point is kept).
  virtual void EraseCrossHair();
  // The snap mode and Shift applied to the point in place (orthogonal or 45-degree rule).
  virtual void ConstrainPoint(const Point& anchor, Point* p);
  int RefreshLayer() override { return 0; }
  void CancelDrag() override {}
  // Takes the gravity marker off the window and forgets the cross-hair point.
  void Retire() override;

  // --- shared services ---
  CCellView* View() const { return view_; }
  // The edit cell of the view's document, or null.
  CCell* GetEditCell() const;
  // A client pixel as a grid-snapped edit-cell point.
  Point SnappedPosition(int x, int y) const;
  // An edit-cell point as a client pixel (through the edit-in-place transform).
  platform::PixPoint ToClient(const Point& edit_point) const;
  // "x,y" in micrometres with trailing zeros dropped.
  static std::string PointText(const Point& p);
  // "x,y" in micrometres with three decimals ("%.3f,%.3f").
  static std::string PointText3(const Point& p);
  // The edit-cell box of the square 5 pixels around a client pixel (its corners mapped one by one, so a
  // turned edit-in-place level still gets the box of the square).
  Rect PickRect(int x, int y) const;
  // The tool is the view's current one (a retired tool lives on until its event returns).
  bool IsCurrent() const;
  // Builds the command of the word and arguments, echoes it as typed ("Command>  " + the line) and runs
  // it; the caller must not touch its tool afterwards unless IsCurrent() still holds.
  static int RunLine(const std::string& word, const std::vector<std::string>& args);
  // "Command>  " + the word and the arguments, separated by single blanks, + "\r\n".
  static std::string EchoLine(const CCommand& command);
  // Writes `echo` (when not empty) at level 0 and runs the command on the frame's interpreter: its
  // result, 0 without an interpreter. The caller must not touch its tool afterwards.
  static int IssueCommand(CCommand& command, const std::string& echo);
  // Runs "Cancel" without an echo; the same rule applies.
  static int RunCancel();
  // Queues one "Cancel" for after the current event or paint (from DrawFeedback, or where the tool
  // must stay alive until it returns); dropped when the tool is gone by then.
  void PostCancel();

 protected:
  // Sets the tool's cursor and shows it when the tool is current.
  void SetCursor(int id);
  // Draws an object of the edit cell shifted by whole pixels with its layer's pen (an instance with the
  // instance selection pen), in copy mode; nothing for a layer without a display record.
  void DrawObjectShifted(const CObj& o, const platform::PixPoint& offset);
  // The read-out of a mouse move (without the marker).
  std::string MoveReadout(const Point& p) const;
  // The gravity marker's modes: whether this tool shows one, with which excluded object and flag.
  bool MarkerQuery(const CObj** excluded, int* include_selected) const;
  void RestoreMarker(bool redraw_cross_hair);

  int undo_redo_ = 1;
  int tracking_ = 0;
  int aux_ = 0;
  int drag_ = 0;
  int left_button_ = 0;
  int mode_ = kModeNoTool;
  Point anchor_{};
  Point current_{};
  platform::PixPoint last_mouse_{};
  CCellView* view_;
  Point cross_hair_{kNoCrossHair, kNoCrossHair};
  int cursor_ = 0;
  int cross_hair_style_ = 0;
  int edit_in_progress_ = 0;

 private:
  // The pixel rectangle of the gravity marker on the window (empty: none shown).
  platform::PixRect marker_{};
};
