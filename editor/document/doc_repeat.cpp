// The array repeat of the selection: columns x rows copies at a pitch, the sources staying (plain, or a
// grid turned by the angle with the separate flag), or the whole array turned rigidly about a centre in
// place of the sources. The copies are built first, touching no cell, and only after the layout-area
// check and the memory question is the cell changed, in one undo step.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/group_table.h"
#include "editor/database/obj.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fresh_groups.h"
#include "editor/document/layout_limit.h"
#include "editor/document/repeat_question.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

CTransform Translation(int32_t dx, int32_t dy) {
  CTransform t;
  t.Set(0, 1, 1, dx, dy);
  return t;
}

}  // namespace

bool CCellDoc::BuildRepeatArray(const CObjArray& sources, const CRepeatArraySpec& spec, std::vector<CRepeatCopy>* out,
                                CBox64* predicted) const {
  if (sources.GetSize() == 0 || spec.rows <= 0 || spec.columns <= 0 || (spec.rows == 1 && spec.columns == 1))
    return false;
  const bool turned = spec.angle != 0 && !spec.separate;
  if (turned && !view_) return false;
  const double rad = spec.angle * M_PI / 180.0;
  // The offset of grid position (c, r): along the axes, or along the axes turned with the separate flag.
  auto offset = [&](int64_t c, int64_t r) -> std::pair<int64_t, int64_t> {
    const double x = double(c) * spec.dx, y = double(r) * spec.dy;
    if (spec.angle == 0 || turned) return {int64_t(x), int64_t(y)};
    return {int64_t(x * std::cos(rad) - y * std::sin(rad)), int64_t(y * std::cos(rad) + x * std::sin(rad))};
  };
  CTransform turn_about;
  if (turned) {
    Point c;
    const Point reference = view_->GetReferencePoint();
    const CObj* only = sources.GetSize() == 1 ? sources.GetAt(0) : nullptr;
    const auto* arc = only && only->GetKind() == kKindCircle ? dynamic_cast<const CCircle*>(only) : nullptr;
    if (reference.x != kNoReferencePoint) {
      c = reference;
    } else if (arc && arc->IsArc()) {
      c = Point{view_->SnapX(arc->GetCentre().x), view_->SnapY(arc->GetCentre().y)};
    } else {
      Rect box;
      SelectionBoundingBox(sources, &box);
      c = Point{view_->SnapX(int32_t((int64_t(box.left) + box.right) / 2)),
                view_->SnapY(int32_t((int64_t(box.bottom) + box.top) / 2))};
    }
    CTransform turn;
    turn.Set(spec.angle, 1, 1, 0, 0);
    turn_about = CTransform::Compose(Translation(c.x, c.y), CTransform::Compose(turn, Translation(-c.x, -c.y)));
  }
  // The offsets are linear in (c, r): the grid's four corners bound every copy.
  Rect box;
  SelectionBoundingBox(sources, &box);
  CBox64 area;
  for (int64_t c : {int64_t(0), int64_t(spec.columns) - 1})
    for (int64_t r : {int64_t(0), int64_t(spec.rows) - 1}) {
      const auto [x, y] = offset(c, r);
      if (!turned) {
        area.Add(ShiftedBox64(box, x, y));
      } else if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
        area.Add(MappedBox64(turn_about, NormalizedRect({int32_t(std::clamp<int64_t>(box.left + x, INT32_MIN, INT32_MAX)),
                                                         int32_t(std::clamp<int64_t>(box.bottom + y, INT32_MIN, INT32_MAX)),
                                                         int32_t(std::clamp<int64_t>(box.right + x, INT32_MIN, INT32_MAX)),
                                                         int32_t(std::clamp<int64_t>(box.top + y, INT32_MIN, INT32_MAX))})));
      } else {
        area.Add(int64_t(INT32_MAX) + 1, 0);  // beyond any cell
      }
    }
  if (predicted) *predicted = area;
  // Without a list only the area is predicted; beyond the layout area nothing is made.
  if (!out || !WithinLayoutArea(area)) return true;
  CTurnSpec angles;
  angles.angle = spec.angle;
  const size_t count = size_t(spec.rows) * size_t(spec.columns) * size_t(sources.GetSize());
  out->reserve(count);
  int32_t position = 0;
  for (int32_t c = 0; c < spec.columns; ++c)
    for (int32_t r = 0; r < spec.rows; ++r, ++position) {
      if (!turned && c == 0 && r == 0) continue;
      const auto [x, y] = offset(c, r);
      const CTransform shift = Translation(int32_t(x), int32_t(y));
      for (const CObj* o : sources) {
        if (!o) continue;
        CObj* copy = nullptr;
        if (turned) {
          copy = TurnedCopy(*o, CTransform::Compose(turn_about, shift), angles);
        } else if ((copy = o->Clone())) {
          TransformObject(copy, &shift);
        }
        if (!copy) {
          for (CRepeatCopy& made : *out) delete made.object;
          out->clear();
          return false;
        }
        copy->SetId(-1);
        out->push_back(CRepeatCopy{copy, position});
      }
    }
  return true;
}

int CCellDoc::RepeatArray(int rows, int columns, double dx_um, double dy_um, double angle, int separate) {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  if (rows <= 0 || columns <= 0 || (rows == 1 && columns == 1)) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray sources;
  std::as_const(*cell).Selection().CopyTo(&sources);
  if (sources.GetSize() == 0) return 0;
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  CRepeatArraySpec spec;
  spec.rows = rows;
  spec.columns = columns;
  spec.dx = double(RoundToInt(dx_um * 1000));
  spec.dy = double(RoundToInt(dy_um * 1000));
  spec.angle = angle;
  spec.separate = separate != 0;
  const bool turned = angle != 0 && !spec.separate;
  // What the run makes, counted before anything is built: a cell holds at most int32 objects.
  const int64_t made = int64_t(rows) * columns * sources.GetSize() - (turned ? 0 : sources.GetSize());
  if (made > int64_t(std::numeric_limits<int32_t>::max()) - cell->GetObjectSlots()) {
    platform::LogText(platform::kLogError,
                      platform::StrFormat("ERROR>  Repeating would create %lld objects; a cell holds at most %d.\r\n",
                                          static_cast<long long>(made), std::numeric_limits<int32_t>::max()));
    return 0;
  }
  // Every copy inside the layout area, checked before the question and before anything is made.
  CBox64 predicted;
  if (!BuildRepeatArray(sources, spec, nullptr, &predicted) || !CheckLayoutArea(predicted)) return 0;
  // The memory question of large runs (N counts the copies beside the sources).
  const int64_t n = int64_t(rows) * columns * sources.GetSize() - sources.GetSize();
  const RepeatRecording recording = AskRepeatRecording(n);
  if (recording == RepeatRecording::kCancel) return 0;
  bool record = recording == RepeatRecording::kRecord;
  std::vector<CRepeatCopy> copies;
  if (!BuildRepeatArray(sources, spec, &copies, nullptr)) return 0;
  CUndoChain* chain = cell->GetUndoChain();
  if (!record) {
    // Earlier steps would be undone over a state they did not record.
    chain->Clear();
    platform::LogText(platform::kLogWarning,
                      "WARNING>  Undo information was not recorded: earlier steps cannot be undone.\r\n");
  } else {
    record = cell->UndoBeginStepWithView(EditViewRect(), 1, int(std::min<int64_t>(int64_t(copies.size()) + sources.GetSize(), 1 << 20))) != 0;
  }
  Rect area{0, 0, 0, 0};
  bool has_area = false;
  auto touch = [&](const Rect& r) {
    if (has_area)
      RectExpand(area, r);
    else
      area = r, has_area = true;
  };
  Rect old_box{0, 0, 0, 0};
  SelectionBoundingBox(sources, &old_box);
  InvalidateCircleCentres(sources, &old_box, 0);
  touch(old_box);
  if (turned) {
    // The turned array takes the sources' place; Undo gives them back selected.
    if (record) cell->UndoRecordObjects(UNDO_DESELECTED, &sources);
    for (CObj* o : sources) {
      o->SetSelected(0);
      CObj* taken = cell->DetachObject(o->GetId());
      if (!taken) continue;
      if (record)
        cell->UndoRecord(UNDO_REMOVED, taken->GetId(), taken, 0, 0);
      else
        delete taken;
    }
  }
  // Each grid position gives every source group a group of its own.
  CFreshGroups groups(cell);
  for (CRepeatCopy& c : copies) {
    CObj* o = c.object;
    groups.Regroup(o, c.position);
    if (!AddMadeObject(cell, o, record)) continue;
    touch(o->GetBox());
    InvalidateCircleCentre(o, &area, 0);
  }
  // Undoing the copies takes their fresh groups out of the group table too.
  if (record) groups.RecordCounts();
  if (turned) cell->UpdateBox(nullptr, &old_box);
  cell->SetModified(1);
  SetModifiedMark(1);
  if (has_area) {
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "Repeat";
  return 1;
}
