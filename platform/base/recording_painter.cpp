/*
 * Turns drawing calls into log lines, so that drawing code can be checked by comparing text.
 * Setters, clip calls and moves also update state_, which the getters read; filled shapes, text
 * and bitmaps are logged without touching it. SaveState and RestoreState keep whole copies of that
 * state on a stack, while the log itself just grows until Clear.
 */
#include "platform/base/recording_painter.h"

#include <algorithm>

#include "platform/base/text.h"

namespace platform {
namespace {

std::string RectText(const PixRect& r) { return StrFormat("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }
// Prints the low 24 bits only, so a value in the top byte does not show in the log.
std::string ColorText(Color c) { return StrFormat("%06x", static_cast<unsigned>(c & 0xffffff)); }
std::string PointsText(const std::vector<PixPoint>& pts) {
  std::string s;
  // The blank comes before each point, so the result can follow the call's name directly, and an
  // empty list leaves the bare name.
  for (const PixPoint& p : pts) s += StrFormat(" %d,%d", p.x, p.y);
  return s;
}

// Fewer than three points enclose no area. Every empty result becomes the same default rectangle,
// which ClipPolygon turns into an empty clip.
PixRect BoundsOf(const std::vector<PixPoint>& pts) {
  if (pts.size() < 3) return PixRect{};
  PixRect r = PointsBounds(pts);
  return r.IsEmpty() ? PixRect{} : r;
}

}  // namespace

// The clip starts as the whole surface, the same state that ResetClip returns to.
RecordingPainter::RecordingPainter(PixRect bounds, DeviceKind kind, int pixels_per_inch)
    : bounds_(bounds), kind_(kind), ppi_(pixels_per_inch) {
  state_.clip = bounds_;
}

std::string RecordingPainter::Text() const {
  std::string s;
  for (const std::string& line : lines_) s += line + "\n";
  return s;
}

// These words are part of the logged lines, so changing one changes what a test compares against.
// The "?" is reached only by a value outside the enum.
const char* RecordingPainter::Name(RasterOp op) {
  switch (op) {
    case RasterOp::kCopy: return "copy";
    case RasterOp::kMask: return "mask";
    case RasterOp::kMerge: return "merge";
    case RasterOp::kXor: return "xor";
    case RasterOp::kBlack: return "black";
    case RasterOp::kWhite: return "white";
    case RasterOp::kNot: return "not";
    case RasterOp::kNop: return "nop";
  }
  return "?";
}

const char* RecordingPainter::Name(PenStyle style) {
  switch (style) {
    case PenStyle::kSolid: return "solid";
    case PenStyle::kDash: return "dash";
    case PenStyle::kDot: return "dot";
    case PenStyle::kDashDot: return "dashdot";
    case PenStyle::kDashDotDot: return "dashdotdot";
    case PenStyle::kNull: return "null";
  }
  return "?";
}

const char* RecordingPainter::Name(BrushStyle style) {
  switch (style) {
    case BrushStyle::kNull: return "null";
    case BrushStyle::kSolid: return "solid";
    case BrushStyle::kPattern: return "pattern";
  }
  return "?";
}

void RecordingPainter::SetPen(const Pen& pen) {
  state_.pen = pen;
  // The word "geometric" is added only when set, so other pens keep the short form.
  Log(StrFormat("SetPen %s %d %s%s", Name(pen.style), pen.width, ColorText(pen.color).c_str(),
                pen.geometric ? " geometric" : ""));
}

void RecordingPainter::SetBrush(const Brush& brush) {
  state_.brush = brush;
  // Only a solid brush logs its colour; for the others the style name is all that is recorded.
  Log(brush.style == BrushStyle::kSolid ? "SetBrush solid " + ColorText(brush.color)
                                        : std::string("SetBrush ") + Name(brush.style));
}

void RecordingPainter::SetRasterOp(RasterOp op) {
  state_.op = op;
  Log(std::string("SetRasterOp ") + Name(op));
}

void RecordingPainter::SetTextColor(Color c) {
  state_.text_color = c;
  Log("SetTextColor " + ColorText(c));
}

void RecordingPainter::SetBackgroundColor(Color c) {
  state_.background = c;
  Log("SetBackgroundColor " + ColorText(c));
}

void RecordingPainter::SetBackgroundOpaque(bool opaque) {
  state_.opaque = opaque;
  Log(StrFormat("SetBackgroundOpaque %d", opaque ? 1 : 0));
}

void RecordingPainter::SetBrushOrigin(int x, int y) {
  state_.brush_origin = {x, y};
  Log(StrFormat("SetBrushOrigin %d,%d", x, y));
}

void RecordingPainter::SetFillMode(FillMode mode) {
  state_.fill_mode = mode;
  Log(mode == FillMode::kWinding ? "SetFillMode winding" : "SetFillMode alternate");
}

void RecordingPainter::SetFont(const FontSpec& font) {
  state_.font = font;
  Log(StrFormat("SetFont %s %d %d %d", font.family.c_str(), font.height, font.weight, font.italic ? 1 : 0));
}

void RecordingPainter::SaveState() {
  // The copy includes the clip and the current position, so a restore undoes those as well as pen,
  // brush and font.
  saved_.push_back(state_);
  Log("SaveState");
}

void RecordingPainter::RestoreState() {
  // Logged before the check, so a restore without a matching save still shows in the log although
  // it changes nothing.
  Log("RestoreState");
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

void RecordingPainter::ClipRect(const PixRect& r, ClipMode mode) {
  // Replacing starts from the bounds, not from the old clip. With bounds 0,0,1000,1000 and clip
  // 0,0,10,10, the rectangle 5,5,20,20 gives 5,5,10,10 when intersecting and 5,5,20,20 when
  // replacing.
  const PixRect base = mode == ClipMode::kIntersect ? state_.clip : bounds_;
  // Corners in any order, as the raster painter takes them.
  const PixRect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom)};
  // A rectangle without area clips everything away; it does not mean "no clip".
  state_.clip = n.IsEmpty() ? PixRect{} : base.Intersected(n);
  // The log shows the corners as the caller passed them, before they are put in order.
  Log("ClipRect " + RectText(r) + (mode == ClipMode::kIntersect ? " intersect" : " replace"));
}

void RecordingPainter::ClipPolygon(const std::vector<PixPoint>& pts, ClipMode mode) {
  const PixRect base = mode == ClipMode::kIntersect ? state_.clip : bounds_;
  const PixRect box = BoundsOf(pts);
  // As in ClipRect, a polygon without area leaves an empty clip.
  state_.clip = box.IsEmpty() ? PixRect{} : base.Intersected(box);
  Log("ClipPolygon" + PointsText(pts) + (mode == ClipMode::kIntersect ? " intersect" : " replace"));
}

void RecordingPainter::ResetClip() {
  state_.clip = bounds_;
  Log("ResetClip");
}

void RecordingPainter::MoveTo(int x, int y) {
  state_.position = {x, y};
  Log(StrFormat("MoveTo %d,%d", x, y));
}

void RecordingPainter::LineTo(int x, int y) {
  // The end point becomes the current position, so the next LineTo continues from there. Polyline
  // leaves the position alone.
  state_.position = {x, y};
  Log(StrFormat("LineTo %d,%d", x, y));
}

void RecordingPainter::Polyline(const std::vector<PixPoint>& pts) { Log("Polyline" + PointsText(pts)); }
void RecordingPainter::Rectangle(const PixRect& r) { Log("Rectangle " + RectText(r)); }
void RecordingPainter::Polygon(const std::vector<PixPoint>& pts) { Log("Polygon" + PointsText(pts)); }
void RecordingPainter::Ellipse(const PixRect& r) { Log("Ellipse " + RectText(r)); }

void RecordingPainter::FillRect(const PixRect& r, const Brush& brush) {
  // The brush passed in serves this call only; the current brush stays as it was.
  Log("FillRect " + RectText(r) + " " + Name(brush.style) +
      (brush.style == BrushStyle::kSolid ? " " + ColorText(brush.color) : std::string()));
}

void RecordingPainter::SetPixel(int x, int y, Color c) { Log(StrFormat("SetPixel %d,%d ", x, y) + ColorText(c)); }

void RecordingPainter::SetPixels(const std::vector<PixPoint>& pts, Color c) {
  // Logs the number of points, not their coordinates, so two sets of equal size and colour give
  // the same line.
  Log(StrFormat("SetPixels %zu ", pts.size()) + ColorText(c));
}

void RecordingPainter::PlotPixels(const std::vector<PixPoint>& pts) { Log(StrFormat("PlotPixels %zu", pts.size())); }

void RecordingPainter::TextOut(int x, int y, std::string_view text) {
  // The text goes in as it is. A line break inside it stays within one entry of Lines() but splits
  // the entry in Text().
  Log(StrFormat("TextOut %d,%d ", x, y) + std::string(text));
}

void RecordingPainter::DrawText(const PixRect& box, std::string_view text, unsigned flags) {
  Log("DrawText " + RectText(box) + StrFormat(" %u ", flags) + std::string(text));
}

// Counts bytes: "abc" measures 21 by 13, and a character of two UTF-8 bytes counts as 14 wide.
PixPoint RecordingPainter::TextExtent(std::string_view text) { return {static_cast<int32_t>(7 * text.size()), 13}; }

void RecordingPainter::DrawBitmap(int x, int y, const Bitmap& bmp, RasterOp op) {
  Log(StrFormat("DrawBitmap %d,%d %dx%d %s", x, y, bmp.width, bmp.height, Name(op)));
}

void RecordingPainter::CopyArea(const PixRect& src, int dx, int dy) {
  Log("CopyArea " + RectText(src) + StrFormat(" %d,%d", dx, dy));
}

// There are no pixels to copy, so only the size of the area carries over.
Bitmap RecordingPainter::GrabBitmap(const PixRect& r) const { return Bitmap(r.Width(), r.Height()); }

std::unique_ptr<Painter> RecordingPainter::CreateCompatible(int width, int height) const {
  if (width <= 0 || height <= 0) return nullptr;
  // The new painter has its own log and fresh state, and takes over only the resolution. Calls
  // made on it do not appear in this log.
  return std::make_unique<RecordingPainter>(PixRect{0, 0, width, height}, DeviceKind::kImage, ppi_);
}

}  // namespace platform
