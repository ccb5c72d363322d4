/*
 * Fills a target object with shifted copies of source objects; the last object of the selection is
 * the target and those before it are the sources. SetObjectRepeatGrid derives the counts, sizes
 * and first shift of a spec from the boxes, and SetObjectRepeat carries a spec out. Up to an
 * estimate of 10000 objects it clones the sources place by place, above that it lays out arrays of
 * one unit instance. Both builders drop what does not lie inside the target, thin the rest by the
 * density and hand the survivors to the caller. Only then are they added to the cell, regrouped,
 * and the area repainted.
 */
#include "editor/document/doc_set_repeat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/group_table.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/document/fresh_groups.h"
#include "editor/document/new_cell.h"
#include "editor/document/repeat_question.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

std::vector<Point> BoxRing(const Rect& b) {
  return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
}

// The points an object is tested by: a rectangle's, label's or instance's box as a closed ring, a
// polygon's vertices (a circle's and an ellipse's as their polygon), a path's outline.
std::vector<Point> TestPoints(const CObj& o) {
  switch (o.GetKind()) {
    case kKindBoundary: {
      const auto& p = static_cast<const CBoundary&>(o);
      return std::vector<Point>(p.GetVertices(), p.GetVertices() + p.GetVertexCount());
    }
    case kKindCircle:
    case kKindEllipse: {
      std::unique_ptr<CBoundary> p(o.GetKind() == kKindCircle ? static_cast<const CCircle&>(o).ToBoundary()
                                                                : static_cast<const CEllipse&>(o).ToBoundary());
      // A failed conversion gives an empty list, which InsideTest answers with "not inside".
      return p ? std::vector<Point>(p->GetVertices(), p->GetVertices() + p->GetVertexCount()) : std::vector<Point>{};
    }
    case kKindPath: return static_cast<const CPath&>(o).GetOutlinePoints();
    default: return BoxRing(o.GetBox());
  }
}

// These kinds are judged by their box alone, so an instance fits only when the box of its whole
// array does, whatever its cell holds.
bool BoxLike(const CObj& o) { return o.GetKind() == kKindBox || o.GetKind() == kKindText || o.GetKind() == kKindInstance; }

// Every test is inclusive.
class InsideTest {
 public:
  // The target's ring is worked out once here, because the test runs for each copy; a box-like
  // target needs no ring.
  explicit InsideTest(const CObj& target) : box_(target.GetBox()), box_target_(BoxLike(target)) {
    if (!box_target_) ring_ = TestPoints(target);
  }
  // The copy's box must be up to date, so RecalcBox has to come before this call. Two box-like
  // objects need only a rectangle comparison; otherwise the copy's points are built, and a copy
  // without points does not fit.
  bool operator()(const CObj& copy) const {
    if (box_target_) {
      if (BoxLike(copy)) return RectInsideRect(copy.GetBox(), box_);
      const std::vector<Point> pts = TestPoints(copy);
      return !pts.empty() && RectContainsPoints(box_, pts.data(), int(pts.size())) != 0;
    }
    const std::vector<Point> pts = TestPoints(copy);
    return !pts.empty() && !ring_.empty() &&
           PolygonInsidePolygon(ring_.data(), int(ring_.size()), pts.data(), int(pts.size()));
  }

 private:
  Rect box_;
  bool box_target_;
  std::vector<Point> ring_;
};

// Which of `places` kept places a density below 100 drops (`per_place` objects each).
std::vector<bool> DroppedPlaces(int64_t places, int64_t per_place, double density) {
  // Rounds the number of objects to keep, then spreads the removals. Seven places of one object at
  // density 50 keep floor(3.5 + 0.5) = 4 and remove 3; the step is 7 / 3 = 2, so places 0, 2 and 4
  // go.
  std::vector<bool> dropped(size_t(places), false);
  const int64_t total = places * per_place;
  const int64_t keep = int64_t(std::floor(density * double(total) * 0.01 + 0.5));
  const int64_t remove = total - keep;
  if (remove <= 0 || places == 0) return dropped;
  if (per_place == 1) {
    // Rounded down, so the loop reaches the full number of removals before it runs out of places.
    const int64_t step = std::max<int64_t>(1, total / remove);
    int64_t taken = 0;
    for (int64_t i = 0; taken < remove && i < places; i += step, ++taken) dropped[size_t(i)] = true;
    return dropped;
  }
  // Several objects a place: every second place, then the ones between, until enough are gone.
  int64_t taken = 0;
  // A place goes as a whole, so more objects can go than asked. Five places of 3 objects at
  // density 50 should lose 7 of 15; places 0, 2 and 4 go, which makes 9.
  for (int64_t start = 0; start < 2 && taken < remove; ++start)
    for (int64_t i = start; i < places && taken < remove; i += 2)
      if (!dropped[size_t(i)]) {
        dropped[size_t(i)] = true;
        taken += per_place;
      }
  return dropped;
}

// The array-instance mode's unit: the one source itself when it is a plain 1 x 1 instance (unturned,
// unscaled, unreflected), else a 1 x 1 instance of a new cell of the project holding the sources with
// the centre of their box on its origin, placed where the sources are. Null when refused (its message
// given).
std::unique_ptr<CInstance> RepeatUnit(CCell& edit, const std::vector<CObj*>& sources) {
  if (sources.size() == 1 && sources[0]->GetKind() == kKindInstance) {
    const auto& one = static_cast<const CInstance&>(*sources[0]);
    const CTransform* t = one.GetTransform();
    // BuildSetObjectRepeatByInstance overwrites the columns, rows and spacings of its clones, so a
    // source that is itself an array cannot serve as the unit directly and gets wrapped in a cell.
    if (one.GetColumns() == 1 && one.GetRows() == 1 &&
        (!t || (std::fabs(t->GetMagnification() - 1) < 1e-7 && std::fabs(t->GetAngle()) < 1e-7 &&
                t->GetReflection() == 1)))
      return std::unique_ptr<CInstance>(static_cast<CInstance*>(one.Clone()));
  }
  CProject* project = DocProject();
  if (!project) return nullptr;
  if (project->IsReadOnly()) {
    platform::LogText(platform::kLogError, "ERROR>  Project has read-only attribute.\r\n");
    return nullptr;
  }
  std::string name;
  // Counts up until no cell answers to the name: for a cell TOP first TOP_source_cell0, then
  // TOP_source_cell1.
  for (int number = 0;; ++number) {
    name = platform::StrFormat("%s_source_cell%d", edit.GetName().c_str(), number);
    if (!project->FindCell(name, kFindAnyNoCase)) break;
  }
  Rect box = kEmptyBox;
  for (const CObj* o : sources) {
    const Rect& b = o->GetBox();
    GrowBox(box, b.left, b.bottom);
    GrowBox(box, b.right, b.top);
  }
  // Added in 64 bits, as two large coordinates of the same sign can overflow 32. An odd sum is cut
  // toward zero: a box from 0 to 5 has its centre at 2.
  const int32_t cx = int32_t((int64_t(box.left) + box.right) / 2), cy = int32_t((int64_t(box.bottom) + box.top) / 2);
  CCell* made = MakeProjectCell(project, name, std::vector<const CObj*>(sources.begin(), sources.end()), cx, cy);
  return made ? UnitInstanceOf(made, box) : nullptr;
}

}  // namespace

// Returns the number of places kept, not of objects, and appends the copies to out, whose holder
// then owns them. A place is kept only if the copies of all sources fit.
int64_t BuildSetObjectRepeat(const std::vector<CObj*>& sources, const CObj& target, const CSetRepeatSpec& spec,
                             std::vector<CObj*>* out) {
  if (sources.empty() || !out || spec.rows <= 0 || spec.columns <= 0) return 0;
  // Written as a negation so that a NaN density is refused too.
  if (!(spec.density >= 1 && spec.density <= 100)) return 0;
  // The spec holds thousandths of the coordinates: a width of 2 and an interval of 0.5 make a
  // pitch of 2500.
  const int64_t pitch_x = RoundToInt((spec.source_width + spec.x_interval) * 1000);
  const int64_t pitch_y = RoundToInt((spec.source_height + spec.y_interval) * 1000);
  const InsideTest inside(target);
  std::vector<std::vector<CObj*>> kept;
  std::vector<CObj*> place;
  for (int64_t i = 0; i < spec.columns; ++i)
    for (int64_t j = 0; j < spec.rows; ++j) {
      const int64_t dx = spec.first_x + i * pitch_x, dy = spec.first_y + j * pitch_y;
      // A shift takes 32-bit offsets, so a position beyond them is passed over rather than wrapped
      // round.
      if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) continue;
      CTransform shift;
      shift.Set(0, 1, 1, int32_t(dx), int32_t(dy));
      bool fits = true;
      for (const CObj* s : sources) {
        CObj* copy = s->Clone();
        if (!copy) {
          fits = false;
          break;
        }
        CCellDoc::TransformObject(copy, &shift);
        copy->RecalcBox();
        // Stored before the test, so that a copy that does not fit is deleted together with the
        // others of its place.
        place.push_back(copy);
        if (!inside(*copy)) {
          fits = false;
          break;
        }
      }
      if (!fits) {
        for (CObj* o : place) delete o;
        place.clear();
        continue;
      }
      kept.push_back(std::move(place));
      // A moved-from vector has no guaranteed content; clearing it gives the next place an empty
      // one.
      place.clear();
    }
  const std::vector<bool> dropped = DroppedPlaces(int64_t(kept.size()), int64_t(sources.size()), spec.density);
  int64_t places = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (dropped[k]) {
      for (CObj* o : kept[k]) delete o;
      continue;
    }
    ++places;
    for (CObj* o : kept[k]) {
      o->SetId(-1);
      o->SetSelected(1);
      out->push_back(o);
    }
  }
  return places;
}

// Works out its own counts from the boxes of the unit and the target; the rows and columns of the
// spec are not read here. Returns the number of arrays placed.
static int64_t BuildSetObjectRepeatByInstance(const CInstance& unit, const CObj& target, const CSetRepeatSpec& spec,
                                              std::vector<CObj*>* out) {
  if (!out || !(spec.density >= 1 && spec.density <= 100)) return 0;
  const Rect& ub = unit.GetBox();
  const Rect& tb = target.GetBox();
  const double ix = spec.x_interval * 1000, iy = spec.y_interval * 1000;
  const int64_t px = std::llround(ix + double(int64_t(ub.right) - ub.left));
  const int64_t py = std::llround(iy + double(int64_t(ub.top) - ub.bottom));
  // The pitch becomes a 32-bit spacing of the array. A negative interval as large as the unit
  // would leave no pitch at all.
  if (px <= 0 || py <= 0 || px > INT32_MAX || py > INT32_MAX) return 0;
  // The unit pitches that fit, as the flat mode counts them; about a hundred arrays a side cover them,
  // the last of a row or column holding what is left.
  const double fx = std::floor((ix + double(int64_t(tb.right) - tb.left)) / double(px));
  // The interval is added to the target's size because the last unit needs none after it. A target
  // of 10000, a unit of 2000 and an interval of 500 give 10500 / 2500, so 4 units, which take up
  // 9500.
  const double fy = std::floor((iy + double(int64_t(tb.top) - tb.bottom)) / double(py));
  if (!(fx >= 1 && fy >= 1) || fx > INT32_MAX || fy > INT32_MAX) return 0;
  const int64_t units_x = int64_t(fx), units_y = int64_t(fy);
  // For 1234 units an array holds 12, which makes (1234 + 11) / 12 = 103 arrays; the last one
  // holds 1234 - 102 * 12 = 10.
  const int64_t per_x = std::max<int64_t>(1, std::llround(fx / 100)), per_y = std::max<int64_t>(1, std::llround(fy / 100));
  const int64_t grid_x = (units_x + per_x - 1) / per_x, grid_y = (units_y + per_y - 1) / per_y;
  const InsideTest inside(target);
  std::vector<CObj*> kept;
  for (int64_t i = 0; i < grid_x; ++i) {
    CInstance* above = nullptr;  // the kept array of this grid column at the previous row
    const int64_t columns = std::min(per_x, units_x - i * per_x);
    for (int64_t j = 0; j < grid_y; ++j) {
      const int64_t rows = std::min(per_y, units_y - j * per_y);
      const int64_t dx = spec.first_x + i * per_x * px, dy = spec.first_y + j * per_y * py;
      if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) {
        above = nullptr;
        continue;
      }
      std::unique_ptr<CInstance> copy(static_cast<CInstance*>(unit.Clone()));
      copy->SetColumns(int32_t(columns));
      copy->SetRows(int32_t(rows));
      copy->SetColumnSpacing(int32_t(px));
      copy->SetRowSpacing(int32_t(py));
      CTransform shift;
      shift.Set(0, 1, 1, int32_t(dx), int32_t(dy));
      CCellDoc::TransformObject(copy.get(), &shift);
      copy->RecalcBox();
      // The array is tested as a whole. One that fails also resets above, since rows beyond a gap
      // cannot join the array below it.
      if (!inside(*copy)) {
        above = nullptr;
        continue;
      }
      // A column of arrays becomes one array: the copy adds its rows to the one below it.
      if (above && int64_t(above->GetRows()) + rows <= INT32_MAX) {
        // The next array starts exactly per_y pitches higher with the same spacing, so adding its
        // rows leaves each unit where it was. The copy itself is freed by its unique_ptr.
        above->SetRows(above->GetRows() + int32_t(rows));
        above->RecalcBox();
        continue;
      }
      above = copy.get();
      kept.push_back(copy.release());
    }
  }
  // A place is here a whole merged array, so the density thins out arrays, not single units.
  const std::vector<bool> dropped = DroppedPlaces(int64_t(kept.size()), 1, spec.density);
  int64_t placed = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (dropped[k]) {
      delete kept[k];
      continue;
    }
    kept[k]->SetId(-1);
    kept[k]->SetSelected(1);
    out->push_back(kept[k]);
    ++placed;
  }
  return placed;
}

bool SetObjectRepeatGrid(const std::vector<CObj*>& selection, const int32_t* reference, CSetRepeatSpec* spec,
                         bool quiet) {
  if (selection.size() < 2 || !spec) return false;
  Rect sources = kEmptyBox;
  // Stops before the last object, the target, which must not widen the sources' box.
  for (size_t i = 0; i + 1 < selection.size(); ++i) {
    const Rect& b = selection[i]->GetBox();
    GrowBox(sources, b.left, b.bottom);
    GrowBox(sources, b.right, b.top);
  }
  const Rect& t = selection.back()->GetBox();
  const int64_t sw = int64_t(sources.right) - sources.left, sh = int64_t(sources.top) - sources.bottom;
  const int64_t tw = int64_t(t.right) - t.left, th = int64_t(t.top) - t.bottom;
  if (sw <= 0 || sh <= 0) {
    if (!quiet) platform::LogText(platform::kLogError, "ERROR>  The Source Objects must have a width and a height.\r\n");
    return false;
  }
  if (th < sh || tw < sw) {
    if (!quiet) platform::LogText(platform::kLogError, "ERROR>  The Target Object must be greater than The Source Object\r\n");
    return false;
  }
  // Whole source sizes that go into the target, without the intervals: 10000 over 3000 gives 3.
  // With intervals set, positions that run past the target are dropped later by the inside test.
  spec->rows = th / sh;
  spec->columns = tw / sw;
  spec->source_width = double(sw) * 0.001;
  spec->source_height = double(sh) * 0.001;
  if (reference) {
    spec->first_x = reference[0], spec->first_y = reference[1];
  } else {
    // The shift that brings the sources' lower left corner onto the target's: a target at 1000 and
    // sources at 400 give 600. A given reference is taken as the shift itself.
    spec->first_x = SaturateToInt32(int64_t(t.left) - sources.left);
    spec->first_y = SaturateToInt32(int64_t(t.bottom) - sources.bottom);
  }
  return true;
}

int SetObjectRepeat(CCellDoc& doc, const CSetRepeatSpec& spec) {
  CCell* cell = doc.GetEditCell();
  if (!cell || !cell->GetUndoChain()) return 0;
  // A swapped-out cell has to be loaded before its selection is read.
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selection;
  std::as_const(*cell).Selection().CopyTo(&selection);
  if (selection.GetSize() < 2 || spec.rows <= 0 || spec.columns <= 0) return 0;
  if (!(spec.density >= 1 && spec.density <= 100)) return 0;
  platform::WaitCursor wait;
  const int64_t s = selection.GetSize();
  // An estimate from the full grid, before any fit or density test, with the target counted in s:
  // 10 rows, 20 columns and 4 selected objects give 796. Both questions below go by it.
  const int64_t n = spec.rows * s * spec.columns - s;
  const RepeatRecording recording = AskRepeatRecording(n);
  if (recording == RepeatRecording::kCancel) return 0;
  bool record = recording == RepeatRecording::kRecord;
  if (n > 10000) {
    const int answer = platform::ShowMessageBox(
        "Creating objects more than 10000.\n\nRecording the information for this operation can consume \n"
        "large amount of memory and running time.\n\nDo you want to repeat by array instance? ",
        "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNoCancel);
    // Declining the arrays ends the command; above 10000 there is no flat repeat.
    if (answer != platform::IDYES) return 0;
  }
  const bool by_instance = n > 10000;
  const std::vector<CObj*> all(selection.begin(), selection.end());
  const std::vector<CObj*> sources(all.begin(), all.end() - 1);
  std::vector<CObj*> copies;
  if (by_instance) {
    const std::unique_ptr<CInstance> unit = RepeatUnit(*cell, sources);
    if (!unit) return 0;
    BuildSetObjectRepeatByInstance(*unit, *all.back(), spec, &copies);
  } else {
    BuildSetObjectRepeat(sources, *all.back(), spec, &copies);
  }
  if (copies.empty()) {
    // Every grid position fell outside the target (the reference point, the intervals): say so.
    platform::LogText(platform::kLogWarning, "WARNING>  No copy of the sources fits inside the target object.\r\n");
    return 0;
  }
  if (!record) {
    // Reached only with copies in hand, so a repeat that yields nothing leaves the undo chain as
    // it was.
    cell->GetUndoChain()->Clear();
    platform::LogText(platform::kLogWarning,
                      "WARNING>  Undo information was not recorded: earlier steps cannot be undone.\r\n");
  } else {
    // If the step cannot be begun, record turns false and the copies are added without it.
    record = cell->UndoBeginStepWithView(doc.EditViewRect(), 1, int(copies.size()) + 1) != 0;
  }
  const Rect box_before = cell->GetBox();
  Rect area = kEmptyBox;
  bool any = false;
  CFreshGroups groups(cell);
  const size_t per_place = by_instance ? 1 : sources.size();
  CObjArray added;
  for (size_t i = 0; i < copies.size(); ++i) {
    // Starts new groups at each place, so that copies of different places do not share one. With 3
    // sources this happens at 0, 3, 6 and so on, which relies on the builder putting a place's
    // copies next to each other.
    if (i % per_place == 0) groups.Clear();
    CObj* o = copies[i];
    groups.Regroup(o);
    // An object that was not added stays out of the area and of the list whose instances are
    // linked below.
    if (!AddMadeObject(cell, o, record)) continue;
    added.Add(o);
    if (any)
      RectExpand(area, o->GetBox());
    else
      area = o->GetBox(), any = true;
    // The 0 asks for edit-cell coordinates, the frame area is kept in; it is mapped to the top
    // cell's only for the repaint.
    doc.InvalidateCircleCentre(o, &area, 0);
  }
  if (record) groups.RecordCounts();
  if (!any) return 0;
  if (by_instance) {
    CProject* project = DocProject();
    if (project) project->LinkInstances(cell, added);
  }
  cell->SetModified(1);
  doc.SetModifiedMark(1);
  CDocView* view = doc.GetCellView();
  doc.InvalidateWorldRect(view ? view->EditToTop().MapRect(area) : area);
  doc.QueueRtDrcArea(area);
  // The dependents are refreshed only when the additions changed the cell's box; they are redrawn
  // in either case.
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != doc.GetTopCell()) cell->SetChangedMark(1);
  doc.latest_command = "SetObjectRepeat";
  return 1;
}
