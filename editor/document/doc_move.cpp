// The move commands: the selection by one displacement, labels and instances onto one coordinate.
// Objects are taken out of their trees, moved and put back; no copy is kept (the undo record holds the
// displacement back), and the cell box follows the old and new union of the moved objects.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Counted in database units on both sides of zero. A box inside the limit that also ends inside it
// has moved by at most 2000000000, which still fits an int32_t.
constexpr int64_t kPlaneLimit = 1000000000;

// The shifts are 64 bits wide, so adding one to a box edge cannot wrap before the comparison. An
// edge exactly on the limit is accepted: a right edge of 999999990 may move by 10 but not by 11.
bool Leaves(const Rect& box, int64_t dx, int64_t dy) {
  return box.left + dx < -kPlaneLimit || box.right + dx > kPlaneLimit || box.bottom + dy < -kPlaneLimit ||
         box.top + dy > kPlaneLimit;
}

// Database units as micrometres with three decimals ("%.3f" of v / 1000, which a unit count gives
// exactly), written digit by digit: every move formats its two.
std::string Microns3(int64_t v) {
  // The negation is done unsigned because negating the smallest int64_t as a signed value would
  // overflow.
  const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  std::string text = v < 0 ? "-" : "";
  text += std::to_string(magnitude / 1000);
  // The remainder is padded to three digits by hand: 1005 gives "1.005", and -5 gives "-0.005"
  // because the sign was written separately from the zero whole part.
  const unsigned fraction = unsigned(magnitude % 1000);
  text += '.';
  text += char('0' + fraction / 100);
  text += char('0' + fraction / 10 % 10);
  text += char('0' + fraction % 10);
  return text;
}

}  // namespace

// Shared last stage of the move commands. It does not test the plane limit or load a swapped cell,
// so a caller that needs either does it first. It returns 0, with nothing touched, when there is
// no edit cell, no view or an empty list; past that point it runs to the end and returns 1.
int CCellDoc::MoveObjects(const MoveDeltas& moves, const char* word, const std::vector<std::string>& args,
                          int redraw_old, bool record_zero) {
  CCell* cell = edit_;
  CDocView* view = view_;
  if (!cell || !view || moves.empty()) return 0;
  const Rect box_before = cell->GetBox();
  CObjArray objects;
  objects.Reserve(int(moves.size()));
  for (const MoveDelta& m : moves) objects.Add(m.object);
  Rect old_area{0, 0, 0, 0};
  CObjArray instances;
  // The old screen extent has to be read before the objects are detached and moved. The instances
  // gathered here serve again when the new area is invalidated, where the second call passes null
  // for them.
  const bool shown = ScreenExtentFromFiltered(objects, &old_area, &instances, 0, 1);
  Rect old_union{0, 0, 0, 0};
  SelectionBoundingBox(objects, &old_union);
  // The objects were read for their bounds just now; their slots of the cell and their entries in the
  // selection lie at random in a large cell and are asked for a few objects ahead.
  constexpr size_t kAhead = 8;
  // Asks for the first eight slots, or fewer for a short list. The loop then requests entry k + 8
  // while it handles entry k, so entry 8 is asked for at k = 0.
  for (size_t k = 0; k < std::min(kAhead, moves.size()); ++k) cell->PrefetchObjectAt(moves[k].object->GetId());
  for (size_t k = 0; k < moves.size(); ++k) {
    if (k + kAhead < moves.size()) cell->PrefetchObjectAt(moves[k + kAhead].object->GetId());
    const MoveDelta& m = moves[k];
    // Every object is deselected and detached before the first one moves. The loop further down
    // relies on each object still knowing its id, under which it is attached and selected again.
    m.object->SetSelected(0);
    cell->DetachObject(m.object->GetId());
  }
  if (redraw_old && shown) {
    InvalidateObjects(old_area, instances);
    InvalidateCircleCentres(objects, &old_area, 1);
    InvalidateSelectionRect(old_area);
  }
  // The step must be open before the loop below writes its first move record.
  cell->UndoBeginStepWithView(EditViewRect(), 1, int(moves.size()));
  Rect new_union{0, 0, 0, 0};
  bool first = true;
  for (const MoveDelta& m : moves) {
    // An object with no displacement skips Move but must still be attached and selected, since the
    // loop above detached it as well. Attaching comes after the move, so the cell receives the
    // object at its new place.
    if (m.dx || m.dy) m.object->Move(m.dx, m.dy);
    cell->AttachObject(m.object->GetId(), m.object);
    m.object->SetSelected(1);
    cell->Selection().Add(m.object);
    // With record_zero false, an object that stays put gets neither an undo record nor a queued
    // check.
    if (record_zero || m.dx || m.dy) {
      // The record holds the way back: a move by (500, -200) is stored as (-500, 200).
      cell->UndoRecordMove(m.object->GetId(), -m.dx, -m.dy);
      QueueRtDrcObject(m.object->GetId());
    }
    // The first box seeds the union. Expanding the zero rectangle instead would pull the
    // coordinate origin into it.
    if (first)
      new_union = m.object->GetBox();
    else
      RectExpand(new_union, m.object->GetBox());
    first = false;
  }
  cell->UpdateBox(&new_union, &old_union);
  Rect new_area{0, 0, 0, 0};
  // Measured afresh because the boxes have changed. The new area is invalidated whatever
  // redraw_old says, as that flag covers only the old position.
  if (ScreenExtentFromFiltered(objects, &new_area, nullptr, 0, 1)) {
    InvalidateObjects(new_area, instances);
    InvalidateCircleCentres(objects, &new_area, 1);
    InvalidateSelectionRect(new_area);
  }
  // A null word leaves the command unrecorded; the moves to the origin use this.
  if (word) RecordCommand(word, args);
  SetModifiedMark(1);
  view->SetNeedsRedraw(true);
  if (CDocFrame* frame = DocFrame()) frame->QueueRtDrcMove(this, old_union, new_union);
  // Dependents are refreshed only when the cell box really changed, so a move that stays within
  // the old box skips that step and only redraws them.
  if (!(cell->GetBox() == box_before)) {
    cell->RefreshDependents();
    if (view->IsEditingInPlace()) InvalidateWorldRect(view->EditToTop().MapRect(cell->GetBox()));
  }
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return 1;
}

// Moves the whole selection by one displacement in database units. Nothing has been changed when
// it returns 0, and latest_command is set only after MoveObjects succeeds.
int CCellDoc::Move(int32_t dx, int32_t dy, int redraw_old) {
  if (!view_ || !edit_) return 0;
  platform::WaitCursor wait;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  // Read through the const cell (no copy): nothing changes the selection before MoveObjects.
  const CSelection& selected = std::as_const(*edit_).Selection();
  if (selected.GetSize() == 0) return 0;
  // The limit holds in the edit cell's own coordinates, whatever the view shows.
  Rect box{0, 0, 0, 0};
  bool first = true;
  for (CObj* o : selected) {
    if (first)
      box = o->GetBox();
    else
      RectExpand(box, o->GetBox());
    first = false;
  }
  // Testing the union is enough because all objects share one displacement: if the outermost edges
  // stay on the plane, so does everything between them.
  if (Leaves(box, dx, dy)) {
    view_->Redraw();
    return 0;
  }
  MoveDeltas moves;
  moves.reserve(size_t(selected.GetSize()));
  // The pointers are copied out first because MoveObjects takes objects out of the selection and
  // adds them again, so the selection must not be iterated while that runs.
  for (CObj* o : selected) moves.push_back({o, dx, dy});
  // The pair is recorded as one argument: dx 2500 and dy -40 become "2.500,-0.040".
  const std::string arg = Microns3(dx) + "," + Microns3(dy);
  if (!MoveObjects(moves, "Move", {arg}, redraw_old, true)) return 0;
  latest_command = "Move";
  return 1;
}

namespace {

// The coordinate of a label's or instance's origin along the axis.
bool OriginOf(const CObj* o, bool x_axis, int32_t* c) {
  if (const auto* t = dynamic_cast<const CText*>(o)) {
    *c = x_axis ? t->GetOriginX() : t->GetOriginY();
    return true;
  }
  // An instance without a transform has no origin to report, so the result is false and MoveToAxis
  // refuses the selection.
  if (const auto* inst = dynamic_cast<const CInstance*>(o); inst && inst->GetTransform()) {
    *c = x_axis ? inst->GetTransform()->GetDx() : inst->GetTransform()->GetDy();
    return true;
  }
  return false;
}

}  // namespace

// Gives each object its own displacement so that all origins end on the coordinate `to`, while the
// other axis stays as it is. The list is completed before anything moves, so one unsuitable object
// refuses the whole command.
static int MoveToAxis(CCellDoc& doc, int32_t to, bool x_axis) {
  CCell* cell = doc.GetEditCell();
  if (!doc.GetCellView() || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  const CSelection& selected = std::as_const(*cell).Selection();
  if (selected.GetSize() == 0) return 0;
  CCellDoc::MoveDeltas moves;
  moves.reserve(size_t(selected.GetSize()));
  for (CObj* o : selected) {
    int32_t c = 0;
    if (!(o->GetKind() & (kKindText | kKindInstance)) || !OriginOf(o, x_axis, &c)) {
      platform::LogText(platform::kLogError, "Selected objects must be Label or Instance.\r\n");
      return 0;
    }
    // Subtracted in 64 bits: from -1000000000 to 2000000000 is 3000000000, too large for an
    // int32_t. The value is narrowed only after the limit test.
    const int64_t d = int64_t(to) - c;
    const Rect& b = o->GetBox();
    if (Leaves(b, x_axis ? d : 0, x_axis ? 0 : d)) {
      platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
      return 0;
    }
    moves.push_back({o, x_axis ? int32_t(d) : 0, x_axis ? 0 : int32_t(d)});
  }
  platform::WaitCursor wait;
  const char* word = x_axis ? "MoveToX" : "MoveToY";
  if (!doc.MoveObjects(moves, word, {Microns3(to)}, 1, true)) return 0;
  doc.latest_command = word;
  return 1;
}

int CCellDoc::MoveToX(int32_t x) { return MoveToAxis(*this, x, true); }
int CCellDoc::MoveToY(int32_t y) { return MoveToAxis(*this, y, false); }

// ---------------------------------------------------------------------------------------------------
// Pattern change and curve pattern: the selection keeps its shapes and moves object by object.

namespace {

int64_t Round(double v) { return RoundToInt(v); }

// The y of the line through p and q at x (the two points differ in x).
double LineY(const Point& p, const Point& q, double x) {
  double slope = 0, intercept = 0;
  // An upright line has no single y at x, so the first point's y stands in for it.
  if (!LineCoefficients(&slope, &intercept, p, q) || p.x == q.x) return p.y;
  return slope * x + intercept;
}

// The x of the line through p and q at y; an upright line its own x.
double LineX(const Point& p, const Point& q, double y) {
  // A level line has no single x at y, so the first point's x is returned; this also keeps a zero
  // slope out of the division.
  if (p.x == q.x || p.y == q.y) return p.x;
  double slope = 0, intercept = 0;
  if (!LineCoefficients(&slope, &intercept, p, q) || slope == 0) return p.x;
  return (y - intercept) / slope;
}

bool AnyLeaves(const CCellDoc::MoveDeltas& moves) {
  for (const CCellDoc::MoveDelta& m : moves)
    if (Leaves(m.object->GetBox(), m.dx, m.dy)) return true;
  return false;
}

}  // namespace

// Spreads or squeezes the selection towards a trapezoid without resizing objects. For direction 1,
// first and second are the wanted heights at the left and right edges; for direction 0, the widths
// at the top and bottom edges. keep holds the centre (0), the top or left edge (1), or the bottom
// or right edge (2).
int CCellDoc::PatternChange(int direction, int keep, double first, double second, int vertex_fitting) {
  CCell* cell = edit_;
  if (!view_ || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() < 2) {
    platform::LogText(platform::kLogError, "ERROR>  You should select at least two objects.\r\n");
    return 0;
  }
  if ((direction != 0 && direction != 1) || keep < 0 || keep > 2) return 0;
  Rect box{0, 0, 0, 0};
  SelectionBoundingBox(selected, &box);
  // The arguments are micrometres; the boxes are in database units, 1000 to the micrometre.
  const double a1 = first * 1000, a2 = second * 1000;
  const double extent = direction == 0 ? double(box.right) - box.left : double(box.top) - box.bottom;
  if (std::fabs(extent - a1) <= 1e-7 && std::fabs(extent - a2) <= 1e-7) return 0;
  // Distance from the anchor to the old outer edge: half the extent when the centre is held, all
  // of it when an edge is held.
  const double half = keep == 0 ? extent / 2 : extent;
  const int32_t L0 = box.left, B0 = box.bottom, R0 = box.right, T0 = box.top;
  auto P = [](double x, double y) { return Point{SaturateToInt32(Round(x)), SaturateToInt32(Round(y))}; };
  Point lo1, lo2, hi1, hi2;  // first boundary through lo1, lo2; second through hi1, hi2
  double anchor = 0;
  if (direction == 1) {
    // For a box from 0 to 10000 on both axes with heights 10 and 20, the anchor is 5000. The lower
    // line runs from (0, 0) to (10000, -5000), the upper from (0, 10000) to (10000, 15000).
    if (keep == 0) {
      anchor = (double(B0) + T0) / 2;
      lo1 = P(L0, anchor - a1 / 2), lo2 = P(R0, anchor - a2 / 2), hi1 = P(L0, anchor + a1 / 2), hi2 = P(R0, anchor + a2 / 2);
    } else if (keep == 1) {
      // The held edge is its own level boundary; only the opposite line slopes.
      anchor = T0;
      lo1 = P(L0, T0 - a1), lo2 = P(R0, T0 - a2), hi1 = P(L0, T0), hi2 = P(R0, T0);
    } else {
      anchor = B0;
      lo1 = P(L0, B0), lo2 = P(R0, B0), hi1 = P(L0, B0 + a1), hi2 = P(R0, B0 + a2);
    }
  } else {
    if (keep == 0) {
      anchor = (double(L0) + R0) / 2;
      lo1 = P(anchor - a1 / 2, T0), lo2 = P(anchor - a2 / 2, B0), hi1 = P(anchor + a1 / 2, T0), hi2 = P(anchor + a2 / 2, B0);
    } else if (keep == 1) {
      anchor = L0;
      lo1 = P(L0, T0), lo2 = P(L0, B0), hi1 = P(L0 + a1, T0), hi2 = P(L0 + a2, B0);
    } else {
      anchor = R0;
      lo1 = P(R0 - a1, T0), lo2 = P(R0 - a2, B0), hi1 = P(R0, T0), hi2 = P(R0, B0);
    }
  }
  MoveDeltas moves;
  moves.reserve(size_t(selected.GetSize()));
  for (CObj* o : selected) {
    const Rect& b = o->GetBox();
    const double w = double(b.right) - b.left, h = double(b.top) - b.bottom;
    const double xc = (double(b.left) + b.right) / 2, yc = (double(b.bottom) + b.top) / 2;
    int32_t dx = 0, dy = 0;
    // An object centred exactly on the anchor has no side to move to and keeps dy 0.
    if (direction == 1 && yc != anchor) {
      const bool upper = yc > anchor;
      double at;
      // Picks the x at which the sloping line is read. Without vertex fitting it is the object's
      // side towards the narrower end; with it, objects that do not touch the selection's edge at
      // that end use their other side.
      if (a2 > a1)
        at = vertex_fitting && b.left != L0 ? b.right : b.left;
      else
        at = vertex_fitting && b.right != R0 ? b.left : b.right;
      const double g = std::fabs((upper ? LineY(hi1, hi2, at) : LineY(lo1, lo2, at)) - anchor);
      double z, s;
      if (keep == 0) {
        // The centre's offset is scaled so that an object on the old edge lands on the new line.
        // With half 5000, h 2000 and g 7000, s is 6000 / 4000 = 1.5; an offset of 4000 becomes
        // 6000, so dy is 2000 and the outer edge goes from 5000 to 7000.
        z = yc - anchor;
        // An object as tall as the selection would make the divisor zero; factor 1 leaves it in
        // place.
        s = std::fabs(half - h / 2) <= 1e-7 ? 1 : (g - h / 2) / (half - h / 2);
      } else {
        // With an edge held, the offset is taken from the object's side facing the anchor, so an
        // object lying against that edge has z = 0 and stays.
        z = upper ? b.bottom - anchor : b.top - anchor;
        s = std::fabs(half - h) <= 1e-7 ? 1 : (g - h) / (half - h);
      }
      dy = SaturateToInt32(Round(z * s - z));
    } else if (direction == 0 && std::fabs(xc - anchor) > 1e-7) {
      // The same scaling across x, with the boundaries read at a y taken from the object's top or
      // bottom.
      const bool right = xc > anchor;
      double at;
      if (a2 >= a1 || std::fabs(a2 - a1) <= 1e-7)
        at = vertex_fitting && b.top != T0 ? b.bottom : b.top;
      else
        at = vertex_fitting && b.bottom != B0 ? b.top : b.bottom;
      const double g = std::fabs((right ? LineX(hi1, hi2, at) : LineX(lo1, lo2, at)) - anchor);
      double z, s;
      if (keep == 0) {
        z = xc - anchor;
        s = std::fabs(half - w / 2) <= 1e-7 ? 1 : (g - w / 2) / (half - w / 2);
      } else {
        z = right ? b.left - anchor : b.right - anchor;
        s = std::fabs(half - w) <= 1e-7 ? 1 : (g - w) / (half - w);
      }
      dx = SaturateToInt32(Round(z * s - z));
    }
    moves.push_back({o, dx, dy});
  }
  // A pattern spread off the plane is refused before anything moves.
  if (AnyLeaves(moves)) {
    platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  std::vector<std::string> args{direction == 1 ? "V" : "H",
                                keep == 0 ? "C" : (direction == 1 ? (keep == 1 ? "T" : "B") : (keep == 1 ? "L" : "R")),
                                platform::StrFormat("%.3f", first), platform::StrFormat("%.3f", second)};
  if (vertex_fitting) args.push_back("ON");
  if (!MoveObjects(moves, "PatternChange", args, 1, true)) return 0;
  latest_command = "PatternChange";
  return 1;
}

// Bends each row (directions 0 and 1) or column (2 and 3) into a parabola. The middle moves by
// second one way and the two ends by first the other way: the middle goes up, down, left or right
// for directions 0 to 3.
int CCellDoc::CurvePattern(int direction, double first, double second) {
  CCell* cell = edit_;
  if (!view_ || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() < 3) {
    platform::LogText(platform::kLogError, "ERROR>  You should select at least three objects.\r\n");
    return 0;
  }
  // direction also indexes kLetters below, so the range test protects that lookup.
  if (direction < 0 || direction > 3) return 0;
  const bool rows = direction <= 1;
  auto centre = [](const CObj* o) {
    const Rect& b = o->GetBox();
    return Point{int32_t((int64_t(b.left) + b.right) / 2), int32_t((int64_t(b.bottom) + b.top) / 2)};
  };
  auto across = [&](const CObj* o) { return rows ? centre(o).y : centre(o).x; };
  auto along = [&](const CObj* o) { return rows ? centre(o).x : centre(o).y; };
  // Groups in selection order: the first member the smallest along the group, the last the largest.
  std::vector<std::vector<CObj*>> groups;
  // Maps the shared centre coordinate to an index in groups. The match is exact: a centre one unit
  // off starts a group of its own.
  std::unordered_map<int32_t, size_t> by_line;
  for (CObj* o : selected) {
    auto it = by_line.find(across(o));
    if (it == by_line.end()) {
      by_line.emplace(across(o), groups.size());
      groups.push_back({o});
      continue;
    }
    std::vector<CObj*>& g = groups[it->second];
    // Only the two ends are kept in order, as nothing else is read by position. Adding 50, 10, 90,
    // 30, 40 gives 10, 40, 30, 50, 90.
    if (along(o) < along(g.front()))
      g.insert(g.begin(), o);
    else if (along(o) <= along(g.back()))
      g.insert(g.begin() + 1, o);
    else
      g.push_back(o);
  }
  const double p1 = first * 1000, p2 = second * 1000;
  MoveDeltas moves;
  moves.reserve(size_t(selected.GetSize()));
  for (const std::vector<CObj*>& g : groups) {
    const Point c1 = centre(g.front());
    const double h = (double(along(g.front())) + along(g.back())) / 2;
    const double first_along = rows ? c1.x : c1.y;
    // Groups of fewer than three, groups with all centres at one spot, and a zero p1 + p2 stay
    // where they are. These tests also keep s from being zero in the divisions below.
    const bool curved = g.size() >= 3 && along(g.front()) != along(g.back()) && p1 + p2 != 0;
    const double s = curved ? (first_along - h) * (first_along - h) / (4 * (p1 + p2)) : 0;
    for (CObj* o : g) {
      int32_t dx = 0, dy = 0;
      if (curved) {
        const Point c = centre(o);
        const double t = (rows ? c.x : c.y) - h;
        // With p1 = 1000, p2 = 3000 and ends 10000 from the middle, 4 * s is 25000. For direction
        // 0 the middle (t = 0) moves by 3000, an object at t = 5000 by 2000, and an end by 3000 -
        // 4000 = -1000.
        if (direction == 0) dy = SaturateToInt32(Round(c1.y + p2 - t * t / (4 * s) - c.y));
        if (direction == 1) dy = SaturateToInt32(Round(c1.y - p2 + t * t / (4 * s) - c.y));
        if (direction == 2) dx = SaturateToInt32(Round(t * t / (4 * s) + c1.x - p2 - c.x));
        if (direction == 3) dx = SaturateToInt32(Round(c1.x + p2 - t * t / (4 * s) - c.x));
      }
      moves.push_back({o, dx, dy});
    }
  }
  if (AnyLeaves(moves)) {
    platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  static const char* const kLetters[] = {"B", "T", "R", "L"};
  // Only members that really move get a move record.
  if (!MoveObjects(moves, "CurvePattern",
                   {kLetters[direction], platform::StrFormat("%.3f", first), platform::StrFormat("%.3f", second)}, 1,
                   false))
    return 0;
  latest_command = "CurvePattern";
  return 1;
}
