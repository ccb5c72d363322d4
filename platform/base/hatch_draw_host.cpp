/*
 * Lends a C table of function pointers to a plug-in and keeps the clip the plug-in builds in
 * software. Each table entry gets the object back from `host` and forwards to the matching method.
 * ClipPolygon adds to a polygon list, Rebuild turns the whole list into visible runs per row, and
 * line drawing tests pixels against those runs. A save copies list, runs and position together, so
 * a restore needs no rebuild.
 */
#include "platform/base/hatch_draw_host.h"

#include <algorithm>
#include <climits>

#include "platform/base/line_pixels.h"

namespace platform {
namespace {

CHatchDrawHost* Host(HatchDraw* dc) { return static_cast<CHatchDrawHost*>(dc->host); }

void TMoveTo(HatchDraw* dc, int32_t x, int32_t y) { Host(dc)->MoveTo(x, y); }
void TLineTo(HatchDraw* dc, int32_t x, int32_t y) { Host(dc)->LineTo(x, y); }
HatchPoint TPosition(HatchDraw* dc) {
  const PixPoint p = Host(dc)->CurrentPosition();
  return HatchPoint{p.x, p.y};
}
void TPolyline(HatchDraw* dc, const HatchPoint* pts, int32_t count) { Host(dc)->Polyline(pts, count); }
int32_t TSave(HatchDraw* dc) { return Host(dc)->SaveState(); }
int32_t TRestore(HatchDraw* dc, int32_t depth) { return Host(dc)->RestoreState(depth); }
int32_t TClip(HatchDraw* dc, const HatchPoint* pts, int32_t count, int32_t mode) {
  return Host(dc)->ClipPolygon(pts, count, mode);
}
int32_t TClipBox(HatchDraw* dc, HatchRect* box) {
  const PixRect r = Host(dc)->ClipBox();
  if (box) *box = HatchRect{r.left, r.top, r.right, r.bottom};
  return r.IsEmpty() ? 0 : 1;
}

using Runs = std::vector<std::pair<int32_t, int32_t>>;

// Walks both lists once, so each must be sorted and disjoint, and the result is too. For example,
// [0,5) [8,12) with [3,10) gives [3,5) [8,10).
Runs IntersectRuns(const Runs& a, const Runs& b) {
  Runs out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int32_t lo = std::max(a[i].first, b[j].first), hi = std::min(a[i].second, b[j].second);
    if (lo < hi) out.emplace_back(lo, hi);
    (a[i].second < b[j].second) ? ++i : ++j;
  }
  return out;
}

}  // namespace

CHatchDrawHost::CHatchDrawHost(Painter& painter)
    : painter_(painter),
      base_(painter.ClipBox()),
      fill_mode_(painter.CurrentFillMode()),
      entry_position_(painter.CurrentPosition()) {
  state_.box = base_;
  state_.everything_clipped = base_.IsEmpty();
  state_.position = entry_position_;
  table_ = HatchDraw{sizeof(HatchDraw), this, TMoveTo, TLineTo, TPosition, TPolyline, TSave, TRestore, TClip, TClipBox};
}

// Pushed states need no unwinding: they live in `saved_`, and DrawSegment pairs its own saves on
// the painter.
CHatchDrawHost::~CHatchDrawHost() { painter_.MoveTo(entry_position_.x, entry_position_.y); }

PixRect CHatchDrawHost::ClipBox() const { return state_.everything_clipped ? PixRect{} : state_.box; }

bool CHatchDrawHost::IsVisible(int32_t x, int32_t y) const {
  // The box test comes first because it keeps the row index below in range.
  if (state_.everything_clipped || !state_.box.Contains(x, y)) return false;
  if (state_.polygons.empty()) return true;
  for (const auto& run : state_.rows[y - state_.box.top]) {
    if (x < run.first) return false;
    if (x < run.second) return true;
  }
  return false;
}

// Starts again from `base_` and the full list instead of narrowing the old result, since a
// replaced clip can be larger than the one before it.
void CHatchDrawHost::Rebuild(State& s) const {
  s.rows.clear();
  s.box = base_;
  s.everything_clipped = base_.IsEmpty();
  if (s.everything_clipped || s.polygons.empty()) return;
  for (const auto& poly : s.polygons) {
    // The short polygon stays in the list, so later intersections remain empty until a replace or
    // a restore.
    if (poly.size() < 3) {
      s.everything_clipped = true;
      return;
    }
    s.box = s.box.Intersected(PointsBounds(poly));
    if (s.box.IsEmpty()) {
      s.everything_clipped = true;
      return;
    }
  }
  // Visible runs per row, then the box tightened to them.
  std::vector<Runs> rows(static_cast<size_t>(s.box.Height()), Runs{{s.box.left, s.box.right}});
  for (const auto& poly : s.polygons) {
    std::vector<Runs> poly_rows(rows.size());
    for (const PixSpan& span : ScanPolygon(poly, fill_mode_, s.box))
      poly_rows[span.y - s.box.top].emplace_back(span.x0, span.x1);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = IntersectRuns(rows[i], poly_rows[i]);
  }
  // Starts inverted so that the first row with runs sets every edge; if no row has any, it stays
  // inverted and counts as empty.
  PixRect tight{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    const int32_t y = s.box.top + static_cast<int32_t>(i);
    tight.left = std::min(tight.left, rows[i].front().first);
    tight.right = std::max(tight.right, rows[i].back().second);
    tight.top = std::min(tight.top, y);
    tight.bottom = y + 1;
  }
  if (tight.IsEmpty()) {
    s.everything_clipped = true;
    return;
  }
  // Rows are cut while `s.box` still has the old top. With top 10 and runs only in rows 2 and 4,
  // `tight` spans 12 to 15 and three rows are kept, the empty middle one included, so that `y -
  // box.top` still finds its row.
  const auto first = rows.begin() + (tight.top - s.box.top);
  s.rows.assign(std::make_move_iterator(first), std::make_move_iterator(first + tight.Height()));
  s.box = tight;
}

void CHatchDrawHost::DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const Pen& pen = painter_.CurrentPen();
  if (pen.style == PenStyle::kNull || state_.everything_clipped) return;
  const PixRect& box = state_.box;
  if (std::max(x0, x1) < box.left || std::min(x0, x1) >= box.right || std::max(y0, y1) < box.top ||
      std::min(y0, y1) >= box.bottom)
    return;
  if (pen.style == PenStyle::kSolid && pen.width <= 1) {
    std::vector<PixPoint> pts;
    ForEachLinePixelIn(x0, y0, x1, y1, box.left, box.top, box.right, box.bottom, [&](int64_t, int x, int y) {
      if (IsVisible(x, y)) pts.push_back({x, y});
    });
    if (!pts.empty()) painter_.PlotPixels(pts);
    return;
  }
  // Styled or wide pens: let the painter clip, inside its own clip.
  painter_.SaveState();
  // The narrowing lasts for this one segment, as the painter's state is restored after the line.
  painter_.ClipRect(box, ClipMode::kIntersect);
  for (const auto& poly : state_.polygons) painter_.ClipPolygon(poly, ClipMode::kIntersect);
  painter_.MoveTo(x0, y0);
  painter_.LineTo(x1, y1);
  painter_.RestoreState();
}

void CHatchDrawHost::MoveTo(int32_t x, int32_t y) {
  state_.position = {x, y};
  painter_.MoveTo(x, y);
}

void CHatchDrawHost::LineTo(int32_t x, int32_t y) {
  DrawSegment(state_.position.x, state_.position.y, x, y);
  state_.position = {x, y};
  // Solid thin lines are plotted without moving the painter's position, so it is brought into step
  // here.
  painter_.MoveTo(x, y);
}

void CHatchDrawHost::Polyline(const HatchPoint* points, int32_t count) {
  if (!points || count < 2) return;
  for (int32_t i = 1; i < count; ++i) DrawSegment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

int32_t CHatchDrawHost::SaveState() {
  saved_.push_back(state_);
  return static_cast<int32_t>(saved_.size());
}

// With three states saved, depth 2 restores the second and drops the third as well. Zero or any
// negative depth pops one level; a depth beyond the stack changes nothing.
int32_t CHatchDrawHost::RestoreState(int32_t depth) {
  if (saved_.empty()) return 0;
  size_t keep = saved_.size() - 1;
  if (depth > 0) {
    if (static_cast<size_t>(depth) > saved_.size()) return 0;
    keep = static_cast<size_t>(depth) - 1;
  }
  state_ = std::move(saved_[keep]);
  saved_.resize(keep);
  painter_.MoveTo(state_.position.x, state_.position.y);
  return 1;
}

// Null points or a count of zero or less still push an empty polygon, which clips everything away.
// Any mode other than replace intersects.
int32_t CHatchDrawHost::ClipPolygon(const HatchPoint* points, int32_t count, int32_t mode) {
  std::vector<PixPoint> poly;
  if (points && count > 0) {
    poly.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) poly.push_back({points[i].x, points[i].y});
  }
  if (mode == HATCH_CLIP_REPLACE) state_.polygons.clear();
  state_.polygons.push_back(std::move(poly));
  Rebuild(state_);
  return state_.everything_clipped ? 0 : 1;
}

}  // namespace platform
