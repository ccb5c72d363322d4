/*
 * Keeps the mapping between layout and pixels for one window, and a back buffer with the last
 * picture. Zooms, pans, fits and resizes change the mapping, set rebuild_ or full_redraw_ and
 * invalidate; the cell itself is drawn later, when Paint renders the marked part into the back
 * buffer and then presents it. A pan shifts the old pixels and a resize copies them, so that the
 * next paint can confine itself to what was uncovered. Invalidating without rebuild_ merely shows
 * the existing back buffer again.
 */
#include "editor/frame/view/cell_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "editor/commands/journal.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/quad_tree.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/gravity_lists.h"
#include "platform/base/abort_flag.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"

// The view as the drawing sees it.
class CCellView::DrawHost : public CDrawHost {
 public:
  explicit DrawHost(const CCellView& v) : v_(v) {}
  const CDbCellView& MappingView() const override { return v_; }
  const CEditorSettings* EditorSettings() const override { return v_.settings_; }
  const CLayerServices* Layers() const override { return v_.layers_; }
  CProject* Project() const override {
    CCell* top = v_.TopCell();
    return top ? top->GetProject() : nullptr;
  }
  CCell* TopCell() const override { return v_.TopCell(); }
  Rect ViewArea() const override { return v_.map_.area; }
  int32_t ClientWidth() const override { return v_.client_w_; }
  int32_t ClientHeight() const override { return v_.client_h_; }
  int ViewLevel() const override { return v_.view_level_; }
  const CTransform& EditTransform() const override { return v_.edit_transform_; }
  Point ReferencePoint() const override { return v_.reference_; }
  // Masking keeps the phase within 0 to 15 for negative values too: -3 & 15 is 13.
  platform::PixPoint BrushOrigin() const override { return {v_.brush_x_ & 15, v_.brush_y_ & 15}; }
  bool ToolDragsSelection() const override { return v_.tool_ && v_.tool_->IsEditInProgress(); }
  const std::vector<int32_t>* HeldObjectIds() const override { return v_.tool_ ? v_.tool_->HeldObjects() : nullptr; }
  int EditLevelCount() const override { return v_.edit_in_place_.GetLevelCount(); }
  bool IsEditPath(const std::vector<int32_t>& path) const override {
    if (!v_.edit_in_place_.IsActive()) return false;
    IdArray ids;
    for (int32_t id : path) ids.Add(id);
    return v_.edit_in_place_.ContainsPath(ids) != 0;
  }
  bool EditStackHasCell(const std::string& name) const override { return v_.edit_in_place_.ContainsName(name) != 0; }
  int ViewEditMode() const override { return v_.view_edit_mode_; }
  bool AllDetail() const override { return v_.all_detail_; }

 private:
  const CCellView& v_;
};

// The draw host may only store its reference here: the mapping, the edit stack and the tool are
// declared after it and do not exist yet.
CCellView::CCellView(CCellDoc* doc, const CEditorSettings* settings)
    : doc_(doc), settings_(settings), draw_host_(std::make_unique<DrawHost>(*this)),
      drawer_(std::make_unique<CCellDrawer>(draw_host_.get())), edit_in_place_(this) {
  static std::atomic<uint64_t> last_view_id{0};
  // The increment comes before the store, so the first view gets 1 and 0 is left as the member's
  // unset value.
  view_id_ = ++last_view_id;
  rulers_ = std::make_unique<CRulerList>(this);
  tool_ = MakeMouseTool(this, kToolModeSelect);
  cursor_id_ = tool_->CursorId();
  // Attached last, when the rulers and the tool already exist, because the document may call the
  // view from then on.
  if (doc_) doc_->AttachView(this);
}

CCellView::~CCellView() {
  // Tools erase their feedback through the view: they go while it is whole, the current one last.
  ++event_depth_;
  suspended_tool_.reset();
  retired_.clear();
  // The raised event depth makes a tool that is replaced during this teardown go to retired_
  // instead of being deleted under its caller; the second clear below frees such latecomers.
  if (tool_) tool_->Retire();
  tool_.reset();
  retired_.clear();
  if (window_) window_->KillTimer(kAutoPanTimer);
  // Another view may have been attached since; its link must survive the end of this one.
  if (doc_ && doc_->GetCellView() == this) doc_->AttachView(nullptr);
}

void CCellView::SetLayerServices(const CLayerServices* layers) {
  layers_ = layers;
  // The cached instance pictures were drawn with the old layer list, so they are dropped as well.
  Redraw(true);
}

CCell* CCellView::TopCell() const { return doc_ ? doc_->GetTopCell() : nullptr; }
CCell* CCellView::GetEditCell() const { return doc_ ? doc_->GetEditCell() : nullptr; }

void CCellView::SetEditCell(CCell* cell) {
  // Compared before the store below, after which the two would be equal and the rulers would never
  // be reloaded.
  const bool changed = doc_ && doc_->GetEditCell() != cell;
  if (doc_) doc_->SetEditCell(cell);
  // The rulers shown are always those of the edit cell.
  if (changed) LoadRulers();
}

// Replaces the list object itself, so a reference taken earlier from Rulers() is dangling after
// this call.
void CCellView::LoadRulers() {
  rulers_ = std::make_unique<CRulerList>(this);
  rulers_->Load();
}

void CCellView::SetRulerFlag(bool* flag, bool on) {
  if (rulers_->GetCount() == 0) return;
  *flag = on;
  // No rebuild is marked: the flags concern the rulers, and the cell's picture in the back buffer
  // stays valid.
  InvalidatePixels(0, 0, client_w_, client_h_);
}

CInstance* CCellView::FirstSelectedInstance() {
  const CCell* cell = GetEditCell();  // read only: the changing accessor would mark the cell changed
  if (!cell) return nullptr;
  const CSelection& selection = cell->Selection();
  for (int i = 0; i < selection.GetSize(); ++i)
    if (CObj* o = selection.GetAt(i); o && o->GetKind() == kKindInstance) return static_cast<CInstance*>(o);
  return nullptr;
}

bool CCellView::IsModified() { return doc_ && doc_->IsModified(); }
int CCellView::ConfirmSaveBeforeEip() { return doc_ ? doc_->ConfirmSaveBeforeEditInPlace() : 1; }
int CCellView::CloseCell() { return doc_ ? doc_->CloseCell() : 1; }

// The caller must pass a matching pair. Both are stored before OnEditLevelChanged, which carries
// the tool's point into the new edit cell and would otherwise work with a half-changed placement.
void CCellView::SetPlacement(const CTransform& placement, const CTransform& inverse) {
  edit_transform_ = placement;
  inverse_edit_transform_ = inverse;
  OnEditLevelChanged();
  // The edit-in-place steps set the cell and the placement in either order: read the rulers after both.
  LoadRulers();
}
const CDbSettings* CCellView::Settings() const { return settings_ ? settings_->Db() : nullptr; }

void CCellView::ApplyMapping(const ViewMapping& m) { map_ = m; }

void CCellView::InvalidateAll() {
  MarkPending({0, 0, client_w_, client_h_});
  if (window_) window_->Invalidate(nullptr);
}

// Grows one bounding rectangle: {0,0,10,10} and {90,90,100,100} become {0,0,100,100}, including
// pixels in neither. An empty rectangle is skipped because its corner would still stretch the
// result.
void CCellView::MarkPending(const platform::PixRect& r) {
  if (r.IsEmpty()) return;
  if (pending_.IsEmpty()) {
    pending_ = r;
    return;
  }
  pending_ = {std::min(pending_.left, r.left), std::min(pending_.top, r.top), std::max(pending_.right, r.right),
              std::max(pending_.bottom, r.bottom)};
}

void CCellView::UpdateScrollBars() {
  CCell* top = TopCell();
  if (!top) return;
  // The extent and the area are remembered because OnScroll must convert a thumb position against
  // the same ranges the bars were last given.
  scroll_extent_ = ScrollExtentOfCell(top->GetBox(), top->GetNextObjectId() >= 1);
  scroll_area_ = map_.area;
  if (window_) window_->SetScrollBars(ComputeScrollBars(scroll_extent_, scroll_area_));
}

// Changes the mapping and the scroll bars only. A caller that wants a new picture has to mark the
// rebuild and invalidate as well. The argument is adjusted in place, so callers pass a copy of
// anything they need unchanged.
Rect CCellView::SetViewArea(Rect& area) {
  const Rect before = map_.area;
  ApplyMapping(FitAreaToClient(&area, client_w_, client_h_));
  UpdateScrollBars();
  return before;
}

// Runs inside the first paint, when the client size is known. An area stored by ZoomToArea wins
// once and is then forgotten; otherwise the cell's box is shown with a margin, a 1000-unit side
// becoming 1100.
void CCellView::FitCellInitially() {
  CCell* top = TopCell();
  Rect area = has_initial_area_ ? initial_area_
                                : ScaleRectAboutCenter(FitBoxOfCell(top ? top->GetBox() : Rect{0, 0, 0, 0}), 1.1);
  has_initial_area_ = false;
  SetViewArea(area);
  // A new fit is a new picture, never a resized old one.
  rebuild_ = full_redraw_ = true;
  scroll_allowed_ = true;
  first_paint_ = false;
  view_level_ = settings_ && settings_->DetailInstance ? settings_->Level : 0;
  if (window_) window_->StartTimer(kAutoPanTimer, 200);
}

// The old client size goes into the new area, so it is overwritten only afterwards. The last
// argument must agree with ResizeBackBuffer, which centres the old picture in every mode but the
// normal one; otherwise copied pixels and mapping would not match.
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
  // The old origin is kept to see how far the resize moved it. The brush phase follows that
  // distance, so that fill patterns in the new strips continue those of the copied picture.
  const int64_t ox = map_.origin_x, oy = map_.origin_y;
  RecomputeViewForSize(width, height);
  if (size_type == 0 || size_type == 2) {
    brush_x_ = BrushPhase(brush_x_, ox - map_.origin_x);
    brush_y_ = BrushPhase(brush_y_, map_.origin_y - oy);
  }
  // A pure resize keeps the picture and draws the strips it uncovers (Paint decides).
  rebuild_ = true;
  InvalidateAll();
}

// Turns a scroll message into a pixel distance, positive when the picture moves right or down.
// With a client height of 800 and the fraction 0.1, a line up pans by 80 and a page up by 800.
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
      // The thumb helpers answer in database units, whereas PanBy takes pixels.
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

// Small deltas add up until they reach a notch: three of 50 give 50, 100, then 150, which makes
// one line step, and the surplus 30 is dropped. A delta of 240 is also one step. Opposite
// directions cancel out.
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

void CCellView::PanBy(int64_t x, int64_t y, bool push) {
  // May shorten both distances, so everything below works with the limited values.
  LimitPan(map_.area, map_.units_per_pixel, &x, &y);
  if (push) PushViewHistory();
  // Until a paint clears the flag, further pans do not move the view.
  if (pan_pending_) return;
  pan_pending_ = rebuild_ = true;
  Rect area = PannedArea(map_.area, map_.units_per_pixel, x, y);
  SetViewArea(area);
  if (x == 0 && y == 0) {
    // Nothing moved, so no paint is requested that would clear the flag; left set, it would block
    // the next pan.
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
  // PanBy comes here only with distances smaller than the buffer's sides, so the narrowing loses
  // nothing. With w = 800, x = 30 copies columns 0 to 770 to the right, and x = -30 copies columns
  // 30 to 800 to the left.
  const int32_t x = int32_t(x64), y = int32_t(y64), w = buffer_w_, h = buffer_h_;
  // One move of the block that stays visible, whichever way the pan goes.
  if (x != 0 || y != 0)
    buffer_->CopyArea({std::max(0, -x), std::max(0, -y), std::min(w, w - x), std::min(h, h - y)}, x, y);
  if (x != 0) {
    brush_x_ = BrushPhase(brush_x_, x);
    // Makes PaintBackBuffer extend its clip to the full client height, as a sideways move uncovers
    // a full-height strip.
    h_shifted_ = true;
  }
  if (y != 0) {
    brush_y_ = BrushPhase(brush_y_, y);
    v_shifted_ = true;
  }
  // The window's pixels move with the picture, feedback included, as a scrolled window's do; the strips
  // follow with the paint.
  if (image_ && image_w_ == w && image_h_ == h) {
    image_->CopyArea({std::max(0, -x), std::max(0, -y), std::min(w, w - x), std::min(h, h - y)}, x, y);
    ShowClientRect({0, 0, w, h});
  }
  if (window_) window_->ShowBackBuffer();
  // The strip overlaps the moved picture by one pixel before InvalidateStrip widens it: x = 30
  // gives columns 0 to 31, and x = -30 with w = 800 gives 769 to 800.
  if (x != 0) InvalidateStrip(x > 0 ? platform::PixRect{0, 0, x + 1, h} : platform::PixRect{w + x - 1, 0, w, h});
  if (y != 0) InvalidateStrip(y > 0 ? platform::PixRect{0, 0, w, y + 1} : platform::PixRect{0, h + y - 1, w, h});
}

void CCellView::InvalidateStrip(const platform::PixRect& r) {
  partial_redraw_ = true;
  // The margin may reach outside the client; PaintBackBuffer cuts it off before drawing.
  const platform::PixRect grown{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
  MarkPending(grown);
  if (window_) window_->Invalidate(&grown);
}

void CCellView::ZoomByFactor(double factor) {
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  PushViewHistory();
  rebuild_ = full_redraw_ = true;
  // A larger factor shows less of the layout: 2 halves the sides of the area, 0.5 doubles them.
  Rect area = ClampToWorldLimit(ScaleRectAboutCenter(map_.area, 1.0 / factor));
  SetViewArea(area);
  InvalidateAll();
}

void CCellView::ZoomToArea(const Rect& world) {
  if (first_paint_) {
    initial_area_ = ClampToWorldLimit(NormalizedRect(world));
    has_initial_area_ = true;
    return;
  }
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
  // The box is in edit-cell coordinates and the view shows the top cell's, hence the mapping
  // through the placement. Emptiness is tested on the raw box, since FitBoxOfCell has already
  // processed the other; an empty cell's fit box is used unmapped.
  if (!IsEmptyCellBox(raw)) box = edit_transform_.MapRect(box);
  Rect area = ScaleRectAboutCenter(box, 1.1);
  SetViewArea(area);
  InvalidateAll();
}

// Neither history step pushes an entry of its own, since stepping through the views must not add
// to them.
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
  // With the marker already shown, nothing is pushed, so repeated steps do not fill the history
  // with equal areas.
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
  // SetViewArea may have widened the area to the client's shape. Putting the exact marker back
  // lets the next step, and DeleteScopeMarker, recognise it; scale and origin remain those of the
  // widened area.
  map_.area = *r;
}

void CCellView::Redraw(bool clear_images) {
  if (clear_images) drawer_->ImageCache().RemoveAll();
  rebuild_ = full_redraw_ = true;
  InvalidateAll();
  if (tool_) tool_->LoadCrossHairStyle();
}

// Walks upwards from the cell through its parents, because a cached picture of a parent contains
// the cell too. If A is placed in B and C, and both in D, then D is queued twice but handled once.
int CCellView::InvalidateInstanceImages(CCell* cell) {
  if (!cell) return 0;
  // Each cell once, however many paths lead to it (a hierarchy may contain itself).
  std::vector<CCell*> todo{cell};
  std::vector<const CCell*> seen;
  while (!todo.empty()) {
    CCell* c = todo.back();
    todo.pop_back();
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    drawer_->InvalidateInstanceImages(c->GetName());
    for (CCell* parent : c->Parents())
      if (parent) todo.push_back(parent);
  }
  return 1;
}

void CCellView::InvalidateCellPicture(const std::string& name) { drawer_->InvalidateInstanceImages(name); }

void CCellView::SetViewEditMode(bool on) {
  const int mode = on ? 2 : 1;
  if (mode == view_edit_mode_) return;
  view_edit_mode_ = mode;
  Redraw(true);
}

void CCellView::SetReferencePoint(const Point& edit_point) {
  // The marker is part of the picture: both places are drawn again.
  const auto repaint = [&](const Point& p) {
    if (p.x == kNoReferencePoint) return;
    const platform::PixPoint c = EditToClient(p);
    rebuild_ = true;
    InvalidatePixels(c.x - 5, c.y - 5, c.x + 6, c.y + 6);
  };
  // The old place has to be marked before reference_ changes, or the old marker would stay in the
  // picture.
  repaint(reference_);
  reference_ = edit_point;
  repaint(reference_);
}

// When the origin moves by (100, 0), a point at 500 becomes 400; moving the area by the same -100
// keeps the layout still on screen. The subtraction is done in 64 bits and saturated, so an area
// near the coordinate limit cannot wrap round.
void CCellView::FollowOriginMove(int32_t x, int32_t y) {
  const Rect& a = map_.area;
  Rect area{SaturateToInt32(int64_t(a.left) - x), SaturateToInt32(int64_t(a.bottom) - y),
            SaturateToInt32(int64_t(a.right) - x), SaturateToInt32(int64_t(a.top) - y)};
  SetViewArea(area);
  ShiftRulers(x, y);
}

// The corners may come in any order. This does not mark a rebuild; a caller whose change belongs
// to the cell's picture sets rebuild_ itself, as SetReferencePoint does.
void CCellView::InvalidatePixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const platform::PixRect r{std::min(left, right), std::min(top, bottom), std::max(left, right),
                            std::max(top, bottom)};
  MarkPending(r);
  if (window_) window_->Invalidate(&r);
}

ViewMarkSourceFactory& CurrentViewMarkSourceFactory() {
  // A function-local static is built on first use, so a factory can be installed even from another
  // file's static initialiser.
  static ViewMarkSourceFactory factory;
  return factory;
}

namespace {

std::vector<std::pair<std::string, ViewMarkSourceFactory>>& FurtherFactories() {
  static std::vector<std::pair<std::string, ViewMarkSourceFactory>> factories;
  return factories;
}

}  // namespace

void AddViewMarkSourceFactory(const char* key, ViewMarkSourceFactory factory) {
  // Compares text, not addresses, as k is a std::string. Views that already have their mark source
  // keep it.
  for (auto& [k, f] : FurtherFactories())
    if (k == key) {
      f = std::move(factory);
      return;
    }
  FurtherFactories().emplace_back(key, std::move(factory));
}

// Called on each paint but builds only once a factory delivers a source; while none does, the
// factories are asked again at the next paint.
void CCellView::EnsureMarkSource() {
  if (mark_source_) return;
  std::vector<std::unique_ptr<CViewMarkSource>> sources;
  if (CurrentViewMarkSourceFactory())
    if (auto first = CurrentViewMarkSourceFactory()(this)) sources.push_back(std::move(first));
  for (auto& [key, factory] : FurtherFactories())
    if (factory)
      if (auto further = factory(this)) sources.push_back(std::move(further));
  if (sources.empty()) return;
  if (sources.size() == 1)
    mark_source_ = std::move(sources.front());
  else
    mark_source_ = std::make_unique<CViewMarkChain>(std::move(sources));
  // The view remains the owner; the drawer gets a plain pointer.
  drawer_->SetMarkSource(mark_source_.get());
}

void CCellView::ClearToolDialogMarks() {
  if (!mark_source_ || !mark_source_->ClearDialogMarks()) return;
  // The marks lie on the window only: a copy of the back buffer takes them off.
  InvalidatePixels(0, 0, client_w_, client_h_);
}

// The scope keeps a tool that is replaced during the paint alive until the end. The mark source
// must be set before the drawer runs, and the back buffer must be finished before it is presented.
void CCellView::Paint(const platform::PixRect& update) {
  EventScope scope(this);
  EnsureMarkSource();
  PaintBackBuffer(update);
  PresentPaint(update);
  if (painted_once_) OfferJournalReplay();
}

void CCellView::OfferJournalReplay() {
  CCell* cell = GetEditCell();
  auto* journal = cell ? dynamic_cast<CJournal*>(cell->GetJournal()) : nullptr;
  if (!window_ || replay_posted_ || !journal || !journal->IsReplayOffered()) return;
  if (!platform::FileExists(journal->GetPath())) return;
  // The question waits until the paint has returned: a message box inside a paint would nest one.
  replay_posted_ = true;
  std::weak_ptr<int> alive = alive_;
  // The flag is set before posting because the default Post runs the task at once; set afterwards,
  // it would stay on for good. The task checks the weak pointer before touching the view, which
  // may be gone by then, and looks up the edit cell again because it may have changed.
  window_->Post([this, alive] {
    if (alive.expired()) return;
    replay_posted_ = false;
    CCell* edit = GetEditCell();
    auto* pending = edit ? dynamic_cast<CJournal*>(edit->GetJournal()) : nullptr;
    if (!pending || !pending->IsReplayOffered()) return;
    pending->Replay();
    Redraw(false);
  });
}

void CCellView::PaintBackBuffer(const platform::PixRect& update) {
  // The abort watcher: an Esc before this paint does not stop it.
  platform::CAbortWatch watch;
  // Cleared ahead of the early returns below, so that a paint that draws nothing still lets the
  // next pan through.
  pan_pending_ = false;
  if (!settings_) return;
  if (first_paint_) FitCellInitially();
  if (client_w_ <= 0 || client_h_ <= 0) return;
  drawer_->BeginPaint(double(platform::WallTimeSeconds()));
  const bool size_changed = !buffer_ || buffer_w_ != client_w_ || buffer_h_ != client_h_;
  if (size_changed) {
    if (!TopCell()) return;
    // The old picture is reusable only if it was completed once and no full redraw is wanted; a
    // zoom, for instance, sets full_redraw_ and so takes the path below.
    if (buffer_ && !full_redraw_ && painted_once_) {
      ResizeBackBuffer();
      // The resize asked for the picture; the uncovered strips were all it lacked.
      rebuild_ = h_shifted_ = v_shifted_ = false;
      drawer_->RefreshDrawnTimes();
      partial_redraw_ = false;
      FinishPaint(watch.Aborted());
      return;
    }
    buffer_ = window_ ? window_->NewBackBuffer(client_w_, client_h_) : nullptr;
    buffer_w_ = buffer_ ? client_w_ : 0;
    buffer_h_ = buffer_ ? client_h_ : 0;
    rebuild_ = full_redraw_ = true;
  }
  if (!buffer_) return;
  if (rebuild_) {
    platform::PixRect clip = full_redraw_ ? platform::PixRect{0, 0, client_w_, client_h_} : update;
    // A shifted picture repaints its strips across the whole client.
    if (!full_redraw_ && h_shifted_) clip.top = 0, clip.bottom = client_h_;
    // After a diagonal pan both flags are set and the clip becomes the whole client, the bounding
    // box of the two strips.
    if (!full_redraw_ && v_shifted_) clip.left = 0, clip.right = client_w_;
    clip = clip.Intersected({0, 0, client_w_, client_h_});
    if (!TopCell()) return;
    last_items_ = 0;
    if (!clip.IsEmpty()) RenderToBackBuffer(clip);
    drawer_->RefreshDrawnTimes();
    // A stopped rebuild is not restarted by the next expose: the user asked for it to stop.
    rebuild_ = full_redraw_ = false;
    h_shifted_ = v_shifted_ = false;
    painted_once_ = true;
    FinishPaint(watch.Aborted());
  }
  partial_redraw_ = false;
}

void CCellView::FinishPaint(bool aborted) {
  last_aborted_ = aborted;
  if (aborted) {
    incomplete_shown_ = true;
    if (window_) window_->SetPaintMessage("Drawing stopped: the picture is incomplete.");
  } else if (incomplete_shown_) {
    // The message is cleared only if an earlier stop set it, so ordinary paints leave the status
    // line alone.
    incomplete_shown_ = false;
    if (window_) window_->SetPaintMessage("");
  }
}

Rect CCellView::DeviceClipRect() const {
  // Rect takes its values as left, bottom, right, top. Pixel rows count downwards, so the smaller
  // pixel top goes into bottom and the order bottom <= top holds.
  if (painting_) return {painting_clip_.left, painting_clip_.top, painting_clip_.right, painting_clip_.bottom};
  return {0, 0, client_w_, client_h_};
}

void CCellView::RenderToBackBuffer(const platform::PixRect& clip) {
  // While this is set, DeviceClipRect answers with the clip instead of the whole client.
  painting_ = true;
  painting_clip_ = clip;
  CCell* cell = TopCell();
  // What is drawn can exceed the paint's update rectangle, so it is marked for showing here.
  MarkPending(clip);
  last_items_ += drawer_->RenderToBackBuffer(buffer_.get(), clip, cell);
  painting_ = false;
}

// In normal mode the picture stays at the upper left: from 800x600 to 1000x700 the strips are
// {800,0,1000,700} and {0,600,800,700}, which do not overlap. When maximised it is centred, here
// at (100, 50), with four strips around it. When the window shrinks, the intersection with the
// client leaves the strips empty.
void CCellView::ResizeBackBuffer() {
  std::unique_ptr<platform::Painter> old = std::move(buffer_);
  const int32_t ow = buffer_w_, oh = buffer_h_, nw = client_w_, nh = client_h_;
  buffer_ = window_ ? window_->NewBackBuffer(nw, nh) : nullptr;
  buffer_w_ = buffer_ ? nw : 0;
  buffer_h_ = buffer_ ? nh : 0;
  if (!buffer_) return;
  const platform::Bitmap picture = old->GrabBitmap({0, 0, ow, oh});
  std::vector<platform::PixRect> strips;
  if (resize_mode_ != kResizeNormal) {
    const int32_t x = (nw - ow) / 2, y = (nh - oh) / 2;
    buffer_->DrawBitmap(x, y, picture, platform::RasterOp::kCopy);
    if (resize_mode_ == kResizeMaximised)
      strips = {{0, 0, nw, y}, {0, y + oh, nw, nh}, {0, y, x, y + oh}, {x + ow, y, nw, y + oh}};
  } else {
    buffer_->DrawBitmap(0, 0, picture, platform::RasterOp::kCopy);
    strips = {{ow, 0, nw, nh}, {0, oh, ow, nh}};
  }
  for (const platform::PixRect& s : strips) {
    const platform::PixRect r = s.Intersected({0, 0, nw, nh});
    if (!r.IsEmpty()) RenderToBackBuffer(r);
  }
}

// The scale is multiplied by 1000 to get the step in database units, so the 0.1 used without
// settings is a step of 100. A step of zero or less turns snapping off.
int32_t CCellView::Snap(int32_t v, double scale_um) const {
  const int64_t s = RoundToInt(scale_um * 1000.0);
  if (s <= 0) return v;
  // Truncating division; an exact half goes to the larger multiple on both sides of zero.
  const int64_t a = v;
  int64_t q = 0;
  // With s = 100, 150 gives 200 / 100 = 2 and so 200, -150 gives -199 / 100 = -1 and so -100, and
  // -151 gives -200. The sums are made in 64 bits, and only the result is saturated.
  if (a >= 0)
    q = (a + s / 2) / s;
  else
    q = (s % 2 ? a - s / 2 : a - s / 2 + 1) / s;
  return SaturateToInt32(q * s);
}

int32_t CCellView::SnapX(int32_t x) const { return Snap(x, settings_ ? settings_->GscaleX : 0.1); }
int32_t CCellView::SnapY(int32_t y) const { return Snap(y, settings_ ? settings_->GscaleY : 0.1); }
