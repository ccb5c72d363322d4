// The move commands: the selection by one displacement, labels and instances onto one coordinate.
// Objects are taken out of their trees, moved and put back; no copy is kept (the undo record holds the
// displacement back), and the cell box follows the old and new union of the moved objects.

#include <algorithm>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

constexpr int64_t kPlaneLimit = 1000000000;

bool Leaves(const Rect& box, int64_t dx, int64_t dy) {
  return box.left + dx < -kPlaneLimit || box.right + dx > kPlaneLimit || box.bottom + dy < -kPlaneLimit ||
         box.top + dy > kPlaneLimit;
}

std::string Microns3(int64_t v) { return platform::StrFormat("%.3f", double(v) * 0.001); }

}  // namespace

int CCellDoc::MoveObjects(const std::vector<MoveDelta>& moves, const char* word, const std::vector<std::string>& args,
                          int redraw_old, bool record_zero) {
  CCell* cell = edit_;
  CDocView* view = view_;
  if (!cell || !view || moves.empty()) return 0;
  const Rect box_before = cell->GetBox();
  CObjArray objects;
  objects.SetGrowBy(int(moves.size()));
  for (const MoveDelta& m : moves) objects.Add(m.object);
  Rect old_area{0, 0, 0, 0};
  CObjArray instances;
  const bool shown = ScreenExtentFromFiltered(objects, &old_area, &instances, 0, 1);
  Rect old_union{0, 0, 0, 0};
  SelectionBoundingBox(objects, &old_union);
  for (const MoveDelta& m : moves) {
    m.object->SetSelected(0);
    cell->DetachObject(m.object->GetId());
  }
  if (redraw_old && shown) {
    InvalidateObjects(old_area, instances);
    InvalidateCircleCentres(objects, &old_area, 1);
    InvalidateSelectionRect(old_area);
  }
  cell->UndoBeginStepWithView(EditViewRect(), 1, int(moves.size()));
  Rect new_union{0, 0, 0, 0};
  bool first = true;
  for (const MoveDelta& m : moves) {
    if (m.dx || m.dy) m.object->Move(m.dx, m.dy);
    cell->AttachObject(m.object->GetId(), m.object);
    m.object->SetSelected(1);
    cell->Selection().Add(m.object);
    if (record_zero || m.dx || m.dy) {
      cell->UndoRecordMove(m.object->GetId(), -m.dx, -m.dy);
      QueueRtDrcObject(m.object->GetId());
    }
    if (first)
      new_union = m.object->GetBox();
    else
      RectExpand(new_union, m.object->GetBox());
    first = false;
  }
  cell->UpdateBox(&new_union, &old_union);
  Rect new_area{0, 0, 0, 0};
  if (ScreenExtentFromFiltered(objects, &new_area, nullptr, 0, 1)) {
    InvalidateObjects(new_area, instances);
    InvalidateCircleCentres(objects, &new_area, 1);
    InvalidateSelectionRect(new_area);
  }
  if (word) RecordCommand(word, args);
  SetModifiedMark(1);
  view->SetNeedsRedraw(true);
  if (CDocFrame* frame = DocFrame()) frame->QueueRtDrcMove(this, old_union, new_union);
  if (!(cell->GetBox() == box_before)) {
    cell->RefreshDependents();
    if (view->IsEditingInPlace()) InvalidateWorldRect(view->EditToTop().MapRect(cell->GetBox()));
  }
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return 1;
}

int CCellDoc::Move(int32_t dx, int32_t dy, int redraw_old) {
  if (!view_ || !edit_) return 0;
  platform::WaitCursor wait;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  CObjArray selected;
  std::as_const(*edit_).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  // The limit holds in the edit cell's own coordinates, whatever the view shows.
  Rect box{0, 0, 0, 0};
  SelectionBoundingBox(selected, &box);
  if (Leaves(box, dx, dy)) {
    view_->Redraw();
    return 0;
  }
  std::vector<MoveDelta> moves;
  moves.reserve(size_t(selected.GetSize()));
  for (CObj* o : selected) moves.push_back({o, dx, dy});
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
  if (const auto* inst = dynamic_cast<const CInstance*>(o); inst && inst->GetTransform()) {
    *c = x_axis ? inst->GetTransform()->GetDx() : inst->GetTransform()->GetDy();
    return true;
  }
  return false;
}

}  // namespace

static int MoveToAxis(CCellDoc& doc, int32_t to, bool x_axis) {
  CCell* cell = doc.GetEditCell();
  if (!doc.GetCellView() || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  std::vector<CCellDoc::MoveDelta> moves;
  moves.reserve(size_t(selected.GetSize()));
  for (CObj* o : selected) {
    int32_t c = 0;
    if (!(o->GetKind() & (kKindText | kKindInstance)) || !OriginOf(o, x_axis, &c)) {
      platform::LogText(platform::kLogError, "Selected objects must be Label or Instance.\r\n");
      return 0;
    }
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
