/*
 * Replaces the settings, view, frame, layer pane, project pane and shell that layout objects
 * consult, so tests run without the editor. The settings, view, frame and layer pane answer from
 * public fields that a test changes directly, while the project pane and shell record their calls
 * as text for comparison. ScopedFrame and ScopedLayerPane install a double as the global service
 * and put the previous one back on destruction. The doubles hold plain pointers to one another and
 * own none of them, so whatever a test links together must outlive its use.
 */
#pragma once
// Test doubles of the editor services the layout objects call.

#include <string_view>

#include "editor/database/db_services.h"
#include "geometry/clip_rect.h"

struct FakeSettings : CDbSettings {
  bool dt_visible = true, dt_selectable = true;
  // The list must name all 17 entries, because C++ sets omitted ones to false. The bound in the
  // two lookups has to match this size.
  bool kind_visible[17] = {true, true, true, true, true, true, true, true, true,
                           true, true, true, true, true, true, true, true};
  bool kind_selectable[17] = {true, true, true, true, true, true, true, true, true,
                              true, true, true, true, true, true, true, true};
  bool include_all = false, hide_slim = false, disable_rr = false;
  int slim = 2;

  // One switch answers for all datatypes; the number passed in is ignored.
  bool IsDatatypeVisible(int) const override { return dt_visible; }
  bool IsDatatypeSelectable(int) const override { return dt_selectable; }
  // A flag outside 0 to 16 counts as hidden instead of reading past the array.
  bool IsKindVisible(int f) const override { return f >= 0 && f < 17 && kind_visible[f]; }
  bool IsKindSelectable(int f) const override { return f >= 0 && f < 17 && kind_selectable[f]; }
  bool IncludeAll() const override { return include_all; }
  bool HideSlim() const override { return hide_slim; }
  int SlimSize() const override { return slim; }
  bool DisableRemoveRedundantPointsCheck() const override { return disable_rr; }
};

// One database unit per pixel unless set otherwise; device y = scroll_y - y.
struct FakeView : CDbView {
  // Null until a test sets it, so objects that ask the view for settings get none by default.
  const CDbSettings* settings = nullptr;
  double ppu = 1.0;
  int64_t scroll_x = 0, scroll_y = 0;
  Rect clip{-100000, -100000, 100000, 100000};
  double angle = 0;
  // Mutable because the const ClipContext() hands out a reference that callers may write to.
  mutable CClipContext ctx;

  const CDbSettings* Settings() const override { return settings; }
  double PixelsPerUnit() const override { return ppu; }
  int64_t ScrollX() const override { return scroll_x; }
  int64_t ScrollY() const override { return scroll_y; }
  Rect DeviceClipRect() const override { return clip; }
  CClipContext& ClipContext() const override { return ctx; }
  double DisplayAngle() const override { return angle; }
  int DisplayLevel() const override { return 0; }
};

// A stroke font of 1000 x 1000 units per character when `font` is set.
struct FakeFrame : CDbFrame {
  const CDbView* view = nullptr;
  const CDbSettings* settings = nullptr;
  bool font = false;
  const CDbView* ActiveView() const override { return view; }
  const CDbSettings* Settings() const override { return settings; }
  // "abc" measures 3000 by 1000, and empty text 0 by 0. Without a font it returns false and leaves
  // both outputs untouched; with one, both pointers must be valid.
  bool MeasureStrokeText(std::string_view text, double* w, double* h) const override {
    if (!font) return false;
    *w = 1000.0 * static_cast<double>(text.size());
    *h = text.empty() ? 0 : 1000;
    return true;
  }
};

// Must be a named local: a temporary would restore the previous frame at the end of its statement.
// Nested scopes unwind in reverse order, so each puts back the frame it found, and the installed
// frame has to live longer than the scope.
class ScopedFrame {
 public:
  explicit ScopedFrame(CDbFrame* f) : previous_(SetDbFrame(f)) {}
  ~ScopedFrame() { SetDbFrame(previous_); }

 private:
  CDbFrame* previous_;
};

#include "editor/database/db_frame_seams.h"

// Every layer visible and selectable unless switched off.
struct FakeLayerPane : CDbLayerPane {
  bool visible[256];
  bool selectable[256];
  // Sets the flags in a loop, since an initializer list would have to spell out all 256 values.
  FakeLayerPane() {
    for (int i = 0; i < 256; ++i) visible[i] = selectable[i] = true;
  }
  bool IsLayerVisible(int layer) const override { return layer >= 0 && layer < 256 && visible[layer]; }
  // A hidden layer is not selectable even when its own selectable flag is true.
  bool IsLayerSelectable(int layer) const override {
    return layer >= 0 && layer < 256 && visible[layer] && selectable[layer];
  }
};

// Follows the same rules of lifetime and nesting as ScopedFrame, for the layer pane.
class ScopedLayerPane {
 public:
  explicit ScopedLayerPane(CDbLayerPane* pane) : previous_(SetDbLayerPane(pane)) {}
  ~ScopedLayerPane() { SetDbLayerPane(previous_); }

 private:
  CDbLayerPane* previous_;
};

#include <string>
#include <vector>

#include "editor/database/cell.h"

// Records the project pane's tree edits as text ("add child top/leaf", "remove child -/leaf"), and the
// batches around them.
struct RecordingPane : CDbProjectPane {
  std::vector<std::string> calls;
  // Nested batches count once: Begin, Begin, End, End leaves batches at 1 and depth at 0. A depth
  // other than 0 at the end means the calls were not paired.
  int depth = 0, batches = 0;
  static std::string Name(CCell* c) { return c ? c->GetName() : "-"; }
  void BeginBatch() override {
    if (depth++ == 0) ++batches;
  }
  void EndBatch() override { --depth; }
  void AddCell(CCell* c) override { calls.push_back("add cell " + Name(c)); }
  void AddCellHierarchy(CCell* c) override { calls.push_back("add hierarchy " + Name(c)); }
  void AddChildCell(CCell* p, CCell* c) override { calls.push_back("add child " + Name(p) + "/" + Name(c)); }
  void RemoveCell(CCell* c) override { calls.push_back("remove cell " + Name(c)); }
  void RemoveCellChildren(CCell* c) override { calls.push_back("remove children " + Name(c)); }
  // The child comes first in the arguments here, unlike in AddChildCell, but the text is
  // parent/child in both.
  void RemoveChildCell(CCell* c, CCell* p) override { calls.push_back("remove child " + Name(p) + "/" + Name(c)); }
  void UpdateCellItem(CCell* c) override { calls.push_back("update " + Name(c)); }
  void ResetCellTree() override { calls.push_back("reset"); }
};

// Notes each request as "shown:cell". Both cells are dereferenced, so neither may be null.
struct RecordingShell : CDbShell {
  std::vector<std::string> dropped;
  void DropCellPictures(CCell* shown, CCell* cell) override {
    dropped.push_back(shown->GetName() + ":" + cell->GetName());
  }
};
