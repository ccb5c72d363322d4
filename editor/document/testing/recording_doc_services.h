#pragma once
// Doubles of the document's seams that record what the document asked: repainted pixel rectangles,
// zooms, titles, status texts and real-time check requests. The view maps one database unit to
// `ppu` pixels with the world origin at the client's lower-left corner.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/db_services.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/technology/layer_def.h"

class CRecordingDocView : public CDocView {
 public:
  Rect VisibleWorldRect() const override { return visible; }
  int32_t ClientWidth() const override { return width; }
  int32_t ClientHeight() const override { return height; }
  double PixelsPerUnit() const override { return ppu; }
  int64_t ScrollX() const override { return scroll_x; }
  int64_t ScrollY() const override { return scroll_y; }
  bool IsEditingInPlace() const override { return editing_in_place; }
  CTransform EditToTop() const override { return edit_to_top; }
  CTransform TopToEdit() const override { return edit_to_top.Inverse(); }
  void InvalidatePixels(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    if (keep_records) invalidated.push_back(Rect{left, top, right, bottom});
  }
  void Redraw() override { ++redraws; }
  void SetNeedsRedraw(bool needs) override { needs_redraw = needs; }
  void ZoomToArea(const Rect& world) override {
    if (keep_records) zooms.push_back(world);
  }
  void SetViewArea(const Rect& world) override {
    visible = world;
    if (keep_records) areas.push_back(world);
  }
  int32_t SnapX(int32_t x) const override { return Snap(x, grid); }
  int32_t SnapY(int32_t y) const override { return Snap(y, grid); }
  int GetToolMode() const override { return tool_mode; }
  void ResetSelectTool() override { tool_mode = kToolSelect; }
  void FollowOriginMove(int32_t x, int32_t y) override {
    if (keep_records) origin_moves.push_back(Point{x, y});
  }
  Point GetReferencePoint() const override { return reference; }

  static int32_t Snap(int32_t v, int32_t step);

  Rect visible{0, 0, 100000, 100000};
  int32_t width = 1000;
  int32_t height = 1000;
  double ppu = 0.01;
  int64_t scroll_x = 0;
  int64_t scroll_y = 1000;
  int32_t grid = 100;
  bool editing_in_place = false;
  CTransform edit_to_top;
  int tool_mode = kToolSelect;
  Point reference{kNoReferencePoint, kNoReferencePoint};
  bool keep_records = true;  // off: the requests are answered, not kept (long scripted runs)
  std::vector<Rect> invalidated;  // left, top, right, bottom in pixels
  std::vector<Rect> zooms;
  std::vector<Rect> areas;  // SetViewArea
  std::vector<Point> origin_moves;
  int redraws = 0;
  bool needs_redraw = false;
};

// A layer pane over a fixed table: every layer selectable unless listed, datatypes by layer.
class CRecordingLayerPane : public CDocLayerPane {
 public:
  const LayerDef* GetLayerDef(int index) const override;
  bool IsLayerSelectable(int index) const override { return unselectable.count(index) == 0; }
  int GetCurrentLayer() const override { return current; }
  void SetDatatype(int layer, int datatype);
  // The layer's definition, made on first use.
  LayerDef& Def(int layer) { return defs_[layer]; }

  int current = 1;
  std::map<int, int> unselectable;

 private:
  std::map<int, LayerDef> defs_;
};

// The objects' settings: everything visible and selectable, redundant points always removed.
class CRecordingDbSettings : public CDbSettings {
 public:
  bool IsDatatypeVisible(int) const override { return true; }
  bool IsDatatypeSelectable(int) const override { return true; }
  bool IsKindVisible(int) const override { return true; }
  bool IsKindSelectable(int) const override { return true; }
  bool IncludeAll() const override { return include_all; }
  bool HideSlim() const override { return false; }
  int SlimSize() const override { return 0; }
  bool DisableRemoveRedundantPointsCheck() const override { return false; }
  bool include_all = false;
};

// The frame: installed as the document frame, the objects' frame and the cell events while it lives;
// opens documents on a recording view.
class CRecordingDocFrame : public CDocFrame, public CCellEvents, public CDbFrame {
 public:
  CRecordingDocFrame();
  ~CRecordingDocFrame() override;

  CProject* GetProject() const override { return project; }
  const CDocSettings* GetSettings() const override { return &settings; }
  const CDocLayerPane* GetLayerPane() const override { return &layers; }
  const CVectorFont* StrokeFont() const override { return font; }
  int GetIncludeAll() const override { return db_settings.include_all ? 1 : 0; }
  void SetIncludeAll(int on) override { db_settings.include_all = on != 0; }
  // One block for every document of the run, so a copy in one cell pastes into another.
  void SetClipboardData(const std::string& bytes) override { clipboard = bytes; }
  std::optional<std::string> GetClipboardData() const override { return clipboard; }
  CCellDoc* OpenCellWindow(CCell* cell) override;
  void CloseCellWindow(CCellDoc* doc) override;
  CCloseFlags& CloseFlags() override { return close_flags; }
  CPathOverrides& PathOverrides() override { return path_overrides; }
  int GetGravity() const override { return gravity; }
  void SetGravity(int on) override { gravity = on; }
  int GetSnapMode() const override { return snap_mode; }
  void SetSnapMode(int mode) override { snap_mode = mode; }
  void SetStatusText(int pane, const std::string& text) override { status[pane] = text; }
  void SetWindowTitle(CCellDoc* doc, const std::string& title) override { titles[doc] = title; }
  void QueueRtDrcArea(CCellDoc*, const Rect& area) override {
    if (keep_records) check_areas.push_back(area);
  }
  void QueueRtDrcObject(CCellDoc*, int32_t id) override {
    if (keep_records) check_objects.push_back(id);
  }
  void QueueRtDrcMove(CCellDoc*, const Rect& from, const Rect& to) override {
    if (!keep_records) return;
    check_areas.push_back(from);
    check_areas.push_back(to);
  }
  // CDbFrame.
  const CDbView* ActiveView() const override { return nullptr; }
  const CDbSettings* Settings() const override { return settings.db; }
  bool MeasureStrokeText(std::string_view, double*, double*) const override { return false; }
  // CCellEvents: the mark of every window on the cell follows the cell.
  void CellModifiedChanged(CCell* cell) override { CCellDoc::RefreshCellTitles(cell); }

  // The view of a document this frame opened, or null.
  CRecordingDocView* ViewOf(const CCellDoc* doc) const;
  const std::vector<CCellDoc*>& Open() const { return open_; }

  CProject* project = nullptr;
  CRecordingDbSettings db_settings;
  CDocSettings settings;
  CRecordingLayerPane layers;
  CCloseFlags close_flags;
  CPathOverrides path_overrides;
  const CVectorFont* font = nullptr;
  bool keep_records = true;  // passed on to the views it opens
  int gravity = 0;
  int snap_mode = 0;
  std::map<int, std::string> status;
  std::map<const CCellDoc*, std::string> titles;
  std::vector<Rect> check_areas;
  std::vector<int32_t> check_objects;
  std::optional<std::string> clipboard;

 private:
  CDocFrame* previous_frame_;
  CCellEvents* previous_events_;
  CDbFrame* previous_db_frame_;
  std::vector<CCellDoc*> open_;
  std::map<const CCellDoc*, CRecordingDocView*> views_;
};
