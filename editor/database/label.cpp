/*
 * Draws text as pen strokes and implements the label object that uses them: its box, hit tests,
 * copies, drawing and archive form. TextRect measures the text about its origin with a line pitch
 * of 1000, and PlacementAtOrigin supplies the transform into the database frame; box, polygon and
 * strokes all rest on this pair. The font is one shared pointer, and without it text has no size
 * and no strokes, so it must be set before boxes are computed. Hit tests check the settings first,
 * then treat origin marker and text as two parts, either of which can select the label.
 */
#include "editor/database/label.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/db_services.h"
#include "editor/database/rect_relations.h"
#include "geometry/curve_points.h"
#include "geometry/planar.h"
#include "platform/base/painter.h"
#include "platform/base/text.h"

namespace {

// Runs during static initialisation and ties the class name to its factory. The comma expression
// only gives the constant a value to hold.
[[maybe_unused]] const bool kRegistered = (RegisterObjectClass("CText", &CreateText), true);

// Borrowed, not owned: nothing here deletes it, so the font must outlive its use or be replaced
// through SetLabelFont first.
const CLabelFont* g_font = nullptr;

constexpr size_t kMaxDrawnText = 4095;
// Longest label text the clipboard reader accepts.
constexpr int32_t kMaxArchivedText = 1 << 20;

// Hidden objects cannot be picked: the datatype must be both visible and selectable.
bool DatatypeOn(const CObj& o, const CDbSettings& s) {
  return s.IsDatatypeVisible(o.GetDatatype()) && s.IsDatatypeSelectable(o.GetDatatype());
}

// Null, another kind of object and a boundary without vertices all give null, which the tests
// below turn into the answer 0.
const CBoundary* AsPolygon(const CObj* o) {
  const CBoundary* b = dynamic_cast<const CBoundary*>(o);
  return b && b->GetVertexCount() > 0 ? b : nullptr;
}

// The bytes go out as they lie in memory, so the archive holds the machine's own byte order and
// format for doubles.
void WriteDouble(CArchive& ar, double v) { ar.WriteBytes(&v, sizeof v); }
double ReadDouble(CArchive& ar) {
  double v = 0;
  if (!ar.ReadBytes(&v, sizeof v)) return 0;
  return v;
}

// RoundToInt without the library call for the values a drawing meets: below 2^52 the truncation and the
// part it drops are exact, so adding one where that part is at least a half is llround's answer.
inline int64_t RoundHalfAway(double v) {
  // Written as a negated comparison so that NaN also takes this branch; converting NaN or an
  // out-of-range value to an integer directly is undefined.
  if (!(std::fabs(v) < 4503599627370496.0)) return RoundToInt(v);
  const auto t = static_cast<int64_t>(v);
  const double rest = v - static_cast<double>(t);
  // 2.5 leaves 0.5 and becomes 3; -2.5 truncates to -2, leaves -0.5 and becomes -3.
  return t + (rest >= 0.5) - (rest <= -0.5);
}

}  // namespace

const CLabelFont* LabelFont() { return g_font; }

// Answers the font that was set before, so a caller can switch fonts for a while and put the old
// one back.
const CLabelFont* SetLabelFont(const CLabelFont* font) {
  const CLabelFont* previous = g_font;
  g_font = font;
  return previous;
}

// Sides are numbered left, bottom, right, top from 0; any number outside 1..3 gives the left side.
int32_t RectSide(const Rect& r, int n) {
  switch (n) {
    case 1: return r.bottom;
    case 2: return r.right;
    case 3: return r.top;
    default: return r.left;
  }
}

int BoxInRect(const CObj& obj, const Rect& r) { return RectInsideRect(obj.GetBox(), r) ? 1 : 0; }

// --- stroke text ---

void DrawStrokeText(platform::Painter* dc, const CDbView* view, int dx, int dy, const CTransform* transform,
                    int justification, std::string_view text) {
  const CLabelFont* font = LabelFont();
  if (!dc || !view || !transform || !font || text.empty()) return;
  // Only the view is shortened, no text is copied. This comes before the line count, so line
  // breaks beyond the limit do not shift what is drawn.
  if (text.size() > kMaxDrawnText) text = text.substr(0, kMaxDrawnText);
  // The first line is raised by 1000 for each break so that the last one stands at the base: three
  // lines start at 2000, 1000 and 0.
  const int64_t lines_below = std::count(text.begin(), text.end(), '\n');
  int32_t x0 = 0, y0 = 0;
  LabelJustifyOffset(justification, text, &x0, &y0);
  // The mapping of MapDoubleXY, then of ToDeviceX and ToDeviceY, with the view's scale and scroll read
  // once: a label's strokes are many short segments, and these lookups were most of their cost.
  const double* m = transform->Matrix();
  const double ppu = view->PixelsPerUnit();
  const int64_t scroll_x = view->ScrollX(), scroll_y = view->ScrollY();
  const auto clamp32 = [](int64_t v) { return SaturateToInt32(v); };
  int64_t column = 0, line = 0;
  for (char c : text) {
    if (c == '\n') {
      column = 0;
      line -= 1000;
      continue;
    }
    const GlyphPoint* g = font->GetGlyph(c);
    // A character without a glyph is skipped without advancing the column, so it leaves no gap.
    if (!g) continue;
    for (; !g->end; ++g) {
      const double x = double(g->x) + x0 + 1000.0 * double(column);
      const double y = double(g->y) + y0 + 1000.0 * double(lines_below) + double(line);
      // The point is rounded to whole database units first and to pixels after that, the same two
      // steps as for other geometry. Joining them into one would let strokes land a pixel away
      // from shapes at the same place.
      const int32_t mx = clamp32(RoundHalfAway(x * m[0] + y * m[1] + m[2]));
      const int32_t my = clamp32(RoundHalfAway(x * m[3] + y * m[4] + m[5]));
      const int px = clamp32(RoundHalfAway(mx * ppu) - scroll_x) + dx;
      const int py = clamp32(scroll_y - RoundHalfAway(my * ppu)) + dy;
      // A point with the pen down draws from the point before it; with the pen up it only starts a
      // new stroke.
      if (g->pen) {
        dc->LineTo(px, py);
      } else {
        dc->MoveTo(px, py);
      }
    }
    ++column;
  }
}

void DrawStrokeTextF(platform::Painter* dc, const CDbView* view, int dx, int dy, const CTransform* transform,
                     int justification, const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  const std::string text = platform::StrFormatV(format, args);
  va_end(args);
  DrawStrokeText(dc, view, dx, dy, transform, justification, text);
}

// --- CText ---

CObj* CreateText() { return new (std::nothrow) CText(); }

CText::~CText() = default;

// Carriage returns are dropped, so "a\r\nb" is kept with a single line break. Null, empty input
// and input of nothing but carriage returns leave no string at all, so text_ is either null or not
// empty.
void CText::SetText(const char* text) {
  if (!text || !*text) {
    text_.reset();
    return;
  }
  // The new string is complete before the old one is released, so the argument may point into the
  // label's current text.
  auto copy = std::make_unique<std::string>();
  for (const char* p = text; *p; ++p) {
    if (*p != '\r') copy->push_back(*p);
  }
  if (copy->empty()) {
    text_.reset();
  } else {
    text_ = std::move(copy);
  }
}

// Stores a copy, so the caller keeps its transform. The box is not updated here; RecalcBox has to
// follow.
void CText::SetPlacement(const CTransform* t) {
  if (t) {
    placement_ = std::make_unique<CTransform>(*t);
  } else {
    placement_.reset();
  }
}

CTransform CText::PlacementAtOrigin() const {
  CTransform t = placement_ ? *placement_ : CTransform();
  // The origin replaces whatever offset the placement carries, so origin_ alone decides where the
  // label stands. Without a placement the result is a plain shift.
  t.SetOffset(origin_.x, origin_.y);
  return t;
}

Rect CText::TextRect() const {
  int64_t w = 0, t = 0;
  if (const CLabelFont* font = LabelFont(); font && font->GetLinePitch() > 0) {
    const Point e = font->MeasureText(text_ ? std::string_view(*text_) : std::string_view());
    // Scales the font's measure to a line pitch of 1000: with a pitch of 20, a text 60 wide
    // becomes 3000. The product is taken in 64 bits before the division.
    w = int64_t(e.x) * 1000 / font->GetLinePitch();
    t = int64_t(e.y) * 1000 / font->GetLinePitch();
  }
  // The same reading of the codes as the drawing (LabelJustifyOffset), so that box and strokes agree
  // also for the codes 3 and 12.
  int64_t left = 0, right = w, bottom = 0, top = t;
  // The two low bits place the text across: 0 starts at the origin, 1 centres, 2 ends there. The
  // next two do the same upward with 0, 4 and 8. Code 9 is therefore centred across and hangs
  // below the origin.
  switch (justification_ & 3) {
    case 1:
      left = -(w / 2);
      // Taking the rest instead of a second half keeps the full width for odd sizes: 5 becomes
      // -2..3.
      right = w - w / 2;
      break;
    case 2:
      left = -w;
      right = 0;
      break;
    default: break;
  }
  switch (justification_ & 12) {
    case 4:
      bottom = -(t / 2);
      top = t - t / 2;
      break;
    case 8:
      bottom = -t;
      top = 0;
      break;
    default: break;
  }
  const auto clamp = SaturateToInt32;
  return {clamp(left), clamp(bottom), clamp(right), clamp(top)};
}

// Tells without changing the label whether its mapped text stays within 32-bit coordinates. The
// property text that RecalcBox adds is not part of the test.
bool CText::RecalcBoxFits() const {
  const Rect r = TextRect();
  if (placement_) return PlacementAtOrigin().MapsIntoInt32(r.left, r.bottom, r.right, r.top);
  CTransform at_origin;
  at_origin.SetOffset(origin_.x, origin_.y);
  return at_origin.MapsIntoInt32(r.left, r.bottom, r.right, r.top);
}

int CText::RecalcBox() {
  const Rect r = TextRect();
  if (placement_) {
    box_ = PlacementAtOrigin().MapRect(r);
  } else {
    // The sums are made in double, so a far origin cannot overflow an integer before the rounding.
    box_ = {RoundToInt32(double(r.left) + origin_.x), RoundToInt32(double(r.bottom) + origin_.y),
            RoundToInt32(double(r.right) + origin_.x), RoundToInt32(double(r.top) + origin_.y)};
  }
  const Rect props = PropertyTextBox(properties_);
  // A rectangle with crossed edges means that there is no property text; growing the box by it
  // would spoil the result.
  if (props.left <= props.right && props.bottom <= props.top) {
    GrowBox(box_, props.left, props.bottom);
    GrowBox(box_, props.right, props.top);
  }
  return 1;
}

Rect CText::GetTextBox() const {
  const CLabelFont* font = LabelFont();
  if (!font || font->GetLinePitch() <= 0 || !text_ || !placement_ || !placement_->IsRightAngle()) return box_;
  const size_t last_break = text_->rfind('\n');
  // Only the last line matters, since the tails of earlier lines fall into the space of the line
  // below them.
  const std::string_view last_line =
      last_break == std::string::npos ? std::string_view(*text_) : std::string_view(*text_).substr(last_break + 1);
  if (last_line.find_first_of("gpqy") == std::string_view::npos) return box_;
  const int64_t lines = font->MeasureText(*text_).y / font->GetLinePitch();
  if (lines <= 0) return box_;
  int64_t q = static_cast<int64_t>(placement_->GetAngle()) / 90;
  // Mirroring puts the underside of the text on the opposite side, which is the same as two more
  // quarter turns for this choice.
  if (placement_->GetReflection() == -1) q = (q + 2) % 4;
  const int64_t h = int64_t(box_.top) - box_.bottom, w = int64_t(box_.right) - box_.left;
  Rect out = box_;
  // The box grows by 15 percent of a line's height on the side where the text's underside points
  // after turning. Two unturned lines in a box 2000 high have 1000 each, so the bottom moves down
  // by 150.
  switch (q) {
    case 0: out.bottom = static_cast<int32_t>(out.bottom - static_cast<int64_t>(0.15 * double(h / lines))); break;
    case 1: out.right = static_cast<int32_t>(out.right + static_cast<int64_t>(0.15 * double(w / lines))); break;
    case 2: out.top = static_cast<int32_t>(out.top + static_cast<int64_t>(0.15 * double(h / lines))); break;
    case 3: out.left = static_cast<int32_t>(out.left - static_cast<int64_t>(0.15 * double(w / lines))); break;
    default: break;
  }
  return out;
}

// The first corner is repeated at the end to close the outline. Turned text is tested by this
// shape rather than by its wider box. Without a placement the answer is 0, and the tests that need
// the shape find no hit.
int CText::TextPolygon(Point out[5]) const {
  if (!placement_) return 0;
  const Rect r = TextRect();
  const CTransform t = PlacementAtOrigin();
  const Point corners[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  for (int i = 0; i < 5; ++i) out[i] = t.Map(corners[i]);
  return 1;
}

bool CText::OriginMarkerRect(Rect* out) const {
  const CDbFrame* frame = DbFrame();
  const CDbView* view = frame ? frame->ActiveView() : nullptr;
  if (!view || !placement_ || !(view->PixelsPerUnit() > 0)) return false;
  // The marker is 6 pixels wide on the screen, so its world size depends on the active view: at
  // 0.5 pixels per unit it reaches 6 units to each side. Without a view, a placement or a positive
  // scale there is no marker to hit.
  const int64_t x = ToDeviceX(*view, origin_.x), y = ToDeviceY(*view, origin_.y);
  const double ppu = view->PixelsPerUnit();
  const auto world_x = [&](int64_t dev) { return RoundToInt32(double(dev + view->ScrollX()) / ppu); };
  const auto world_y = [&](int64_t dev) { return RoundToInt32(double(view->ScrollY() - dev) / ppu); };
  *out = NormalizedRect({world_x(x - 3), world_y(y + 3), world_x(x + 3), world_y(y - 3)});
  return true;
}

int CText::OriginMarkerInRect(const Rect& r) const {
  Rect m;
  return OriginMarkerRect(&m) && RectInsideRect(m, r) ? 1 : 0;
}

int CText::OriginMarkerTouchesRect(const Rect& r) const {
  Rect m;
  return OriginMarkerRect(&m) && !RectsApart(m, r) ? 1 : 0;
}

int CText::OriginMarkerInsideObject(const CObj* selector) const {
  Rect m;
  const CBoundary* b = AsPolygon(selector);
  return b && OriginMarkerRect(&m) ? RectInsideObject(m, b) : 0;
}

int CText::OriginMarkerTouchesObject(const CObj* selector) const {
  Rect m;
  const CBoundary* b = AsPolygon(selector);
  return b && OriginMarkerRect(&m) ? RectTouchesObject(m, b) : 0;
}

int CText::TextInsidePolygon(const CObj* polygon) const {
  Point poly[5];
  const CBoundary* b = AsPolygon(polygon);
  return b && TextPolygon(poly) && AllPointsInPolygon(poly, 5, b->GetVertices(), b->GetVertexCount()) ? 1 : 0;
}

int CText::TextTouchesRect(const Rect& r) const {
  Point poly[5];
  return TextPolygon(poly) ? RectTouchesPolygon(r, poly, 5, &box_) : 0;
}

int CText::TextOverlapsPolygon(const CObj* polygon) const {
  Point poly[5];
  const CBoundary* b = AsPolygon(polygon);
  return b && TextPolygon(poly) && PolygonsOverlap(poly, 5, b->GetVertices(), b->GetVertexCount()) ? 1 : 0;
}

int CText::PolygonInsideText(const CObj* polygon) const {
  Point poly[5];
  const CBoundary* b = AsPolygon(polygon);
  return b && TextPolygon(poly) && PolygonInsidePolygon(poly, 5, b->GetVertices(), b->GetVertexCount()) ? 1 : 0;
}

// Measured from the centre of the pick area to the box's edges, to the origin, or to the nearer of
// both. The edges count, not the inside, so a pick in the middle of a large label is still some
// distance away. With neither part asked for, the result is kNoDistance.
int32_t CText::PickDistance(const Rect& area, bool box_edges, bool origin) const {
  const Point c = RectCentre(area);
  int32_t best = kNoDistance;
  if (box_edges) {
    const Point lb{box_.left, box_.bottom}, rb{box_.right, box_.bottom}, rt{box_.right, box_.top}, lt{box_.left, box_.top};
    for (const auto& [a, b] : {std::pair{lb, rb}, std::pair{rb, rt}, std::pair{rt, lt}, std::pair{lt, lb}}) {
      best = std::min(best, PointToSegmentDistanceP(a, b, c));
    }
  }
  if (origin) best = std::min(best, PointDistanceRounded(c.x, c.y, origin_.x, origin_.y));
  return best;
}

bool CText::OriginOn(const CDbSettings& s) const {
  return s.IsKindVisible(kKindFlagTO) && s.IsKindSelectable(kKindFlagTO);
}
bool CText::ContentOn(const CDbSettings& s) const {
  return s.IsKindVisible(kKindFlagTX) && s.IsKindSelectable(kKindFlagTX);
}

int CText::IsSelectable(const CDbSettings* settings) const {
  if (!settings || !DatatypeOn(*this, *settings)) return 0;
  return OriginOn(*settings) || ContentOn(*settings) ? 1 : 0;
}

int CText::TouchedByObject(const CObj* selector, const CDbSettings* settings) const {
  if (!settings || !DatatypeOn(*this, *settings)) return 0;
  // With this setting a part must lie wholly within the selector; otherwise touching it is enough.
  const bool enclosed = settings->IncludeAll();
  if (OriginOn(*settings) && (enclosed ? OriginMarkerInsideObject(selector) : OriginMarkerTouchesObject(selector))) return 1;
  if (!ContentOn(*settings)) return 0;
  if (enclosed) return TextInsidePolygon(selector);
  // A selector that lies entirely inside the text does not count as touching it, so a small shape
  // drawn within a large label leaves it alone.
  return !PolygonInsideText(selector) && TextOverlapsPolygon(selector) ? 1 : 0;
}

int CText::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
                    int) const {
  if (!settings || !DatatypeOn(*this, *settings)) return 0;
  const bool origin = OriginOn(*settings), content = ContentOn(*settings);
  // A nonzero mode tests the area as a selection region and gives no distance; zero or a null
  // pointer tests for a pick and reports how near it was.
  if (mode && *mode != 0) {
    // The marker must lie wholly inside the region here, whatever the enclosing setting says.
    if (origin && OriginMarkerInRect(area)) return 1;
    if (!content) return 0;
    if (settings->IncludeAll()) return BoxInRect(*this, area);
    Point poly[5];
    // As with polygon selectors, a region that lies wholly within the text does not select it.
    const bool area_inside_text = TextPolygon(poly) && RectInsidePolygon(area, poly, 5);
    return !area_inside_text && TextTouchesRect(area) ? 1 : 0;
  }
  if (IsSlim(view)) return 0;
  // The marker is tried before the text. The box edges join its distance only when the text can be
  // selected too.
  if (origin && OriginMarkerTouchesRect(area)) {
    if (distance) *distance = PickDistance(area, content, true);
    return 1;
  }
  if (content && TextTouchesRect(area)) {
    if (distance) *distance = PickDistance(area, true, false);
    return 1;
  }
  return 0;
}

CObj* CText::Clone() const {
  CText* copy = new (std::nothrow) CText();
  if (!copy) return nullptr;
  CopyHeaderTo(copy);
  copy->origin_ = origin_;
  copy->justification_ = justification_;
  copy->spare_ = spare_;
  // Text and placement are duplicated, so the copy and the original can change or go away
  // independently.
  if (text_) copy->text_ = std::make_unique<std::string>(*text_);
  if (placement_) copy->placement_ = std::make_unique<CTransform>(*placement_);
  return copy;
}

void CText::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int, const CTransform* transform) const {
  if (!dc || !view || !transform || DrawReduced(dc, view, transform, dx, dy)) return;
  const CDbSettings* settings = view->Settings();
  // A view without settings shows both parts. The square and its diagonals reach 3 pixels from the
  // origin, the same reach that OriginMarkerRect uses for hits.
  if (!settings || settings->IsKindVisible(kKindFlagTO)) {
    const Point o = transform->Map(origin_);
    const int x = ToDeviceX(*view, o.x) + dx, y = ToDeviceY(*view, o.y) + dy;
    dc->MoveTo(x - 3, y - 3);
    dc->LineTo(x - 3, y + 3);
    dc->LineTo(x + 3, y + 3);
    dc->LineTo(x + 3, y - 3);
    dc->LineTo(x - 3, y - 3);
    dc->LineTo(x + 3, y + 3);
    dc->MoveTo(x - 3, y + 3);
    dc->LineTo(x + 3, y - 3);
  }
  if ((!settings || settings->IsKindVisible(kKindFlagTX)) && text_) {
    const CTransform placed = CTransform::Compose(*transform, PlacementAtOrigin());
    DrawStrokeText(dc, view, dx, dy, &placed, justification_, *text_);
  }
}

// The placement needs no change, because its offset is replaced by the origin whenever it is used.
void CText::Move(int32_t dx, int32_t dy) {
  origin_.x += dx;
  origin_.y += dy;
  CObj::Move(dx, dy);
}

CObj* CText::ScaledCopy(double f, bool has_x, int32_t x, bool has_y, int32_t y) const {
  return ScaledCopyXY(f, f, has_x, x, has_y, y);
}

// Only the position is scaled: the copy keeps its text size and angle and is moved by the distance
// its origin travels. On an axis without a given fixed point, the centre of the box is used.
CObj* CText::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  const int32_t cx = has_x ? x : static_cast<int32_t>((int64_t(box_.left) + box_.right) / 2);
  const int32_t cy = has_y ? y : static_cast<int32_t>((int64_t(box_.bottom) + box_.top) / 2);
  CObj* copy = Clone();
  if (!copy) return nullptr;
  copy->Move(ScaleCoord(origin_.x, cx, fx) - origin_.x, ScaleCoord(origin_.y, cy, fy) - origin_.y);
  return copy;
}

void CText::Serialize(CArchive& ar) {
  CObj::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(origin_.x);
    ar.WriteI32(origin_.y);
    ar.WriteI32(justification_);
    ar.WriteI32(spare_);
    // The length leaves out the closing zero, but the bytes include it: a text of 5 characters
    // writes 5 and then 6 bytes. No text writes 0 and no bytes.
    const int32_t length = text_ ? static_cast<int32_t>(text_->size()) : 0;
    ar.WriteI32(length);
    if (length > 0) ar.WriteBytes(text_->c_str(), static_cast<size_t>(length) + 1);
    // The flag takes two bytes, low one first. The reader combines them and accepts a placement
    // only for the value 1.
    ar.WriteU8(placement_ ? 1 : 0);
    ar.WriteU8(0);
    if (placement_) {
      WriteDouble(ar, placement_->GetAngle());
      WriteDouble(ar, placement_->GetMagnification());
      ar.WriteI32(placement_->GetReflection());
      ar.WriteI32(placement_->GetDx());
      ar.WriteI32(placement_->GetDy());
      ar.WriteI32(0);  // padding of the image, always written as zeros
      for (int i = 0; i < 6; ++i) WriteDouble(ar, placement_->Matrix()[i]);
    }
    return;
  }
  origin_.x = ar.ReadI32();
  origin_.y = ar.ReadI32();
  justification_ = ar.ReadI32();
  spare_ = ar.ReadI32();
  const int32_t length = ar.ReadI32();
  // Cleared before reading, so an object that is read into again keeps nothing of its old text or
  // placement, even when the reading fails.
  text_.reset();
  placement_.reset();
  if (length > 0) {
    // The length is checked against the limit and the bytes left before memory is taken for it. A
    // negative length has already been passed over as no text.
    if (length > kMaxArchivedText || static_cast<size_t>(length) + 1 > ar.Remaining()) {
      ar.SetFailed();
      return;
    }
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    ar.ReadBytes(bytes.data(), bytes.size());
    // Cut at the first zero byte, so text with a zero inside ends there. SetText then drops
    // carriage returns as for any other input.
    bytes.resize(std::strlen(bytes.c_str()));
    SetText(bytes.c_str());
  }
  const uint8_t lo = ar.ReadU8();
  const uint8_t hi = ar.ReadU8();
  if ((lo | (hi << 8)) != 1 || ar.Failed()) return;
  const double angle = ReadDouble(ar);
  const double magnification = ReadDouble(ar);
  const int32_t reflection = ar.ReadI32();
  const int32_t dx = ar.ReadI32();
  const int32_t dy = ar.ReadI32();
  ar.ReadI32();
  // The 48 bytes must still be read to keep the archive in step for what follows.
  for (int i = 0; i < 6; ++i) ReadDouble(ar);  // the matrix follows from the values
  if (ar.Failed()) return;
  auto t = std::make_unique<CTransform>();
  // When the values are refused, the placement keeps at least the shift. It is handed to the label
  // only after everything was read, so a broken record leaves none.
  if (!t->Set(angle, magnification, reflection, dx, dy)) t->Translate(dx, dy);
  placement_ = std::move(t);
}
