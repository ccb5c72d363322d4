// GSize: the whole selection scaled as one group about an anchor of its common box, by factors or by
// distances that move the box's free edges. Each object makes its own scaled copy, so rectangles stay
// rectangles and circles circles under equal factors.

#include <cmath>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/document/cell_doc.h"
#include "editor/document/geometry_steps.h"
#include "editor/document/size_prompts.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// For full circles and ellipses, GSize takes a multiple of 4 to mean that the polygon's own box
// already reaches the curve's extreme points, so it widens the box only for other counts.
bool MultipleOf4(double count) { return std::fabs(std::fmod(count, 4.0)) < 1e-7; }

// The coordinates come in as 64-bit values, so a centre plus a radius beyond the int32 range is
// clamped rather than wrapping to the far side of the plane.
void AddPoint(Rect* r, int64_t x, int64_t y) {
  RectExpand(*r, Rect{SaturateToInt32(x), SaturateToInt32(y), SaturateToInt32(x), SaturateToInt32(y)});
}

// The box an arc's true curve needs beyond its polygon: the axis points it passes from a to b.
void AddArcAxisPoints(const CCircle& c, Rect* r) {
  const Point ctr = c.GetCentre();
  const int64_t rad = c.GetOuterRadius();
  const auto axis = [&](int deg) {
    switch (((deg % 360) + 360) % 360) {
      case 0: AddPoint(r, ctr.x + rad, ctr.y); break;
      case 90: AddPoint(r, ctr.x, ctr.y + rad); break;
      case 180: AddPoint(r, ctr.x - rad, ctr.y); break;
      default: AddPoint(r, ctr.x, ctr.y - rad); break;
    }
  };
  const double a = c.GetStartAngle(), b = c.GetEndAngle();
  // An end less than 90 degrees below the start is a sweep of more than 270 degrees. All four
  // points are added then, whichever quarter the gap lies in.
  if (b < a && a - b < 90) {
    for (int d : {0, 90, 180, 270}) axis(d);
    return;
  }
  // Axes are numbered 1 to 4 for 90, 180, 270 and 360 degrees: k is the first at or after the
  // start, m the first beyond the end, capped at 4. An arc from 30 to 200 gives k = 1 and m = 3,
  // so 90 and 180 are added.
  const int k = std::max(1, std::min(4, int(std::ceil(a / 90.0))));
  const int m = b < 90 ? 1 : std::max(1, std::min(4, int(std::floor(b / 90.0)) + 1));
  if (m == k && b >= a) return;
  // Wraps from 4 back to 1 for arcs that pass 0 degrees: from 300 to 100, k = 4 and m = 2, which
  // adds 360 (folded to 0) and then 90.
  for (int q = k; q != m; q = q % 4 + 1) axis(q * 90);
}

}  // namespace

// With `ratio` set, x and y are the factors themselves; otherwise they are distances in microns,
// turned into factors from the size of the common box. Returns 1 after a commit and 0 on each
// refusal. The range check and both prompts come before the first copy is made, so a refusal
// leaves the objects as they were.
int CCellDoc::GSize(double x, double y, int ratio, const std::string& anchor) {
  if (!edit_) return 0;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  One or more objects must be selected.\r\n");
    return 0;
  }
  // Starts from a real object's box; growing a zero rectangle would pull the origin into the
  // group.
  Rect box = selection[0]->GetBox();
  bool inaccurate = false;
  for (const CObj* o : selection) {
    const int kind = o->GetKind();
    // One label or instance refuses the whole selection, not just that object.
    if (kind == kKindText || kind == kKindInstance) {
      platform::LogText(platform::kLogError, "ERROR>  Instance / Label object detected\r\n");
      return 0;
    }
    RectExpand(box, o->GetBox());
    if (const auto* c = dynamic_cast<const CCircle*>(o)) {
      if (!MultipleOf4(c->GetEdgeCount())) inaccurate = true;
      if (c->IsArc()) {
        AddArcAxisPoints(*c, &box);
      } else if (!MultipleOf4(c->GetEdgeCount())) {
        // The polygon may fall short of the circle here, so the box takes in the full square
        // around the centre. The anchor and the factors then follow the true curve.
        const Point ctr = c->GetCentre();
        const int64_t r = c->GetOuterRadius();
        AddPoint(&box, ctr.x - r, ctr.y - r);
        AddPoint(&box, ctr.x + r, ctr.y + r);
      }
    } else if (const auto* e = dynamic_cast<const CEllipse*>(o)) {
      if (!MultipleOf4(e->GetEdgeCount())) {
        inaccurate = true;
        const double t = e->GetRotation() * 0.017453292519943295;
        const double rx = e->GetRadiusA(), ry = e->GetRadiusB();
        // Half width and half height of the turned ellipse. With radii 2000 and 1000 at 90
        // degrees, hw is 1000 and hh is 2000.
        const int64_t hw = RoundToInt(std::sqrt(rx * rx * std::cos(t) * std::cos(t) + ry * ry * std::sin(t) * std::sin(t)));
        const int64_t hh = RoundToInt(std::sqrt(rx * rx * std::sin(t) * std::sin(t) + ry * ry * std::cos(t) * std::cos(t)));
        const Point ctr = e->GetCentre();
        AddPoint(&box, ctr.x - hw, ctr.y - hh);
        AddPoint(&box, ctr.x + hw, ctr.y + hh);
      }
    }
  }
  CDocFrame* frame = DocFrame();
  // Without a frame there is nobody to ask, and the answer counts as yes. The same holds for the
  // conversion prompt below.
  if (inaccurate && !(frame ? frame->AskSizePrompt(kSizePromptCircleEllipse) : 1)) {
    platform::LogText(platform::kLogNormal, "Message>  Do not Ignore the Circle/Ellipse Inaccuracy! \r\n\r\n");
    return 0;
  }
  static const struct {
    const char* word;
    const char* short_word;
    int fx, fy;  // 0 left/bottom, 1 centre, 2 right/top
  } kAnchors[] = {{"LEFTTOP", "LT", 0, 2}, {"LEFTBOTTOM", "LB", 0, 0}, {"RIGHTTOP", "RT", 2, 2},
                  {"RIGHTBOTTOM", "RB", 2, 0}, {"TOP", "T", 1, 2}, {"LEFT", "L", 0, 1},
                  {"CENTER", "C", 1, 1}, {"RIGHT", "R", 2, 1}, {"BOTTOM", "B", 1, 0}};
  // An anchor word that matches no entry leaves the centre in force.
  int fx = 1, fy = 1;
  for (const auto& a : kAnchors)
    if (platform::EqualsNoCase(anchor, a.word) || platform::EqualsNoCase(anchor, a.short_word)) fx = a.fx, fy = a.fy;
  // The sides are added in 64 bits because their int32 sum could overflow.
  const int32_t cx = int32_t((int64_t(box.left) + box.right) / 2), cy = int32_t((int64_t(box.bottom) + box.top) / 2);
  const int32_t px = fx == 0 ? box.left : fx == 2 ? box.right : cx;
  const int32_t py = fy == 0 ? box.bottom : fy == 2 ? box.top : cy;
  const double w = double(box.right) - box.left, h = double(box.top) - box.bottom;
  double sx = x, sy = y, ax = x, ay = y;
  if (!ratio) {
    // A distance is what each free edge moves. About the centre both edges move, so a box 10000
    // wide with x = 1 gets (10000 + 2000) / 10000 = 1.2. With a side as anchor only the opposite
    // edge moves, so the halved distance gives 1.1.
    if (fx != 1) ax *= 0.5;
    if (fy != 1) ay *= 0.5;
    // A box without width (height) has no factor on that axis: the axis keeps its scale.
    sx = w > 0 ? (w + 2000 * ax) / w : 1;
    sy = h > 0 ? (h + 2000 * ay) / h : 1;
    if (w <= 0 && h <= 0) {
      platform::LogText(platform::kLogWarning, "WARNING > There are no sized objects.\r\n");
      return 0;
    }
  }
  const auto mapped = [](double v, double p, double s) { return p + (v - p) * s; };
  // Maps only the common box, which stands in for all objects in the range check. A negative
  // factor swaps the sides, hence the min and max below.
  const double l = mapped(box.left, px, sx), r = mapped(box.right, px, sx), b = mapped(box.bottom, py, sy),
               t = mapped(box.top, py, sy);
  const bool fits = std::min(l, r) >= -1e9 && std::max(l, r) <= 1e9 && std::min(b, t) >= -1e9 && std::max(b, t) <= 1e9;
  for (const CObj* o : selection) {
    const int kind = o->GetKind();
    // An ellipse turned by something other than a multiple of 90 degrees needs the question even
    // under equal factors; circles and paths need it only when the factors differ.
    const bool turns = kind == kKindEllipse && std::fabs(std::fmod(static_cast<const CEllipse*>(o)->GetRotation(), 90.0)) > 1e-7;
    const bool unequal = std::fabs(sx - sy) > 1e-7 && (kind == kKindCircle || kind == kKindPath);
    if (!turns && !unequal) continue;
    if (!(frame ? frame->AskSizePrompt(kSizePromptConvert) : 1)) {
      platform::LogText(platform::kLogNormal,
                        "Message>  Ellipse/Arc/Donut/Path do not convert to polygon! And circle do not convert to "
                        "ellipse! \r\n\r\n");
      return 0;
    }
    // One yes covers the whole selection, so the question is asked at most once.
    break;
  }
  if (!fits) {
    platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
    return 0;
  }
  CReplaceCommit commit;
  commit.selection = selection;
  // `leaves` has one entry per selected object, while `results` holds only the copies made, in the
  // same order. Keep the two in step when changing this loop.
  commit.leaves.assign(selection.size(), kLeaveReplace);
  for (size_t i = 0; i < selection.size(); ++i) {
    CObj* copy = selection[i]->ScaledCopyXY(sx, sy, true, px, true, py);
    if (copy) {
      commit.results.push_back(copy);
    } else {
      // An object that makes no copy stays as it is, selected.
      commit.leaves[i] = kLeaveStay;
    }
  }
  if (commit.results.empty()) {
    platform::LogText(platform::kLogWarning, "WARNING > There are no sized objects.\r\n");
    return 0;
  }
  // The setting decides whether the sources remain beside their scaled copies.
  commit.keep = GeometrySettings().keep_source != 0;
  commit.renew_groups = true;
  CommitReplace(*this, step, commit);
  step.NoteBoxShrunk();
  step.Finish();
  if (frame) frame->SetStatusText(1, platform::StrFormat("%d", std::as_const(*cell).Selection().GetSize()));
  return 1;
}
