// The cell view's services for the tools: the select tool's window timers, the tool-state answers the
// document asks for, and the queries on the edit cell's selection.

#include <algorithm>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"

namespace {

// The select tool's states that wait for a press (move, copy, vertex, edge armed).
bool IsArmedSelectMode(int mode) { return mode == 12 || mode == 27 || (mode >= 29 && mode <= 32); }

constexpr int kSelectIdleCursor = 315;
constexpr int kHoverTimer = 0;
constexpr int kHoverMilliseconds = 300;
// More than this many counted objects make DrawSelectedInstanceContents answer true; exactly 200
// still answers false.
constexpr int kCountLimit = 200;

}  // namespace

int CCellView::GetToolMode() const { return tool_ ? tool_->Mode() : kToolSelect; }

// With nothing set aside the answer is the select mode, so a caller cannot tell that from a
// suspended select tool.
int CCellView::GetSpareToolMode() const { return suspended_tool_ ? suspended_tool_->Mode() : kToolSelect; }

void CCellView::ResetSelectTool() {
  // A tool that is following a pressed button is left alone, so a gesture under way is not cut
  // off.
  if (!tool_ || !IsArmedSelectMode(tool_->Mode()) || tool_->IsTracking()) return;
  tool_->ResetToIdle();
  SetCursorHandle(kSelectIdleCursor);
  StartTimer(kHoverTimer, kHoverMilliseconds);
}

// --- timers ---

void CCellView::StartTimer(int id, int milliseconds) {
  // The list stays ascending with each id once: starting 0 with {1, 4} running gives {0, 1, 4}.
  // Starting a running timer again leaves the list alone but still passes the new interval to the
  // window.
  if (!IsTimerRunning(id)) timers_.insert(std::upper_bound(timers_.begin(), timers_.end(), id), id);
  if (window_) window_->StartTimer(id, milliseconds);
}

void CCellView::KillTimer(int id) {
  const auto it = std::find(timers_.begin(), timers_.end(), id);
  if (it != timers_.end()) timers_.erase(it);
  if (window_) window_->KillTimer(id);
}

bool CCellView::IsTimerRunning(int id) const { return std::find(timers_.begin(), timers_.end(), id) != timers_.end(); }

// The caller gets a copy, so it may start or kill timers while walking it.
std::vector<int> CCellView::RunningTimers() const { return timers_; }

// --- selection queries ---

int CCellView::CountSelectedOfKinds(int kinds) const { return ::CountSelectedOfKinds(GetEditCell(), kinds); }

// The kinds are bits of a mask, and the first match in selection order wins; null entries are
// skipped.
CObj* CCellView::FirstSelectedOfKinds(int kinds) const {
  const CCell* cell = GetEditCell();
  if (!cell) return nullptr;
  for (CObj* o : cell->Selection())
    if (o && (o->GetKind() & kinds)) return o;
  return nullptr;
}

bool CCellView::IsObjectSnapActive() const {
  if (!settings_ || !settings_->SnapEnable || settings_->SnapDistance == 0) return false;
  const CCell* cell = GetEditCell();
  // Snapping needs exactly one selected object, and it must be one of the shape kinds below.
  if (!cell || cell->Selection().GetSize() != 1) return false;
  const CObj* o = cell->Selection().GetAt(0);
  return o && (o->GetKind() & (kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse));
}

bool CCellView::DrawSelectedInstanceContents(const CCell* cell) const {
  if (!cell) return false;
  const CDbSettings* settings = Settings();
  CProject* project = cell->GetProject();
  int count = 0;
  for (const CObj* o : cell->Selection()) {
    // Counting stops once the limit is passed, so a huge selection is not walked to its end.
    if (count > kCountLimit) break;
    if (!o) continue;
    // Anything that is not opened up counts as one object, including an instance at view level 0
    // or one whose cell is not found.
    if (o->GetKind() != kKindInstance || view_level_ <= 0 || !settings || !project) {
      ++count;
      continue;
    }
    // An instance drawn in detail shows its contents: each of them is drawn as the selection moves.
    const auto* inst = static_cast<const CInstance*>(o);
    CCell* placed = project->FindCell(inst->GetCellName(), kFindPlain);
    if (!placed || !inst->GetTransform()) {
      ++count;
      continue;
    }
    const CTransform inner = CTransform::Compose(edit_transform_, *inst->GetTransform());
    // The contents sit one level deeper, so they get one level less. With 150 shapes selected and
    // 60 objects counted here, the total is 210 and the answer is true.
    placed->CountObjectsInView(this, &inner, view_level_ - 1, &count, settings);
  }
  return count > kCountLimit;
}
