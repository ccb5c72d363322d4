/*
 * Keeps one view's rulers as polylines in view coordinates, draws them over the window and mirrors
 * them to a file in the edit cell's folder. Adding, removing and offsetting rulers end in Save,
 * which rewrites the whole file; Load feeds the file's lines back through Add with saving and
 * drawing switched off. The drawing entry points save the painter, set the pen, compute the tick
 * step and then hand each ruler to DrawRulerOn, in that order. The segment drawing passes its
 * lengths on through the shared RulerState, so each entry point guards it with KeepRulerLengths
 * first.
 */
#include "editor/frame/view/ruler_list.h"

#include <algorithm>
#include <cmath>

#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/ruler_canvas.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/painter.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace {

// Needs at least one point, since the box starts from pts[0]; Add guarantees two.
Rect BoxOf(const std::vector<Point>& pts) {
  Rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const Point& p : pts)
    r = {std::min(r.left, p.x), std::min(r.bottom, p.y), std::max(r.right, p.x), std::max(r.top, p.y)};
  return r;
}

// Bounds are inclusive, so a horizontal or vertical ruler, whose box has no height or width, still
// counts when it lies inside or just on the edge.
bool Touches(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The world rectangle a client rectangle shows.
Rect WorldOf(const CCellView& view, const platform::PixRect& r) {
  const Point lt = view.ScreenToWorld(r.left, r.top), rb = view.ScreenToWorld(r.right, r.bottom);
  return NormalizedRect({lt.x, rb.y, rb.x, lt.y});
}

// Changes the painter's pen and raster mode without putting them back, so callers wrap it in
// SaveState and RestoreState. The technology's pen wins, then its bare colour, then the default
// pen when the view has no layer services.
void SetRulerPen(const CCellView& view, platform::Painter& p) {
  platform::Pen pen;
  if (const CLayerServices* layers = view.LayerServices()) {
    if (const platform::Pen* ruler = layers->GetSystemPen(kSysRuler))
      pen = *ruler;
    else
      pen.color = layers->GetSystemColor(kSysRuler);
  }
  // Whatever pattern or width the technology's pen has, rulers are drawn as thin solid lines.
  pen.style = platform::PenStyle::kSolid;
  pen.width = 1;
  // White rulers would vanish on paper.
  if (p.Kind() == platform::DeviceKind::kPrinter && pen.color == platform::Rgb(255, 255, 255)) pen.color = platform::Rgb(0, 0, 0);
  p.SetPen(pen);
  p.SetRasterOp(platform::RasterOp::kCopy);
}

// The lengths of a rubber ruler in progress survive the drawing of the stored ones.
class KeepRulerLengths {
 public:
  // Must be constructed before ComputeRulerTickStep, which zeroes both lengths. The tick step is
  // not put back: it stays as the drawing computed it.
  KeepRulerLengths() : saved_(RulerState()) {}
  ~KeepRulerLengths() {
    RulerState().running_length = saved_.running_length;
    RulerState().segment_start = saved_.segment_start;
  }

 private:
  RulerDrawState saved_;
};

}  // namespace

// The new ruler goes to the end of the list, so its number is the old count and no other number
// changes. That is why it can be drawn alone, without a repaint of the window.
void CRulerList::Add(const std::vector<Point>& points) {
  if (points.size() < 2) return;
  CRuler ruler;
  ruler.points = points;
  ruler.point_box = BoxOf(points);
  rulers_.push_back(std::move(ruler));
  // A list being read is drawn by the paint that follows.
  if (platform::Painter* p = loading_ ? nullptr : view_->ClientPainter()) {
    KeepRulerLengths keep;
    p->SaveState();
    SetRulerPen(*view_, *p);
    ComputeRulerTickStep(*view_, p);
    const Rect world = WorldOf(*view_, {0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()});
    DrawRuler(*p, rulers_.back(), &world, GetCount() - 1);
    p->RestoreState();
    const RulerBox& b = rulers_.back().screen_box;
    // Shows just the pixels the ruler touched, with a small margin: a box of 10..20 across is
    // shown as 9..22. An empty box means nothing was drawn.
    if (!b.IsEmpty()) view_->ShowClientRect({b.left - 1, b.top - 1, b.right + 2, b.bottom + 2});
  }
  Save();
}

// The whole client is invalidated because a removed ruler must disappear and the ones after it may
// need new numbers beside them.
void CRulerList::Repaint() { view_->InvalidatePixels(0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()); }

void CRulerList::RemoveAll() {
  if (!rulers_.empty()) {
    rulers_.clear();
    Repaint();
  }
  // With the list now empty this deletes the file, so the rulers do not come back at the next
  // Load.
  Save();
}

void CRulerList::RemoveLast() {
  if (!rulers_.empty()) {
    rulers_.pop_back();
    Repaint();
  }
  Save();
}

void CRulerList::RemoveAt(int number) {
  if (number >= 0 && number < GetCount()) {
    // Later rulers move down one number: after removing 1 from 0..3, the old 2 and 3 are drawn as
    // 1 and 2.
    rulers_.erase(rulers_.begin() + number);
    Repaint();
  }
  Save();
}

// The subtraction is done in 64 bits and clamped, so a point near the end of the coordinate range
// stops there instead of wrapping. With dx = 30 a point at x = 100 moves to 70. Each point box is
// rebuilt because Draw culls by it.
void CRulerList::Offset(int32_t dx, int32_t dy) {
  for (CRuler& r : rulers_) {
    for (Point& p : r.points) p = {SaturateToInt32(int64_t(p.x) - dx), SaturateToInt32(int64_t(p.y) - dy)};
    r.point_box = BoxOf(r.points);
  }
  Save();
}

void CRulerList::Draw(platform::Painter& painter) {
  if (!view_->ShowRulers() || rulers_.empty()) return;
  const platform::PixRect client{0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()};
  const Rect world = WorldOf(*view_, client);
  KeepRulerLengths keep;
  painter.SaveState();
  SetRulerPen(*view_, painter);
  ComputeRulerTickStep(*view_, &painter);
  for (size_t i = 0; i < rulers_.size(); ++i) {
    CRuler& r = rulers_[i];
    // Starting from an empty box drops the pixels of an earlier zoom or pan, and leaves a ruler
    // outside the window with a box that DrawInRect will not match.
    r.screen_box = RulerBox();
    if (Touches(r.point_box, world)) DrawRuler(painter, r, &world, int(i));
  }
  painter.RestoreState();
}

// Chooses rulers by the pixel boxes left by the last drawing, so those must belong to the view's
// present mapping. The boxes cover labels as well as lines, which a test on the points alone would
// miss.
void CRulerList::DrawInRect(platform::Painter& painter, const platform::PixRect& rect) {
  if (!view_->ShowRulers() || rulers_.empty() || rect.IsEmpty()) return;
  RulerBox area;
  area.Add(rect.left, rect.top);
  area.Add(rect.right, rect.bottom);
  const Rect world = WorldOf(*view_, rect);
  KeepRulerLengths keep;
  painter.SaveState();
  painter.ClipRect(rect, platform::ClipMode::kIntersect);
  SetRulerPen(*view_, painter);
  ComputeRulerTickStep(*view_, &painter);
  for (size_t i = 0; i < rulers_.size(); ++i)
    if (rulers_[i].screen_box.Meets(area)) DrawRuler(painter, rulers_[i], &world, int(i));
  painter.RestoreState();
}

// Joins rather than assigns: a partial redraw limits the ticks to its own area, and replacing the
// box would forget what the ruler covers elsewhere. Draw empties the box first when a fresh one is
// wanted.
void CRulerList::DrawRuler(platform::Painter& p, CRuler& ruler, const Rect* world, int number) {
  ruler.screen_box.Join(DrawRulerOn(RulerCanvasOf(*view_), p, ruler.points, world, number));
}

// Draws the polyline segment by segment and returns the joined pixel box, which stays empty for
// fewer than two points. The tick step must already be set in RulerState.
RulerBox DrawRulerOn(const RulerCanvas& canvas, platform::Painter& p, const std::vector<Point>& pts, const Rect* world,
                     int number) {
  RulerBox touched;
  RulerState().segment_start = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    RulerBox box;
    if (i == 1) {
      box = DrawRulerSegment(canvas, p, pts[0], pts[1], true, world);
      if (canvas.numbers) {
        // Four minor spacings before the first point, on the line's extension.
        const double minor = RulerState().tick_step * 0.1;
        // Differences are taken as doubles, since two far-apart int32 coordinates could overflow.
        // Two equal points give length 0 and no number, which avoids a division by zero.
        const double dx = double(pts[1].x) - pts[0].x, dy = double(pts[1].y) - pts[0].y, len = std::hypot(dx, dy);
        if (len > 0) {
          // With a tick step of 1000 the minor spacing is 100; for a line from (0,0) to
          // (3000,4000) the length is 5000 and the anchor is (-240,-320), 400 units behind the
          // start.
          const Point anchor{SaturateToInt32(pts[0].x + std::llround(-4 * minor * dx / len)),
                             SaturateToInt32(pts[0].y + std::llround(-4 * minor * dy / len))};
          const platform::PixPoint at = canvas.ToPixel(anchor);
          box.Join(DrawRulerText(p, at.x, at.y, platform::StrFormat("(%d)", number)));
        }
      }
    } else {
      // The vertex is pts[i - 1], shared by the segment before and the one being drawn.
      box = DrawRulerSegmentWithAngle(canvas, p, pts[i - 2], pts[i - 1], pts[i], false,
                                      RulerVertexAngle(pts[i - 2], pts[i - 1], pts[i]), world);
    }
    touched.Join(box);
    // The next segment measures on from here: after a first segment of 3000 units the second
    // starts at 3000.
    RulerState().segment_start = RulerState().running_length;
  }
  return touched;
}

// Uses the canvas's own mapping and size for the culling and the tick step. It calls DrawRulerOn
// directly and leaves every screen_box alone, because those boxes describe the view's window.
void DrawRulersOnCanvas(const CCellView& view, const RulerCanvas& canvas, platform::Painter& painter) {
  const std::vector<CRuler>& rulers = view.Rulers().Rulers();
  if (!view.ShowRulers() || rulers.empty()) return;
  const Point lt = canvas.ToWorld(0, 0), rb = canvas.ToWorld(canvas.width, canvas.height);
  const Rect world = NormalizedRect({lt.x, rb.y, rb.x, lt.y});
  KeepRulerLengths keep;
  painter.SaveState();
  SetRulerPen(view, painter);
  ComputeRulerTickStep(canvas, &painter);
  for (size_t i = 0; i < rulers.size(); ++i)
    if (Touches(rulers[i].point_box, world)) DrawRulerOn(canvas, painter, rulers[i].points, &world, int(i));
  painter.RestoreState();
}

std::string CRulerList::GetFilePath() const {
  CCell* cell = view_->GetEditCell();
  if (!cell || !cell->GetProject() || cell->GetFolder().empty()) return std::string();
  return platform::JoinPath(cell->GetFolderPath(), kFileName);
}

void CRulerList::Save() {
  if (loading_) return;
  const std::string path = GetFilePath();
  if (path.empty()) return;
  if (rulers_.empty()) {
    if (platform::FileExists(path)) platform::RemoveFile(path);
    return;
  }
  const CTransform& back = view_->InverseEditTransform();
  std::string text;
  for (const CRuler& r : rulers_) {
    text += "Ruler";
    for (const Point& p : r.points) {
      // Stored points are in view coordinates; the inverse edit transform takes them to the edit
      // cell's own, and 0.001 turns database units into micrometres, 2500 into 2.5.
      const Point e = back.Map(p);
      text += " " + FormatMicrons(e.x * 0.001) + "," + FormatMicrons(e.y * 0.001);
    }
    text += "\n";
  }
  if (!platform::WriteWholeFile(path, text))
    platform::LogText(platform::kLogError, "ERROR>  Failed to Save Ruler. Cannot write the ruler file.\r\n");
}

// Appends the file's rulers to the list. A bad line is logged and skipped, and the file itself
// stays as it was until the next Save rewrites it from the list.
void CRulerList::Load() {
  loading_ = false;
  const std::string path = GetFilePath();
  if (path.empty() || !platform::FileExists(path)) return;
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) {
    platform::LogText(platform::kLogError, "ERROR>  Failed to Read Ruler. Cannot read the ruler file.\r\n");
    return;
  }
  // While this is set Add neither draws nor saves; otherwise the first Add would replace the file
  // with just the rulers read so far.
  loading_ = true;
  const CTransform& forward = view_->EditTransform();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // The last line may lack its newline.
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line = platform::TrimBlanks(std::string_view(bytes).substr(start, end - start));
    start = end + 1;
    std::vector<std::string_view> parts;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      if (j > i) parts.push_back(line.substr(i, j - i));
      i = j;
    }
    if (parts.empty()) continue;
    if (!platform::EqualsNoCase(parts[0], "Ruler")) {
      platform::LogMessage(platform::kLogError, "ERROR>  Not a ruler line in '%s': '%s'\r\n", path.c_str(),
                           std::string(line).c_str());
      continue;
    }
    // As the Ruler command reads its points: '@' is relative to the point before (the first to 0,0).
    std::vector<Point> points;
    Point base{0, 0};
    // The keyword and at least two points; one unreadable point rejects the whole line.
    bool ok = parts.size() >= 3;
    for (size_t i = 1; ok && i < parts.size(); ++i) {
      int32_t x = 0, y = 0;
      ok = CCommandInterpreter::ParsePoint(parts[i], &x, &y, base.x, base.y) != 0;
      // The base stays in cell coordinates and only the stored copy is mapped, so a relative point
      // is added before the transform, not after it.
      base = {x, y};
      points.push_back(forward.Map(base));
    }
    if (!ok) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  Ruler {pt pt {pt}}\r\n");
      continue;
    }
    Add(points);
  }
  loading_ = false;
}
