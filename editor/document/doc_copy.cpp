// Copy and MoveTo of the selection. Copies become the selection and take new group numbers per source
// group; MoveTo puts an anchor of each object's box (a selected group's joint box) on a point or line.
// Group numbers come from files and may be anything: they are looked up in hash maps, never used as
// array sizes.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fresh_groups.h"
#include "editor/document/layout_limit.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

// Copies the selection by an offset or moves it so that an anchor lands on a given place. For
// MoveTo, a CGroupBoxes first joins the boxes of the selected members of each positive group
// number; zero and negative numbers mean ungrouped. MoveTo then works out one delta per object
// from these boxes, and ApplyMoves checks them all before MoveObjects runs. Copy works apart from
// this, inside its own CEditStep.
CGroupBoxes::CGroupBoxes(const CObjArray& objects) {
  for (const CObj* o : objects) {
    if (o->GetGroup() <= 0) continue;
    auto [it, fresh] = boxes_.try_emplace(o->GetGroup(), o->GetBox());
    if (!fresh) RectExpand(it->second, o->GetBox());
  }
}

// The result can refer into the map, so it must not outlive this CGroupBoxes. A group that was not
// among the constructor's objects falls back to the object's own box.
const Rect& CGroupBoxes::ReferenceBox(const CObj& o) const {
  if (o.GetGroup() > 0) {
    const auto it = boxes_.find(o.GetGroup());
    if (it != boxes_.end()) return it->second;
  }
  return o.GetBox();
}

// Only ungrouped circles and ellipses use their own centre; grouped ones take the joint box's, so
// that all members get the same delta and keep their arrangement.
Point CGroupBoxes::Centre(const CObj& o) const {
  if (o.GetGroup() <= 0) {
    if (o.GetKind() == kKindCircle) return static_cast<const CCircle&>(o).GetCentre();
    if (o.GetKind() == kKindEllipse) return static_cast<const CEllipse&>(o).GetCentre();
  }
  // The sums are made in 64 bits because two int32 edges can overflow; left -5 and right 2 give -3
  // / 2 = -1.
  const Rect& b = ReferenceBox(o);
  // Halves truncated toward zero, as the integer division does.
  return Point{int32_t((int64_t(b.left) + b.right) / 2), int32_t((int64_t(b.bottom) + b.top) / 2)};
}

// One object that would leave the layout area stops the whole command before anything moves.
// Objects with a zero delta are not checked, so they cannot block the others.
int CCellDoc::ApplyMoves(const MoveDeltas& moves, const char* word) {
  for (const MoveDelta& m : moves)
    if ((m.dx || m.dy) && !CheckLayoutArea(ShiftedBox64(m.object->GetBox(), m.dx, m.dy))) return 0;
  if (!MoveObjects(moves, nullptr, {}, 1, false)) return 0;
  latest_command = word;
  return 1;
}

int CCellDoc::Copy(int32_t dx, int32_t dy) {
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) {
    platform::LogText(platform::kLogError, "ERROR>  No selected object.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  if (!view_) return 0;
  // Every target is checked before the step begins, so a refusal leaves the selection and the undo
  // chain as they were.
  for (const CObj* o : selected)
    if (!CheckLayoutArea(ShiftedBox64(o->GetBox(), dx, dy))) return 0;
  step.Begin(selected.GetSize());
  step.RecordSelection(UNDO_DESELECTED, selected);
  cell->Selection().Clear();
  // In a cell without groups the copies get group 0, whatever number their source carries.
  const bool grouped = cell->GroupTable().GetGroupCount() > 0;
  CFreshGroups renumbered(cell);
  for (CObj* o : selected) {
    CObj* copy = o->Clone();
    o->SetSelected(0);
    if (!copy) continue;
    copy->SetId(-1);
    copy->Move(dx, dy);
    copy->SetSelected(1);
    const int32_t new_group = grouped ? renumbered.For(o->GetGroup()) : 0;
    copy->SetGroup(new_group);
    Rect area = o->GetBox();
    InvalidateCircleCentre(o, &area, 0);
    if (!step.Add(copy)) {
      delete copy;
      continue;
    }
    // This has to follow Add, since the copy held the placeholder id -1 until then.
    if (new_group > 0) cell->GroupTable().AddToGroup(copy->GetId(), new_group);
    InvalidateCircleCentre(copy, &area, 0);
    step.Touch(area);
  }
  renumbered.RecordCounts();
  latest_command = "Copy";
  return step.Finish();
}

namespace {

enum Anchor { kTop, kLeft, kRight, kBottom, kLeftBottom, kLeftTop, kRightTop, kRightBottom, kCentre };

int AnchorOf(const std::string& word) {
  // The order must match enum Anchor, because the index found here is used as the anchor value.
  static const char* const kWords[] = {"TOP",     "LEFT",     "RIGHT",       "BOTTOM", "LEFTBOTTOM",
                                       "LEFTTOP", "RIGHTTOP", "RIGHTBOTTOM", "CENTER"};
  for (int i = 0; i < 9; ++i)
    if (platform::EqualsNoCase(word, kWords[i])) return i;
  return -1;
}

}  // namespace

int CCellDoc::MoveTo(const std::string& word, int32_t x, int32_t y) {
  if (!view_ || !edit_) return 0;
  platform::WaitCursor wait;
  const int anchor = AnchorOf(word);
  if (anchor < 0) return 0;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  CObjArray selected;
  std::as_const(*edit_).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  const CGroupBoxes groups(selected);
  MoveDeltas moves;
  moves.reserve(size_t(selected.GetSize()));
  for (CObj* o : selected) {
    const Rect& b = groups.ReferenceBox(*o);
    // An anchor naming one side leaves the other delta at 0, so the object slides to a line. The
    // differences need 64 bits: y = 2000000000 and top = -2000000000 give 4000000000.
    int64_t dx = 0, dy = 0;
    switch (anchor) {
      case kTop: dy = int64_t(y) - b.top; break;
      case kBottom: dy = int64_t(y) - b.bottom; break;
      case kLeft: dx = int64_t(x) - b.left; break;
      case kRight: dx = int64_t(x) - b.right; break;
      case kLeftBottom: dx = int64_t(x) - b.left, dy = int64_t(y) - b.bottom; break;
      case kLeftTop: dx = int64_t(x) - b.left, dy = int64_t(y) - b.top; break;
      case kRightTop: dx = int64_t(x) - b.right, dy = int64_t(y) - b.top; break;
      case kRightBottom: dx = int64_t(x) - b.right, dy = int64_t(y) - b.bottom; break;
      default: {
        const Point c = groups.Centre(*o);
        dx = int64_t(x) - c.x;
        dy = int64_t(y) - c.y;
      }
    }
    // A delta beyond int32 would be cut when stored in the move list, so the command ends here
    // whatever CheckLayoutArea returns.
    if (dx != int32_t(dx) || dy != int32_t(dy)) {
      CheckLayoutArea(ShiftedBox64(o->GetBox(), dx, dy));
      return 0;
    }
    moves.push_back({o, int32_t(dx), int32_t(dy)});
  }
  return ApplyMoves(moves, "MoveTo");
}
