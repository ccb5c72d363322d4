/*
 * Holds what the drawable objects share: property lists, copying and storing the common header,
 * pool allocation, default answers for the virtual calls, and outline drawing. Outline points pass
 * through the placement into device pixels, then through the view's integer clip to the painter;
 * if a point lies too far out, the outline is first cut in doubles. DrawReduced settles the
 * objects that are hidden or only a few pixels large. An object owns its property list, so copying
 * the header duplicates the list and destruction frees it. The clip buffers come from the view or
 * live per thread, and the next draw overwrites them.
 */
#include "editor/database/obj.h"

#include <cmath>
#include <new>
#include <vector>

#include "editor/database/archive.h"
#include "editor/database/db_services.h"
#include "editor/database/object_pool.h"
#include "editor/database/transform.h"
#include "geometry/clip_rect.h"
#include "platform/base/log.h"
#include "platform/base/painter.h"

// --- properties ---

void FreePropertyList(PropertyNode* list) {
  // The link is read before the node is deleted, since it goes away with the node. A null list
  // does nothing.
  while (list) {
    PropertyNode* next = list->next;
    delete list;
    list = next;
  }
}

// Deep copy in the same order; null gives null. The caller owns the result.
PropertyNode* CopyPropertyList(const PropertyNode* list) {
  PropertyNode* head = nullptr;
  // Points at the link to fill next, first the head and then the last copy's next, so the first
  // node needs no special case.
  PropertyNode** tail = &head;
  for (const PropertyNode* n = list; n; n = n->next) {
    PropertyNode* copy = new PropertyNode(*n);
    // The copied node still links into the source list; cutting that keeps the two lists separate
    // and ends the copy.
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// Union of the boxes of all properties whose display is 1 (name), 2 (value) or 3 (name=value). It
// stays kEmptyBox when there is no frame or nothing is shown, so callers must expect that value.
Rect PropertyTextBox(const PropertyNode* list) {
  Rect box = kEmptyBox;
  const CDbFrame* frame = DbFrame();
  if (!frame) return box;
  for (const PropertyNode* n = list; n; n = n->next) {
    std::string text;
    if (n->display == 1) {
      text = n->name.value_or("");
    } else if (n->display == 2) {
      text = n->value.value_or("");
    } else if (n->display == 3) {
      text = n->name.value_or("") + "=" + n->value.value_or("");
    } else {
      continue;
    }
    double w = 0, h = 0;
    if (!frame->MeasureStrokeText(text, &w, &h)) return box;  // no font: nothing adds
    // An empty extent must not pull the property's anchor point into the box.
    if (w == 0 && h == 0) continue;
    // The scale is a whole number: size 2400 gives 2, and size 400 gives 0, which shrinks the text
    // to its anchor point.
    double scale = static_cast<double>(RoundToInt(n->size * 0.001));
    int32_t sw = RoundToInt32(w * scale), sh = RoundToInt32(h * scale);
    if (n->orientation == 0) {
      GrowBox(box, n->x, n->y);
      GrowBox(box, n->x + sw, n->y + sh);
    } else {
      // A quarter turn counter-clockwise: the width runs up from the anchor and the height to its
      // left. With sw 60 and sh 10 at (0, 0) the box spans x -10..0 and y 0..60.
      GrowBox(box, n->x - sh, n->y);
      GrowBox(box, n->x, n->y + sw);
    }
  }
  return box;
}

// --- helpers shared by the classes ---

int VisibleFlagOfKind(uint8_t kind) {
  switch (kind) {
    case kKindBox:
    case kKindBoundary: return kKindFlagBD;
    case kKindText: return kKindFlagTX;
    case kKindCircle: return kKindFlagCB;
    case kKindEllipse: return kKindFlagEB;
    default: return 0;  // paths test two flags; instances none
  }
}

// The sides are mapped one by one and not put in order afterwards, so users of the result take
// absolute differences for width and height.
Rect DeviceBox(const CDbView& view, const Rect& box) {
  return {ToDeviceX(view, box.left), ToDeviceY(view, box.bottom), ToDeviceX(view, box.right),
          ToDeviceY(view, box.top)};
}

// Sorts an angle into four direction classes, with opposite directions equal: 6 around 45 degrees,
// 4 around 90, 7 around 135, and 5 for the rest near 0 or 180. So 225 leaves 45 and gives 6.
int EdgeDirectionClass(double degrees) {
  // Checked before the cast, because converting a double that does not fit int64 is undefined.
  if (!std::isfinite(degrees) || std::fabs(degrees) > 1e15) return 5;
  // The fraction is cut towards zero: -45.7 becomes -45, which the next step turns into 135, class
  // 7.
  int64_t rem = static_cast<int64_t>(degrees) % 180;
  if (rem < 0) rem += 180;  // reflected placements give negative sums
  if (rem >= 23 && rem <= 68) return 6;
  if (rem >= 69 && rem <= 111) return 4;
  if (rem >= 112 && rem <= 157) return 7;
  return 5;
}

// Largest pixel extent that still counts as slim; without slim hiding, a fixed 2.
int SlimSizeOf(const CDbSettings& settings) { return settings.HideSlim() ? settings.SlimSize() : 2; }

// Datatype and boundary kind must each be both visible and selectable. The object's own kind is
// not looked at, and null settings give false.
bool PolygonKindOpens(const CObj& o, const CDbSettings* s) {
  return s && s->IsDatatypeVisible(o.GetDatatype()) && s->IsDatatypeSelectable(o.GetDatatype()) &&
         s->IsKindVisible(kKindFlagBD) && s->IsKindSelectable(kKindFlagBD);
}

// The frame's settings win over the view's; the result is null when neither has any.
const CDbSettings* HandleSettings(const CDbView* view) {
  const CDbFrame* frame = DbFrame();
  if (frame && frame->Settings()) return frame->Settings();
  return view ? view->Settings() : nullptr;
}

namespace {

// Device coordinates at or beyond this magnitude are first clipped in doubles (very high zoom, far-away
// vertices): integer device points could not hold them without bending the drawn lines.
constexpr double kDeviceLimit = 268435456.0;  // 2^28
// How far outside the view that first clip cuts: far enough that its rounding never shows.
constexpr double kFarMargin = 1048576.0;  // 2^20 pixels

struct DevicePoint {
  double x, y;
  bool operator==(const DevicePoint&) const = default;
};

// A point exactly on the limit counts as inside. The top side keeps the smaller y values because
// the rectangle's top is its numerically larger device y.
bool InsideSide(const DevicePoint& p, int side, double v) {
  switch (side) {
    case kClipLeft: return p.x >= v;
    case kClipTop: return p.y <= v;
    case kClipRight: return p.x <= v;
    default: return p.y >= v;
  }
}

// Needs a and b on different sides of v, which keeps the divisor from being zero. The cut
// coordinate is set to v itself, not computed, so rounding cannot put it outside again. From (0,
// 0) to (10, 20) with left limit 5 the result is (5, 10).
DevicePoint CrossSide(const DevicePoint& a, const DevicePoint& b, int side, double v) {
  if (side == kClipLeft || side == kClipRight) return {v, a.y + (b.y - a.y) * ((v - a.x) / (b.x - a.x))};
  return {a.x + (b.x - a.x) * ((v - a.y) / (b.y - a.y)), v};
}

// One side of the same rule the integer clip follows, so closed outlines stay closed and open lines open.
void FarClipPass(std::vector<DevicePoint>& in, std::vector<DevicePoint>& out, int side, double v, bool closed) {
  out.clear();
  // Adds the closing edge to the input, so that it is clipped like the other edges.
  if (closed && !in.empty() && !(in.back() == in.front())) in.push_back(in.front());
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    const DevicePoint a = in[i], b = in[i + 1];
    const bool ia = InsideSide(a, side, v), ib = InsideSide(b, side, v);
    // Only the first segment emits its start; a later start was already emitted as the end of the
    // segment before.
    if (ia && i == 0) out.push_back(a);
    if (ia && ib) {
      out.push_back(b);
    } else if (ia) {
      out.push_back(CrossSide(a, b, side, v));
    } else if (ib) {
      out.push_back(CrossSide(a, b, side, v));
      out.push_back(b);
    }
  }
  // When the first vertex was cut off, the output begins and ends at different crossings and has
  // to be closed again.
  if (closed && !out.empty() && !(out.back() == out.front())) out.push_back(out.front());
}

// Rounds to a whole pixel before the scroll is subtracted, and stays in double so that far values
// survive for the limit test.
double DeviceXOf(const CDbView& view, int32_t x) {
  return static_cast<double>(RoundToInt(x * view.PixelsPerUnit())) - view.ScrollX();
}
// Device y grows downwards, hence the subtraction from the scroll position.
double DeviceYOf(const CDbView& view, int32_t y) {
  return static_cast<double>(view.ScrollY()) - static_cast<double>(RoundToInt(y * view.PixelsPerUnit()));
}

}  // namespace

// Returns the number of points handed to the painter, 0 when nothing was drawn. dx and dy are
// pixels, added after the placement and the view mapping.
int DrawClippedPoints(platform::Painter* dc, const CDbView& view, const Point* pts, int n,
                      const CTransform* transform, int dx, int dy, bool closed) {
  if (!dc || !pts || n < 1) return 0;
  CClipContext& clip = view.ClipContext();
  const Rect c = view.DeviceClipRect();
  clip.SetRect(c);
  PointBuffer& in = clip.Input();
  const bool identity = !transform || transform->IsIdentity();
  try {
    bool far = false;
    for (int i = 0; i < n; ++i) {
      const Point p = identity ? pts[i] : transform->Map(pts[i]);
      const double x = DeviceXOf(view, p.x) + dx, y = DeviceYOf(view, p.y) + dy;
      if (!(std::fabs(x) < kDeviceLimit && std::fabs(y) < kDeviceLimit)) far = true;
      // These integers count only if no point is far; otherwise the pre-clipped points overwrite
      // them.
      in.ElementAt(i) = {RoundToInt32(x), RoundToInt32(y)};
    }
    int count = n;
    if (far) {
      thread_local std::vector<DevicePoint> a, b;
      a.clear();
      for (int i = 0; i < n; ++i) {
        const Point p = identity ? pts[i] : transform->Map(pts[i]);
        a.push_back({DeviceXOf(view, p.x) + dx, DeviceYOf(view, p.y) + dy});
      }
      // Indexed by side below, so the order must match the values of the kClip constants: left,
      // top, right, bottom.
      const double limits[4] = {c.left - kFarMargin, c.top + kFarMargin, c.right + kFarMargin,
                                c.bottom - kFarMargin};
      for (int side : {kClipLeft, kClipTop, kClipRight, kClipBottom}) {
        FarClipPass(a, b, side, limits[side], closed);
        // After each swap the newest result is in a, which serves as input for the next side and
        // as the final outline.
        a.swap(b);
      }
      // Clipping can drop points or add crossings, so the count may differ from n in either
      // direction.
      count = static_cast<int>(a.size());
      for (int i = 0; i < count; ++i) in.ElementAt(i) = {RoundToInt32(a[size_t(i)].x), RoundToInt32(a[size_t(i)].y)};
    }
    const int m = ClipPolygonToRect(clip, count, closed ? CClipContext::kClosed : CClipContext::kOpen);
    if (m < 1) return 0;
    // Reused between draws of this thread so a redraw does not allocate.
    thread_local std::vector<platform::PixPoint> device;
    device.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) device[static_cast<size_t>(i)] = {clip.Result()[i].x, clip.Result()[i].y};
    dc->Polyline(device);
    return m;
  } catch (const std::bad_alloc&) {
    // Running out of memory costs this one outline; the exception does not leave the drawing call.
    platform::LogMessage(platform::kLogError, "ERROR>\tA memory problem occurred.\r\n");
    return 0;
  }
}

void DrawPolygonOutline(platform::Painter* dc, const CDbView& view, const Point* pts, int n,
                        const CTransform* transform, int dx, int dy) {
  DrawClippedPoints(dc, view, pts, n, transform, dx, dy, true);
}

// --- CObj ---

CObj::~CObj() { FreePropertyList(properties_); }

// Takes ownership of the list and frees the old one. The new list must not start at a later node
// of the current list, as that node would be freed here.
void CObj::SetProperties(PropertyNode* list) {
  // Setting the same list again would otherwise free it and keep a dangling pointer.
  if (list == properties_) return;
  FreePropertyList(properties_);
  properties_ = list;
}

// The target gets its own property list and loses its previous one. The id and group are copied
// too, so a caller needing a distinct id must assign it afterwards.
void CObj::CopyHeaderTo(CObj* to) const {
  to->kind_ = kind_;
  to->datatype_ = datatype_;
  to->layer_ = layer_;
  to->SetSelected(selected_);
  to->id_ = id_;
  to->group_ = group_;
  to->box_ = box_;
  to->SetProperties(CopyProperties(properties_));
}

// Scales v about the centre c. The difference is taken in double because two int32 values can lie
// further apart than int32 holds. With v 130, c 100 and factor 1.5 the offset 30 becomes 45 and
// the result is 145.
int32_t CObj::ScaleCoord(int32_t v, int32_t c, double factor) {
  return RoundToInt32(c + static_cast<double>(RoundToInt((double(v) - c) * factor)));
}

void* CObj::operator new(size_t size) {
  void* p = object_pool::Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

// Gives null instead of throwing when the pool has no memory; Clone relies on this.
void* CObj::operator new(size_t size, const std::nothrow_t&) noexcept { return object_pool::Allocate(size); }

// The virtual destructor makes size that of the object's real class, so the pool gets back the
// size it handed out.
void CObj::operator delete(void* p, size_t size) noexcept { object_pool::Free(p, size); }

// Both branches must keep the same fields in the same order, four bytes and then six 32-bit
// integers, or stored data would be misread.
void CObj::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU8(kind_);
    ar.WriteU8(datatype_);
    ar.WriteU8(layer_);
    ar.WriteU8(selected_);
    ar.WriteI32(id_);
    ar.WriteI32(group_);
    ar.WriteI32(box_.left);
    ar.WriteI32(box_.bottom);
    ar.WriteI32(box_.right);
    ar.WriteI32(box_.top);
  } else {
    kind_ = ar.ReadU8();
    datatype_ = ar.ReadU8();
    layer_ = ar.ReadU8();
    selected_ = ar.ReadU8();
    id_ = ar.ReadI32();
    group_ = ar.ReadI32();
    box_.left = ar.ReadI32();
    box_.bottom = ar.ReadI32();
    box_.right = ar.ReadI32();
    box_.top = ar.ReadI32();
    // Properties are not part of this record, so a list held from before loading is dropped.
    SetProperties(nullptr);
  }
}

int CObj::TouchedByObject(const CObj*, const CDbSettings*) const { return 0; }

int CObj::PickTest(const CDbView*, const Rect&, const CDbSettings*, int*, int*, int) const { return 0; }

// Copies the header only; a class with data of its own must override this or its clones lose that
// data. Null when allocation fails.
CObj* CObj::Clone() const {
  CObj* copy = new (std::nothrow) CObj();
  if (copy) CopyHeaderTo(copy);
  return copy;
}

void CObj::Draw(platform::Painter*, const CDbView*, int, int, int, const CTransform*) const {}

int CObj::MoveEdgeByNeighbourhood(const Point&, const CEdgeNeighbourhood&) { return 0; }
int CObj::MoveEdgeParallel(int, const Point&) { return 0; }
int CObj::SetVertex(int, const Point&) { return 0; }
int CObj::GetEdgeNeighbourhood(int, CEdgeNeighbourhood*) const { return 0; }
int CObj::PickHandle(const CDbView*, const Rect&, int*) const { return 2; }
int CObj::InsertVertex(int, const Point&) { return 0; }
int CObj::SetVertexAt(int, const Point&) { return 0; }
int CObj::FindHandle(const CDbView*, const Rect&, int) const { return 0; }
// Selectable by default; a class that depends on settings overrides this, as CText does.
int CObj::IsSelectable(const CDbSettings*) const { return 1; }
int CObj::MoveEdge(int, const Point&) { return 0; }
// Null means no scaled copy was made, so a class that can be scaled overrides both variants.
CObj* CObj::ScaledCopy(double, bool, int32_t, bool, int32_t) const { return nullptr; }
CObj* CObj::ScaledCopyXY(double, double, bool, int32_t, bool, int32_t) const { return nullptr; }

// Shifts only the box; a class with its own coordinates has to move those as well.
void CObj::Move(int32_t dx, int32_t dy) {
  box_.left += dx;
  box_.right += dx;
  box_.bottom += dy;
  box_.top += dy;
}

// True when neither side of the box exceeds the slim size in pixels: at size 2, a 2 x 2 box is
// slim and a 3 x 1 box is not. A null view means the active one.
int CObj::IsSlim(const CDbView* view) const {
  if (!view) {
    const CDbFrame* frame = DbFrame();
    view = frame ? frame->ActiveView() : nullptr;
  }
  if (!view) return 0;
  const CDbSettings* settings = view->Settings();
  if (!settings) return 0;
  int slim = SlimSizeOf(*settings);
  Rect d = DeviceBox(*view, box_);
  // Widened first, since the difference of two int32 values may not fit int32.
  int64_t w = std::llabs(int64_t(d.right) - d.left), h = std::llabs(int64_t(d.bottom) - d.top);
  return (slim >= w && slim >= h) ? 1 : 0;
}

// Returns 1 when the object is settled, whether hidden, too small to show or drawn as a line, and
// 0 when the caller still has to draw it in full. With slim size 2, a 2 x 2 box is skipped, 2 x 40
// becomes a vertical line, 40 x 2 a horizontal one, and 3 x 3 returns 0.
int CObj::DrawReduced(platform::Painter* dc, const CDbView* view, const CTransform* transform, int dx,
                      int dy) const {
  if (!dc || !view) return 0;
  const CDbSettings* settings = view->Settings();
  if (!settings) return 0;
  if (kind_ == kKindPath) {
    // A path is hidden only when both of its flags are off.
    if (!settings->IsKindVisible(kKindFlagPB) && !settings->IsKindVisible(kKindFlagPC)) return 1;
  } else if (int flag = VisibleFlagOfKind(kind_); flag && !settings->IsKindVisible(flag)) {
    return 1;
  }
  int slim = SlimSizeOf(*settings);
  // The size is judged after the placement, as its magnification may enlarge a small box.
  Rect mapped = transform ? transform->MapRect(box_) : NormalizedRect(box_);
  Rect d = DeviceBox(*view, mapped);
  int64_t w = std::llabs(int64_t(d.right) - d.left), h = std::llabs(int64_t(d.bottom) - d.top);
  if (w <= slim && h <= slim) return 1;
  if (w > 2 && h > 2) return 0;
  thread_local std::vector<platform::PixPoint> line(2);
  // Adds in double so that a box edge near the int32 limit cannot overflow.
  auto shifted = [](int32_t v, int d) { return RoundToInt32(double(v) + d); };
  if (w <= 2) {
    line[0] = {shifted(d.left, dx), shifted(d.top, dy)};
    line[1] = {shifted(d.left, dx), shifted(d.bottom, dy)};
  } else {
    line[0] = {shifted(d.left, dx), shifted(d.bottom, dy)};
    line[1] = {shifted(d.right, dx), shifted(d.bottom, dy)};
  }
  dc->Polyline(line);
  return 1;
}
