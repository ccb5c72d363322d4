/*
 * Turns layout edits into rule-check jobs and brings the results back into the views. Edits
 * collect in the runner as grown areas and object ids; a posted task then gathers the shapes
 * around them and submits one job for each view with areas that can still be found. A result
 * returns through the poster set in Attach, is merged into its document's error list and drawn,
 * and then triggers the next cut, which picks up edits queued while the runner was busy.
 */
#include "editor/frame/app/rt_drc_jobs.h"

#include <QMetaObject>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "editor/database/cell.h"
#include "editor/database/transform.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/rt_drc_dlg.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/technology/layer_def.h"
#include "platform/ui/paint_abort.h"
#include "platform/base/prompts.h"

namespace {

// Takes 64-bit corners in any order and clamps them to int32_t, so sums near the coordinate limits
// saturate instead of wrapping.
Rect Normalised(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {clamp(std::min(x1, x2)), clamp(std::min(y1, y2)), clamp(std::max(x1, x2)), clamp(std::max(y1, y2))};
}

// The sums are made in 64 bits: 0,0,10,20 grown by 5 becomes -5,-5,15,25, and a left edge at
// INT32_MIN stays there.
Rect Grown(const Rect& r, int32_t halo) {
  return Normalised(int64_t(r.left) - halo, int64_t(r.bottom) - halo, int64_t(r.right) + halo, int64_t(r.top) + halo);
}

bool Degenerate(const Rect& r) { return r.left == r.right || r.bottom == r.top; }

Rect ShapeBox(const CRtDrcShape& s) {
  Rect box = kEmptyBox;
  for (const Point& p : s.points) GrowBox(box, p.x, p.y);
  return box;
}

// Null for a null document as well as for a view of another kind, so callers need to test only
// this pointer.
CCellView* FirstView(CCellDoc* doc) { return doc ? dynamic_cast<CCellView*>(doc->GetCellView()) : nullptr; }

}  // namespace

void FillRtDrcTree(CRtDrcDlg& dialog, const RtDrcErrorList* list, const RtDrcOptions& options) {
  dialog.Tree()->clear();
  dialog.ResetTreeRoot();
  dialog.SetStateText(CRtDrcRunner::kRunning);
  dialog.SetErrorCount(list ? int(list->size()) : 0);
  if (!list) return;
  const std::string* root = nullptr;
  static const std::string kNone;
  size_t visited = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    // An entry without a message counts too: with a limit of 2 and no message in the first entry,
    // only the second is listed. A negative limit lists nothing.
    if (options.check_max_errors && visited >= size_t(std::max(options.max_errors, 0))) break;
    ++visited;
    const RtDrcError& e = (*list)[i];
    if (!e.has_message) continue;
    // Compared with the latest root only, so messages A, A, B, A give three roots. The pointer
    // refers into the list, which must not change during the loop.
    if (e.message.text != (root ? *root : kNone)) {
      dialog.AddTreeItem(e.message.text, 0);
      root = &e.message.text;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Error point(%d, %d)", e.message.x, e.message.y);
    // The item carries the error's index in the full list, so skipped entries do not shift it.
    dialog.AddTreeItem(text, 1, int(i));
  }
}

void CRtDrcJobs::Attach(CRtDrcRunner& runner) {
  CMainFrame* frame = &frame_;
  runner.SetResultPoster([frame, this](std::shared_ptr<CRtDrcResult> result) {
    // The frame lives on the user-interface thread; a call to a frame that is gone is dropped.
    // A result changes the marks a drawing reads: it never arrives inside one.
    platform::ui::PostTask(frame, [this, result] { OnResult(result); });
  });
}

void CRtDrcJobs::QueueArea(CCellDoc* doc, const Rect& area) {
  CRtDrcRunner* runner = frame_.RtDrcRunner();
  CCellView* view = FirstView(doc);
  if (!runner || runner->State() != CRtDrcRunner::kRunning || !view || !doc->GetEditCell() || Degenerate(area)) return;
  // The halo brings unchanged shapes near the edit into the check.
  runner->QueueArea(view->ViewId(), Grown(area, runner->Checker()->Halo()));
  ScheduleCut();
}

// Posts no cut of its own: the id waits in the runner and leaves with a job cut for the view's
// queued areas.
void CRtDrcJobs::QueueObject(CCellDoc* doc, int32_t id) {
  CRtDrcRunner* runner = frame_.RtDrcRunner();
  CCellView* view = FirstView(doc);
  if (!runner || runner->State() != CRtDrcRunner::kRunning || !view) return;
  runner->QueueObject(view->ViewId(), id);
}

void CRtDrcJobs::QueueMove(CCellDoc* doc, const Rect& from, const Rect& to) {
  // One degenerate box drops the whole move, not just its own half.
  if (Degenerate(from) || Degenerate(to)) return;
  // Two areas or one: the gathering takes each object once either way.
  QueueArea(doc, from);
  QueueArea(doc, to);
}

void CRtDrcJobs::ScheduleCut() {
  if (cut_posted_) return;
  cut_posted_ = true;
  platform::ui::PostTask(&frame_, [this] {
    // Cleared before the cut, so an edit reported from here on can post another; until then any
    // number of edits share one task.
    cut_posted_ = false;
    CutJobs();
  });
}

CCellView* CRtDrcJobs::FindView(uint64_t view_id) const {
  for (CCellFrame* f : frame_.CellFrames())
    if (f->View() && f->View()->ViewId() == view_id) return f->View();
  return nullptr;
}

bool CRtDrcJobs::GatherShapes(CCellView& view, const std::vector<Rect>& areas, const bool* reads, size_t limit,
                              std::vector<CRtDrcShape>* out, size_t* closure) {
  CCellDoc* doc = view.Document();
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  *closure = 0;
  if (!cell) return true;
  CMainFrame* frame = GetMainFrame();
  // The layers the view shows.
  bool visible[256];
  for (int i = 0; i < 256; ++i) {
    const LayDrawInfo* rec = frame ? frame->LayerPane().GetLayerDisplay(i) : nullptr;
    // Without a main frame every layer counts as shown; with one, a layer that has no display
    // record is hidden.
    visible[i] = !frame || (rec && rec->visible);
  }
  CRtDrcScope scope;
  scope.visible_layers = visible;
  scope.settings = view.Settings();
  scope.depth = view.ViewLevel();
  const CTransform identity;
  std::unordered_set<std::string> seen;
  std::vector<CRtDrcShape> found;
  auto take = [&](std::vector<CRtDrcShape>& from) {
    for (CRtDrcShape& s : from) {
      if (out->size() >= limit) return false;
      // The name identifies an object across overlapping areas and closure steps, so a second find
      // is dropped.
      if (seen.insert(s.name).second) out->push_back(std::move(s));
    }
    from.clear();
    return true;
  };
  for (const Rect& area : areas) {
    cell->CollectRtDrcShapes(area, identity, scope, "", 0, &found);
    if (!take(found)) return false;
  }
  const size_t direct = out->size();
  // The connected closure over the layers the program reads: a loop is never cut at the gathering's
  // edge, and a shape's classification against another layer sees every shape it meets.
  bool read_layers[256];
  for (int i = 0; i < 256; ++i) read_layers[i] = reads[i] && visible[i];
  CRtDrcScope read_scope = scope;
  read_scope.visible_layers = read_layers;
  // The output doubles as the work queue, so its size is read again on each pass. If A was
  // gathered, B meets A and C meets B, pass 0 adds B, pass 1 adds C, and the closure count is 2.
  for (size_t i = 0; i < out->size(); ++i) {
    if (!read_layers[(*out)[i].layer]) continue;
    cell->CollectRtDrcShapes(ShapeBox((*out)[i]), identity, read_scope, "", 0, &found);
    if (!take(found)) {
      *closure = out->size() - direct;
      return false;
    }
  }
  *closure = out->size() - direct;
  return true;
}

void CRtDrcJobs::CutJobs() {
  CRtDrcRunner* runner = frame_.RtDrcRunner();
  if (!runner || runner->State() != CRtDrcRunner::kRunning || runner->Busy()) return;
  bool reads[256];
  for (int i = 0; i < 256; ++i) reads[i] = runner->Checker()->ReadsLayer(i);
  for (uint64_t view_id : runner->ViewsWithAreas()) {
    // Taken before the view is looked up, so the pending edits of a closed view are discarded
    // rather than offered again.
    CRtDrcRunner::Pending pending = runner->TakePending(view_id);
    CCellView* view = FindView(view_id);
    if (!view) continue;
    auto job = std::make_unique<CRtDrcJob>();
    job->view_id = view_id;
    job->ids = std::move(pending.ids);
    size_t closure = 0;
    // A job stopped at the limit is still submitted with the shapes gathered so far; it is only
    // counted as cut short.
    if (!GatherShapes(*view, pending.areas, reads, kMaxJobShapes, &job->shapes, &closure)) runner->CountCutShortJob();
    last_shapes_ = job->shapes.size();
    last_closure_ = closure;
    runner->CountJob(last_shapes_, closure);
    runner->Submit(std::move(job));
  }
}

void CRtDrcJobs::OnResult(const std::shared_ptr<CRtDrcResult>& result) {
  CRtDrcRunner* runner = frame_.RtDrcRunner();
  // A result from another generation is dropped before it can touch any document.
  if (!runner || result->generation != runner->Generation()) return;
  runner->ResultHandled(result->generation);
  CCellView* view = FindView(result->view_id);
  CCellDoc* doc = view ? view->Document() : nullptr;
  if (doc) {
    // The old list is taken out of the document, merged with the result, and the merged list put
    // back.
    std::unique_ptr<RtDrcErrorList> previous = TakeRealTimeDrcErrors(doc);
    auto merged = std::make_unique<RtDrcErrorList>(runner->Checker()->MergeResult(
        previous ? std::move(*previous) : RtDrcErrorList{}, result->ids, result->names, std::move(result->errors)));
    SetRealTimeDrcErrors(doc, std::move(merged));
    LayOutRealTimeDrcLabels(doc, ErrorLabelMagnification(), runner->LabelSize());
    const RtDrcOptions& options = frame_.RtDrc();
    const size_t count = GetRealTimeDrcErrors(doc) ? GetRealTimeDrcErrors(doc)->size() : 0;
    // With a maximum of 100, 100 errors pass and 101 warn. Falling back to the limit resets the
    // warned generation, so a later excess warns again.
    const bool over = count > size_t(std::max(options.max_errors, 0));
    if (!over) {
      warned_generation_ = 0;
    } else if (warned_generation_ != result->generation && !warning_open_) {
      // Once while the results stay over the limit; results arriving while the box is open are merged
      // and drawn without another box.
      warned_generation_ = result->generation;
      warning_open_ = true;
      char text[160];
      std::snprintf(text, sizeof text, "Be cautions! Some of these errors could not be shown.\nMax errors : %d ; Current errors : %d.",
                    options.max_errors, int(count));
      platform::ShowMessageBox(text, "Real Time DRC infomation", platform::MessageIcon::kInformation);
      warning_open_ = false;
    }
    // The document may have closed while the box was open.
    if (FindView(result->view_id) == view) {
      // The list is fetched again because results merged while the box was open may have replaced
      // it.
      FillErrorTree(doc, GetRealTimeDrcErrors(doc));
      view->SetNeedsRedraw(true);
      view->Redraw();
    }
  }
  // Runs even when the view is gone, since other views may have edits waiting.
  CutJobs();
}
