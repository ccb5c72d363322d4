// The selection commands: picks at a point, by id, by window, the whole cell and its inverse, and the
// objects that look like the one selected. Each visits only what changes, except the whole-cell forms,
// which make one pass over the object array. A change is one selection undo step: code 9 over what was
// selected before, code 10 over what is selected after.

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/quad_tree.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/db_services.h"
#include "editor/database/ellipse.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "platform/base/large_memory.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Null when there is no frame or it has no settings, so callers have to pass a null on or test it.
const CDbSettings* ObjectSettings() {
  CDocFrame* frame = DocFrame();
  const CDocSettings* s = frame ? frame->GetSettings() : nullptr;
  return s ? s->db : nullptr;
}

// SelectInside and SelectOverlap compare whole shapes: for the call, what a shape takes must lie wholly
// inside it, and label and instance origins are not shown (an origin marker is no shape). The objects
// read the settings through the frame in force, so a stand-in frame answers with these settings.
class CWholeShapes {
 public:
  // Without a frame or settings nothing is installed and active_ stays false, so the destructor
  // then leaves the current frame alone.
  CWholeShapes() : base_(DbFrame()) {
    if (!base_ || !base_->Settings()) return;
    settings_.base = base_->Settings();
    frame_.base = base_;
    frame_.settings = &settings_;
    SetDbFrame(&frame_);
    active_ = true;
  }
  // Puts back the frame found at construction. Two of these alive together must therefore end in
  // reverse order, as scopes do.
  ~CWholeShapes() {
    if (active_) SetDbFrame(base_);
  }
  // The installed frame pointer and frame_.settings point into this very object, so a copy would
  // point at the wrong one.
  CWholeShapes(const CWholeShapes&) = delete;
  CWholeShapes& operator=(const CWholeShapes&) = delete;
  // These settings over `s` (the document's view of them), or `s` when there are none.
  const CDbSettings* Over(const CDbSettings* s) {
    if (!s) return nullptr;
    // own_ is separate from settings_ because `s` may differ from the settings of the frame. The
    // result lives as long as this object, and a second call changes what the first result
    // answers.
    own_.base = s;
    return &own_;
  }

 private:
  // Forwards to `base` except in two places: IsKindVisible hides two kinds, and IncludeAll is
  // true. A setting added to CDbSettings needs its own forward here.
  struct Settings : CDbSettings {
    const CDbSettings* base = nullptr;
    bool IsDatatypeVisible(int d) const override { return base->IsDatatypeVisible(d); }
    bool IsDatatypeSelectable(int d) const override { return base->IsDatatypeSelectable(d); }
    bool IsKindVisible(int flag) const override {
      return flag != kKindFlagTO && flag != kKindFlagSO && base->IsKindVisible(flag);
    }
    bool IsKindSelectable(int flag) const override { return base->IsKindSelectable(flag); }
    bool IncludeAll() const override { return true; }
    bool HideSlim() const override { return base->HideSlim(); }
    int SlimSize() const override { return base->SlimSize(); }
    bool DisableRemoveRedundantPointsCheck() const override { return base->DisableRemoveRedundantPointsCheck(); }
    bool InstanceImageCache() const override { return base->InstanceImageCache(); }
    int InstanceSlimSize() const override { return base->InstanceSlimSize(); }
  };
  // Passes on to the real frame and replaces the settings alone, so the active view and the text
  // measuring stay as they are.
  struct Frame : CDbFrame {
    CDbFrame* base = nullptr;
    const CDbSettings* settings = nullptr;
    const CDbView* ActiveView() const override { return base->ActiveView(); }
    const CDbSettings* Settings() const override { return settings; }
    bool MeasureStrokeText(std::string_view text, double* width, double* height) const override {
      return base->MeasureStrokeText(text, width, height);
    }
  };
  CDbFrame* base_;
  Settings settings_, own_;
  Frame frame_;
  bool active_ = false;
};

// Without a layer pane no layer is selectable, so selection by layer finds nothing instead of
// taking everything.
bool LayerSelectable(int layer) {
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  return pane && pane->IsLayerSelectable(layer);
}

// Kind 13 of the per-kind flags: the instance boundary.
constexpr int kInstanceBoundaryFlag = 13;

// An instance that is not selectable itself still counts when the instance boundary kind is.
// EnhancedSelect spells out the same rule, so a change belongs in both.
bool VisibleSelectable(const CObj* o, const CDbSettings* s) {
  if (o->IsSelectable(s)) return true;
  return o->GetKind() == kKindInstance && s && s->IsKindSelectable(kInstanceBoundaryFlag);
}

void LogDeselected(int n) {
  if (n == 1)
    platform::LogText(platform::kLogNormal, "Select> One Object Deselected.\r\n");
  else if (n > 1)
    platform::LogMessage(platform::kLogNormal, "Select> %d Objects Deselected.\r\n", n);
  else
    platform::LogText(platform::kLogNormal, "Select> No Object Deselected.\r\n");
}

}  // namespace

// The window reaches 5 screen pixels to each side, converted to cell units. At 0.1 pixels per unit
// that is 50 units, and at 20 it rounds to 0, which leaves the point itself. Without a view or a
// scale it is 5 units. The sums are made in 64 bits and then clamped, so a point near the end of
// the 32-bit range cannot wrap round.
Rect CCellDoc::PickWindow(const Point& at) const {
  const double ppu = view_ ? view_->PixelsPerUnit() : 0;
  const int64_t h = ppu > 0 ? RoundToInt(5.0 / ppu) : 5;
  return Rect{SaturateToInt32(at.x - h), SaturateToInt32(at.y - h), SaturateToInt32(at.x + h),
              SaturateToInt32(at.y + h)};
}

namespace {

// The ids of the objects in one list sized at once, handed to the step as it is (no copy); the list
// is one the chain kept from a dropped step when it has one.
std::unique_ptr<CItemArray<int32_t>> IdsOf(CUndoChain* chain, CObj* const* begin, CObj* const* end) {
  // The room asked for covers the whole range, while null entries are skipped, so the list may end
  // up shorter.
  auto ids = chain->TakeIdList(int(end - begin));
  for (CObj* const* o = begin; o != end; ++o)
    if (*o) ids->Add((*o)->GetId());
  return ids;
}

}  // namespace

// A null array leaves its record out of the step. When the chain does not begin a step, nothing is
// recorded and the selection itself stays as changed.
void CCellDoc::RecordSelectionStep(const CObjArray* deselected, const CObjArray* selected) {
  if (!edit_ || !edit_->UndoBeginStepWithView(EditViewRect(), 1, 10)) return;
  CUndoChain* chain = edit_->GetUndoChain();
  if (deselected) chain->RecordCode(UNDO_DESELECTED, IdsOf(chain, deselected->GetData(), deselected->GetData() + deselected->GetSize()));
  if (selected) chain->RecordCode(UNDO_SELECTED, IdsOf(chain, selected->GetData(), selected->GetData() + selected->GetSize()));
}

// Takes the second record from the selection as it is now, so it has to be called after the
// selection has changed. RecordSelectionStep is the one to use when the caller holds the new
// objects in an array.
void CCellDoc::RecordSelectionStepToSelection(const CObjArray* deselected) {
  if (!edit_ || !edit_->UndoBeginStepWithView(EditViewRect(), 1, 10)) return;
  CUndoChain* chain = edit_->GetUndoChain();
  if (deselected) chain->RecordCode(UNDO_DESELECTED, IdsOf(chain, deselected->GetData(), deselected->GetData() + deselected->GetSize()));
  const CSelection& now = std::as_const(*edit_).Selection();
  chain->RecordCode(UNDO_SELECTED, IdsOf(chain, now.begin(), now.end()));
}

// Common end of the selection commands. While a cell is edited in place, edit_ differs from top_
// and the edit cell is also marked as changed.
void CCellDoc::SelectionEpilogue() {
  if (!edit_) return;
  edit_->RedrawDependents();
  if (edit_ != top_) edit_->SetChangedMark(1);
}

namespace {

// What every selection command needs: a view, the settings and a loaded edit cell.
CCell* SelectionCell(CCellDoc& doc) {
  CDocFrame* frame = DocFrame();
  CCell* cell = doc.GetEditCell();
  if (!doc.GetCellView() || !frame || !frame->GetSettings() || !cell) return nullptr;
  // A swapped cell is loaded before a command sees it. A failed load gives null, which the
  // commands treat like having no cell.
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

int AutoDeselect() {
  CDocFrame* frame = DocFrame();
  return frame && frame->GetSettings() ? frame->GetSettings()->auto_deselect : 0;
}

void CopyOfSelection(const CCell& cell, CObjArray* out) {
  // The growth step is at least the size of the selection, so the copy does not grow in many small
  // steps.
  out->SetGrowBy(std::max(16, cell.Selection().GetSize()));
  cell.Selection().CopyTo(out);
}

// The selection from index `first` on.
void Tail(const CCell& cell, int first, CObjArray* out) {
  const CSelection& s = cell.Selection();
  if (s.GetSize() > first) out->Reserve(out->GetSize() + s.GetSize() - first);
  // Relies on new objects being added at the end of the selection. With 5 selected before and 7
  // now, `first` is 5 and the objects at 5 and 6 are the gain.
  for (int i = first; i < s.GetSize(); ++i) out->Add(s.GetAt(i));
}

}  // namespace

// Returns the picked object, or null when the selection did not grow. Unless `add` is set, the
// automatic deselect runs first, and `prior` is copied before it so that the undo step can restore
// the old selection.
CObj* CCellDoc::Select(const Point& at, int add) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return nullptr;
  CObjArray prior;
  CopyOfSelection(*cell, &prior);
  bool deselected = false;
  if (!add && AutoDeselect() && prior.GetSize() > 0) {
    RecordCommand("DeselectAll", {});
    DeselectAllObjects(0);
    deselected = true;
  }
  // Counted after the deselect, so a change in size and the tail from here on describe this pick
  // alone.
  const int n = std::as_const(*cell).Selection().GetSize();
  CObj* picked = cell->PickObject(static_cast<const CDbView*>(view_->DbView()), PickWindow(at), 1, &prior);
  if (std::as_const(*cell).Selection().GetSize() != n) {
    CObjArray gained;
    Tail(*cell, n, &gained);
    RedrawSelectionChange(gained, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    RecordSelectionStepToSelection(&prior);
    return picked;
  }
  // Nothing was picked, but the old selection is gone, and that needs an undo step too.
  if (deselected) RecordSelectionStep(&prior, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return nullptr;
}

// Collects what lies under the point by picking again and again, and returns the last object
// picked. `gained` may be null; otherwise the new objects are appended and what it already holds
// stays.
CObj* CCellDoc::SelectAllPoint(const Point& at, int add, CObjArray* gained) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return nullptr;
  CObjArray prior;
  CopyOfSelection(*cell, &prior);
  if (!add && AutoDeselect() && prior.GetSize() > 0) DeselectAllObjects(0);
  const int n = std::as_const(*cell).Selection().GetSize();
  const Rect window = PickWindow(at);
  CObj* last = nullptr;
  // Each pick takes one more object (or group) under the point; the already selected ones are no
  // candidates any more, so the loop ends when the point holds nothing new.
  const int limit = cell->CountObjects();
  // Each useful round adds at least one object, so the object count bounds the loop even if a pick
  // kept reporting success.
  for (int k = 0; k < limit; ++k) {
    const int before = std::as_const(*cell).Selection().GetSize();
    CObj* picked = cell->PickObject(static_cast<const CDbView*>(view_->DbView()), window, 1, nullptr);
    if (!picked || std::as_const(*cell).Selection().GetSize() == before) break;
    last = picked;
  }
  CObjArray got;
    Tail(*cell, n, &got);
  if (got.GetSize() > 0) {
    RedrawSelectionChange(got, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    RecordSelectionStep(&prior, &got);
    if (gained)
      for (CObj* o : got) gained->Add(o);
    return last;
  }
  // The sizes differ here only when the deselect above ran, so this records that step and stays
  // silent otherwise.
  if (prior.GetSize() != std::as_const(*cell).Selection().GetSize()) RecordSelectionStep(&prior, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return nullptr;
}

CObj* CCellDoc::Deselect(const Rect& window) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return nullptr;
  // The window comes in the top cell's coordinates, while the pick works in those of the edit
  // cell.
  const Rect w = view_->TopToEdit().MapRect(window);
  CObjArray lost;
  CObj* picked = cell->PickObject(static_cast<const CDbView*>(view_->DbView()), w, 0, &lost);
  // A miss returns before the redraw and the undo step, so it leaves no empty step in the history.
  if (!picked) return nullptr;
  RedrawSelectionChange(lost, 0);
  view_->SetNeedsRedraw(true);
  SelectionEpilogue();
  RecordSelectionStep(&lost, nullptr);
  LogDeselected(lost.GetSize());
  return picked;
}

int CCellDoc::DeselectWindow(const Rect& rect) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  CObjArray lost;
  // When nothing was deselected there is no redraw, no undo step and no log line.
  if (!cell->SelectInRect(rect, 0, &lost)) return 0;
  RedrawSelectionChange(lost, 0);
  view_->SetNeedsRedraw(true);
  SelectionEpilogue();
  RecordSelectionStep(&lost, nullptr);
  LogDeselected(lost.GetSize());
  return 1;
}

CObj* CCellDoc::DeselectId(int32_t id) {
  CCell* cell = edit_;
  if (!view_ || !cell || (cell->HasFlags(kCellSwapped) && !cell->Load())) return nullptr;
  cell->PrefetchObjectAt(id);
  // The id is used as a slot number. It must lie within the slots, and a slot can be empty, so
  // both are tested before the object is used.
  if (id < 0 || id >= cell->GetObjectSlots() || !cell->GetObjectAt(id)) return nullptr;
  CObjArray lost;
  CObj* o = cell->SelectObjectAt(id, 0, &lost);
  RedrawSelectionChange(lost, 0);
  view_->SetNeedsRedraw(true);
  SelectionEpilogue();
  RecordSelectionStep(&lost, nullptr);
  return o;
}

CObj* CCellDoc::SelectId(int32_t id) {
  CCell* cell = edit_;
  if (!view_ || !cell || (cell->HasFlags(kCellSwapped) && !cell->Load())) return nullptr;
  cell->PrefetchObjectAt(id);
  if (id < 0 || id >= cell->GetObjectSlots() || !cell->GetObjectAt(id)) return nullptr;
  // Taken before the selection so that Tail finds what was added, which may be more than the one
  // object.
  const int n = std::as_const(*cell).Selection().GetSize();
  CObj* o = cell->SelectObjectAt(id, 1, nullptr);
  CObjArray gained;
    Tail(*cell, n, &gained);
  RedrawSelectionChange(gained, 0);
  ReportSelectionCount();
  SelectionEpilogue();
  // The step holds the object asked for (not the members of its group), its id taken from the pointer
  // itself: the most frequent selection command builds no array of one for it.
  if (cell->UndoBeginStepWithView(EditViewRect(), 1, 10))
    cell->GetUndoChain()->RecordCode(UNDO_SELECTED, IdsOf(cell->GetUndoChain(), &o, o ? &o + 1 : &o));
  return o;
}

// Returns 1 when the window added something. A negative `include_all` keeps the frame's setting,
// and any other value replaces it for this one call.
int CCellDoc::SelectWindow(const Rect& rect, int add, int include_all) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  // No copy of the selection before: the window only adds to it, at its end, so what was selected
  // before is the selection's head, as long as it was not deselected first.
  bool deselected = false;
  if (!add && AutoDeselect() && std::as_const(*cell).Selection().GetSize() > 0) {
    // Run as its own command, so the journal and the undo chain hold it as typed.
    CProjectCommands* commands = ProjectCommands();
    if (!commands) return 0;
    commands->RunCommand("DeselectAll", {});
    deselected = true;
  }
  // Everything before index n was selected before the window, and what follows is new. With 3
  // selected and 2 added, n is 3, the first record gets the first 3 ids and the second gets all 5.
  const int n = std::as_const(*cell).Selection().GetSize();
  CDocFrame* frame = DocFrame();
  const int kept = frame ? frame->GetIncludeAll() : 0;
  if (frame && include_all >= 0) frame->SetIncludeAll(include_all);
  cell->SelectInRect(rect, 1, nullptr);
  // Put back right after the query, before the redraw and the undo step, so the temporary value
  // does not reach them.
  if (frame && include_all >= 0) frame->SetIncludeAll(kept);
  if (std::as_const(*cell).Selection().GetSize() != n) {
    CObjArray gained;
    Tail(*cell, n, &gained);
    RedrawSelectionChange(gained, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    if (edit_ && edit_->UndoBeginStepWithView(EditViewRect(), 1, 10)) {
      CUndoChain* chain = edit_->GetUndoChain();
      const CSelection& now = std::as_const(*edit_).Selection();
      // Left out after a deselect, because the DeselectAll command run above covers that part
      // itself.
      if (!deselected) chain->RecordCode(UNDO_DESELECTED, IdsOf(chain, now.begin(), now.begin() + n));
      chain->RecordCode(UNDO_SELECTED, IdsOf(chain, now.begin(), now.end()));
    }
    return 1;
  }
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return 0;
}

namespace {

// Room for `n` ids at once; a list of millions fills huge pages rather than thousands of small ones.
void ReserveIds(CItemArray<int32_t>* ids, int n) {
  ids->Reserve(n);
  // The advice needs the address of the memory, so it follows the reservation; an empty list is
  // skipped.
  if (n > 0 && ids->GetData()) platform::AdviseHugePages(ids->GetData(), size_t(n) * sizeof(int32_t));
}

// The whole-cell pass of SelectAll (reverse 0) and ReverseSelect (reverse 1). One pass over the objects
// fills the selection, the undo step's id list (sized once) and the instances to repaint; no copy of a
// million-object selection is made.

void SelectEverything(CCellDoc& doc, CCell* cell, bool reverse) {
  const CDbSettings* s = ObjectSettings();
  // The ids are taken before the selection is cleared, since afterwards they could no longer be
  // read from it.
  auto prior = std::make_unique<CItemArray<int32_t>>();
  {
    const CSelection& before = std::as_const(*cell).Selection();
    ReserveIds(prior.get(), before.GetSize());
    for (CObj* o : before) prior->Add(o->GetId());
  }
  cell->Selection().Clear();
  const CObjArray& objects = cell->Objects();
  // What was selected matters to the reverse pass only.
  std::vector<uint8_t> was(reverse ? size_t(objects.GetSize()) : 0, 0);
  // Read after the list was cleared, so the reverse pass depends on Clear leaving the objects' own
  // flags alone.
  if (reverse)
    for (int i = 0; i < objects.GetSize(); ++i)
      if (CObj* o = objects.GetAt(i)) was[size_t(i)] = o->GetSelected() ? 1 : 0;
  bool warned = false;
  // The layer pane answered once per layer, not once per object.
  std::array<int8_t, 256> layer_ok;
  // -1 means not asked yet, 0 not selectable and 1 selectable.
  layer_ok.fill(-1);
  const auto selectable_layer = [&](int layer) {
    // The mask keeps the index within the 256 entries.
    int8_t& known = layer_ok[size_t(layer & 255)];
    if (known < 0) known = LayerSelectable(layer) ? 1 : 0;
    return known == 1;
  };
  // A group is taken whole or not at all: one unselectable member (not an instance) keeps it out.
  std::unordered_set<int32_t> refused_groups;
  // An object without a group passes at once. A refused group is remembered, so its other members
  // are turned down without walking the list again.
  auto group_ok = [&](int32_t g) {
    if (g <= 0) return true;
    if (refused_groups.count(g)) return false;
    const CIdList* members = std::as_const(*cell).GroupTable().GetAt(g);
    if (members)
      for (int32_t id : *members) {
        CObj* m = cell->GetObjectAt(id);
        // Empty slots and instances do not count against the group, because an instance is not
        // judged by its layer.
        if (!m || m->GetKind() == kKindInstance) continue;
        if (!m->IsSelectable(s) || !selectable_layer(m->GetLayer())) {
          refused_groups.insert(g);
          return false;
        }
      }
    return true;
  };
  auto now = std::make_unique<CItemArray<int32_t>>();
  ReserveIds(now.get(), objects.GetSize());
  CObjArray instances;
  CSelection& sel = cell->Selection();
  sel.Reserve(objects.GetSize(), objects.GetSize());
  for (int i = 0; i < objects.GetSize(); ++i) {
    CObj* o = objects.GetAt(i);
    if (!o) continue;
    bool take = VisibleSelectable(o, s) && (o->GetKind() == kKindInstance || selectable_layer(o->GetLayer()));
    if (take && !group_ok(o->GetGroup())) {
      take = false;
      if (!warned) {
        platform::LogText(platform::kLogWarning, "Warning> Unselectable object(s) within group is(are) unselected\r\n");
        warned = true;
      }
    }
    // Applied after the group test, object by object on the old flags. With A selected and B not,
    // both selectable, the pass ends with B alone selected.
    if (take && reverse) take = !was[size_t(i)];
    // Written for rejected objects too, which clears the flags left from the old selection and
    // keeps flag and list in step.
    o->SetSelected(take ? 1 : 0);
    // The id is noted only when Add accepts the object, so the undo step lists what the selection
    // really holds.
    if (take && sel.Add(o)) {
      now->Add(o->GetId());
      if (o->GetKind() == kKindInstance) instances.Add(o);
    }
  }
  CDocView* view = doc.GetCellView();
  // In place the whole view is redrawn. Otherwise the repaint is limited to the cell's box, mapped
  // to the top cell, with the instances handed over separately.
  if (view->IsEditingInPlace()) {
    view->Redraw();
  } else {
    Rect r = view->EditToTop().MapRect(cell->GetBox());
    doc.InvalidateObjects(r, instances);
    // Walking the whole selection for circle centres is skipped when the box lies outside the
    // visible area.
    if (!RectsApart(r, view->VisibleWorldRect()))
      for (CObj* o : std::as_const(*cell).Selection()) doc.InvalidateCircleCentre(o, &r, 1);
    doc.InvalidateSelectionRect(r);
    view->SetNeedsRedraw(true);
  }
  doc.ReportSelectionCount();
  if (cell->UndoBeginStepWithView(doc.EditViewRect(), 1, 10)) {
    // The lists are moved into the chain, so `prior` and `now` are empty from here on.
    cell->GetUndoChain()->RecordCode(UNDO_DESELECTED, std::move(prior));
    cell->GetUndoChain()->RecordCode(UNDO_SELECTED, std::move(now));
  }
}

}  // namespace

int CCellDoc::SelectAll() {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  platform::WaitCursor wait;
  SelectEverything(*this, cell, false);
  SelectionEpilogue();
  return 1;
}

// Uses the same pass as SelectAll, so objects that are not selectable, or whose group is refused,
// end up unselected and are not reversed.
int CCellDoc::ReverseSelect() {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  platform::WaitCursor wait;
  SelectEverything(*this, cell, true);
  SelectionEpilogue();
  return 1;
}

// ---------------------------------------------------------------------------------------------------
// Select same object

namespace {

// Edge vectors of a closed or open point list: v(i) - v(i+1).
bool SameEdges(const Point* a, const Point* b, int n) {
  // Comparing differences makes the position irrelevant: (0,0),(10,0) and (5,5),(15,5) both give
  // the edge (-10,0). n points give n - 1 comparisons; the closing edge of a polygon follows from
  // the others. The points are paired in stored order.
  for (int i = 0; i + 1 < n; ++i)
    if (a[i].x - a[i + 1].x != b[i].x - b[i + 1].x || a[i].y - a[i + 1].y != b[i].y - b[i + 1].y) return false;
  return true;
}

// The same edges read from the candidate's last point backwards.
bool SameEdgesReversed(const Point* a, const Point* b, int n) {
  // With 3 points the candidate's pairs are (2,1) and then (1,0), so the same outline drawn in the
  // other direction matches too.
  for (int i = 0; i + 1 < n; ++i) {
    const Point& c0 = b[n - 1 - i];
    const Point& c1 = b[n - 2 - i];
    if (a[i].x - a[i + 1].x != c0.x - c1.x || a[i].y - a[i + 1].y != c0.y - c1.y) return false;
  }
  return true;
}

// Both objects must be of the same kind, or the casts are wrong; SelectMatching filters on the
// kind before it calls the match. For boxes the answer is true because SelectSameObject has
// already compared width and height.
bool SameShape(const CObj& r, const CObj& c) {
  switch (r.GetKind()) {
    case kKindBox: return true;
    case kKindBoundary: {
      const auto& a = static_cast<const CBoundary&>(r);
      const auto& b = static_cast<const CBoundary&>(c);
      const int n = a.GetVertexCount();
      // An outline without points matches nothing, not even another empty one.
      if (n != b.GetVertexCount() || n == 0) return false;
      return SameEdges(a.GetVertices(), b.GetVertices(), n) || SameEdgesReversed(a.GetVertices(), b.GetVertices(), n);
    }
    case kKindPath: {
      const auto& a = static_cast<const CPath&>(r);
      const auto& b = static_cast<const CPath&>(c);
      const int n = a.GetVertexCount();
      if (a.GetOutlineCount() != b.GetOutlineCount() || a.GetPathType() != b.GetPathType() ||
          n != b.GetVertexCount() || a.GetWidth() != b.GetWidth() || n == 0)
        return false;
      return SameEdges(a.GetVertices(), b.GetVertices(), n) || SameEdgesReversed(a.GetVertices(), b.GetVertices(), n);
    }
    case kKindCircle: {
      const auto& a = static_cast<const CCircle&>(r);
      const auto& b = static_cast<const CCircle&>(c);
      if (a.GetEdgeCount() != b.GetEdgeCount() || a.GetInnerRadius() != b.GetInnerRadius() ||
          a.GetOuterRadius() != b.GetOuterRadius())
        return false;
      // Start and end angles mean nothing for a closed circle or ring, so they are compared for
      // arcs alone.
      if (a.IsFullDisc() || a.IsDonut()) return true;
      return a.GetStartAngle() == b.GetStartAngle() && a.GetEndAngle() == b.GetEndAngle();
    }
    case kKindEllipse: {
      const auto& a = static_cast<const CEllipse&>(r);
      const auto& b = static_cast<const CEllipse&>(c);
      return a.GetEdgeCount() == b.GetEdgeCount() && a.GetRadiusA() == b.GetRadiusA() &&
             a.GetRadiusB() == b.GetRadiusB() && a.GetRotation() == b.GetRotation();
    }
    default: return false;
  }
}

// Sums the cross products of neighbouring points, with the last point joined to the first, and
// halves the result. A rectangle of 1000 by 2000 units sums to 4,000,000 and gives 2.0. The
// absolute value makes the drawing direction irrelevant.
double PolygonAreaUm2(const CBoundary& p) {
  const Point* v = p.GetVertices();
  const int n = p.GetVertexCount();
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const Point& a = v[i];
    const Point& b = v[(i + 1) % n];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return std::fabs(sum) * 0.5 * 1e-6;
}

// Widened before subtracting, because a box spanning more than half the 32-bit range would
// overflow in plain int.
int64_t Width(const CObj& o) { return int64_t(o.GetBox().right) - o.GetBox().left; }
int64_t Height(const CObj& o) { return int64_t(o.GetBox().top) - o.GetBox().bottom; }

}  // namespace

namespace {

// The candidates' common filters and the selection of every match; 1 when any was added.
template <typename Match>
int SelectMatching(CCellDoc& doc, CCell* cell, const CObj* reference, Match match) {
  // `match` sees selectable candidates of the reference's kind, on selectable layers and not
  // selected yet, so it may cast them to that kind. It returns 0 to pass one over and a positive
  // number to select it.
  const CDbSettings* s = ObjectSettings();
  CObjArray prior;
  CopyOfSelection(*cell, &prior);
  const CObjArray& objects = cell->Objects();
  const int n = std::as_const(*cell).Selection().GetSize();
  for (int i = 0; i < objects.GetSize(); ++i) {
    CObj* o = objects.GetAt(i);
    // Objects that were selected earlier in this loop, for example with a group, are skipped by
    // the same test.
    if (!o || o == reference || o->GetSelected() || o->GetKind() != reference->GetKind()) continue;
    if (!o->IsSelectable(s) || !LayerSelectable(o->GetLayer())) continue;
    int verdict = match(*o);
    if (verdict < 0) return 0;
    if (verdict) cell->SelectObjectAt(o->GetId(), 1, nullptr);
  }
  if (std::as_const(*cell).Selection().GetSize() == n) return 0;
  CObjArray gained;
  Tail(*cell, n, &gained);
  doc.RedrawSelectionChange(gained, 0);
  doc.ReportSelectionCount();
  cell->RedrawDependents();
  if (cell != doc.GetTopCell()) cell->SetChangedMark(1);
  // A second copy is needed because the undo step records the selection before and after. The
  // reference stays selected and is in both.
  CObjArray now;
  CopyOfSelection(*cell, &now);
  if (cell->UndoBeginStepWithView(doc.EditViewRect(), 1, 10)) {
    cell->UndoRecordObjects(UNDO_DESELECTED, &prior);
    cell->UndoRecordObjects(UNDO_SELECTED, &now);
  }
  return 1;
}

}  // namespace

// Needs exactly one selected object of a closed shape or path kind. The layer is not compared, so
// a match may lie on another layer as long as that one is selectable.
int CCellDoc::SelectSameObject() {
  CDocFrame* frame = DocFrame();
  if (!frame || !frame->GetLayerPane() || !ProjectCommands()) return 0;
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  const CSelection& sel = std::as_const(*cell).Selection();
  const CObj* r = sel.GetSize() == 1 ? sel.GetAt(0) : nullptr;
  if (!r || !(r->GetKind() & (kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse))) {
    platform::LogText(platform::kLogError,
                      "ERROR>  You should select only 1 rectangle/polygon/path/circle/ellipse/arc/donut object.\r\n");
    return 0;
  }
  // Circles and ellipses skip the comparison of box sizes, since SameShape compares their radii
  // and angles directly.
  const bool round = r->GetKind() & (kKindCircle | kKindEllipse);
  return SelectMatching(*this, cell, r, [&](const CObj& c) {
    if (!round && (Width(c) != Width(*r) || Height(c) != Height(*r))) return 0;
    return SameShape(*r, c) ? 1 : 0;
  });
}

// Selects boxes or polygons on the same layer whose width, height and area each differ from the
// reference by no more than the tolerance.
int CCellDoc::SelectSameObjectPercentage(double percentage) {
  CDocFrame* frame = DocFrame();
  if (!frame || !frame->GetLayerPane() || !ProjectCommands()) return 0;
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  const CSelection& sel = std::as_const(*cell).Selection();
  const CObj* r = sel.GetSize() == 1 ? sel.GetAt(0) : nullptr;
  if (!r || !(r->GetKind() & (kKindBox | kKindBoundary))) {
    platform::LogText(platform::kLogError, "ERROR>  You should select only 1 rectangle/polygon object.\r\n");
    return 0;
  }
  // Turns the likeness into a tolerance: 90 gives 0.1, so a width of 1000 accepts 900 to 1100, and
  // 100 accepts equal sizes alone.
  const double f = (100.0 - percentage) * 0.01;
  const double wr = double(Width(*r)), hr = double(Height(*r));
  double area = 0;
  if (r->GetKind() == kKindBoundary) {
    const auto& p = static_cast<const CBoundary&>(*r);
    area = p.GetVertexCount() > 0 ? PolygonAreaUm2(p) : 0;
    if (area == 0) return 0;  // a polygon without area has no likeness to measure
  }
  return SelectMatching(*this, cell, r, [&](const CObj& c) {
    if (c.GetLayer() != r->GetLayer()) return 0;
    const double wc = double(Width(c)), hc = double(Height(c));
    if (r->GetKind() == kKindBox) {
      // Equal boxes match before the zero test, so a box without width or height can still find
      // its twin. The zero test then protects the divisions.
      if (wc == wr && hc == hr) return 1;
      if (wr == 0 || hr == 0 || wc == 0 || hc == 0) return 0;
      const double ar = wr * 0.001 * hr * 0.001, ac = wc * 0.001 * hc * 0.001;
      // The area is a separate limit that can refuse what the sides allow. At 90, a 950 by 950 box
      // against 1000 by 1000 is 5% off on each side and 9.75% in area and passes; 920 by 920 is 8%
      // off on each side but 15.36% in area and fails.
      return std::fabs(wr - wc) / wr <= f && std::fabs(hr - hc) / hr <= f && ar != 0 && std::fabs(ar - ac) / ar <= f
                 ? 1
                 : 0;
    }
    const auto& p = static_cast<const CBoundary&>(c);
    if (p.GetVertexCount() == 0) return -1;
    // Polygons must have the same number of points, but their edges are not compared, so the
    // likeness is one of size and not of outline.
    if (p.GetVertexCount() != static_cast<const CBoundary&>(*r).GetVertexCount()) return 0;
    if (wr == 0 || hr == 0 || wc == 0 || hc == 0) return 0;
    const double ac = PolygonAreaUm2(p);
    return std::fabs(wr - wc) / wr <= f && std::fabs(hr - hc) / hr <= f && std::fabs(area - ac) / area <= f ? 1 : 0;
  });
}

// ---------------------------------------------------------------------------------------------------
// Selection by a polygon, by the one selected object, by a filter, inside and overlapping

int CCellDoc::SelectPolygon(const CObj* polygon, int add) {
  CCell* cell = SelectionCell(*this);
  if (!cell || !polygon) return 0;
  CObjArray prior;
  CopyOfSelection(*cell, &prior);
  // Stays empty unless the automatic deselect runs, so its size later tells whether that change
  // has to be recorded.
  CObjArray removed;
  if (!add && AutoDeselect() && prior.GetSize() > 0) {
    CopyOfSelection(*cell, &removed);
    DeselectAllObjects(0);
  }
  const int n = std::as_const(*cell).Selection().GetSize();
  // The polygon is the caller's and is used for the query alone.
  cell->SelectByObject(polygon, 1, nullptr);
  if (std::as_const(*cell).Selection().GetSize() != n) {
    CObjArray gained;
    Tail(*cell, n, &gained);
    RedrawSelectionChange(gained, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    RecordSelectionStepToSelection(&removed);
    return 1;
  }
  if (removed.GetSize() > 0) RecordSelectionStep(&removed, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return 0;
}

namespace {

// The closed polygon of a rectangle, polygon, circle or ellipse; null for other kinds.
std::unique_ptr<CObj> ProbeOf(const CObj* o) {
  switch (o->GetKind()) {
    case kKindBox: return std::unique_ptr<CObj>(static_cast<const CBox*>(o)->ToBoundary());
    // Cloned even though it is a polygon already, so the caller owns the result for each kind and
    // can use it whatever happens to the object.
    case kKindBoundary: return std::unique_ptr<CObj>(o->Clone());
    case kKindCircle: return std::unique_ptr<CObj>(static_cast<const CCircle*>(o)->ToBoundary());
    case kKindEllipse: return std::unique_ptr<CObj>(static_cast<const CEllipse*>(o)->ToBoundary());
    default: return nullptr;
  }
}

// The kinds are separate bits, so one mask tests for all four. These are the kinds ProbeOf can
// turn into a polygon.
constexpr int kAreaKinds = kKindBox | kKindBoundary | kKindCircle | kKindEllipse;

}  // namespace

// Selects by the shape of the one selected object. Unless `add` is set, that object itself leaves
// the selection once something else was found.
int CCellDoc::SelectWithSelectedObject(int add) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  const CSelection& sel = std::as_const(*cell).Selection();
  if (sel.GetSize() != 1) {
    platform::LogText(platform::kLogError, "ERROR>  There must be one selected object.\r\n");
    return 0;
  }
  // Points to the cell's own object and not into the selection, so it can still be used after the
  // deselect below.
  CObj* r = sel.GetAt(0);
  if (!(r->GetKind() & kAreaKinds)) {
    platform::LogText(platform::kLogError, "ERROR>  Path / Instance / Label object detected.\r\n");
    return 0;
  }
  CObjArray removed;
  if (!add && AutoDeselect()) {
    CopyOfSelection(*cell, &removed);
    DeselectAllObjects(0);
  }
  const int n = std::as_const(*cell).Selection().GetSize();
  // A box is its own rectangle, so the plain window query is enough; the other kinds need their
  // outline.
  if (r->GetKind() == kKindBox)
    cell->SelectInRect(r->GetBox(), 1, nullptr);
  else
    cell->SelectByObject(r, 1, nullptr);
  CObjArray gained;
  // The query can catch the reference itself, so it is left out. Otherwise it would count as a
  // find when nothing else was there.
  for (int i = n; i < std::as_const(*cell).Selection().GetSize(); ++i)
    if (CObj* o = std::as_const(*cell).Selection().GetAt(i); o != r) gained.Add(o);
  if (gained.GetSize() == 0) {
    if (removed.GetSize() > 0) RecordSelectionStep(&removed, nullptr);
    ReportSelectionCount();
    if (!add) SelectionEpilogue();
    return 0;
  }
  if (!add && r->GetSelected()) {
    // The flag and the list entry go together; changing one alone would leave the object half
    // selected.
    r->SetSelected(0);
    cell->RemoveFromSelection(r);
  }
  CObjArray changed;
  for (CObj* o : gained) changed.Add(o);
  // The reference is repainted as well, because it may just have lost its highlight.
  changed.Add(r);
  RedrawSelectionChange(changed, 0);
  ReportSelectionCount();
  SelectionEpilogue();
  RecordSelectionStep(&removed, &gained);
  return 1;
}

int CCellDoc::SelectInside(int add) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  CObjArray prior;
  CopyOfSelection(*cell, &prior);
  if (prior.GetSize() == 0) return 0;
  // The first selected object is the reference. Its id is kept because the commands run below name
  // it by id.
  const CObj* r = prior.GetAt(0);
  const int32_t id = r->GetId();
  // Made before the deselect, and a kind without an area ends the command here with the selection
  // untouched.
  std::unique_ptr<CObj> probe = ProbeOf(r);
  if (!probe) return 0;
  bool deselected = false;
  if (!add && AutoDeselect()) {
    DeselectAllObjects(0);
    deselected = true;
  }
  const int n = std::as_const(*cell).Selection().GetSize();
  {
    // The block ends the replaced settings right after the query, so the redraw and the commands
    // that follow see the real ones.
    CWholeShapes whole;
    cell->SelectByObject(probe.get(), 1, nullptr);
  }
  CProjectCommands* commands = ProjectCommands();
  if (std::as_const(*cell).Selection().GetSize() != n) {
    // The reference object leaves the selection as its own journaled step.
    if (!add && AutoDeselect() && commands) commands->RunCommand("deselectid", {std::to_string(id)});
    CObjArray gained;
    Tail(*cell, n, &gained);
    RedrawSelectionChange(gained, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    // A null leaves the first record out, since nothing was deselected.
    RecordSelectionStepToSelection(deselected ? &prior : nullptr);
    return 1;
  }
  if (deselected) RecordSelectionStep(&prior, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  // Nothing lay inside, so the reference is selected again by its id; the result is 1 in this case
  // as well.
  if (commands) commands->RunCommand("selectid", {std::to_string(id)});
  return 1;
}

// Tries the objects as probes, larger boxes first, and collects what each one takes on its own
// layer. With fewer than two objects there is no pair to compare.
int CCellDoc::SelectOverlap(int add) {
  CCell* cell = SelectionCell(*this);
  if (!cell || cell->CountObjects() < 2) return 0;
  CWholeShapes whole;
  // TouchedByObject and VisibleSelectable get their settings as an argument, so these are wrapped
  // too; the installed frame alone would not reach them.
  const CDbSettings* s = whole.Over(ObjectSettings());
  CObjArray removed;
  if (!add && AutoDeselect() && std::as_const(*cell).Selection().GetSize() > 0) {
    CopyOfSelection(*cell, &removed);
    DeselectAllObjects(0);
  }
  const int n = std::as_const(*cell).Selection().GetSize();
  std::vector<CObj*> order;
  order.reserve(size_t(cell->CountObjects()));
  for (CObj* o : cell->Objects())
    if (o) order.push_back(o);
  // Computed in double, because the product of two 32-bit sides does not fit in an int.
  auto area = [](const CObj* o) {
    const Rect& b = o->GetBox();
    return (double(b.right) - b.left) * (double(b.top) - b.bottom);
  };
  // Larger boxes first; equal areas keep the array order.
  std::stable_sort(order.begin(), order.end(), [&](const CObj* a, const CObj* b) { return area(a) - area(b) > 1e-7; });
  std::unordered_set<const CObj*> found;
  CObjArray result;
  bool warned = false;
  for (CObj* e : order) {
    // Finds wait in `result` and are not selected yet, so they can still act as probes. Groups are
    // selected at once, so their members are skipped here from then on.
    if (e->GetSelected() || !LayerSelectable(e->GetLayer())) continue;
    std::unique_ptr<CObj> probe = ProbeOf(e);
    if (!probe) continue;
    // Only the probe's own layer can hold what it overlaps: query that tree with the probe's box.
    CObjArray near;
    if (const CQuadTree* tree = cell->GetLayerTree(e->GetLayer())) tree->Query(probe->GetBox(), &near, 0x7f);
    for (CObj* u : near) {
      // An object is taken once even when several probes cover it, and `found` also keeps a group
      // from being selected again.
      if (u == e || found.count(u) || u->GetLayer() != e->GetLayer() || !VisibleSelectable(u, s)) continue;
      // The tree query compares boxes; this is the test against the real outline.
      if (!u->TouchedByObject(probe.get(), s)) continue;
      found.insert(u);
      if (u->GetGroup() > 0) {
        if (!warned) {
          platform::LogText(platform::kLogWarning,
                            "WARNING>  The grouped objects were detected and all were selected.\r\n");
          warned = true;
        }
        CObjArray members;
        cell->SelectGroup(u->GetGroup(), &members, 1);
        // Marks the whole group, whatever layer its members lie on.
        for (CObj* m : members) found.insert(m);
        continue;
      }
      result.Add(u);
    }
  }
  // Runs after the probes are done, so selecting an object does not change which ones were tried.
  // One that is selected by now is passed over.
  for (CObj* u : result)
    if (!u->GetSelected()) cell->SetObjectSelected(u, 1, nullptr);
  if (std::as_const(*cell).Selection().GetSize() != n) {
    CObjArray gained;
    Tail(*cell, n, &gained);
    RedrawSelectionChange(gained, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    RecordSelectionStepToSelection(&removed);
    return 1;
  }
  if (removed.GetSize() > 0) RecordSelectionStep(&removed, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return 0;
}

namespace {

// Adds a column of 0, 1 or 2 to a row of 0, 4 or 8, ignoring case: "LB" gives 0, "cm" gives 1 + 4
// = 5 and "RT" gives 2 + 8 = 10. Any other word gives -1.
int JustificationOf(const std::string& word) {
  if (word.size() != 2) return -1;
  // The cast is needed because toupper is undefined for negative char values.
  const char h = char(std::toupper(static_cast<unsigned char>(word[0])));
  const char v = char(std::toupper(static_cast<unsigned char>(word[1])));
  const int hc = h == 'L' ? 0 : h == 'C' ? 1 : h == 'R' ? 2 : -1;
  const int vc = v == 'B' ? 0 : v == 'M' ? 4 : v == 'T' ? 8 : -1;
  return hc < 0 || vc < 0 ? -1 : hc + vc;
}

// Angles and scales are computed reals, so an exact comparison could miss a value that was typed
// in.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-7; }

// The filter's property tests for the object's kind.
bool PassesProperties(const CObj& o, const CEnhancedSelectCriteria& f) {
  const Rect& b = o.GetBox();
  const int64_t w = int64_t(b.right) - b.left, h = int64_t(b.top) - b.bottom;
  switch (o.GetKind()) {
    case kKindBox:
    // Sizes count as not given when negative. Rotations, scales and arc angles use kNotGivenReal
    // instead, since a negative angle is a real value.
    case kKindBoundary: return (f.width < 0 || f.width == w) && (f.height < 0 || f.height == h);
    case kKindCircle: {
      const auto& c = static_cast<const CCircle&>(o);
      // "arc" and "donut" each narrow the circle kind down. "circle" adds no such test, so it
      // takes full discs, arcs and donuts alike.
      if (f.kinds.find("arc") != std::string::npos && !c.IsArc()) return false;
      if (f.kinds.find("donut") != std::string::npos && (c.IsArc() || c.IsFullDisc())) return false;
      return (f.inner_radius < 0 || f.inner_radius == c.GetInnerRadius()) &&
             (f.outer_radius < 0 || f.outer_radius == c.GetOuterRadius()) &&
             (f.start_angle == kNotGivenReal || Near(f.start_angle, c.GetStartAngle())) &&
             (f.end_angle == kNotGivenReal || Near(f.end_angle, c.GetEndAngle())) &&
             (f.size < 0 || f.size == c.GetEdgeCount());
    }
    case kKindPath: {
      const auto& p = static_cast<const CPath&>(o);
      const auto& e = p.GetExtensions();
      return (f.width < 0 || f.width == p.GetWidth()) && (f.path_type < 0 || f.path_type == p.GetPathType()) &&
             (f.begin_extension < 0 || (e && f.begin_extension == e->first)) &&
             (f.end_extension < 0 || (e && f.end_extension == e->second));
    }
    case kKindText: {
      const auto& t = static_cast<const CText&>(o);
      const CTransform* m = t.GetPlacement();
      if (!f.name.empty() && !platform::EqualsNoCase(f.name, t.GetText() ? t.GetText() : "")) return false;
      // A label without a placement counts as angle 0 and scale 1, so asking for those values
      // finds it.
      if (f.rotation != kNotGivenReal && !Near(f.rotation, m ? m->GetAngle() : 0)) return false;
      if (f.scale != kNotGivenReal && !Near(f.scale, m ? m->GetMagnification() : 1)) return false;
      return f.justification.empty() || JustificationOf(f.justification) == t.GetJustification();
    }
    case kKindInstance: {
      const auto& i = static_cast<const CInstance&>(o);
      const CTransform* m = i.GetTransform();
      if (!f.name.empty() && !platform::EqualsNoCase(f.name, i.GetCellName())) return false;
      if (f.rotation != kNotGivenReal && !Near(f.rotation, m ? m->GetAngle() : 0)) return false;
      if (f.scale != kNotGivenReal && !Near(f.scale, m ? m->GetMagnification() : 1)) return false;
      if (f.column >= 0 && f.column != i.GetColumns()) return false;
      if (f.row >= 0 && f.row != i.GetRows()) return false;
      if (f.dx >= 0 && f.dx != i.GetColumnSpacing()) return false;
      if (f.dy >= 0 && f.dy != i.GetRowSpacing()) return false;
      // An instance without a transform counts as not reflected. A `reflect` word other than yes
      // or no filters nothing.
      const bool reflected = m && m->GetReflection() < 0;
      if (platform::EqualsNoCase(f.reflect, "yes") && !reflected) return false;
      if (platform::EqualsNoCase(f.reflect, "no") && reflected) return false;
      return true;
    }
    case kKindEllipse: {
      const auto& e = static_cast<const CEllipse&>(o);
      return (f.half_x < 0 || f.half_x == e.GetRadiusA()) && (f.half_y < 0 || f.half_y == e.GetRadiusB()) &&
             (f.rotation == kNotGivenReal || Near(f.rotation, e.GetRotation())) &&
             (f.size < 0 || f.size == e.GetEdgeCount());
    }
    default: return false;
  }
}

// Circles are absent here because three words can name them; KindMatches deals with them before it
// calls this.
const char* KindWord(int kind) {
  switch (kind) {
    case kKindBox: return "rectangle";
    case kKindBoundary: return "polygon";
    case kKindPath: return "path";
    case kKindText: return "label";
    case kKindInstance: return "instance";
    case kKindEllipse: return "ellipse";
    default: return nullptr;
  }
}

// Looks for the word anywhere in the text, so "path|label" takes both kinds.
bool KindMatches(const CObj& o, const std::string& k) {
  if (o.GetKind() == kKindCircle)
    return k.find("circle") != std::string::npos || k.find("arc") != std::string::npos ||
           k.find("donut") != std::string::npos;
  const char* w = KindWord(o.GetKind());
  return w && k.find(w) != std::string::npos;
}

}  // namespace

// Goes through the objects once and selects those that pass each given criterion. Mode 1 adds to
// the selection; any other mode replaces it, whatever the automatic deselect setting says.
int CCellDoc::EnhancedSelect(const CEnhancedSelectCriteria& f) {
  CCell* cell = SelectionCell(*this);
  if (!cell) return 0;
  const CDbSettings* s = ObjectSettings();
  CObjArray prior;
  CopyOfSelection(*cell, &prior);
  const bool add = f.mode == 1;
  bool deselected = false;
  if (!add && prior.GetSize() > 0) {
    CProjectCommands* commands = ProjectCommands();
    if (!commands) return 0;
    commands->RunCommand("DeselectAll", {});
    deselected = true;
  }
  const int n = std::as_const(*cell).Selection().GetSize();
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  CProject* project = DocProject();
  // The pane's names come first and the project's second. With neither, names read as empty and a
  // layer filter matches nothing.
  const CLayerNames* names = pane && pane->Names() ? pane->Names() : project ? project->GetLayerNames() : nullptr;
  bool warned = false;
  std::unordered_set<int32_t> refused_groups;
  CSelection& sel = cell->Selection();
  for (CObj* u : cell->Objects()) {
    // When adding, what is already selected is passed over before the costlier tests.
    if (!u || (add && u->GetSelected())) continue;
    if (!u->IsSelectable(s) && !(u->GetKind() == kKindInstance && s && s->IsKindSelectable(kInstanceBoundaryFlag)))
      continue;
    if (u->GetKind() != kKindInstance && !LayerSelectable(u->GetLayer())) continue;
    // The same group rule as in SelectEverything, but it looks at selectability alone. The
    // criteria below then judge each member by itself, so a filter can take part of a group.
    if (const int32_t g = u->GetGroup(); g > 0) {
      bool ok = !refused_groups.count(g);
      if (ok)
        if (const CIdList* members = std::as_const(*cell).GroupTable().GetAt(g))
          for (int32_t id : *members) {
            CObj* m = cell->GetObjectAt(id);
            if (m && m->GetKind() != kKindInstance && (!m->IsSelectable(s) || !LayerSelectable(m->GetLayer()))) ok = false;
          }
      if (!ok) {
        // Remembered so that the other members are refused without another walk; `warned` keeps
        // the message to one per command.
        refused_groups.insert(g);
        if (!warned) {
          platform::LogText(platform::kLogWarning,
                            "Warning> Unselectable object(s) within group is(are) unselected\r\n");
          warned = true;
        }
        continue;
      }
    }
    if (!f.kinds.empty()) {
      if (!KindMatches(*u, f.kinds)) continue;
      // Properties such as a width mean different things for different kinds, so they are tested
      // only when a single kind is given. With "path|label" the kind alone decides.
      if (f.kinds.find('|') == std::string::npos && !PassesProperties(*u, f)) continue;
    }
    if (!f.layer.empty()) {
      // Naming a layer leaves instances out, since they are not judged by a layer here.
      if (u->GetKind() == kKindInstance) continue;
      const std::string name = names ? names->LayerName(u->GetLayer()) : std::string();
      if (!platform::EqualsNoCase(name, f.layer)) continue;
    }
    // A negative datatype in the criteria accepts each object.
    if (f.datatype >= 0 && f.datatype != u->GetDatatype()) continue;
    if (!u->GetSelected()) {
      // The flag is set together with the list entry, because this loop adds to the selection
      // directly.
      u->SetSelected(1);
      sel.Add(u);
    }
  }
  if (std::as_const(*cell).Selection().GetSize() != n) {
    CObjArray gained;
    Tail(*cell, n, &gained);
    RedrawSelectionChange(gained, 0);
    ReportSelectionCount();
    SelectionEpilogue();
    RecordSelectionStepToSelection(&prior);
    return 1;
  }
  // No object passed, but the old selection was dropped above, so that change is what gets
  // recorded.
  if (deselected) RecordSelectionStep(&prior, nullptr);
  ReportSelectionCount();
  if (!add) SelectionEpilogue();
  return 0;
}
