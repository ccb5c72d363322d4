#pragma once
// The view of one cell window: the mapping between database units and pixels, the back buffer, the
// current tool, the view history and the scope markers, and every zoom, pan, fit, resize and scroll
// operation. Qt-free: the window it shows in is a seam (CViewWindow) that the frame's widget implements
// and tests record. It answers the database's drawing questions (CDbCellView), the document's
// (CDocView) and the commands' (CCommandView).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/edit_in_place.h"
#include "editor/database/transform.h"
#include "editor/document/doc_services.h"
#include "editor/frame/drawing/cell_drawer.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/view_tool.h"
#include "editor/frame/view/ruler_list.h"
#include "editor/frame/view/view_geometry.h"
#include "geometry/clip_rect.h"
#include "platform/base/painter.h"

class CCell;
class CCellDoc;
class CEditorSettings;

// The window of a view: invalidation, scroll bars, timers and the back buffer's pixels.
class CViewWindow {
 public:
  virtual ~CViewWindow() = default;
  // The whole client area (null) or a pixel rectangle will be painted again.
  virtual void Invalidate(const platform::PixRect* rect) = 0;
  virtual void SetScrollBars(const ScrollBarState& state) = 0;
  virtual void StartTimer(int /*id*/, int /*milliseconds*/) {}
  virtual void KillTimer(int /*id*/) {}
  // A new back buffer of the size, or null when none can be made.
  virtual std::unique_ptr<platform::Painter> NewBackBuffer(int32_t width, int32_t height) = 0;
  // The back buffer has changed outside a paint (a pan shifted it): show it.
  virtual void ShowBackBuffer() {}
  // A line for the status bar's message pane about the last paint ("" clears it).
  virtual void SetPaintMessage(const std::string& /*text*/) {}
  // The image that stands for the window's pixels (tools draw their feedback on it), or null when the
  // window keeps none: the view then shows the back buffer only.
  virtual std::unique_ptr<platform::Painter> NewWindowImage(int32_t /*width*/, int32_t /*height*/) { return nullptr; }
  // The window image changed in the rectangle: show those pixels (no paint of the view is asked).
  virtual void UpdateRect(const platform::PixRect& rect) { Invalidate(&rect); }
  // The cursor over the client area (an id of the cursor table; 0 the arrow).
  virtual void SetCursorId(int /*id*/) {}
  // Runs `task` once, after the event being handled returns (the window's event loop).
  virtual void Post(std::function<void()> task) { task(); }
};

class CCellView;
// The Set Level choice of edit in place: the rows (the top cell, then each open level) and the row
// selected first; the row chosen, -1 cancelled. The dialogs install it; without one the choice is
// cancelled.
using EditLevelChooser = std::function<int(CCellView& view, const std::vector<std::string>& rows)>;
EditLevelChooser& CurrentEditLevelChooser();

// Makes the source of the dialogs' marks for a view, or null. The dialogs install it; a view asks it at
// its first paint and owns what it makes.
using ViewMarkSourceFactory = std::function<std::unique_ptr<CViewMarkSource>(CCellView* view)>;
ViewMarkSourceFactory& CurrentViewMarkSourceFactory();
// Further sources after the dialogs' one, each under its own key (installing a key again replaces its
// factory). A view with several sources asks each in turn: every hook goes to every source and the
// answers of the bool hooks are or-ed.
void AddViewMarkSourceFactory(const char* key, ViewMarkSourceFactory factory);

// Scroll-bar codes of the scroll messages.
enum ScrollCode : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbTrack = 5 };
// Resize modes set by the cell frame.
enum ResizeMode : int { kResizeNormal = 0, kResizeMaximised = 1, kResizeRestored = 2 };

class CCellView : public CDbCellView, public CDocView, public CCommandView, public CEditInPlaceHost {
 public:
  // The view's own timer that replays the tool's last mouse position for auto-pan.
  static constexpr int kAutoPanTimer = 2;

  CCellView(CCellDoc* doc, const CEditorSettings* settings);
  ~CCellView() override;
  CCellView(const CCellView&) = delete;
  CCellView& operator=(const CCellView&) = delete;

  void SetWindow(CViewWindow* window) { window_ = window; }
  // The layer list the view draws with (the layer pane's); null draws nothing of the cell.
  void SetLayerServices(const CLayerServices* layers);
  const CLayerServices* LayerServices() const { return layers_; }
  CCellDrawer& Drawer() { return *drawer_; }
  // The source of the dialogs' marks, made by the factory at the first paint (null without one).
  CViewMarkSource* MarkSource() const { return mark_source_.get(); }
  CCellDoc* Document() const { return doc_; }
  // Unique in the process and never reused, unlike an address: what a finished batch run names its
  // view by.
  uint64_t ViewId() const { return view_id_; }
  const CEditorSettings* EditorSettings() const { return settings_; }
  CCell* TopCell() const;

  // --- mapping ---
  const Rect& ViewArea() const { return map_.area; }
  const ViewMapping& Mapping() const { return map_; }
  double UnitsPerPixel() const { return map_.units_per_pixel; }
  int32_t ClientWidthPx() const { return client_w_; }
  int32_t ClientHeightPx() const { return client_h_; }

  // --- area ---
  // Shows the rectangle (widened in place to the minimum side) and returns the area shown before.
  Rect SetViewArea(Rect& area);
  void SetViewArea(const Rect& area) override {
    Rect shown = area;
    SetViewArea(shown);
  }
  void FitCellInitially();
  void RecomputeViewForSize(int32_t width, int32_t height);
  // The size message: before the first paint only the size is kept.
  void OnSize(int size_type, int32_t width, int32_t height);
  void OnScroll(bool horizontal, int code, int position);
  void SetResizeMode(int mode) { resize_mode_ = mode; }
  int ResizeModeValue() const { return resize_mode_; }
  bool IsFirstPaint() const { return first_paint_; }
  void SetScrollAllowed(bool allowed) { scroll_allowed_ = allowed; }

  // --- zoom, pan and history ---
  // Pans by pixels; `push` false leaves the history alone (the later steps of one drag).
  void PanBy(int64_t x, int64_t y, bool push = true);
  void ZoomByFactor(double factor);
  // Pushes the history. Before the window's first picture the area becomes the one the window opens
  // with instead of the fitted cell, so a zoom right after opening the cell is kept.
  void ZoomToArea(const Rect& world) override;
  void ZoomFit();
  void PushViewHistory() { history_.Push(map_.area); }
  void ViewPrevious();
  void ViewNext();
  const ViewHistory& History() const { return history_; }
  void SetScopeMarker() { markers_.AddUnique(map_.area); }
  void DeleteScopeMarker() { markers_.Remove(map_.area); }
  void NextScopeMarker();
  void PreviousScopeMarker();
  const ScopeMarkerList& ScopeMarkers() const { return markers_; }
  // One vertical line step per wheel notch (|delta| >= 120); smaller deltas add up; 0 does nothing.
  void OnMouseWheel(int delta);

  // --- painting ---
  // Paints the invalid part: the first paint fits the cell; the back buffer is rebuilt when marked (the
  // whole client, or only the strips a pan exposed); a pure resize keeps the old picture and draws the
  // uncovered strips. Esc stops a long rebuild; what was drawn stays. The widget then shows BackBuffer().
  void Paint(const platform::PixRect& update);
  // True when the last paint was stopped before its picture was complete.
  bool LastPaintAborted() const { return last_aborted_; }
  // Objects, lines and pixels the last rebuild handed to the painters.
  int64_t LastPaintItems() const { return last_items_; }
  // Drops the cached pictures of the cell and of every cell placing it; 0 for null.
  int InvalidateInstanceImages(CCell* cell);
  platform::Painter* BackBuffer() const { return buffer_.get(); }
  platform::PixPoint BrushOriginPhase() const { return {brush_x_, brush_y_}; }
  bool PanPending() const { return pan_pending_; }
  bool NeedsRebuild() const { return rebuild_; }
  void Redraw(bool clear_images);
  void InvalidateStrip(const platform::PixRect& rect);

  // --- tools ---
  // The current tool is never null between construction and destruction. A tool replaced while one of
  // the view's events or paints runs is retired: the view never calls it again and deletes it when the
  // outermost event returns; outside any event it goes at once.
  CViewTool* Tool() const { return tool_.get(); }
  CViewTool* SuspendedTool() const { return suspended_tool_.get(); }
  // Makes the tool current (null: a select tool from the factory) and shows its cursor; returns 1. The
  // suspended tool stays.
  int SetMouseTool(std::unique_ptr<CViewTool> tool);
  // Sets the current tool aside and installs `tool`. With `one_shot` (the "Zoom" command) the temporary
  // tool ends at the next button release; otherwise it stays until RestoreSuspendedTool (Shift+Ctrl).
  // False (and the tool dropped) when a tool is set aside already.
  bool SuspendToolFor(std::unique_ptr<CViewTool> tool, bool one_shot = false);
  // Reinstates the suspended tool: the window is restored from the back buffer and the tool draws its
  // feedback again at the present scale. False when none is set aside.
  bool RestoreSuspendedTool();
  void DeleteSuspendedTool();
  bool HasSuspendedTool() const { return suspended_tool_ != nullptr; }
  // The temporary tool ends at the next button release.
  bool IsOneShotTool() const { return tool_suspended_; }
  // Shift and Ctrl both went down: a zoom tool over the current one, unless the current tool is a zoom
  // tool, its left button is down or a tool is set aside already. True when the zoom was installed.
  bool BeginQuickZoom();
  // Shift or Ctrl went up: the tool set aside by BeginQuickZoom comes back. True when it did.
  bool EndQuickZoom();
  // Queues one "Cancel" to run after the current event or paint; dropped when `tool` is no longer
  // current by then.
  void PostCancel(const CViewTool* tool);
  int RetiredToolCount() const { return int(retired_.size()); }
  // Mouse capture: Qt's grab during a press covers it; the calls are only counted.
  void SetCapture() { ++captures_; }
  void ReleaseCapture() { ++releases_; }
  int CaptureCalls() const { return captures_; }
  int ReleaseCalls() const { return releases_; }
  // Shows a cursor over the client area and keeps its id.
  void SetCursorHandle(int id);
  int CursorId() const { return cursor_id_; }

  // --- input (client pixels, mouse-message flags) ---
  void OnLButtonDown(int flags, int x, int y);
  void OnLButtonUp(int flags, int x, int y);
  void OnLButtonDblClk(int flags, int x, int y);
  void OnRButtonDown(int flags, int x, int y);
  void OnRButtonUp(int flags, int x, int y);
  void OnRButtonDblClk(int flags, int x, int y);
  void OnMouseMove(int flags, int x, int y);
  void OnKeyDown(int key, int repeat, int flags);
  void OnKeyUp(int key, int repeat, int flags);
  void OnTimer(int id);
  // The key state as the view's received events left it (virtual-key codes; Shift 16, Ctrl 17, Alt 18).
  bool IsKeyDown(int key) const;
  // The buttons and modifiers now held, as mouse-message flags.
  int HeldMouseFlags() const;
  // The last mouse state the window received.
  void NoteMouse(int flags, int x, int y);
  void MousePosition(int* x, int* y) const {
    *x = mouse_x_;
    *y = mouse_y_;
  }
  // One auto-pan step with the point (client pixels): 1 when the view panned.
  int AutoPanStep(int x, int y);

  // --- conversions and snapping ---
  // Client pixel to the view's world (database units, not snapped).
  Point ScreenToWorld(int32_t px, int32_t py) const { return map_.ToWorld(px, py); }
  // Client pixel into the edit cell without the grid.
  Point ScreenToEdit(int32_t px, int32_t py) const;
  // A view-world point mapped into the edit cell and rounded to the grid.
  Point ScreenToWorldSnapped(const Point& view_point) const;
  Point ClientToSnapped(int32_t px, int32_t py) const { return ScreenToWorldSnapped(ScreenToWorld(px, py)); }
  // An edit-cell point as a client pixel (through the edit-in-place transform).
  platform::PixPoint EditToClient(const Point& edit_point) const;
  platform::PixPoint WorldToClient(const Point& view_point) const {
    return {map_.ToPixelX(view_point.x), map_.ToPixelY(view_point.y)};
  }
  const CTransform& InverseEditTransform() const { return inverse_edit_transform_; }
  // Pulls an edit-cell point onto the nearest vertex, edge point, midpoint or crossing of the objects
  // around it, by the frame's gravity mode: 1 and the offset when one lies within the snap distance.
  int GravitySnap(const CObj* excluded, int32_t x, int32_t y, int32_t* dx, int32_t* dy, int include_selected);
  // Segment pairs the last Intersection-mode snap compared.
  int64_t LastSnapPairCount() const { return snap_pairs_; }
  // The angle ruler's snap: the nearest vertex of the objects around an edit-cell point. The square's
  // half-size is 1 unit, or the snap distance while Ctrl is held or the options let rulers snap (in DC
  // mode a thousandth of the point snap's). Any hidden object in the square makes it answer 0; a circle
  // or ellipse too, with the error line when `report`. Otherwise the nearest object's points (rectangle
  // as a closed five-point ring, polygon as stored, path as its centre line) are appended to `points`,
  // and the answer is 1 with the offset when its vertex lies within the half-size, else 0.
  int AngleSnap(int32_t x, int32_t y, int32_t* dx, int32_t* dy, std::vector<Point>* points, int include_selected,
                bool report = true);

  // --- the window image: the window's pixels ---
  // Tools draw their feedback here (null before the first paint or without a window). During a paint it
  // is clipped to the part just refreshed.
  platform::Painter* ClientPainter();
  platform::Painter* WindowImage() const { return image_.get(); }
  // Schedules the window image's rectangle to be shown.
  void ShowClientRect(const platform::PixRect& rect);
  // Restores a client rectangle of the window image from the back buffer and shows it.
  void BlitBackBuffer(const platform::PixRect& rect);
  // The edit level changed: the tool's cross-hair point follows into the new edit cell.
  void OnEditLevelChanged();

  int ViewLevel() const { return view_level_; }
  void SetViewLevel(int level) { view_level_ = level; }
  // The top cell's hierarchy depth, computed again (0 without a top cell).
  int TopCellLevel() const;
  // 1 every level is drawn as usual, 2 only the edit cell's level is (the others dimmed); a change
  // redraws.
  int ViewEditMode() const { return view_edit_mode_; }
  void SetViewEditMode(bool on);
  // The marker of the reference point moves with it; x == kNoReferencePoint clears it.
  void SetReferencePoint(const Point& edit_point) override;

  // --- rulers ---
  CRulerList& Rulers() { return *rulers_; }
  const CRulerList& Rulers() const { return *rulers_; }
  // A ruler along the points (view coordinates).
  void AddRuler(const std::vector<Point>& points) { rulers_->Add(points); }
  // The display flags change only while the view holds a ruler; each change repaints.
  void ShowRulers(bool on) { SetRulerFlag(&show_rulers_, on); }
  void ShowAngleRulers(bool on) { SetRulerFlag(&show_angle_rulers_, on); }
  void ShowDimensionRulers(bool on) { SetRulerFlag(&show_dimension_rulers_, on); }
  void ShowNumberRulers(bool on) { SetRulerFlag(&show_number_rulers_, on); }
  bool ShowRulers() const { return show_rulers_; }
  bool ShowAngleRulers() const { return show_angle_rulers_; }
  bool ShowDimensionRulers() const { return show_dimension_rulers_; }
  bool ShowNumberRulers() const { return show_number_rulers_; }
  // The ruler tool reads these: angle mode (the Angle command) or plain rulers, and whether a ruler tool
  // runs; the angle tool puts back the flags saved when it began.
  bool RulerAngleMode() const { return ruler_angle_mode_; }
  void SetRulerAngleMode(bool on) { ruler_angle_mode_ = on; }
  bool RulerStarted() const { return ruler_started_; }
  void SetRulerStarted(bool on) { ruler_started_ = on; }
  void SaveRulerFlags() {
    saved_show_angle_rulers_ = show_angle_rulers_;
    saved_show_dimension_rulers_ = show_dimension_rulers_;
  }
  bool SavedShowAngleRulers() const { return saved_show_angle_rulers_; }
  bool SavedShowDimensionRulers() const { return saved_show_dimension_rulers_; }
  // A fresh list with the rulers of the edit cell's file.
  void LoadRulers();
  // The rulers stay on the layout when the origin moves by (dx, dy).
  void ShiftRulers(int32_t dx, int32_t dy) { rulers_->Offset(dx, dy); }
  const CTransform& EditTransform() const { return edit_transform_; }
  CTransform EditPlacement() const override { return edit_transform_; }
  // The document's side of the level: its repaint areas and the refusals that hold while editing in place.
  bool IsEditingInPlace() const override { return edit_in_place_.GetLevelCount() > 0; }
  CTransform EditToTop() const override { return edit_transform_; }
  CTransform TopToEdit() const override { return inverse_edit_transform_; }
  // The instances this view has descended through to edit a child cell.
  CEditInPlaceStack& EditInPlace() { return edit_in_place_; }
  const CEditInPlaceStack& EditInPlace() const { return edit_in_place_; }

  // --- CEditInPlaceHost ---
  CCell* GetTopCell() override { return TopCell(); }
  CCell* GetEditCell() override { return static_cast<const CCellView*>(this)->GetEditCell(); }
  void SetEditCell(CCell* cell) override;
  CInstance* FirstSelectedInstance() override;
  bool IsModified() override;
  int ConfirmSaveBeforeEip() override;
  int CloseCell() override;
  // The dialogs drop their transient marks before the edit cell changes; the window shows it.
  void ClearToolDialogMarks() override;
  // No real-time check errors exist yet.
  void FreeRealTimeDrcErrors() override {}
  CTransform GetPlacement() override { return edit_transform_; }
  void SetPlacement(const CTransform& placement, const CTransform& inverse) override;
  // The instance picture cache forgets its pictures of the cell (the one entered is edited now).
  void InvalidateCellPicture(const std::string& name) override;
  // Through the installed chooser (CurrentEditLevelChooser); cancelled without one.
  int ChooseLevel(const std::vector<std::string>& names) override;

  // --- CDbView / CDbCellView ---
  const CDbSettings* Settings() const override;
  double PixelsPerUnit() const override { return map_.pixels_per_unit; }
  int64_t ScrollX() const override { return map_.origin_x; }
  int64_t ScrollY() const override { return map_.origin_y; }
  Rect DeviceClipRect() const override;
  CClipContext& ClipContext() const override { return clip_; }
  double DisplayAngle() const override { return edit_transform_.GetAngle(); }
  int DisplayLevel() const override { return view_level_; }
  int32_t AreaWidth() const override { return client_w_; }
  int32_t AreaHeight() const override { return client_h_; }

  // --- CDocView ---
  const CDbCellView* DbView() const override { return this; }
  Rect VisibleWorldRect() const override { return map_.area; }
  int32_t ClientWidth() const override { return client_w_; }
  int32_t ClientHeight() const override { return client_h_; }
  void InvalidatePixels(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void Redraw() override { Redraw(true); }
  void SetNeedsRedraw(bool needs) override { rebuild_ = needs; }
  void FollowOriginMove(int32_t x, int32_t y) override;
  int32_t SnapX(int32_t x) const override;
  int32_t SnapY(int32_t y) const override;
  // Makes a tool of the record's mode from the factory current and hands it the record; false when the
  // factory knows no such mode.
  using CDocView::InstallTool;
  bool InstallTool(CToolInstall& record) override;
  // The current tool's mode, and that of the tool set aside (kToolSelect without one).
  int GetToolMode() const override;
  int GetSpareToolMode() const override;
  // An armed select tool (12, 27, 29 to 32) that follows no button goes back to idle: mode 10, the arrow,
  // the hover timer restarted.
  void ResetSelectTool() override;

  // --- the tools' timers (0 hover, 1 hold, 4 overlap) ---
  void StartTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool IsTimerRunning(int id) const;
  // The running timers' ids, in increasing order.
  std::vector<int> RunningTimers() const;

  // --- selection queries (kind masks as ObjKind bits) ---
  // Selected objects of the edit cell whose kind is in the mask; -1 without document or edit cell.
  int CountSelectedOfKinds(int kinds) const;
  // The first selected object, in selection order, of a kind in the mask; null when none.
  CObj* FirstSelectedOfKinds(int kinds) const;
  // Snapping on, a snap distance, and exactly one object selected, a rectangle, polygon, path, circle or
  // ellipse.
  bool IsObjectSnapActive() const;
  // The translation that lands the moved object (a shifted copy of the one selected object) on the
  // nearest shown unselected object within the snap distance: 1 and (dx, dy), else 0.
  int SnapToObject(const CObj* moved, int32_t* dx, int32_t* dy);
  // True when the selected objects the view would draw, counting the visible contents of instances shown
  // in detail, exceed 200 (counting stops at 201).
  bool DrawSelectedInstanceContents(const CCell* cell) const;

  // --- CCommandView ---
  Point GetReferencePoint() const override { return reference_; }
  CCell* GetEditCell() const override;
  CCellDoc* GetDocument() const override { return doc_; }
  // View levels: the level is 0 up to the top cell's depth; a step at its limit warns. Every call enters
  // the window's top cell again in the dependent lists of the cells it draws (all of them for AllDetail).
  bool HasViewLevels() const override { return true; }
  int GetViewLevel() const override { return view_level_; }
  bool IsAllDetail() const override { return all_detail_; }
  int MoreDetail() override;
  int LessDetail() override;
  int TopLevel() override;
  int AllDetail() override;
  // Edit in place over the view's stack: the window titled "top [edit]", the entered cell's children
  // snapshotted, the tool's point carried into the new edit cell, the edit cell's rulers loaded.
  int EditPlaceDown() override;
  int EditPlaceUp() override;
  int EditPlaceTop() override;
  int SetEditLevel(int level) override;
  int GetEditInPlaceDepth() const override { return edit_in_place_.GetLevelCount(); }
  // With a level open: appends the top cell's name and each level's cell name, outermost first; 1.
  // Without one 0 and nothing appended.
  int GetEditInPlaceCellNames(std::vector<std::string>* names) const;
  // The client pixel of the last right-button release (the context menu's point); x < 0 when none.
  platform::PixPoint MenuPoint() const { return menu_point_; }
  void SetMenuPoint(const platform::PixPoint& p) { menu_point_ = p; }
  // --- CDocView ---
  bool IsToolIdle() const override { return !tool_ || tool_->IsIdle(); }

 private:
  void ApplyMapping(const ViewMapping& m);
  void UpdateScrollBars();
  void InvalidateAll();
  void RenderToBackBuffer(const platform::PixRect& clip);
  void ResizeBackBuffer();
  void FinishPaint(bool aborted);
  // After the first picture of a cell whose journal file is waiting: asks, once the paint returned,
  // whether to replay it (the journal's own question), then redraws the whole window.
  void OfferJournalReplay();
  class DrawHost;
  void ShiftBuffer(int64_t x, int64_t y);
  int32_t Snap(int32_t v, double scale_um) const;
  // Every entry from outside (events, paints, tool changes) holds one: a tool replaced meanwhile is
  // freed only when the outermost scope ends, so no caller is left inside a deleted tool.
  class EventScope {
   public:
    explicit EventScope(CCellView* view) : view_(view) { ++view_->event_depth_; }
    ~EventScope() { view_->EndEvent(); }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

   private:
    CCellView* view_;
  };
  void EndEvent();
  void RetireTool(std::unique_ptr<CViewTool> tool);
  void ClearReferencePoint();
  void PaintBackBuffer(const platform::PixRect& update);
  void PresentPaint(const platform::PixRect& update);
  void EnsureMarkSource();
  void MarkPending(const platform::PixRect& rect);
  void RouteRelease(bool right, int flags, int x, int y);
  void SetRulerFlag(bool* flag, bool on);
  // Enters the top cell in the dependent lists down to `depth` levels and along the open levels.
  void RegisterDependents(int depth);
  // After the edit level changed: the dependent lists and the window title.
  void FollowEditLevel();
  // The context menu of the release, when the select tool takes one: false when the release ends here.
  bool OfferContextMenu(int x, int y);
  struct GravityLists;

  CCellDoc* doc_;
  const CEditorSettings* settings_;
  CViewWindow* window_ = nullptr;
  const CLayerServices* layers_ = nullptr;
  std::unique_ptr<DrawHost> draw_host_;
  std::unique_ptr<CCellDrawer> drawer_;
  std::unique_ptr<CViewMarkSource> mark_source_;
  uint64_t view_id_ = 0;
  bool last_aborted_ = false;
  bool incomplete_shown_ = false;
  int64_t last_items_ = 0;

  ViewMapping map_;
  int32_t client_w_ = 0, client_h_ = 0;
  int resize_mode_ = kResizeNormal;
  double line_scroll_fraction_ = 0.1;
  Rect scroll_extent_{0, 0, 0, 0};
  Rect scroll_area_{0, 0, 0, 0};
  bool h_shifted_ = false, v_shifted_ = false;
  bool scroll_allowed_ = true;
  bool rebuild_ = true;
  bool full_redraw_ = false;
  bool partial_redraw_ = false;
  bool pan_pending_ = false;
  bool first_paint_ = true;
  // A zoom asked for before the first picture, which then takes its place.
  bool has_initial_area_ = false;
  Rect initial_area_{};
  int32_t brush_x_ = 0, brush_y_ = 0;
  int view_level_ = 0;
  bool all_detail_ = false;
  platform::PixPoint menu_point_{-1, -1};
  int view_edit_mode_ = 1;
  std::unique_ptr<CRulerList> rulers_;
  bool show_rulers_ = true, show_dimension_rulers_ = true, show_angle_rulers_ = false, show_number_rulers_ = true;
  bool ruler_angle_mode_ = false, ruler_started_ = false;
  bool saved_show_angle_rulers_ = false, saved_show_dimension_rulers_ = false;
  int wheel_rest_ = 0;
  Point reference_{kNoReferencePoint, kNoReferencePoint};
  CTransform edit_transform_;
  CTransform inverse_edit_transform_;
  CEditInPlaceStack edit_in_place_;
  ViewHistory history_;
  ScopeMarkerList markers_;
  std::unique_ptr<platform::Painter> buffer_;
  int32_t buffer_w_ = 0, buffer_h_ = 0;
  std::vector<platform::PixRect> strips_;
  platform::PixRect painting_clip_{};
  bool painting_ = false;
  bool painted_once_ = false;
  bool replay_posted_ = false;
  mutable CClipContext clip_;
  std::unique_ptr<CViewTool> tool_;
  std::unique_ptr<CViewTool> suspended_tool_;
  bool tool_suspended_ = false;
  std::vector<std::unique_ptr<CViewTool>> retired_;
  int event_depth_ = 0;
  const CViewTool* posted_cancel_ = nullptr;
  bool cancel_posted_ = false;
  int cursor_id_ = 0;
  int captures_ = 0, releases_ = 0;
  int mouse_flags_ = 0, mouse_x_ = 0, mouse_y_ = 0;
  bool shift_down_ = false, ctrl_down_ = false, alt_down_ = false;
  bool right_double_click_ = false;
  bool auto_pan_busy_ = false;
  bool auto_pan_pushed_ = false;
  std::unique_ptr<platform::Painter> image_;
  int32_t image_w_ = 0, image_h_ = 0;
  platform::PixRect pending_{};
  std::unique_ptr<GravityLists> gravity_;
  std::vector<int> timers_;
  int64_t snap_pairs_ = 0;
  // Expires with the view: tasks posted to the window check it.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
