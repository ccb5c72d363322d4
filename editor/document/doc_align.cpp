// Label and group selection, and the alignment of the selection on a coordinate. A label is picked by
// its text without regard to case, and only with its whole group; AlignObject moves each object (each
// selected group as one block) by a displacement along one axis, recorded as moves (code 4).

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/group_table.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

const CDbSettings* ObjectSettings() {
  CDocFrame* frame = DocFrame();
  const CDocSettings* s = frame ? frame->GetSettings() : nullptr;
  return s ? s->db : nullptr;
}

// Without a layer pane no layer takes part, the opposite of CollectCutAndMove.
bool LayerTakesPart(const CDocLayerPane* pane, int layer) { return pane && pane->IsLayerSelectable(layer); }

// The object must be a label, since the cast is unchecked. An empty `text` matches every label; a
// label with null text is compared as an empty one.
bool TextMatches(const CObj& o, const std::string& text) {
  if (text.empty()) return true;
  const char* t = static_cast<const CText&>(o).GetText();
  return platform::EqualsNoCase(t ? t : "", text);
}

// What both label selections need: a view, the layer pane and the loaded edit cell; the selection as it
// was goes to `old`.
CCell* LabelSelectionCell(CCellDoc& doc, const CDocLayerPane** pane, CObjArray* old) {
  CDocFrame* frame = DocFrame();
  *pane = frame ? frame->GetLayerPane() : nullptr;
  CCell* cell = doc.GetEditCell();
  if (!doc.GetCellView() || !*pane || !cell) return nullptr;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  std::as_const(*cell).Selection().CopyTo(old);
  return cell;
}

}  // namespace

// Returns 1 only when labels were gained after any clearing, so a call that merely cleared the old
// selection returns 0.
int CCellDoc::SelectLabel(const std::string& text, int add) {
  platform::WaitCursor wait;
  const CDocLayerPane* pane = nullptr;
  CObjArray old;
  CCell* cell = LabelSelectionCell(*this, &pane, &old);
  if (!cell) return 0;
  bool deselected = false;
  if (!add && old.GetSize() > 0) {
    CProjectCommands* commands = ProjectCommands();
    if (!commands) return 0;
    commands->RunCommand("DeselectAll", {});
    deselected = true;
  }
  // Counted after the clearing, because the gained objects are read as the tail of the selection:
  // with 3 selected before and 5 after, entries 3 and 4 are the new ones. This relies on new
  // selections being appended.
  const int before = std::as_const(*cell).Selection().GetSize();
  const CDbSettings* settings = ObjectSettings();
  bool warned = false;
  // Keeps the verdict per group, so the members are scanned once however many labels the group
  // holds.
  std::unordered_map<int32_t, bool> group_ok;
  for (int i = 0; i < cell->GetObjectSlots(); ++i) {
    CObj* o = cell->GetObjectAt(i);
    if (!o || o->GetKind() != kKindText || (add && o->GetSelected())) continue;
    if (!o->IsSelectable(settings) || !LayerTakesPart(pane, o->GetLayer())) continue;
    if (const int32_t g = o->GetGroup(); g > 0) {
      auto [it, fresh] = group_ok.try_emplace(g, true);
      if (fresh)
        if (const CIdList* members = std::as_const(*cell).GroupTable().GetAt(g))
          for (int32_t id : *members) {
            // Group tables list ids, and an id serves directly as the slot number. Empty slots do
            // not block the group; one unselectable member does.
            const CObj* m = cell->GetObjectAt(id);
            if (m && (!m->IsSelectable(settings) || !LayerTakesPart(pane, m->GetLayer()))) it->second = false;
          }
      if (!it->second) {
        if (!warned)
          platform::LogText(platform::kLogWarning, "Warning> Unselectable object(s) within group is(are) unselected\r\n");
        warned = true;
        continue;
      }
    }
    if (!TextMatches(*o, text)) continue;
    cell->SelectObjectAt(i, 1, nullptr);
  }
  const int after = std::as_const(*cell).Selection().GetSize();
  if (after != before) {
    CObjArray gained;
    for (int i = before; i < after; ++i) gained.Add(cell->Selection().GetAt(i));
    RedrawSelectionChange(gained, 0);
    view_->SetNeedsRedraw(true);
    ReportSelectionCount();
    SelectionEpilogue();
    CObjArray now;
    std::as_const(*cell).Selection().CopyTo(&now);
    // `old` was copied before the clearing, so the step spans both the clearing and the new picks.
    RecordSelectionStep(&old, &now);
    return 1;
  }
  // The clearing alone changed the selection, so it is recorded even though no label was found.
  if (deselected) RecordSelectionStep(&old, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return 0;
}

// Tests only the selected flag, kind and text; unlike SelectLabel it does not ask whether the
// layer or object is selectable.
int CCellDoc::DeselectLabel(const std::string& text) {
  platform::WaitCursor wait;
  const CDocLayerPane* pane = nullptr;
  CObjArray old;
  CCell* cell = LabelSelectionCell(*this, &pane, &old);
  if (!cell) return 0;
  const int before = old.GetSize();
  CObjArray lost;
  for (int i = 0; i < cell->GetObjectSlots(); ++i) {
    CObj* o = cell->GetObjectAt(i);
    if (!o || !o->GetSelected() || o->GetKind() != kKindText || !TextMatches(*o, text)) continue;
    // `lost` collects what leaves, because afterwards the selection no longer holds the objects to
    // redraw.
    cell->SelectObjectAt(i, 0, &lost);
  }
  const bool changed = std::as_const(*cell).Selection().GetSize() != before;
  if (changed) {
    RedrawSelectionChange(lost, 0);
    view_->SetNeedsRedraw(true);
  }
  ReportSelectionCount();
  SelectionEpilogue();
  CObjArray now;
  std::as_const(*cell).Selection().CopyTo(&now);
  // The step is left also when nothing changed: it gives the selection back as it was.
  RecordSelectionStep(&old, changed ? &now : nullptr);
  return changed ? 1 : 0;
}

// Null for no edit cell, an id below 1, or an unknown or empty group, so both callers below need
// just one check.
CObj* CCellDoc::GroupFirstMember(int32_t group) const {
  if (!edit_ || group < 1) return nullptr;
  const CIdList* members = std::as_const(*edit_).GroupTable().GetAt(group);
  if (!members || members->GetSize() == 0) return nullptr;
  return edit_->GetObjectAt(members->GetAt(0));
}

// Passes the group's first member to SelectId. `first_id` is written before the selection is
// tried, so it is set even when that fails, and left untouched when the group has no first member.
int CCellDoc::SelectGroupId(int32_t group, int32_t* first_id) {
  const CObj* first = GroupFirstMember(group);
  if (!first) return 0;
  if (first_id) *first_id = first->GetId();
  return SelectId(first->GetId()) ? 1 : 0;
}

int CCellDoc::DeselectGroupId(int32_t group, int32_t* first_id) {
  const CObj* first = GroupFirstMember(group);
  if (!first) return 0;
  if (first_id) *first_id = first->GetId();
  return DeselectId(first->GetId()) ? 1 : 0;
}

namespace {

// The order matters: the values index the word table in AlignWordOf, and AlignObject takes
// everything below kSpacingH as a plain alignment.
enum AlignWord { kAlignTop, kAlignBottom, kAlignHorizontal, kAlignLeft, kAlignRight, kAlignVertical, kSpacingH, kSpacingV };

int AlignWordOf(const std::string& word) {
  static const char* const kWords[] = {"TOP",   "BOTTOM",   "HORIZONTAL",        "LEFT",
                                       "RIGHT", "VERTICAL", "SPACINGHORIZONTAL", "SPACINGVERTICAL"};
  for (int i = 0; i < 8; ++i)
    if (platform::EqualsNoCase(word, kWords[i])) return i;
  return -1;
}

// Held in 64 bits so that differences and sums of 32-bit coordinates cannot overflow.
struct Extent {
  int64_t lo, hi;
};

Extent ExtentOn(const Rect& r, bool x_axis) {
  return x_axis ? Extent{r.left, r.right} : Extent{r.bottom, r.top};
}

}  // namespace

// For the alignment words `a` is the target coordinate and `b` and `c` are unused; for the spacing
// words [a, b] is the fixed span and `c` the gap. All shifts are worked out and range-checked
// before ApplyMoves, so a refusal moves nothing.
int CCellDoc::AlignObject(const std::string& word, int32_t a, int32_t b, int32_t c) {
  if (!view_ || !edit_) return 0;
  platform::WaitCursor wait;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  const int w = AlignWordOf(word);
  if (w < 0) return 0;
  CObjArray selected;
  std::as_const(*edit_).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  const CGroupBoxes groups(selected);
  const int n = selected.GetSize();
  std::vector<int64_t> shift(size_t(n), 0);
  // VERTICAL lines centres up on a vertical line, so it moves objects along x; HORIZONTAL likewise
  // moves them along y.
  const bool x_axis = w == kAlignLeft || w == kAlignRight || w == kAlignVertical || w == kSpacingH;
  if (w < kSpacingH) {
    for (int i = 0; i < n; ++i) {
      const CObj& o = *selected[i];
      const Rect& box = groups.ReferenceBox(o);
      int64_t reference = 0;
      switch (w) {
        case kAlignTop: reference = box.top; break;
        case kAlignBottom: reference = box.bottom; break;
        case kAlignLeft: reference = box.left; break;
        case kAlignRight: reference = box.right; break;
        case kAlignHorizontal: reference = groups.Centre(o).y; break;
        default: reference = groups.Centre(o).x; break;
      }
      // With TOP, a = 500 and a box top of 300 the shift is 200.
      shift[size_t(i)] = int64_t(a) - reference;
    }
  } else {
    // Spread on both sides of [a, b] with gaps of c; a group moves as one block, placed when its first
    // member comes up in its list.
    std::vector<int> before, after;
    // Chooses a side for each extent; one equal to [a, b] stays put. With a = 100 and b = 200,
    // 50..180 goes before and 120..250 after. 90..230 covers the span and goes after, since it
    // sticks out 10 on the low side and 30 on the high side. 110..150 lies within and goes before,
    // being nearer to a. Ties go before.
    for (int i = 0; i < n; ++i) {
      const CObj& o = *selected[i];
      const Extent e = ExtentOn(groups.ReferenceBox(o), x_axis);
      bool to_after = false;
      if (e.lo == a && e.hi == b) continue;
      if (e.lo < a && e.hi < b)
        to_after = false;
      else if (e.lo > a && e.hi > b)
        to_after = true;
      else if (e.lo <= a && e.hi >= b)
        to_after = a - e.lo < e.hi - b;
      else
        to_after = b - e.hi < e.lo - a;
      // Listed objects are compared by their own boxes, the new one by its (group's) extent.
      if (to_after) {
        // Puts the object nearest to b first, as pack works outward from the span; equal low edges
        // keep their selection order. `before` mirrors this with the highest high edge first.
        auto at = std::find_if(after.begin(), after.end(),
                               [&](int k) { return ExtentOn(selected[k]->GetBox(), x_axis).lo > e.lo; });
        after.insert(at, i);
      } else {
        auto at = std::find_if(before.begin(), before.end(),
                               [&](int k) { return ExtentOn(selected[k]->GetBox(), x_axis).hi < e.hi; });
        before.insert(at, i);
      }
    }
    // Holds the shift of each group already placed. Later members reuse it without advancing the
    // position, which keeps the group rigid and counts its extent once.
    std::unordered_map<int32_t, int64_t> placed;
    auto pack = [&](const std::vector<int>& list, bool upward) {
      int64_t p = upward ? b : a;
      for (int k : list) {
        const CObj& o = *selected[k];
        const Extent e = ExtentOn(groups.ReferenceBox(o), x_axis);
        if (o.GetGroup() > 0) {
          const auto it = placed.find(o.GetGroup());
          if (it != placed.end()) {
            shift[size_t(k)] = it->second;
            continue;
          }
        }
        // `p` is the outer edge of the last placed block. Upward from b = 200 with a gap of 10,
        // 120..250 shifts by 90 to 210..340 and p becomes 340. Downward from a = 100, 50..180
        // shifts by -90 to -40..90 and p becomes -40.
        const int64_t d = upward ? p + c - e.lo : p - e.hi - c;
        p = upward ? p + (e.hi - e.lo) + c : p - (e.hi - e.lo) - c;
        shift[size_t(k)] = d;
        if (o.GetGroup() > 0) placed.emplace(o.GetGroup(), d);
      }
    };
    pack(before, false);
    pack(after, true);
  }
  MoveDeltas moves;
  moves.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const int64_t d = shift[size_t(i)];
    // The cast back to 32 bits changes a shift that does not fit, which refuses the whole
    // alignment.
    if (d != int32_t(d)) {
      platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
      return 0;
    }
    // Objects with a zero shift are passed on too, so the list covers the whole selection.
    moves.push_back({selected[i], x_axis ? int32_t(d) : 0, x_axis ? 0 : int32_t(d)});
  }
  return ApplyMoves(moves, "AlignObject");
}
