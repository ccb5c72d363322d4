/*
 * Keeps a list of check errors and a current index per open document in one map keyed by the
 * document pointer, outside the document class. SetRealTimeDrcErrors fills an entry; the show,
 * step and select calls change the `shown` flags and the index, then redraw or centre the view.
 * Callers lay labels out after setting a list, because a new list carries its own laid_out marks.
 * An entry outlives its document unless ForgetRealTimeDrcErrors or FreeRealTimeDrcErrors erases
 * it, so one of them must run before the pointer dies.
 */
#include "editor/document/doc_rt_errors.h"

#include <unordered_map>

#include "editor/database/label.h"
#include "editor/database/transform.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"

namespace {

// `current` is an index into `list`, or -1 for none, so it has to be reset whenever the list is
// replaced.
struct DocErrors {
  std::unique_ptr<RtDrcErrorList> list;
  int current = -1;
};

std::unordered_map<const CCellDoc*, DocErrors>& Lists() {
  static std::unordered_map<const CCellDoc*, DocErrors> lists;
  return lists;
}

// Looks up without inserting, so a query leaves no entry behind. The pointer stays valid until
// this document's entry is erased, even when others are added.
DocErrors* Find(const CCellDoc* doc) {
  auto it = Lists().find(doc);
  return it == Lists().end() ? nullptr : &it->second;
}

// The list when it has errors.
RtDrcErrorList* Errors(const CCellDoc* doc) {
  DocErrors* d = Find(doc);
  return d && d->list && !d->list->empty() ? d->list.get() : nullptr;
}

void RedrawWhole(CDocView* view) {
  if (!view) return;
  view->SetNeedsRedraw(true);
  view->Redraw();
}

// The label's box as the view draws it: bottom left justified, at its position with `magnification`.
Rect LabelBox(const RtDrcMessage& m, double magnification) {
  CText label;
  label.SetText(m.text.c_str());
  CTransform t;
  t.Set(0, magnification, 1, m.x, m.y);
  return t.MapRect(label.TextRect());
}

// Find cannot return null here, because Errors has just found the same entry.
int ShowAll(CCellDoc* doc, int32_t shown) {
  RtDrcErrorList* list = Errors(doc);
  if (!list) return 0;
  for (RtDrcError& e : *list) e.shown = shown;
  Find(doc)->current = -1;
  RedrawWhole(doc->GetCellView());
  return 1;
}

// Steps in a ring, and an index out of range restarts it. With 3 errors, going forward from 2
// gives 0, and going back from -1 or 0 gives 2.
int Step(CCellDoc* doc, int direction) {
  RtDrcErrorList* list = Errors(doc);
  if (!list) return 0;
  int& current = Find(doc)->current;
  const int size = int(list->size());
  for (RtDrcError& e : *list) e.shown = 0;
  if (direction > 0)
    current = (current < 0 || current >= size - 1) ? 0 : current + 1;
  else
    current = (current <= 0 || current >= size) ? size - 1 : current - 1;
  (*list)[size_t(current)].shown = 1;
  CenterOnRealTimeDrcError(doc, current);
  return 1;
}

}  // namespace

RtDrcDocHooks& CurrentRtDrcDocHooks() {
  static RtDrcDocHooks hooks;
  return hooks;
}

RtDrcErrorList* GetRealTimeDrcErrors(const CCellDoc* doc) {
  DocErrors* d = Find(doc);
  return d ? d->list.get() : nullptr;
}

void SetRealTimeDrcErrors(CCellDoc* doc, std::unique_ptr<RtDrcErrorList> list) {
  // An empty list counts as null, so both drop the entry together with its current index.
  if (list && list->empty()) list.reset();
  if (!list) {
    Lists().erase(doc);
    return;
  }
  DocErrors& d = Lists()[doc];
  d.list = std::move(list);
  d.current = -1;
}

std::unique_ptr<RtDrcErrorList> TakeRealTimeDrcErrors(CCellDoc* doc) {
  auto it = Lists().find(doc);
  if (it == Lists().end()) return nullptr;
  // The list is moved out before the erase, which would otherwise destroy it with the entry.
  std::unique_ptr<RtDrcErrorList> list = std::move(it->second.list);
  Lists().erase(it);
  return list;
}

int GetCurrentRealTimeDrcError(const CCellDoc* doc) {
  const DocErrors* d = Find(doc);
  return d ? d->current : -1;
}

void LayOutRealTimeDrcLabels(CCellDoc* doc, double font_magnification, double label_size) {
  RtDrcErrorList* list = Errors(doc);
  if (!list) return;
  for (RtDrcError& e : *list) {
    // A label already laid out keeps its box, so repeated calls work on new labels alone.
    if (!e.has_message || e.message.laid_out) continue;
    e.message.box = LabelBox(e.message, font_magnification);
    e.message.magnification = label_size;
    e.message.laid_out = true;
  }
}

void SetRealTimeDrcLabelSize(CCellDoc* doc, double label_size) {
  if (RtDrcErrorList* list = Errors(doc))
    for (RtDrcError& e : *list)
      if (e.has_message) e.message.magnification = label_size;
}

int ShowAllRealTimeDrcErrors(CCellDoc* doc) { return ShowAll(doc, 1); }
int HideAllRealTimeDrcErrors(CCellDoc* doc) { return ShowAll(doc, 0); }
int NextRealTimeDrcError(CCellDoc* doc) { return Step(doc, 1); }
int PreviousRealTimeDrcError(CCellDoc* doc) { return Step(doc, -1); }

bool SelectRealTimeDrcError(CCellDoc* doc, int n, bool scroll) {
  RtDrcErrorList* list = Errors(doc);
  if (!list || n < 0 || size_t(n) >= list->size() || !(*list)[size_t(n)].has_message) return false;
  for (RtDrcError& e : *list) e.shown = 0;
  (*list)[size_t(n)].shown = 1;
  Find(doc)->current = n;
  if (scroll) CenterOnRealTimeDrcError(doc, n);
  return true;
}

void CenterOnRealTimeDrcError(CCellDoc* doc, int n) {
  RtDrcErrorList* list = Errors(doc);
  CDocView* view = doc ? doc->GetCellView() : nullptr;
  if (n < 0 || !view || !list || size_t(n) >= list->size()) return;
  const RtDrcError& e = (*list)[size_t(n)];
  if (!e.has_message) return;
  Rect area = view->VisibleWorldRect();
  // Truncating halves, as the other error stepping centres.
  const int64_t cx = (int64_t(area.left) + area.right) / 2, cy = (int64_t(area.bottom) + area.top) / 2;
  // The message lies in the edit cell; the view shows the top cell.
  const Point target = view->EditToTop().Map(Point{e.message.x, e.message.y});
  // Every edge moves by the same amount, which keeps the zoom. For an area from 0 to 100 with the
  // target at 80, the centre is 50, dx is 30 and the new area runs from 30 to 130.
  const int64_t dx = target.x - cx, dy = target.y - cy;
  area = {int32_t(area.left + dx), int32_t(area.bottom + dy), int32_t(area.right + dx), int32_t(area.top + dy)};
  view->SetViewArea(area);
  RedrawWhole(view);
}

void FillErrorTree(CCellDoc* doc, const RtDrcErrorList* list) {
  if (CurrentRtDrcDocHooks().fill_tree) CurrentRtDrcDocHooks().fill_tree(doc, list);
}

void FreeRealTimeDrcErrors(CCellDoc* doc) {
  Lists().erase(doc);
  FillErrorTree(doc, nullptr);
}

void MoveRealTimeDrcErrors(CCellDoc* doc, int32_t dx, int32_t dy) {
  RtDrcErrorList* list = Errors(doc);
  const RtDrcDocHooks& hooks = CurrentRtDrcDocHooks();
  const double label_size = hooks.label_size ? hooks.label_size() : -1.0;
  // Without a checker the size is negative and nothing moves.
  if (!list || (dx == 0 && dy == 0) || label_size < 0) return;
  auto shift = [dx, dy](Point& p) {
    // The offset is subtracted: with dx 10, a point at 25 goes to 15.
    p.x = int32_t(int64_t(p.x) - dx);
    p.y = int32_t(int64_t(p.y) - dy);
  };
  for (RtDrcError& e : *list) {
    // The box is rebuilt from the shifted segments, so it starts empty.
    e.box = kEmptyBox;
    for (RtDrcSegment& s : e.segments) {
      shift(s.a);
      shift(s.b);
      GrowBox(e.box, s.a.x, s.a.y);
      GrowBox(e.box, s.b.x, s.b.y);
    }
    if (!e.has_message) continue;
    Point at{e.message.x, e.message.y};
    shift(at);
    e.message.x = at.x;
    e.message.y = at.y;
    // A label not laid out yet just moves its anchor; its box is computed from there later.
    if (e.message.laid_out) {
      e.message.box = LabelBox(e.message, ErrorLabelMagnification());
      e.message.magnification = label_size;
    }
  }
}

void ForgetRealTimeDrcErrors(CCellDoc* doc) { Lists().erase(doc); }
