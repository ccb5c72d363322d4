#include "editor/frame/drawing/cell_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/database/box.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "editor/database/project_seams.h"
#include "editor/frame/settings/editor_settings.h"
#include "geometry/clip_rect.h"
#include "platform/base/abort_flag.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"

namespace {

using platform::PixPoint;
using platform::PixRect;

constexpr int32_t kNoPoint = int32_t(0x80000000);
// Pixels handed to the drawing layer stay within this, so far-away geometry never overflows it.
constexpr int64_t kPixelLimit = int64_t(1) << 30;

bool EmptyBox(const Rect& r) { return r.left > r.right || r.bottom > r.top; }

bool RightAngle(const CTransform& t) { return std::fmod(t.GetAngle(), 90.0) == 0.0; }

LayDrawInfo OutlineRecord() {
  LayDrawInfo r;
  r.filled = 0;
  r.fill_brush.style = platform::BrushStyle::kNull;
  return r;
}

CTransform Shifted(const CTransform& composed, int64_t x, int64_t y) {
  CTransform shift;
  shift.Translate(SaturateToInt32(x), SaturateToInt32(y));
  return CTransform::Compose(composed, shift);
}

bool ReadLineOrDot() {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  return profile.GetInt("SmallInstanceDraw", "EnableToLineOrDot", 1) != 0;
}

// The array's extent in its cell's frame: the cell box stretched by the spacings, towards the other
// side for a negative spacing.
Rect ArrayExtentOf(const CInstance& inst, const Rect& b) {
  int64_t l = b.left, r = b.right, bo = b.bottom, t = b.top;
  const int64_t cs = int64_t(inst.GetColumns() - 1) * inst.GetColumnSpacing();
  const int64_t rs = int64_t(inst.GetRows() - 1) * inst.GetRowSpacing();
  (cs >= 0 ? r : l) += cs;
  (rs >= 0 ? t : bo) += rs;
  return {SaturateToInt32(l), SaturateToInt32(bo), SaturateToInt32(r), SaturateToInt32(t)};
}

}  // namespace

// Saves the drawing context of a nested call and puts it back on every path out.
class CCellDrawer::ContextScope {
 public:
  ContextScope(CCellDrawer& d, const Context& c) : d_(d), saved_(d.ctx_) { d.ctx_ = c; }
  ~ContextScope() { d_.ctx_ = saved_; }

 private:
  CCellDrawer& d_;
  Context saved_;
};

CCellDrawer::CCellDrawer(const CDrawHost* host) : host_(host), line_or_dot_(ReadLineOrDot()) {}
CCellDrawer::~CCellDrawer() = default;

void CCellDrawer::SyncMapping() {
  const CDbCellView& v = host_->MappingView();
  ppu_ = v.PixelsPerUnit();
  ox_ = v.ScrollX();
  oy_ = v.ScrollY();
}

int32_t CCellDrawer::PixelX(int64_t x) const {
  return int32_t(std::clamp<int64_t>(RoundToInt(double(x) * ppu_) - ox_, -kPixelLimit, kPixelLimit));
}

int32_t CCellDrawer::PixelY(int64_t y) const {
  return int32_t(std::clamp<int64_t>(oy_ - RoundToInt(double(y) * ppu_), -kPixelLimit, kPixelLimit));
}

platform::Color CCellDrawer::SystemColour(int kind) const {
  const CLayerServices* layers = host_->Layers();
  return layers ? layers->GetSystemColor(kind) : platform::Rgb(255, 0, 0);
}

int CCellDrawer::SlimSize() const {
  const CEditorSettings* s = host_->EditorSettings();
  return s && s->HideSlim ? s->SlimSize : 2;
}

bool CCellDrawer::KindVisible(int flag) const {
  const CDbSettings* s = Settings();
  return !s || s->IsKindVisible(flag);
}

bool CCellDrawer::ArefOption() const {
  const CEditorSettings* s = host_->EditorSettings();
  return s && s->ArefOption;
}

Rect CCellDrawer::DrawingClipRect() const {
  const Rect a = host_->ViewArea();
  const double u = ppu_ > 0 ? 1.0 / ppu_ : 1.0;
  const int64_t w = host_->ClientWidth(), h = host_->ClientHeight();
  return NormalizedRect({SaturateToInt32(a.left + RoundToInt(-3 * u)), SaturateToInt32(a.top - RoundToInt((h + 3) * u)),
                         SaturateToInt32(a.left + RoundToInt((w + 3) * u)), SaturateToInt32(a.top - RoundToInt(-3 * u))});
}

// --- the cells the picture drew ---

void CCellDrawer::BeginPaint(double time) {
  ++paint_id_;
  if (!drawn_.empty()) last_drawn_time_ = drawn_.back().time;
  paint_time_ = time;
}

void CCellDrawer::NoteCellDrawn(CCell* cell) {
  auto [it, added] = drawn_index_.try_emplace(cell);
  if (it->second.paint == paint_id_ && !added) return;
  it->second.paint = paint_id_;
  if (added) {
    it->second.index = drawn_.size();
    drawn_.push_back({cell, paint_time_});
    return;
  }
  DrawnCell& record = drawn_[it->second.index];
  if (record.time != last_drawn_time_) record.time = paint_time_;
}

bool CCellDrawer::WasDrawnThisPaint(const CCell* cell) const {
  auto it = drawn_index_.find(cell);
  return it != drawn_index_.end() && it->second.paint == paint_id_;
}

void CCellDrawer::RefreshDrawnTimes() {
  for (DrawnCell& d : drawn_)
    if (WasDrawnThisPaint(d.cell)) d.time = paint_time_;
}

void CCellDrawer::ForgetCell(const CCell* cell) {
  auto it = drawn_index_.find(cell);
  if (it == drawn_index_.end()) return;
  const size_t i = it->second.index;
  drawn_index_.erase(it);
  drawn_.erase(drawn_.begin() + ptrdiff_t(i));
  for (size_t k = i; k < drawn_.size(); ++k) drawn_index_[drawn_[k].cell].index = k;
  marks_.erase(cell);
}

// --- the back buffer ---

int64_t CCellDrawer::RenderToBackBuffer(platform::Painter* back, const PixRect& rect, CCell* cell) {
  if (!back || rect.IsEmpty() || platform::PollAbort()) return 0;
  if (!cell) cell = host_->TopCell();
  const CLayerServices* layers = host_->Layers();
  if (!cell || !host_->Project() || !layers) return 0;
  SyncMapping();
  const int64_t ox = ox_, oy = oy_;
  const Point a = {SaturateToInt32(host_->ViewArea().left + RoundToInt((rect.left - 3) / ppu_)),
                   SaturateToInt32(host_->ViewArea().top - RoundToInt((rect.bottom + 3) / ppu_))};
  const Point b = {SaturateToInt32(host_->ViewArea().left + RoundToInt((rect.right + 3) / ppu_)),
                   SaturateToInt32(host_->ViewArea().top - RoundToInt((rect.top - 3) / ppu_))};
  const Rect world = NormalizedRect({a.x, a.y, b.x, b.y});
  if (cell->HasFlags(kCellSwapped)) cell->LoadKeeping(cell);
  int64_t items = 0;
  rendering_ = true;
  {
    CScreenPainter painter(back, rect, layers);
    painter.SetHatchOrigin(int(std::clamp<int64_t>(-ox, -kPixelLimit, kPixelLimit)),
                           int(std::clamp<int64_t>(oy, -kPixelLimit, kPixelLimit)));
    drawing_clip_ = DrawingClipRect();
    const bool view_edit = host_->ViewEditMode() == 2;
    DrawCell(painter, cell, world, 0, view_edit ? host_->EditTransform() : CTransform(), false, false);
    if (mark_source_ && !platform::PollAbort()) {
      mark_source_->DrawVerificationErrors(painter, world);
      mark_source_->DrawRealTimeDrcErrors(painter, world);
    }
    items = painter.ItemsDrawn();
  }
  rendering_ = false;
  if (host_->EditLevelCount() > 0)
    DrawGridAndOriginInPlace(*back, world);
  else
    DrawGridAndOrigin(*back, world);
  back->ResetClip();
  return items;
}

// --- cells ---

void CCellDrawer::DrawCell(CLayoutPainter& p, CCell* cell, const Rect& clip, int level, const CTransform& t,
                           bool image_mode, bool highlight) {
  if (!cell) return;
  if (level == 0 && cell_path_.empty()) {
    SyncMapping();
    if (!rendering_) drawing_clip_ = DrawingClipRect();
  }
  ContextScope scope(*this, Context{&p, clip, image_mode, highlight});
  DrawCellAt(p, cell, clip, level, t);
}

void CCellDrawer::DrawTreePass(CLayoutPainter& p, const CQuadTree* tree, CCell* cell, int level, const CTransform& t,
                               int state, int all) {
  tree->DrawTransformed(this, p.Surface(), ctx_.clip, &marks_[cell], t, level, ctx_.image_mode ? 1 : 0, state, all,
                        all ? 1 : state);
}

void CCellDrawer::DrawCellAt(CLayoutPainter& p, CCell* cell, const Rect& clip, int level, const CTransform& t) {
  (void)clip;
  if (!cell->HasFlags(kCellLoaded) && !cell->LoadKeeping(host_->TopCell())) return;
  NoteCellDrawn(cell);
  if (platform::PollAbort()) return;
  const CLayerServices* layers = host_->Layers();
  if (!layers || !layers->HasTechnology() || !p.IsValid()) return;
  marks_[cell].NewPass();
  // The held ids name objects of the edit level only: cells drawn below it never see them.
  struct HeldScope {
    const std::vector<int32_t>*& held;
    const std::vector<int32_t>* saved;
    ~HeldScope() { held = saved; }
  } held_scope{ctx_.held, ctx_.held};
  ctx_.held = nullptr;
  cell_path_.push_back(cell);
  struct PathPop {
    std::vector<const CCell*>& path;
    ~PathPop() { path.pop_back(); }
  } pop{cell_path_};
  const bool highlight = ctx_.highlight;

  CQuadTree* instances = cell->GetInstanceTree();
  // The cell may not be swapped out while its instances draw; allowed again on every way out.
  // While the project unloads cells, the instances in view are gathered first and drawn with those whose
  // cells are loaded ahead of the rest; the gathered list is emptied on every way out.
  const bool collect = instances && UnloadingCells();
  struct SwapGuard {
    CCell* cell;
    bool collected;
    ~SwapGuard() {
      if (!cell) return;
      if (collected) cell->VisibleInstances().RemoveAll();
      cell->SetSwapAllowed(1);
    }
  } swap_guard{instances ? cell : nullptr, collect};
  if (instances) {
    cell->SetSwapAllowed(0);
    if (collect) {
      cell->VisibleInstances().RemoveAll();
      instances->VisitTransformed(this, p.Surface(), cell, ctx_.clip, &marks_[cell], level, t,
                                  ctx_.image_mode ? 1 : 0);
      cell->SortVisibleInstances();
    }
    p.SelectSystemPen(highlight);
    if (collect)
      DrawCollectedInstances(p, cell, level, t, 0, highlight ? 1 : 0);
    else
      DrawTreePass(p, instances, cell, level, t, 0, highlight ? 1 : 0);
    p.RestoreTools();
  }
  const int* table = layers->GetLayerPriorityTable();
  const platform::PixPoint brush = host_->BrushOrigin();
  const bool dragging = host_->ToolDragsSelection() && level == host_->EditLevelCount();
  const bool selected_pass = !highlight && !dragging;
  const std::vector<int32_t>* held =
      selected_pass && level == host_->EditLevelCount() ? host_->HeldObjectIds() : nullptr;
  if (held && held->empty()) held = nullptr;
  // Each layer tree is walked once: unselected objects are drawn as they are met, selected ones wait for
  // the selected pass. An object lies in one node of one tree, so no walk meets it twice.
  const size_t depth = cell_path_.size() - 1;
  if (deferred_.size() <= depth) deferred_.resize(depth + 1);
  std::vector<Deferred>& waiting = deferred_[depth];
  waiting.clear();
  for (int slot = kPrioritySlots - 1; table && slot >= 0; --slot) {
    const int index = table[slot];
    if (index < 0 || index > 255) continue;
    if (platform::PollAbort()) break;
    const CQuadTree* tree = cell->GetLayerTree(index);
    const LayDrawInfo* rec = tree ? layers->GetLayerDisplay(index) : nullptr;
    if (!rec) continue;
    if (!rec->visible) {
      // A hidden layer still shows its selected objects.
      if (selected_pass) CollectSelected(tree, slot, t, level);
      continue;
    }
    if (highlight)
      p.SelectSystemPen(true);
    else
      p.SelectLayer(*rec, brush.x, brush.y, false);
    if (selected_pass) {
      ctx_.defer = &waiting;
      ctx_.defer_slot = slot;
      tree->DrawTransformed(this, p.Surface(), ctx_.clip, nullptr, t, level, ctx_.image_mode ? 1 : 0, 0, 1, 0);
      ctx_.defer = nullptr;
    } else {
      tree->DrawTransformed(this, p.Surface(), ctx_.clip, nullptr, t, level, ctx_.image_mode ? 1 : 0, 0,
                            highlight ? 1 : 0, highlight ? 1 : 0);
    }
    p.RestoreTools();
  }
  if (selected_pass) {
    if (instances) {
      p.SelectSystemPen(true);
      ctx_.held = held;
      if (collect)
        DrawCollectedInstances(p, cell, level, t, 1, 0);
      else
        DrawTreePass(p, instances, cell, level, t, 1, 0);
      ctx_.held = nullptr;
      p.RestoreTools();
    }
    // Top-most layer first: the walk above met the slots downwards, so the groups run backwards.
    size_t end = waiting.size();
    while (end > 0 && !platform::PollAbort()) {
      size_t begin = end;
      const int slot = waiting[end - 1].slot;
      while (begin > 0 && waiting[begin - 1].slot == slot) --begin;
      const LayDrawInfo* rec = layers->GetLayerDisplay(table[slot]);
      if (rec) {
        p.SelectLayer(*rec, brush.x, brush.y, true);
        for (size_t i = begin; i < end; ++i) {
          const CObj& o = *waiting[i].object;
          if (held && std::binary_search(held->begin(), held->end(), o.GetId())) continue;
          if (!DrawSlimObject(p, o, t)) DrawObjectNow(p, o, t, level, 1);
        }
        p.RestoreTools();
      }
      end = begin;
    }
  }
  waiting.clear();
  if (mark_source_) mark_source_->DrawResultHighlights(p, cell, ctx_.clip, t);
  if (level == 0 && !ctx_.image_mode) DrawReferencePointMarker(p);
}

bool CCellDrawer::UnloadingCells() {
  const CDbMemoryFrame* frame = DbMemoryFrame();
  return frame && frame->IsUnloadAllMode();
}

void CCellDrawer::DrawCollectedInstances(CLayoutPainter& p, CCell* cell, int level, const CTransform& t, int state,
                                         int all) {
  const CObjArray& list = cell->VisibleInstances();
  for (int i = 0; i < list.GetSize(); ++i) {
    const CObj* o = list[i];
    if (!o || (!all && o->GetSelected() != state)) continue;
    if (platform::PollAbort()) return;
    if (IsHeld(*o)) continue;
    DrawObjectNow(p, *o, t, level, all ? 1 : state);
  }
}

// --- the hooks of the tree walks ---

void CCellDrawer::DrawObject(platform::Painter* /*dc*/, const CObj& object, const CTransform& placement, int level,
                             int selected) const {
  // The walks hold the drawer as a const view; the drawing itself changes the drawer's own state.
  auto* self = const_cast<CCellDrawer*>(this);
  if (ctx_.painter && !IsHeld(object)) self->DrawObjectNow(*ctx_.painter, object, placement, level, selected);
}

bool CCellDrawer::IsHeld(const CObj& o) const {
  return ctx_.held && o.GetSelected() && std::binary_search(ctx_.held->begin(), ctx_.held->end(), o.GetId());
}

int CCellDrawer::DrawSlimMark(platform::Painter* /*dc*/, const CObj& object, const CTransform& placement) const {
  if (ctx_.defer && (object.GetSelected() || ctx_.defer_all)) {
    ctx_.defer->push_back({ctx_.defer_slot, &object});
    return 1;
  }
  return ctx_.painter ? DrawSlimObject(*ctx_.painter, object, placement) : 0;
}

void CCellDrawer::CollectSelected(const CQuadTree* tree, int slot, const CTransform& t, int level) {
  std::vector<Deferred>& waiting = deferred_[cell_path_.size() - 1];
  ctx_.defer = &waiting;
  ctx_.defer_slot = slot;
  ctx_.defer_all = true;
  tree->DrawTransformed(this, ctx_.painter ? ctx_.painter->Surface() : nullptr, ctx_.clip, nullptr, t, level,
                        ctx_.image_mode ? 1 : 0, 1, 0, 1);
  ctx_.defer_all = false;
  ctx_.defer = nullptr;
}

int CCellDrawer::DrawSlimObject(CLayoutPainter& p, const CObj& o, const CTransform& t) const {
  const int m = SlimSize();
  const Rect& b = o.GetBox();
  const int32_t x0 = std::min(b.left, b.right), x1 = std::max(b.left, b.right);
  const int32_t y0 = std::min(b.bottom, b.top), y1 = std::max(b.bottom, b.top);
  const double s = ppu_ * t.GetMagnification();
  const int64_t w = RoundToInt((double(x1) - x0) * s), h = RoundToInt((double(y1) - y0) * s);
  if (w > 2 && h > 2 && (w > m || h > m)) return 0;
  bool visible = true;
  switch (o.GetKind()) {
    case kKindBox:
    case kKindBoundary: visible = KindVisible(kKindFlagBD); break;
    case kKindPath: visible = KindVisible(kKindFlagPB) || KindVisible(kKindFlagPC); break;
    case kKindText: visible = KindVisible(kKindFlagTX); break;
    case kKindCircle: visible = KindVisible(kKindFlagCB); break;
    case kKindEllipse: visible = KindVisible(kKindFlagEB); break;
    case kKindInstance: visible = line_or_dot_; break;
    default: break;
  }
  const bool identity = t.IsIdentity();
  auto at = [&](int32_t x, int32_t y) {
    if (identity) return PixPoint{PixelX(x), PixelY(y)};
    return ToPixel(t.Map(Point{x, y}));
  };
  if (w <= m && h <= m) {
    const CEditorSettings* settings = host_->EditorSettings();
    if (settings && settings->HideSlim) return 1;
    if (visible) {
      const PixPoint q = at(x0, y1);
      p.SetPixel(q.x, q.y);
    }
    return 1;
  }
  Point a{x0, y1}, c{x0, y1};
  if (w < 3) {
    if (h > 2) a = {x0, y0}, c = {x0, y1};
  } else {
    a = {x0, y1}, c = {x1, y1};
  }
  if (visible && !(a == c)) {
    p.MoveTo(at(a.x, a.y));
    p.LineTo(at(c.x, c.y));
  }
  return 1;
}

void CCellDrawer::DrawObjectNow(CLayoutPainter& p, const CObj& o, const CTransform& t, int level, int /*selected*/) {
  const CLayerServices* layers = host_->Layers();
  if (!layers) return;
  if (o.GetKind() == kKindInstance) {
    DrawInstance(p, static_cast<const CInstance&>(o), t, level);
    return;
  }
  const LayDrawInfo* rec = layers->GetLayerDisplay(o.GetLayer());
  if (!rec) return;
  switch (o.GetKind()) {
    case kKindBox: DrawRectangle(p, o, *rec, t); break;
    case kKindBoundary:
      DrawPolygon(p, static_cast<const CBoundary&>(o), *rec, t, true);
      if (dynamic_cast<const CPin*>(&o)) DrawPinText(p, o, t);
      break;
    case kKindPath: DrawPath(p, static_cast<const CPath&>(o), *rec, t); break;
    case kKindText: DrawLabel(p, static_cast<const CText&>(o), t); break;
    case kKindCircle: {
      const auto& c = static_cast<const CCircle&>(o);
      DrawRound(p, c, c.GetCentre(), kKindFlagCB, *rec, t);
      break;
    }
    case kKindEllipse: {
      const auto& e = static_cast<const CEllipse&>(o);
      DrawRound(p, e, e.GetCentre(), kKindFlagEB, *rec, t);
      break;
    }
    default: break;
  }
}

// --- object painters ---

int CCellDrawer::WorldRectToPixels(PixRect* out, const Rect& r) const {
  const Rect& v = host_->ViewArea();
  int32_t l = PixelX(r.left), rr = PixelX(r.right), b = PixelY(r.bottom), t = PixelY(r.top);
  if (r.left < v.left) {
    if (r.right < v.left) return 0;
    l = -100;
  }
  if (r.bottom < v.bottom) {
    if (r.top < v.bottom) return 0;
    b = host_->ClientHeight() + 100;
  }
  if (r.right > v.right) {
    if (r.left > v.right) return 0;
    rr = host_->ClientWidth() + 100;
  }
  if (r.top > v.top) {
    if (r.bottom > v.top) return 0;
    t = -100;
  }
  // Left, bottom, right, top, as the rectangle operation takes them.
  *out = {l, b, rr, t};
  return 1;
}

void CCellDrawer::DrawRectangle(CLayoutPainter& p, const CObj& o, const LayDrawInfo& rec, const CTransform& t) {
  if (!KindVisible(kKindFlagBD)) return;
  Rect box = o.GetBox();
  if (!t.IsIdentity()) {
    if (!RightAngle(t)) {
      const Point pts[5] = {{box.right, box.top}, {box.left, box.top}, {box.left, box.bottom}, {box.right, box.bottom},
                            {box.right, box.top}};
      const auto& px = MapPoints(pts, 5, t, true);
      if (!px.empty()) p.Polygon(rec, px.data(), int(px.size()));
      return;
    }
    const Point a = t.Map(Point{box.left, box.bottom}), b = t.Map(Point{box.right, box.top});
    box = NormalizedRect({a.x, a.y, b.x, b.y});
  }
  PixRect r;
  if (ctx_.image_mode)
    r = {PixelX(box.left), PixelY(box.bottom), PixelX(box.right), PixelY(box.top)};
  else if (!WorldRectToPixels(&r, box))
    return;
  p.Rectangle(rec, r.left, r.top, r.right, r.bottom);
}

const std::vector<PixPoint>& CCellDrawer::MapPoints(const Point* pts, int n, const CTransform& t, bool closed) {
  points_.clear();
  if (n <= 0) return points_;
  const bool identity = t.IsIdentity();
  if (ctx_.image_mode) {
    points_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) points_.push_back(ToPixel(identity ? pts[i] : t.Map(pts[i])));
    return points_;
  }
  // The context is shared with the database's own drawing (a pin's text), which sets its own rectangle.
  CClipContext& clip = ClipContext();
  clip.SetRect(drawing_clip_);
  PointBuffer& in = clip.Input();
  in.SetSize(n);
  Point* d = in.Data();
  for (int i = 0; i < n; ++i) d[i] = identity ? pts[i] : t.Map(pts[i]);
  const int m = ClipPolygonToRect(clip, n, closed ? CClipContext::kClosed : CClipContext::kOpen);
  const Point* out = clip.Result().Data();
  points_.reserve(size_t(std::max(m, 0)));
  for (int i = 0; i < m; ++i) points_.push_back(ToPixel(out[i]));
  return points_;
}

void CCellDrawer::DrawPolygon(CLayoutPainter& p, const CBoundary& b, const LayDrawInfo& rec, const CTransform& t,
                              bool gate) {
  if (gate && !KindVisible(kKindFlagBD)) return;
  const auto& px = MapPoints(b.GetVertices(), b.GetVertexCount(), t, true);
  if (px.size() >= 2) p.Polygon(rec, px.data(), int(px.size()));
}

void CCellDrawer::DrawPath(CLayoutPainter& p, const CPath& path, const LayDrawInfo& rec, const CTransform& t) {
  p.SetPathFlag(true);
  struct FlagOff {
    CLayoutPainter& p;
    ~FlagOff() { p.SetPathFlag(false); }
  } off{p};
  const bool outline = KindVisible(kKindFlagPB);
  const bool thin = RoundToInt(double(path.GetWidth()) * ppu_ * t.GetMagnification()) <= 3;
  if (outline && !thin) {
    const auto& px = MapPoints(path.GetOutline(), path.GetOutlineCount(), t, true);
    if (px.size() >= 2) {
      if (rec.filled) p.Polygon(rec, px.data(), int(px.size()));
      p.Polyline(px.data(), int(px.size()));
    }
  }
  if (!((outline && thin) || KindVisible(kKindFlagPC))) return;
  const auto& c = MapPoints(path.GetVertices(), path.GetVertexCount(), t, false);
  if (c.empty()) return;
  p.MoveTo(c[0]);
  for (size_t i = 1; i < c.size(); ++i) p.LineTo(c[i]);
}

void CCellDrawer::DrawMark(CLayoutPainter& p, PixPoint c) {
  p.MoveTo(c.x, c.y - 4);
  p.LineTo(c.x - 4, c.y);
  p.LineTo(c.x, c.y + 4);
  p.LineTo(c.x + 4, c.y);
  p.LineTo(c.x, c.y - 4);
  p.MoveTo(c.x + 2, c.y - 2);
  p.LineTo(c.x - 2, c.y + 2);
  p.MoveTo(c.x - 2, c.y - 2);
  p.LineTo(c.x + 2, c.y + 2);
}

void CCellDrawer::DrawRound(CLayoutPainter& p, const CBoundary& b, Point centre, int flag, const LayDrawInfo& rec,
                            const CTransform& t) {
  if (!KindVisible(flag)) return;
  DrawPolygon(p, b, rec, t, false);
  DrawMark(p, ToPixel(t.Map(centre)));
}

void CCellDrawer::DrawLabel(CLayoutPainter& p, const CText& text, const CTransform& t) {
  if (KindVisible(kKindFlagTO)) {
    const PixPoint c = ToPixel(t.Map(text.GetOrigin()));
    const int x = c.x, y = c.y;
    p.MoveTo(x - 3, y - 3);
    p.LineTo(x - 3, y + 3);
    p.LineTo(x + 3, y + 3);
    p.LineTo(x + 3, y - 3);
    p.LineTo(x - 3, y - 3);
    p.LineTo(x + 3, y + 3);
    p.MoveTo(x - 3, y + 3);
    p.LineTo(x + 3, y - 3);
  }
  if (!KindVisible(kKindFlagTX) || !text.GetText()) return;
  const CTransform placed = CTransform::Compose(t, text.PlacementAtOrigin());
  const int justification = text.GetJustification();
  const char* s = text.GetText();
  p.StrokeOnSurfaces(false, [&](platform::Painter* dc, int dx, int dy) {
    DrawStrokeText(dc, this, dx, dy, &placed, justification, s);
  });
}

void CCellDrawer::DrawPinText(CLayoutPainter& p, const CObj& pin, const CTransform& t) {
  // The pin's own drawing places its name lines; its outline lands on the one just drawn.
  p.StrokeOnSurfaces(false, [&](platform::Painter* dc, int dx, int dy) { pin.Draw(dc, this, dx, dy, 0, &t); });
}

// --- instances ---

void CCellDrawer::PixelSize(const Rect& mapped, int64_t* w, int64_t* h) const {
  *w = RoundToInt((double(mapped.right) - mapped.left) * ppu_) + 2;
  *h = RoundToInt((double(mapped.top) - mapped.bottom) * ppu_) + 2;
}

void CCellDrawer::DrawBoxOutline(CLayoutPainter& p, const Rect& b, const CTransform& composed) {
  static const LayDrawInfo kOutline = OutlineRecord();
  if (!RightAngle(composed)) {
    DrawOutline4(p, b, composed);
    return;
  }
  const Point a = composed.Map(Point{b.left, b.bottom}), c = composed.Map(Point{b.right, b.top});
  const Rect box = NormalizedRect({a.x, a.y, c.x, c.y});
  PixRect r;
  if (ctx_.image_mode)
    r = {PixelX(box.left), PixelY(box.bottom), PixelX(box.right), PixelY(box.top)};
  else if (!WorldRectToPixels(&r, box))
    return;
  p.Rectangle(kOutline, r.left, r.top, r.right, r.bottom);
}

void CCellDrawer::DrawOutline4(CLayoutPainter& p, const Rect& b, const CTransform& composed) {
  static const LayDrawInfo kOutline = OutlineRecord();
  const Point pts[5] = {{b.left, b.bottom}, {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  const auto& px = MapPoints(pts, 5, composed, true);
  if (px.size() >= 2) p.Polygon(kOutline, px.data(), int(px.size()));
}

void CCellDrawer::DrawInstance(CLayoutPainter& p, const CInstance& inst, const CTransform& t, int level) {
  CProject* project = host_->Project();
  if (!project || !inst.GetTransform()) return;
  CCell* cell = project->FindCell(inst.GetCellName(), kFindPlain);
  if (!cell) {
    DrawMissingInstance(p, inst, t);
    return;
  }
  if (level < 0) return;
  const int display = std::max(0, inst.GetViewLevel());
  view_level_ += display;
  instance_path_.push_back(inst.GetId());
  struct Undo {
    CCellDrawer& d;
    int display;
    ~Undo() {
      d.view_level_ -= display;
      d.instance_path_.pop_back();
    }
  } undo{*this, display};
  const int view_level = host_->ViewLevel() + view_level_;
  const bool edit_path = host_->ViewEditMode() != 2 && host_->IsEditPath(instance_path_);
  bool expand = ctx_.image_mode ? (level > 0 && host_->ViewEditMode() != 2) : (level < view_level || edit_path);
  if (host_->AllDetail()) expand = true;
  // A cell already on the drawing path places itself: it shows as its box, never drawn again inside.
  if (std::find(cell_path_.begin(), cell_path_.end(), cell) != cell_path_.end()) expand = false;
  const CTransform composed = CTransform::Compose(t, *inst.GetTransform());
  if (!inst.IsArray()) {
    if (expand)
      DrawInstanceContents(p, inst, cell, composed, level);
    else
      DrawInstanceBox(p, inst, cell, t, composed);
  } else if (IsBoxSlim(*this, cell->GetBox(), composed)) {
    DrawSlimArray(p, inst, cell, t, composed, expand);
  } else if (expand) {
    DrawArrayContents(p, inst, cell, composed, level);
  } else {
    DrawArrayBoxes(p, inst, cell, t, composed);
  }
  if (KindVisible(kKindFlagSO)) DrawMark(p, ToPixel(t.Map(Point{inst.GetTransform()->GetDx(), inst.GetTransform()->GetDy()})));
}

void CCellDrawer::DrawMissingInstance(CLayoutPainter& p, const CInstance& inst, const CTransform& t) {
  CTransform own;
  if (GetMissingInstanceLabelPlacement(inst, &own, 0)) {
    const CTransform at = CTransform::Compose(t, own);
    if (ppu_ * at.GetMagnification() >= 0.004) {
      const std::string name = inst.GetCellName();
      p.StrokeOnSurfaces(InstanceNameColor().enabled, [&](platform::Painter* dc, int dx, int dy) {
        DrawStrokeText(dc, this, dx, dy, &at, 5, name);
      });
    }
  }
  if (KindVisible(kKindFlagSE)) DrawBoxOutline(p, inst.GetBox(), t);
  if (KindVisible(kKindFlagSO) && inst.GetTransform())
    DrawMark(p, ToPixel(t.Map(Point{inst.GetTransform()->GetDx(), inst.GetTransform()->GetDy()})));
}

const CInstanceImage* CCellDrawer::LookupImage(const CInstance& inst, CCell* cell, int depth, const CTransform& composed,
                                               int width, int height) {
  const CEditorSettings* s = host_->EditorSettings();
  if (!s || !s->InstanceImageCache) return nullptr;
  const CLayoutPainter* painter = ctx_.painter;
  if (!painter || !painter->Surface() || painter->Surface()->Kind() == platform::DeviceKind::kPrinter) return nullptr;
  if (host_->EditStackHasCell(inst.GetCellName())) return nullptr;
  const int32_t limit = std::min<int32_t>(s->InstanceSlimSize, CInstanceImageCache::kMaxSide);
  if (!(width < limit && height < limit)) return nullptr;
  InstanceImageKey key;
  key.cell_name = inst.GetCellName();
  key.reflection = composed.GetReflection();
  key.angle = composed.GetAngle();
  key.magnification = composed.GetMagnification();
  key.width = width;
  key.height = height;
  key.all_detail = host_->AllDetail();
  key.depth = key.all_detail ? 0 : depth;
  key.highlight = ctx_.highlight;
  return cache_.Lookup(key, [&](CInstanceImage* out) {
    const Rect mapped = composed.MapRect(cell->GetBox());
    CImagePainter image(painter->Surface(), width, height, PixelX(mapped.left), PixelY(mapped.top), host_->Layers());
    if (!image.IsValid()) return false;
    std::vector<int32_t> path;
    path.swap(instance_path_);
    const int saved_level = view_level_;
    {
      ContextScope scope(*this, Context{&image, mapped, true, ctx_.highlight});
      DrawCellAt(image, cell, mapped, depth - 1, composed);
    }
    view_level_ = saved_level;
    instance_path_.swap(path);
    *out = image.TakeImage();
    return out->colour.width == width && out->mask.width == width;
  });
}

void CCellDrawer::DrawInstanceContents(CLayoutPainter& p, const CInstance& inst, CCell* cell,
                                       const CTransform& composed, int level) {
  const int depth = ctx_.image_mode ? std::max(level, 1) : host_->ViewLevel() + view_level_ - level;
  const Rect& b = cell->GetBox();
  if (EmptyBox(b)) return;
  const Rect mapped = composed.MapRect(b);
  int64_t w, h;
  PixelSize(mapped, &w, &h);
  if (w <= 2 || h <= 2) return;
  if (const CInstanceImage* image = LookupImage(inst, cell, depth, composed, int(w), int(h))) {
    p.DrawImage(PixelX(mapped.left), PixelY(mapped.top), int(w), int(h), *image);
  } else {
    p.RestoreTools();
    const bool on_edit = host_->IsEditPath(instance_path_);
    {
      ContextScope scope(*this, Context{&p, ctx_.clip, ctx_.image_mode, on_edit ? false : ctx_.highlight});
      DrawCellAt(p, cell, ctx_.clip, ctx_.image_mode ? depth - 1 : level + 1, composed);
    }
    p.SelectSystemPen(ctx_.highlight);
  }
  if (KindVisible(kKindFlagSE)) DrawBoxOutline(p, b, composed);
}

void CCellDrawer::DrawInstanceBox(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& t,
                                  const CTransform& composed) {
  if (!EmptyBox(cell->GetBox())) DrawBoxOutline(p, cell->GetBox(), composed);
  DrawInstanceName(p, inst, t);
}

bool CCellDrawer::VisibleElements(const CInstance& inst, const Rect& cell_box, const CTransform& composed, int* c0,
                                  int* c1, int* r0, int* r1) const {
  const int cols = std::max(1, inst.GetColumns()), rows = std::max(1, inst.GetRows());
  if (ctx_.image_mode) {
    *c0 = 0, *c1 = cols - 1, *r0 = 0, *r1 = rows - 1;
    return true;
  }
  const Rect local = composed.Inverse().MapRect(ctx_.clip);
  if (!inst.ElementRange(cell_box, local, false, c0, c1, r0, r1)) return false;
  // Whatever the spacing's sign, indexes stay in the array and run upwards.
  if (*c0 > *c1) std::swap(*c0, *c1);
  if (*r0 > *r1) std::swap(*r0, *r1);
  *c0 = std::clamp(*c0, 0, cols - 1), *c1 = std::clamp(*c1, 0, cols - 1);
  *r0 = std::clamp(*r0, 0, rows - 1), *r1 = std::clamp(*r1, 0, rows - 1);
  return true;
}

void CCellDrawer::DrawArrayContents(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& composed,
                                    int level) {
  const int depth = ctx_.image_mode ? std::max(level, 1) : host_->ViewLevel() + view_level_ - level;
  const Rect& b = cell->GetBox();
  if (EmptyBox(b)) return;
  const bool outlines = KindVisible(kKindFlagSE);
  const CEditorSettings* s = host_->EditorSettings();
  const bool use_cache = s && s->InstanceImageCache;
  int c0, c1, r0, r1;
  if (VisibleElements(inst, b, composed, &c0, &c1, &r0, &r1)) {
    const bool right = RightAngle(composed);
    const CInstanceImage* image = nullptr;
    bool restored = false;
    for (int r = r0; r <= r1 && !platform::PollAbort(); ++r) {
      for (int c = c0; c <= c1; ++c) {
        const CTransform e = Shifted(composed, int64_t(c) * inst.GetColumnSpacing(), int64_t(r) * inst.GetRowSpacing());
        const Rect mapped = e.MapRect(b);
        if (!right && !ctx_.image_mode && RectsApart(mapped, ctx_.clip)) continue;
        int64_t w, h;
        PixelSize(mapped, &w, &h);
        if (w < 3 || h <= 2) continue;
        if (!image && use_cache) image = LookupImage(inst, cell, depth, e, int(w), int(h));
        if (image) {
          p.DrawImage(PixelX(mapped.left), PixelY(mapped.top), int(w), int(h), *image);
        } else {
          if (!restored) p.RestoreTools(), restored = true;
          const bool on_edit = host_->IsEditPath(instance_path_);
          ContextScope scope(*this, Context{&p, ctx_.clip, ctx_.image_mode, on_edit ? false : ctx_.highlight});
          DrawCellAt(p, cell, ctx_.clip, ctx_.image_mode ? depth - 1 : level + 1, e);
        }
        if (outlines) {
          if (restored) p.SelectSystemPen(ctx_.highlight), restored = false;
          DrawBoxOutline(p, b, e);
        }
      }
    }
    if (restored) p.SelectSystemPen(ctx_.highlight);
  }
  if (outlines) DrawOutline4(p, ArrayExtentOf(inst, b), composed);
}

void CCellDrawer::DrawArrayBoxes(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& t,
                                 const CTransform& composed) {
  const Rect& b = cell->GetBox();
  if (EmptyBox(b)) return;
  int c0, c1, r0, r1;
  if (KindVisible(kKindFlagSE) && VisibleElements(inst, b, composed, &c0, &c1, &r0, &r1))
    for (int r = r0; r <= r1 && !platform::PollAbort(); ++r)
      for (int c = c0; c <= c1; ++c)
        DrawBoxOutline(p, b, Shifted(composed, int64_t(c) * inst.GetColumnSpacing(), int64_t(r) * inst.GetRowSpacing()));
  DrawOutline4(p, ArrayExtentOf(inst, b), composed);
  DrawInstanceName(p, inst, t);
}

void CCellDrawer::DrawSlimArray(CLayoutPainter& p, const CInstance& inst, CCell* cell, const CTransform& t,
                                const CTransform& composed, bool expand) {
  if (!line_or_dot_) return;
  const Rect e = ArrayExtentOf(inst, cell->GetBox());
  DrawOutline4(p, e, composed);
  if (expand && ppu_ > 0) {
    const int64_t step = std::max<int64_t>(1, RoundToInt(10.0 / ppu_));
    // At most one line per 10 pixels of the extent, so the count stays that of the screen.
    for (int64_t x = int64_t(e.left) + step; x < e.right; x += step) {
      p.MoveTo(ToPixel(composed.Map(Point{int32_t(x), e.top})));
      p.LineTo(ToPixel(composed.Map(Point{int32_t(x), e.bottom})));
    }
    for (int64_t y = int64_t(e.bottom) + step; y < e.top; y += step) {
      p.MoveTo(ToPixel(composed.Map(Point{e.left, int32_t(y)})));
      p.LineTo(ToPixel(composed.Map(Point{e.right, int32_t(y)})));
    }
  }
  DrawInstanceName(p, inst, t);
}

void CCellDrawer::DrawInstanceName(CLayoutPainter& p, const CInstance& inst, const CTransform& t) {
  CCell* plain = host_->Project() ? host_->Project()->FindCell(inst.GetCellName(), kFindPlain) : nullptr;
  auto line = [&](int k, CTransform* out) {
    CTransform own;
    if (!(plain ? GetInstanceLabelPlacement(inst, &own, k) : GetMissingInstanceLabelPlacement(inst, &own, k)))
      return false;
    *out = CTransform::Compose(t, own);
    return true;
  };
  CTransform line0;
  if (!line(0, &line0) || !inst.GetTransform()) return;
  const bool names = InstanceNameColor().enabled;
  if (ppu_ * line0.GetMagnification() >= 0.004) {
    const std::string& name = inst.GetCellName();
    const double scale = inst.GetTransform()->GetMagnification(), angle = inst.GetTransform()->GetAngle();
    if (ArefOption()) {
      CTransform a, b, c;
      const bool has_a = line(1, &a), has_b = line(2, &b), has_c = line(3, &c);
      p.StrokeOnSurfaces(names, [&](platform::Painter* dc, int dx, int dy) {
        if (has_a) DrawStrokeText(dc, this, dx, dy, &a, 9, name);
        if (has_b) DrawStrokeTextF(dc, this, dx, dy, &b, 9, "scale: %.3f", scale);
        if (has_c) DrawStrokeTextF(dc, this, dx, dy, &c, 9, "rotation: %.3f", angle);
      });
    } else {
      p.StrokeOnSurfaces(names, [&](platform::Painter* dc, int dx, int dy) {
        DrawStrokeText(dc, this, dx, dy, &line0, 5, name);
      });
    }
    return;
  }
  // Too small to read: a short stroke through the middle, 0.6 of the extent's width long.
  const CTransform& own = *inst.GetTransform();
  const Rect local = own.Inverse().MapRect(inst.GetBox());
  double width = double(local.right) - local.left;
  if (own.GetAngle() != 0 && plain && !EmptyBox(plain->GetBox())) {
    const double w = double(plain->GetBox().right) - plain->GetBox().left;
    width = inst.GetColumns() == 1 ? w : (double(inst.GetColumns()) - 1) * inst.GetColumnSpacing() + w;
  }
  const int64_t half = RoundToInt(0.3 * width);
  const int64_t cx = (int64_t(local.left) + local.right) / 2, cy = (int64_t(local.bottom) + local.top) / 2;
  const CTransform composed = CTransform::Compose(t, own);
  p.MoveTo(ToPixel(composed.Map(Point{SaturateToInt32(cx - half), int32_t(cy)})));
  p.LineTo(ToPixel(composed.Map(Point{SaturateToInt32(cx + half), int32_t(cy)})));
}

// --- grid, origin and markers ---

void CCellDrawer::DrawGridAndOrigin(platform::Painter& dc, const Rect& clip) {
  const CLayerServices* layers = host_->Layers();
  const platform::Color colour = layers ? layers->GetSystemColor(kSysGrid) : platform::Rgb(128, 128, 128);
  const platform::Pen before = dc.CurrentPen();
  const platform::RasterOp op = dc.CurrentRasterOp();
  dc.SetRasterOp(platform::RasterOp::kCopy);
  dc.SetPen({platform::PenStyle::kSolid, 1, colour, false});
  const int x0 = int(std::clamp<int64_t>(-ox_, -kPixelLimit, kPixelLimit));
  const int y0 = int(std::clamp<int64_t>(oy_, -kPixelLimit, kPixelLimit));
  dc.MoveTo(x0 - 32, y0);
  dc.LineTo(x0 + 32, y0);
  dc.MoveTo(x0, y0 - 32);
  dc.LineTo(x0, y0 + 32);
  dc.SetPen(before);
  dc.SetRasterOp(op);
  DrawGridPoints(dc, clip, ppu_, colour, nullptr);
}

void CCellDrawer::DrawGridAndOriginInPlace(platform::Painter& dc, const Rect& clip) {
  const CLayerServices* layers = host_->Layers();
  const platform::Color colour = layers ? layers->GetSystemColor(kSysGrid) : platform::Rgb(128, 128, 128);
  const CTransform& edit = host_->EditTransform();
  const platform::Pen before = dc.CurrentPen();
  const platform::RasterOp op = dc.CurrentRasterOp();
  dc.SetRasterOp(platform::RasterOp::kCopy);
  dc.SetPen({platform::PenStyle::kSolid, 1, colour, false});
  // The edit cell's origin cross: arms of 32 view pixels in the cell's own frame.
  const int32_t arm = SaturateToInt32(RoundToInt(32.0 / (ppu_ > 0 ? ppu_ : 1.0)));
  const PixPoint l = ToPixel(edit.Map(Point{-arm, 0})), r = ToPixel(edit.Map(Point{arm, 0}));
  const PixPoint b = ToPixel(edit.Map(Point{0, -arm})), t = ToPixel(edit.Map(Point{0, arm}));
  dc.MoveTo(l.x, l.y);
  dc.LineTo(r.x, r.y);
  dc.MoveTo(b.x, b.y);
  dc.LineTo(t.x, t.y);
  dc.SetPen(before);
  dc.SetRasterOp(op);
  DrawGridPoints(dc, edit.Inverse().MapRect(clip), ppu_ * edit.GetMagnification(), colour, &edit);
}

void CCellDrawer::DrawGridPoints(platform::Painter& dc, const Rect& clip, double scale, platform::Color colour,
                                 const CTransform* edit) {
  const CEditorSettings* s = host_->EditorSettings();
  if (!s) return;
  // 64 bits: the dialogs let a step reach beyond 32 bits.
  const int64_t gx = RoundToInt(s->GscaleX * 1000) * int64_t(s->GridMinor);
  const int64_t gy = RoundToInt(s->GscaleY * 1000) * int64_t(s->GridMinor);
  if (gx <= 0 || gy <= 0) return;
  grid_step_cache_ = std::min(gx, gy);
  std::vector<PixPoint>& pts = grid_points_;
  pts.clear();
  auto walk = [&](int64_t sx, int64_t sy, bool plus) {
    const int64_t xa = sx * (clip.left / sx - 1), xb = sx * (clip.right / sx + 1);
    const int64_t ya = sy * (clip.bottom / sy - 1), yb = sy * (clip.top / sy + 1);
    for (int64_t y = ya; y <= yb; y += sy) {
      if (edit && (y < INT32_MIN || y > INT32_MAX)) continue;
      const int32_t py = PixelY(y);
      for (int64_t x = xa; x <= xb; x += sx) {
        PixPoint c{0, py};
        if (edit) {
          if (x < INT32_MIN || x > INT32_MAX) continue;
          c = ToPixel(edit->Map(Point{int32_t(x), int32_t(y)}));
        } else {
          c.x = PixelX(x);
        }
        pts.push_back(c);
        if (plus) {
          pts.push_back({c.x - 1, c.y});
          pts.push_back({c.x + 1, c.y});
          pts.push_back({c.x, c.y - 1});
          pts.push_back({c.x, c.y + 1});
        }
      }
    }
  };
  const bool dots = double(std::min(gx, gy)) * scale >= 5;
  if (dots) walk(gx, gy, false);
  const int64_t big_x = gx * s->GridMajor, big_y = gy * s->GridMajor;
  if (big_x > 0 && big_y > 0) {
    grid_step_cache_ = std::min(big_x, big_y);
    if (double(std::min(big_x, big_y)) * scale >= 5) walk(big_x, big_y, dots);
  }
  if (!pts.empty()) dc.SetPixels(pts, colour);
}

void CCellDrawer::DrawReferencePointMarker(CLayoutPainter& p) {
  const Point ref = host_->ReferencePoint();
  const CLayerServices* layers = host_->Layers();
  if ((ref.x == kNoPoint && ref.y == kNoPoint) || !layers) return;
  LayDrawInfo rec = OutlineRecord();
  rec.line_pen = rec.line_pen_sel = rec.fill_pen = {platform::PenStyle::kSolid, 1,
                                                    layers->GetSystemColor(kSysBackground) ^ 0xffffffu, false};
  p.SelectLayer(rec, 0, 0, false);
  const PixPoint c = ToPixel(host_->EditTransform().Map(ref));
  const int x = c.x, y = c.y;
  const int lines[8][4] = {{x, y - 5, x, y - 1},     {x, y + 2, x, y + 6},     {x - 5, y, x - 1, y},
                           {x + 2, y, x + 6, y},     {x - 2, y - 2, x, y},     {x - 2, y + 2, x, y},
                           {x + 2, y + 2, x, y},     {x + 2, y - 2, x, y}};
  for (const auto& l : lines) {
    p.MoveTo(l[0], l[1]);
    p.LineTo(l[2], l[3]);
  }
  p.RestoreTools();
}

// --- the window's marks ---

const platform::Pen* CCellDrawer::MarkerPen() const {
  const CLayerServices* layers = host_->Layers();
  return layers ? layers->GetSystemPen(kSysEdgeVertex) : nullptr;
}

void CCellDrawer::DrawPointSquare(platform::Painter& dc, const MarkerPoint& p) {
  const Point world{SaturateToInt32(RoundToInt(p.x_um * 1000)), SaturateToInt32(RoundToInt(p.y_um * 1000))};
  const PixPoint c = ToPixel(host_->EditTransform().Map(world));
  dc.MoveTo(c.x - 2, c.y - 2);
  dc.LineTo(c.x + 2, c.y - 2);
  dc.LineTo(c.x + 2, c.y + 2);
  dc.LineTo(c.x - 2, c.y + 2);
  dc.LineTo(c.x - 2, c.y - 2);
}

namespace {

// A pen and plain copying for the marks, the painter's own put back after.
class MarkPen {
 public:
  MarkPen(platform::Painter& dc, const platform::Pen& pen) : dc_(dc), pen_(dc.CurrentPen()), op_(dc.CurrentRasterOp()) {
    dc.SetPen(pen);
    dc.SetRasterOp(platform::RasterOp::kCopy);
  }
  ~MarkPen() {
    dc_.SetPen(pen_);
    dc_.SetRasterOp(op_);
  }

 private:
  platform::Painter& dc_;
  platform::Pen pen_;
  platform::RasterOp op_;
};

}  // namespace

void CCellDrawer::DrawWindowMarks(platform::Painter& dc, bool edit_vertex_tool) {
  if (!mark_source_) return;
  SyncMapping();
  DrawMeasureMarkers(dc);
  if (edit_vertex_tool) DrawEditVertexMarkers(dc);
  DrawCutLine(dc);
}

void CCellDrawer::DrawMeasureMarkers(platform::Painter& dc) {
  const platform::Pen* pen = MarkerPen();
  if (!mark_source_ || !pen) return;
  for (int dialog = 0; dialog < 2; ++dialog) {
    MarkerPoint first, second;
    if (!mark_source_->MeasurePoints(dialog, &first, &second)) continue;
    MarkPen scope(dc, *pen);
    DrawPointSquare(dc, first);
    DrawPointSquare(dc, second);
  }
}

void CCellDrawer::DrawEditVertexMarkers(platform::Painter& dc) {
  const platform::Pen* pen = MarkerPen();
  if (!mark_source_ || !pen) return;
  marker_points_.clear();
  if (!mark_source_->EditVertexPoints(&marker_points_) || marker_points_.empty()) return;
  MarkPen scope(dc, *pen);
  for (const MarkerPoint& p : marker_points_) DrawPointSquare(dc, p);
}

void CCellDrawer::DrawCutLine(platform::Painter& dc) {
  CrossSectionCut cut;
  if (!mark_source_ || !mark_source_->CutLine(&cut)) return;
  // While the dialog is hidden the user picks a new cut: the line stays where it was.
  if (cut.dialog_visible) {
    const int64_t at = RoundToInt(cut.position_um * 1000);
    cut_line_ = cut.horizontal ? PixelY(at) : PixelX(at);
  }
  const CLayerServices* layers = host_->Layers();
  const platform::Color colour = layers ? layers->GetSystemColor(kSysGrid) : platform::Rgb(128, 128, 128);
  MarkPen scope(dc, {platform::PenStyle::kSolid, 1, colour, false});
  if (cut.horizontal) {
    dc.MoveTo(0, cut_line_);
    dc.LineTo(PixelX(host_->ViewArea().right), cut_line_);
  } else {
    dc.MoveTo(cut_line_, 0);
    dc.LineTo(cut_line_, PixelY(host_->ViewArea().bottom));
  }
}
