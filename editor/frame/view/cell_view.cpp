#include "editor/frame/view/cell_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/quad_tree.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"

CCellView::CCellView(CCellDoc* doc, const CEditorSettings* settings)
    : doc_(doc), settings_(settings), edit_in_place_(this) {
  tool_ = MakeMouseTool(this, kToolModeSelect);
  if (doc_) doc_->AttachView(this);
}

CCellView::~CCellView() {
  // Tools erase their feedback through the view: they go while it is whole.
  if (suspended_tool_) suspended_tool_->Release();
  suspended_tool_.reset();
  if (tool_) tool_->Release();
  tool_.reset();
  if (window_) window_->KillTimer(kAutoPanTimer);
  if (doc_ && doc_->GetCellView() == this) doc_->AttachView(nullptr);
}

void CCellView::SetPalette(ViewPalette palette) {
  palette_ = std::move(palette);
  Redraw(false);
}

CCell* CCellView::TopCell() const { return doc_ ? doc_->GetTopCell() : nullptr; }
CCell* CCellView::GetEditCell() const { return doc_ ? doc_->GetEditCell() : nullptr; }

void CCellView::SetEditCell(CCell* cell) {
  if (doc_) doc_->SetEditCell(cell);
}

CInstance* CCellView::FirstSelectedInstance() {
  CCell* cell = GetEditCell();
  if (!cell) return nullptr;
  const CSelection& selection = cell->Selection();
  for (int i = 0; i < selection.GetSize(); ++i)
    if (CObj* o = selection.GetAt(i); o && o->GetKind() == kKindInstance) return static_cast<CInstance*>(o);
  return nullptr;
}

bool CCellView::IsModified() { return doc_ && doc_->IsModified(); }
int CCellView::ConfirmSaveBeforeEip() { return doc_ ? doc_->ConfirmSaveBeforeEditInPlace() : 1; }
int CCellView::CloseCell() { return doc_ ? doc_->CloseCell() : 1; }

void CCellView::SetPlacement(const CTransform& placement, const CTransform& inverse) {
  edit_transform_ = placement;
  inverse_edit_transform_ = inverse;
}
const CDbSettings* CCellView::Settings() const { return settings_ ? settings_->Db() : nullptr; }

void CCellView::ApplyMapping(const ViewMapping& m) { map_ = m; }

void CCellView::InvalidateAll() {
  if (window_) window_->Invalidate(nullptr);
}

void CCellView::UpdateScrollBars() {
  CCell* top = TopCell();
  if (!top) return;
  scroll_extent_ = ScrollExtentOfCell(top->GetBox(), top->GetNextObjectId() >= 1);
  scroll_area_ = map_.area;
  if (window_) window_->SetScrollBars(ComputeScrollBars(scroll_extent_, scroll_area_));
}

Rect CCellView::SetViewArea(Rect& area) {
  const Rect before = map_.area;
  ApplyMapping(FitAreaToClient(&area, client_w_, client_h_));
  UpdateScrollBars();
  return before;
}

void CCellView::FitCellInitially() {
  CCell* top = TopCell();
  Rect area = ScaleRectAboutCenter(FitBoxOfCell(top ? top->GetBox() : Rect{0, 0, 0, 0}), 1.1);
  SetViewArea(area);
  scroll_allowed_ = true;
  first_paint_ = false;
  view_level_ = settings_ && settings_->DetailInstance ? settings_->Level : 0;
  if (window_) window_->StartTimer(kAutoPanTimer, 200);
}

void CCellView::RecomputeViewForSize(int32_t width, int32_t height) {
  map_.area = AreaForNewClientSize(map_.area, client_w_, client_h_, width, height, map_.units_per_pixel,
                                   resize_mode_ != kResizeNormal);
  ComputeOrigin(&map_);
  client_w_ = width;
  client_h_ = height;
  UpdateScrollBars();
}

void CCellView::OnSize(int size_type, int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (first_paint_) {
    client_w_ = width;
    client_h_ = height;
    return;
  }
  const int64_t ox = map_.origin_x, oy = map_.origin_y;
  RecomputeViewForSize(width, height);
  if (size_type == 0 || size_type == 2) {
    brush_x_ = BrushPhase(brush_x_, ox - map_.origin_x);
    brush_y_ = BrushPhase(brush_y_, map_.origin_y - oy);
  }
  rebuild_ = full_redraw_ = true;
  InvalidateAll();
}

void CCellView::OnScroll(bool horizontal, int code, int position) {
  if (!scroll_allowed_) return;
  const int32_t w = horizontal ? client_w_ : client_h_;
  int64_t d = 0;
  switch (code) {
    case kLineUp: d = RoundToInt(w * line_scroll_fraction_); break;
    case kLineDown: d = -RoundToInt(w * line_scroll_fraction_); break;
    case kPageUp: d = w; break;
    case kPageDown: d = -w; break;
    case kThumbTrack: {
      const int64_t p = horizontal ? ThumbToPanX(scroll_extent_, scroll_area_, position)
                                   : ThumbToPanY(scroll_extent_, scroll_area_, position);
      d = RoundToInt(double(p) * map_.pixels_per_unit);
      break;
    }
    default: return;
  }
  if (horizontal)
    PanBy(d, 0);
  else
    PanBy(0, d);
}

void CCellView::OnMouseWheel(int delta) {
  if (delta == 0) return;
  if (std::abs(delta) < 120) {
    wheel_rest_ += delta;
    if (std::abs(wheel_rest_) < 120) return;
    delta = wheel_rest_;
  }
  wheel_rest_ = 0;
  OnScroll(false, delta > 0 ? kLineUp : kLineDown, 0);
}

void CCellView::PanBy(int64_t x, int64_t y) {
  LimitPan(map_.area, map_.units_per_pixel, &x, &y);
  PushViewHistory();
  if (pan_pending_) return;
  pan_pending_ = rebuild_ = true;
  Rect area = PannedArea(map_.area, map_.units_per_pixel, x, y);
  SetViewArea(area);
  if (x == 0 && y == 0) {
    pan_pending_ = false;
    return;
  }
  if (!buffer_ || std::abs(x) >= buffer_w_ || std::abs(y) >= buffer_h_) {
    // Nothing of the old picture stays on screen.
    pan_pending_ = false;
    full_redraw_ = true;
    InvalidateAll();
    return;
  }
  ShiftBuffer(x, y);
}

void CCellView::ShiftBuffer(int64_t x64, int64_t y64) {
  const int32_t x = int32_t(x64), y = int32_t(y64), w = buffer_w_, h = buffer_h_;
  if (x != 0) {
    buffer_->CopyArea(x > 0 ? platform::PixRect{0, 0, w - x, h} : platform::PixRect{-x, 0, w, h}, x, 0);
    brush_x_ = BrushPhase(brush_x_, x);
    h_shifted_ = true;
  }
  if (y != 0) {
    buffer_->CopyArea(y > 0 ? platform::PixRect{0, 0, w, h - y} : platform::PixRect{0, -y, w, h}, 0, y);
    brush_y_ = BrushPhase(brush_y_, y);
    v_shifted_ = true;
  }
  if (window_) window_->ShowBackBuffer();
  if (x != 0) InvalidateStrip(x > 0 ? platform::PixRect{0, 0, x + 1, h} : platform::PixRect{w + x - 1, 0, w, h});
  if (y != 0) InvalidateStrip(y > 0 ? platform::PixRect{0, 0, w, y + 1} : platform::PixRect{0, h + y - 1, w, h});
}

void CCellView::InvalidateStrip(const platform::PixRect& r) {
  partial_redraw_ = true;
  const platform::PixRect grown{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
  if (window_) window_->Invalidate(&grown);
}

void CCellView::ZoomByFactor(double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  PushViewHistory();
  rebuild_ = full_redraw_ = true;
  Rect area = ClampToWorldLimit(ScaleRectAboutCenter(map_.area, 1.0 / factor));
  SetViewArea(area);
  InvalidateAll();
}

void CCellView::ZoomToArea(const Rect& world) {
  PushViewHistory();
  rebuild_ = full_redraw_ = true;
  // Limited as a zoom by a factor is, so that a typed area cannot walk past the world's edge.
  Rect area = ClampToWorldLimit(NormalizedRect(world));
  SetViewArea(area);
  InvalidateAll();
}

void CCellView::ZoomFit() {
  PushViewHistory();
  rebuild_ = full_redraw_ = true;
  CCell* cell = GetEditCell();
  const Rect raw = cell ? cell->GetBox() : Rect{0, 0, 0, 0};
  Rect box = FitBoxOfCell(raw);
  if (!IsEmptyCellBox(raw)) box = edit_transform_.MapRect(box);
  Rect area = ScaleRectAboutCenter(box, 1.1);
  SetViewArea(area);
  InvalidateAll();
}

void CCellView::ViewPrevious() {
  if (auto r = history_.Back(map_.area)) {
    rebuild_ = full_redraw_ = true;
    SetViewArea(*r);
    InvalidateAll();
  }
}

void CCellView::ViewNext() {
  if (auto r = history_.Forward()) {
    rebuild_ = full_redraw_ = true;
    SetViewArea(*r);
    InvalidateAll();
  }
}

void CCellView::NextScopeMarker() {
  const auto r = markers_.After(map_.area);
  if (!r || *r == map_.area) return;
  PushViewHistory();
  rebuild_ = full_redraw_ = true;
  Rect area = *r;
  SetViewArea(area);
  InvalidateAll();
  // The marker itself, so that the next step finds it in the list.
  map_.area = *r;
}

void CCellView::PreviousScopeMarker() {
  const auto r = markers_.Before(map_.area);
  if (!r || *r == map_.area) return;
  PushViewHistory();
  rebuild_ = full_redraw_ = true;
  Rect area = *r;
  SetViewArea(area);
  InvalidateAll();
  map_.area = *r;
}

void CCellView::Redraw(bool /*clear_images*/) {
  rebuild_ = full_redraw_ = true;
  InvalidateAll();
}

void CCellView::InvalidatePixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const platform::PixRect r{std::min(left, right), std::min(top, bottom), std::max(left, right),
                            std::max(top, bottom)};
  if (window_) window_->Invalidate(&r);
}

void CCellView::Paint(const platform::PixRect& update) {
  pan_pending_ = false;
  if (first_paint_) FitCellInitially();
  if (client_w_ <= 0 || client_h_ <= 0) return;
  if (!buffer_ || buffer_w_ != client_w_ || buffer_h_ != client_h_) {
    buffer_ = window_ ? window_->NewBackBuffer(client_w_, client_h_) : nullptr;
    buffer_w_ = buffer_ ? client_w_ : 0;
    buffer_h_ = buffer_ ? client_h_ : 0;
    rebuild_ = full_redraw_ = true;
  }
  if (!buffer_ || !rebuild_) return;
  platform::PixRect clip = full_redraw_ ? platform::PixRect{0, 0, client_w_, client_h_} : update;
  // A shifted picture repaints its strips across the whole client.
  if (!full_redraw_ && h_shifted_) clip.top = 0, clip.bottom = client_h_;
  if (!full_redraw_ && v_shifted_) clip.left = 0, clip.right = client_w_;
  clip = clip.Intersected({0, 0, client_w_, client_h_});
  if (!clip.IsEmpty()) RenderToBackBuffer(clip);
  rebuild_ = full_redraw_ = partial_redraw_ = false;
  h_shifted_ = v_shifted_ = false;
}

Rect CCellView::DeviceClipRect() const {
  if (painting_) return {painting_clip_.left, painting_clip_.top, painting_clip_.right, painting_clip_.bottom};
  return {0, 0, client_w_, client_h_};
}

void CCellView::RenderToBackBuffer(const platform::PixRect& clip) {
  platform::Painter* dc = buffer_.get();
  painting_ = true;
  painting_clip_ = clip;
  dc->ResetClip();
  dc->ClipRect(clip, platform::ClipMode::kReplace);
  dc->FillRect(clip, platform::Brush{platform::BrushStyle::kSolid, palette_.background, {}});
  dc->SetBrush(platform::Brush{platform::BrushStyle::kNull, 0, {}});
  dc->SetBrushOrigin(brush_x_ & 15, brush_y_ & 15);
  if (CCell* top = TopCell()) {
    // The world area of the clip grown by 3 pixels.
    const Point a = map_.ToWorld(clip.left - 3, clip.bottom + 3), b = map_.ToWorld(clip.right + 3, clip.top - 3);
    const Rect world = NormalizedRect({a.x, a.y, b.x, b.y});
    CIdMarks marks;
    const CTransform identity;
    for (const ViewLayer& layer : palette_.layers) {
      const CQuadTree* tree = layer.visible ? top->GetLayerTree(layer.index) : nullptr;
      if (!tree) continue;
      dc->SetPen(layer.pen);
      marks.NewPass();
      tree->DrawTransformed(this, dc, world, &marks, identity, 0, 0, 0, 1, 0);
    }
    if (const CQuadTree* instances = top->GetInstanceTree()) {
      dc->SetPen(platform::Pen{platform::PenStyle::kSolid, 1, palette_.cellbound, false});
      marks.NewPass();
      instances->DrawTransformed(this, dc, world, &marks, identity, 0, 0, 0, 1, 0);
    }
  }
  dc->ResetClip();
  painting_ = false;
}

void CCellView::SetMouseTool(std::unique_ptr<CMouseTool> tool) {
  if (tool_) tool_->Release();
  tool_ = tool ? std::move(tool) : MakeMouseTool(this, kToolModeSelect);
}

void CCellView::SuspendToolFor(std::unique_ptr<CMouseTool> tool) {
  if (!tool) return;
  if (suspended_tool_) {
    // Only one tool waits: a second temporary tool replaces the first.
    tool_->Release();
    tool_ = std::move(tool);
    return;
  }
  suspended_tool_ = std::move(tool_);
  tool_ = std::move(tool);
  tool_suspended_ = true;
}

bool CCellView::RestoreSuspendedTool() {
  if (!suspended_tool_) return false;
  tool_->Release();
  tool_ = std::move(suspended_tool_);
  tool_suspended_ = false;
  return true;
}

void CCellView::NoteMouse(int flags, int x, int y) {
  mouse_flags_ = flags;
  mouse_x_ = x;
  mouse_y_ = y;
}

void CCellView::OnTimer(int id) {
  if (!tool_) return;
  switch (id) {
    case 0:
      if (tool_->Mode() == kToolModeSelect || tool_->Mode() == 27) tool_->OnTimer(0);
      break;
    case 1:
    case 4: tool_->OnTimer(id); break;
    case kAutoPanTimer:
      // The tool keeps panning while the mouse rests near an edge during a drag.
      if (tool_->IsTracking()) tool_->OnMouseMove(mouse_flags_, mouse_x_, mouse_y_);
      break;
    default: break;
  }
}

int32_t CCellView::Snap(int32_t v, double scale_um) const {
  const int64_t step = RoundToInt(scale_um * 1000.0);
  if (step <= 0) return v;
  const double q = std::round(double(v) / double(step));
  return SaturateToInt32(int64_t(q) * step);
}

int32_t CCellView::SnapX(int32_t x) const { return Snap(x, settings_ ? settings_->GscaleX : 0.1); }
int32_t CCellView::SnapY(int32_t y) const { return Snap(y, settings_ ? settings_->GscaleY : 0.1); }
