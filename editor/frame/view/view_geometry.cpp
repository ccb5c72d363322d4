/*
 * Fits a requested world area to a client window, giving the scales and pixel origin that convert
 * points between world and pixels. The same area then drives the scroll bars, and a thumb position
 * turns back into a pan, which is limited and applied to give the next area. Intermediate sums use
 * int64_t or double and are saturated only when a result is stored. The history ring and the
 * marker list hold plain rectangles and know nothing of scale.
 */
#include "editor/frame/view/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

Rect Saturated(int64_t l, int64_t b, int64_t r, int64_t t) {
  return NormalizedRect({SaturateToInt32(l), SaturateToInt32(b), SaturateToInt32(r), SaturateToInt32(t)});
}

int64_t Width(const Rect& r) { return int64_t(r.right) - r.left; }
int64_t Height(const Rect& r) { return int64_t(r.top) - r.bottom; }
int64_t CentreX(const Rect& r) { return (int64_t(r.left) + r.right) / 2; }
int64_t CentreY(const Rect& r) { return (int64_t(r.bottom) + r.top) / 2; }

int ScrollValue(double v) { return int(std::clamp<int64_t>(RoundToInt(v), 0, kScrollRange)); }

}  // namespace

// The product is rounded before the origin is subtracted, and ComputeOrigin rounds the same
// product, so the area's left edge lands exactly on pixel 0. This holds only while the origin
// matches the area and scale.
int32_t ViewMapping::ToPixelX(int32_t x) const { return SaturateToInt32(RoundToInt(x * pixels_per_unit) - origin_x); }
int32_t ViewMapping::ToPixelY(int32_t y) const { return SaturateToInt32(origin_y - RoundToInt(y * pixels_per_unit)); }

Point ViewMapping::ToWorld(int32_t px, int32_t py) const {
  return {SaturateToInt32(area.left + RoundToInt(px * units_per_pixel)),
          SaturateToInt32(area.top - RoundToInt(py * units_per_pixel))};
}

void ComputeOrigin(ViewMapping* m) {
  m->origin_x = RoundToInt(m->area.left * m->pixels_per_unit);
  m->origin_y = RoundToInt(m->area.top * m->pixels_per_unit);
}

ViewMapping FitAreaToClient(Rect* requested, int32_t client_width, int32_t client_height) {
  Rect& r = *requested;
  if (Width(r) < kMinViewSide) {
    const int64_t c = CentreX(r);
    r.left = SaturateToInt32(c - kMinViewSide / 2);
    r.right = SaturateToInt32(c + kMinViewSide / 2);
  }
  if (Height(r) < kMinViewSide) {
    const int64_t c = CentreY(r);
    r.bottom = SaturateToInt32(c - kMinViewSide / 2);
    r.top = SaturateToInt32(c + kMinViewSide / 2);
  }
  const double cw = std::max(client_width, 1), ch = std::max(client_height, 1);
  const double w = double(Width(r)), h = double(Height(r));
  const double client_ratio = cw / ch;
  const double area_ratio = h != 0 ? w / h : 1;
  ViewMapping m;
  // The side that is tighter for the client sets the scale, so the whole request stays visible. A
  // 100 x 100 area in a 200 x 100 client has ratios 2 > 1, takes 100 / 100 = 1 unit per pixel and
  // grows to 200 x 100.
  m.units_per_pixel = client_ratio > area_ratio ? h / ch : w / cw;
  // The negated test also catches NaN, so the reciprocal below has a positive divisor.
  if (!(m.units_per_pixel > 0)) m.units_per_pixel = 1;
  m.pixels_per_unit = 1 / m.units_per_pixel;
  const int64_t cx = CentreX(r), cy = CentreY(r);
  const int64_t hw = RoundToInt(cw * m.units_per_pixel * 0.5), hh = RoundToInt(ch * m.units_per_pixel * 0.5);
  m.area = Saturated(cx - hw, cy - hh, cx + hw, cy + hh);
  ComputeOrigin(&m);
  return m;
}

Rect ScaleRectAboutCenter(const Rect& r, double factor) {
  const int64_t hw = RoundToInt(double(Width(r)) * factor * 0.5), hh = RoundToInt(double(Height(r)) * factor * 0.5);
  const int64_t cx = CentreX(r), cy = CentreY(r);
  return Saturated(cx - hw, cy - hh, cx + hw, cy + hh);
}

Rect ClampToWorldLimit(const Rect& r) {
  const auto cut = [](int32_t v) -> int32_t {
    if (v < -kWorldLimit) return int32_t(-kWorldLimit + 1);
    if (v > kWorldLimit) return int32_t(kWorldLimit - 1);
    return v;
  };
  return {cut(r.left), cut(r.bottom), cut(r.right), cut(r.top)};
}

// A degenerate box away from the origin, such as a single point at (5, 5), does not count as
// empty.
bool IsEmptyCellBox(const Rect& box) {
  return (box.left == 0 && box.bottom == 0 && box.right == 0 && box.top == 0) || box.left > box.right ||
         box.bottom > box.top;
}

Rect FitBoxOfCell(const Rect& box) {
  if (IsEmptyCellBox(box)) return {-10000, -10000, 10000, 10000};
  if (box.left == box.right)
    return Saturated(int64_t(box.left) - 10000, box.bottom, int64_t(box.right) + 10000, box.top);
  if (box.bottom == box.top)
    return Saturated(box.left, int64_t(box.bottom) - 10000, box.right, int64_t(box.top) + 10000);
  return box;
}

Rect ScrollExtentOfCell(const Rect& box, bool ever_had_objects) {
  if (!ever_had_objects) return {0, 0, 1000, 1000};
  return ScaleRectAboutCenter(box, 1.1);
}

// An extent side shorter than 1 leaves its bar at zero and avoids the division. With an extent of
// 0..1000 and a view of 250..750, the page is 16384 and the position 8192.
ScrollBarState ComputeScrollBars(const Rect& e, const Rect& v) {
  ScrollBarState s;
  if (const double w = double(Width(e)); w >= 1) {
    s.h_page = ScrollValue(double(Width(v)) * kScrollRange / w);
    s.h_pos = ScrollValue((double(v.left) - e.left) * kScrollRange / w);
  }
  if (const double h = double(Height(e)); h >= 1) {
    s.v_page = ScrollValue(double(Height(v)) * kScrollRange / h);
    s.v_pos = ScrollValue((double(e.top) - v.top) * kScrollRange / h);
  }
  return s;
}

// The result is in world units, while LimitPan and PannedArea take pixels. With an extent of
// 0..1000, an area starting at 250 and position 16384, the thumb lies at 500 and the pan is -275:
// the area moves right.
int64_t ThumbToPanX(const Rect& e, const Rect& area, int position) {
  const double k = 1.0 / kScrollRange;
  const int64_t xt = RoundToInt(e.left + double(Width(e)) * position * k);
  return RoundToInt(double(area.left - xt) * 1.1);
}

int64_t ThumbToPanY(const Rect& e, const Rect& area, int position) {
  const double k = 1.0 / kScrollRange;
  const int64_t yt = RoundToInt(e.top - double(Height(e)) * position * k);
  return RoundToInt(double(yt - area.top) * 1.1);
}

void LimitPan(const Rect& a, double upp, int64_t* x, int64_t* y) {
  const double lim = double(kWorldLimit);
  // With left at -999,999,000 and 10 units per pixel, a pan of 500 would pass the limit and is cut
  // to 1000 / 10 = 100 pixels. An axis with no movement is left alone.
  if (*x != 0 && (a.left - *x * upp < -lim || a.right - *x * upp > lim))
    *x = *x > 0 ? RoundToInt((a.left + lim) / upp) : RoundToInt((a.right - lim) / upp);
  if (*y != 0 && (a.bottom + *y * upp < -lim || a.top + *y * upp > lim))
    *y = *y > 0 ? RoundToInt((lim - a.top) / upp) : RoundToInt((-lim - a.bottom) / upp);
}

Rect PannedArea(const Rect& a, double upp, int64_t x, int64_t y) {
  return Saturated(RoundToInt(a.left - x * upp), RoundToInt(a.bottom + y * upp), RoundToInt(a.right - x * upp),
                   RoundToInt(a.top + y * upp));
}

Rect AreaForNewClientSize(const Rect& old, int32_t old_width, int32_t old_height, int32_t width, int32_t height,
                          double upp, bool keep_centre) {
  int64_t w, h;
  if (old_width <= 0) {
    w = RoundToInt(double(width) * upp);
    h = RoundToInt(double(height) * upp);
  } else {
    // The scale comes from the old area and client: 1000 units over 500 pixels become 1500 over
    // 750. Without an old height, the horizontal scale serves for both sides.
    w = RoundToInt(double(Width(old)) * width / old_width);
    h = old_height > 0 ? RoundToInt(double(Height(old)) * height / old_height)
                       : RoundToInt(double(Width(old)) * height / old_width);
  }
  int64_t left = old.left, top = old.top;
  if (keep_centre) {
    left = CentreX(old) - w / 2;
    top = h / 2 + CentreY(old);
  }
  return Saturated(left, top - h, left + w, top);
}

// The remainder takes the sign of the sum: 10 - 30 = -20 gives -4, not 12.
int32_t BrushPhase(int32_t phase, int64_t delta) { return int32_t((phase + delta) % 16); }

// count_ is the distance from oldest_ to cursor_ round the ring. At 100 entries the oldest is
// dropped, which keeps one slot free for the area Back stores. Moving newest_ to the cursor
// discards the forward steps.
int ViewHistory::Push(const Rect& area) {
  if (count_ == kSlots - 1) {
    oldest_ = Next(oldest_);
    count_ = kSlots - 2;
  }
  slots_[size_t(cursor_)] = area;
  cursor_ = Next(cursor_);
  newest_ = cursor_;
  ++count_;
  return 1;
}

std::optional<Rect> ViewHistory::Back(const Rect& current) {
  if (count_ == 0) return std::nullopt;
  // At the newest position the slot under the cursor holds no valid area yet, so the current one
  // is stored for Forward. After pushing A and B, Back(C) returns B and Forward then returns C.
  if (cursor_ == newest_) slots_[size_t(cursor_)] = current;
  cursor_ = Prev(cursor_);
  --count_;
  return slots_[size_t(cursor_)];
}

std::optional<Rect> ViewHistory::Forward() {
  if (cursor_ == newest_) return std::nullopt;
  cursor_ = Next(cursor_);
  ++count_;
  return slots_[size_t(cursor_)];
}

int ScopeMarkerList::AddUnique(const Rect& area) {
  const Rect r = NormalizedRect(area);
  if (std::find(areas_.begin(), areas_.end(), r) != areas_.end()) return 0;
  areas_.push_back(r);
  return 1;
}

// The area is compared as given with normalised entries, so one with swapped corners is not found.
int ScopeMarkerList::Remove(const Rect& area) {
  auto it = std::find(areas_.begin(), areas_.end(), area);
  if (it == areas_.end()) return 0;
  areas_.erase(it);
  return 1;
}

std::optional<Rect> ScopeMarkerList::After(const Rect& area) const {
  if (areas_.empty()) return std::nullopt;
  if (areas_.size() == 1) return areas_.front();
  auto it = std::find(areas_.begin(), areas_.end(), area);
  if (it == areas_.end()) return areas_.front();
  return std::next(it) == areas_.end() ? *it : *std::next(it);
}

// Searching from the back makes std::next step to the marker added earlier.
std::optional<Rect> ScopeMarkerList::Before(const Rect& area) const {
  if (areas_.empty()) return std::nullopt;
  if (areas_.size() == 1) return areas_.front();
  auto it = std::find(areas_.rbegin(), areas_.rend(), area);
  if (it == areas_.rend()) return areas_.back();
  return std::next(it) == areas_.rend() ? *it : *std::next(it);
}
