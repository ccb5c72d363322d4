#pragma once
// The drawing of a cell into a painter: layers stacked by priority with the selection on top, instances
// expanded to the view level or boxed with their names, cached instance pictures, labels in the stroke
// font, thin objects as lines or pixels, and the grid, origin and reference marks of the back buffer.
//
// The drawer is the database's cell view while it draws (the quad-tree walks call back its DrawObject and
// DrawSlimMark); the mapping and everything else of the view comes through CDrawHost, so the drawing
// needs no window.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/database/db_cell_view.h"
#include "editor/database/quad_tree.h"
#include "editor/database/transform.h"
#include "editor/frame/drawing/instance_image_cache.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/drawing/layout_painter.h"
#include "editor/frame/drawing/view_marks.h"
#include "platform/base/painter.h"

class CBoundary;
class CBox;
class CCell;
class CEditorSettings;
class CInstance;
class CPath;
class CProject;
class CText;

// What the drawing reads of the view it draws for.
class CDrawHost {
 public:
  virtual ~CDrawHost() = default;
  // The view's mapping (pixels per unit, 64-bit pixel origin), its database settings and clip buffers.
  virtual const CDbCellView& MappingView() const = 0;
  virtual const CEditorSettings* EditorSettings() const = 0;
  virtual const CLayerServices* Layers() const = 0;
  virtual CProject* Project() const = 0;
  virtual CCell* TopCell() const = 0;
  virtual Rect ViewArea() const = 0;
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
  // Instances are expanded this many levels below the top cell.
  virtual int ViewLevel() const = 0;
  virtual bool AllDetail() const { return false; }
  // 1 normal, 2 view-edit.
  virtual int ViewEditMode() const { return 1; }
  virtual int EditLevelCount() const { return 0; }
  // The instance path (ids from the top cell down) is that of an open edit-in-place level.
  virtual bool IsEditPath(const std::vector<int32_t>& /*path*/) const { return false; }
  virtual bool EditStackHasCell(const std::string& /*name*/) const { return false; }
  virtual const CTransform& EditTransform() const = 0;
  // (0x80000000, 0x80000000) when none is set.
  virtual Point ReferencePoint() const = 0;
  // The pattern phase of stipples, which moves with every pan.
  virtual platform::PixPoint BrushOrigin() const = 0;
  // The current tool drags the selection: the back buffer leaves the edit cell's selection out.
  virtual bool ToolDragsSelection() const { return false; }
  // Ids (ascending) of selected edit-cell objects the current tool draws itself: the picture leaves them
  // out. Null: none.
  virtual const std::vector<int32_t>* HeldObjectIds() const { return nullptr; }
};

// One record of the cells the picture drew: the loader keeps these in memory as long as it can.
struct DrawnCell {
  CCell* cell = nullptr;
  double time = 0;
};

class CCellDrawer : public CDbCellView {
 public:
  explicit CCellDrawer(const CDrawHost* host);
  ~CCellDrawer() override;
  CCellDrawer(const CCellDrawer&) = delete;
  CCellDrawer& operator=(const CCellDrawer&) = delete;

  // Redraws `rect` of the back buffer: the cell (the view's top cell, or the given one), then grid and
  // origin. Nothing when the rectangle is empty, no project is open or an abort is pending. Returns the
  // painter's count of items.
  int64_t RenderToBackBuffer(platform::Painter* back, const platform::PixRect& rect, CCell* cell = nullptr);

  // One drawing of `cell` at `level` below the drawing's top cell through `placement`. The world clip
  // culls what cannot be seen; image mode culls nothing.
  void DrawCell(CLayoutPainter& painter, CCell* cell, const Rect& clip, int level, const CTransform& placement,
                bool image_mode, bool highlight);
  void DrawGridAndOrigin(platform::Painter& dc, const Rect& clip);
  // The same in the edit cell's frame while an edit-in-place level is open: the grid points and the
  // origin cross turn, mirror and scale with the edit cell.
  void DrawGridAndOriginInPlace(platform::Painter& dc, const Rect& clip);
  void DrawReferencePointMarker(CLayoutPainter& painter);

  // The world rectangle of the visible area grown by 3 pixels, which polygons and lines are clipped to.
  Rect DrawingClipRect() const;
  // Reads the view's mapping again (a paint does it first).
  void SyncMapping();

  // --- what the view's dialogs and checkers add (null: nothing) ---
  void SetMarkSource(CViewMarkSource* source) { mark_source_ = source; }
  CViewMarkSource* MarkSource() const { return mark_source_; }
  // Onto the window after every paint: the measure dialogs' point markers, the edit-vertex markers while
  // `edit_vertex_tool` (that tool is current), and the cross-section cut line.
  void DrawWindowMarks(platform::Painter& dc, bool edit_vertex_tool);
  void DrawMeasureMarkers(platform::Painter& dc);
  void DrawEditVertexMarkers(platform::Painter& dc);
  void DrawCutLine(platform::Painter& dc);
  // The pixel row (horizontal cut) or column (vertical) the cut line was last drawn at.
  int32_t CutLinePosition() const { return cut_line_; }

  // --- instance pictures ---
  CInstanceImageCache& ImageCache() { return cache_; }
  void InvalidateInstanceImages(const std::string& cell_name) { cache_.Invalidate(cell_name); }

  // --- the cells the picture drew ---
  // Starts a paint at `time` seconds: the drawn marks of the last paint no longer count.
  void BeginPaint(double time);
  // Every record of a cell drawn in this paint gets the paint's time.
  void RefreshDrawnTimes();
  void NoteCellDrawn(CCell* cell);
  bool WasDrawnThisPaint(const CCell* cell) const;
  const std::vector<DrawnCell>& DrawnCells() const { return drawn_; }
  void ForgetCell(const CCell* cell);
  int64_t MinorGridStep() const { return grid_step_cache_; }

  // --- CDbView / CDbCellView: the view's mapping, and the hooks of the tree walks ---
  const CDbSettings* Settings() const override { return host_->MappingView().Settings(); }
  double PixelsPerUnit() const override { return ppu_; }
  int64_t ScrollX() const override { return ox_; }
  int64_t ScrollY() const override { return oy_; }
  Rect DeviceClipRect() const override { return host_->MappingView().DeviceClipRect(); }
  CClipContext& ClipContext() const override { return host_->MappingView().ClipContext(); }
  double DisplayAngle() const override { return host_->MappingView().DisplayAngle(); }
  int DisplayLevel() const override { return host_->MappingView().DisplayLevel(); }
  int32_t AreaWidth() const override { return host_->ClientWidth(); }
  int32_t AreaHeight() const override { return host_->ClientHeight(); }
  void DrawObject(platform::Painter* dc, const CObj& object, const CTransform& placement, int level,
                  int selected) const override;
  int DrawSlimMark(platform::Painter* dc, const CObj& object, const CTransform& placement) const override;
  int EditInPlaceLevelCount() const override { return host_->EditLevelCount(); }
  bool ArefOption() const override;

  // The overlays' labels (verification messages): a label drawn as the layout's are, under the identity
  // placement.
  void DrawOverlayLabel(CLayoutPainter& p, const CText& text) { DrawLabel(p, text, CTransform()); }
  // A system colour of the layer list (the error colour of the overlays); red without a list.
  platform::Color SystemColour(int kind) const;

  // --- pieces, public for tests ---
  // The slim size in pixels.
  int SlimSize() const;
  int WorldRectToPixels(platform::PixRect* out, const Rect& world) const;
  int32_t PixelX(int64_t x) const;
  int32_t PixelY(int64_t y) const;
  platform::PixPoint ToPixel(const Point& p) const { return {PixelX(p.x), PixelY(p.y)}; }

 private:
  // A selected object met by the walk of the layer in priority slot `slot`, drawn in the selected pass.
  struct Deferred {
    int slot;
    const CObj* object;
  };
  struct Context {
    CLayoutPainter* painter = nullptr;
    Rect clip{};
    bool image_mode = false;
    bool highlight = false;
    // While set, the walk's selected objects (every object with `defer_all`) wait in this list.
    std::vector<Deferred>* defer = nullptr;
    int defer_slot = 0;
    bool defer_all = false;
    // While set, selected objects with these ids are not drawn (the edit level's selected pass).
    const std::vector<int32_t>* held = nullptr;
  };
  class ContextScope;

  void DrawCellAt(CLayoutPainter& p, CCell* cell, const Rect& clip, int level, const CTransform& t);
  void DrawTreePass(CLayoutPainter& p, const CQuadTree* tree, CCell* cell, int level, const CTransform& t, int state,
                    int all);
  void DrawObjectNow(CLayoutPainter& p, const CObj& o, const CTransform& t, int level, int selected);
  bool IsHeld(const CObj& o) const;
  // The frame is unloading cells (its unload-all mode).
  static bool UnloadingCells();
  // The instances VisitTransformed gathered into the cell's list, in its order: those whose selection
  // state is `state` (every one with `all`).
  void DrawCollectedInstances(CLayoutPainter& p, CCell* cell, int level, const CTransform& t, int state, int all);
  // The selected objects of a hidden layer's tree, for the selected pass.
  void CollectSelected(const CQuadTree* tree, int slot, const CTransform& t, int level);
  int DrawSlimObject(CLayoutPainter& p, const CObj& o, const CTransform& t) const;
  bool KindVisible(int flag) const;

  // Object painters.
  void DrawRectangle(CLayoutPainter& p, const CObj& box, const LayDrawInfo& rec, const CTransform& t);
  void DrawPolygon(CLayoutPainter& p, const CBoundary& b, const LayDrawInfo& rec, const CTransform& t, bool gate);
  void DrawPath(CLayoutPainter& p, const CPath& path, const LayDrawInfo& rec, const CTransform& t);
  void DrawRound(CLayoutPainter& p, const CBoundary& b, Point centre, int flag, const LayDrawInfo& rec,
                 const CTransform& t);
  void DrawLabel(CLayoutPainter& p, const CText& text, const CTransform& t);
  void DrawPinText(CLayoutPainter& p, const CObj& pin, const CTransform& t);
  // Points mapped to pixels, clipped unless in image mode (closed as a polygon, else as a polyline).
  const std::vector<platform::PixPoint>& MapPoints(const Point* pts, int n, const CTransform& t, bool closed);
  void DrawMark(CLayoutPainter& p, platform::PixPoint c);
  void DrawBoxOutline(CLayoutPainter& p, const Rect& box, const CTransform& composed);
  void DrawOutline4(CLayoutPainter& p, const Rect& box, const CTransform& composed);

  // Instances.
  void DrawInstance(CLayoutPainter& p, const CInstance& inst, const CTransform& t, int level);
  void DrawMissingInstance(CLayoutPainter& p, const CInstance& inst, const CTransform& t);
  void DrawInstanceContents(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& composed,
                            int level);
  void DrawInstanceBox(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& t,
                       const CTransform& composed);
  void DrawArrayContents(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& composed, int level);
  void DrawArrayBoxes(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& t,
                      const CTransform& composed);
  void DrawSlimArray(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& t,
                     const CTransform& composed, bool expand);
  void DrawInstanceName(CLayoutPainter& p, const CInstance& inst, const CTransform& t);
  bool VisibleElements(const CInstance& inst, const Rect& cell_box, const CTransform& composed, int* c0, int* c1,
                       int* r0, int* r1) const;
  const CInstanceImage* LookupImage(const CInstance& inst, CCell* cell, int depth, const CTransform& composed,
                                    int width, int height);
  void PixelSize(const Rect& mapped, int64_t* w, int64_t* h) const;
  // Grid dots and major marks over `clip` (the grid's own frame) at `scale` pixels per unit; through
  // `edit` into the view when given.
  void DrawGridPoints(platform::Painter& dc, const Rect& clip, double scale, platform::Color colour,
                      const CTransform* edit);
  // The 5 x 5 pixel square of a dialog's point (micrometres in the edit cell).
  void DrawPointSquare(platform::Painter& dc, const MarkerPoint& p);
  const platform::Pen* MarkerPen() const;

  const CDrawHost* host_;
  double ppu_ = 0;
  int64_t ox_ = 0, oy_ = 0;
  Context ctx_;
  int view_level_ = 0;
  std::vector<int32_t> instance_path_;
  std::vector<const CCell*> cell_path_;
  std::unordered_map<const CCell*, CIdMarks> marks_;
  std::vector<platform::PixPoint> points_;
  // Per depth of the drawing path: the selected objects waiting for their pass.
  // (A deque: a nested drawing adding a depth leaves the outer lists in place.)
  std::deque<std::vector<Deferred>> deferred_;
  CInstanceImageCache cache_;
  bool line_or_dot_ = true;
  int64_t grid_step_cache_ = 0;
  Rect drawing_clip_{};
  CViewMarkSource* mark_source_ = nullptr;
  int32_t cut_line_ = 0;
  std::vector<platform::PixPoint> grid_points_;
  std::vector<MarkerPoint> marker_points_;
  bool rendering_ = false;

  std::vector<DrawnCell> drawn_;
  struct DrawnEntry {
    size_t index = 0;
    uint64_t paint = 0;
  };
  std::unordered_map<const CCell*, DrawnEntry> drawn_index_;
  uint64_t paint_id_ = 0;
  double paint_time_ = 0;
  double last_drawn_time_ = 0;
};
