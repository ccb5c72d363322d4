// RemoveOverlap: each selected shape loses what the shapes selected after it cover, on its layer (or any
// layer); the later shape stays whole. The overlapping pairs come from one sweep over the boxes sorted
// by their left side, visited per shape in selection order; one operator and one builder serve the
// whole command.

#include <algorithm>
#include <numeric>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// For every shape, the later shapes whose boxes meet its box (touching counts), in selection order.
std::vector<std::vector<uint32_t>> LaterOverlaps(const std::vector<CObj*>& shapes, bool any_layer) {
  std::vector<std::vector<uint32_t>> later(shapes.size());
  std::vector<uint32_t> order(shapes.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return shapes[a]->GetBox().left < shapes[b]->GetBox().left;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const Rect& g = shapes[order[k]]->GetBox();
    for (size_t m = k + 1; m < order.size(); ++m) {
      const Rect& t = shapes[order[m]]->GetBox();
      if (t.left > g.right) break;
      if (t.top < g.bottom || g.top < t.bottom) continue;
      if (!any_layer && shapes[order[k]]->GetLayer() != shapes[order[m]]->GetLayer()) continue;
      const uint32_t a = std::min(order[k], order[m]), b = std::max(order[k], order[m]);
      later[a].push_back(b);
    }
  }
  for (auto& list : later) std::sort(list.begin(), list.end());
  return later;
}

}  // namespace

int CCellDoc::RemoveOverlap(int ignore_layer) {
  if (!edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (!CheckSelectedPolygons(*this, selection, kAskInvalid, false)) return 0;
  const CDocSettings& settings = GeometrySettings();

  std::vector<CObj*> shapes;
  std::vector<size_t> where;
  for (size_t i = 0; i < selection.size(); ++i)
    if (IsAreaShape(selection[i])) {
      shapes.push_back(selection[i]);
      where.push_back(i);
    }
  const auto later = LaterOverlaps(shapes, ignore_layer != 0);
  BooleanOperator& engine = ReusedOperator();
  PostModeScope scope(engine, settings.allow_hole ? engine.PostMode() : 3);
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.assign(selection.size(), kLeaveStay);
  commit.results_first = true;
  commit.grow_box = false;
  bool hole_refused = false;
  for (size_t s = 0; s < shapes.size(); ++s) {
    if (later[s].empty()) continue;
    const CObj* g = shapes[s];
    std::vector<CObj*> pieces;
    const CObj* first = g;
    bool holes = false;
    for (uint32_t t : later[s]) {
      CBoolOutlines outlines;
      if (first)
        outlines.Add(first);
      else
        for (const CObj* p : pieces) outlines.Add(p);
      outlines.Add(shapes[t]);
      BoolEdgeList edges;
      engine.ResetHoleFound();
      if (!engine.SubtractLast(outlines.List(), edges)) continue;
      if (!settings.allow_hole && engine.HoleFound()) {
        holes = true;
        break;
      }
      std::vector<CObj*> next;
      BuildPieces(edges, g->GetLayer(), 0, 1, &next);
      DeleteObjects(&pieces);
      pieces = std::move(next);
      first = nullptr;
      if (pieces.empty()) break;
    }
    if (holes) {
      // A later shape inside this one would leave a hole: the shape stays as it is.
      DeleteObjects(&pieces);
      hole_refused = true;
      continue;
    }
    if (first) {
      // Every subtraction failed: the working piece is still the copy of the shape.
      if (CObj* copy = g->Clone()) {
        copy->SetId(-1);
        copy->SetSelected(1);
        pieces.push_back(copy);
      }
    }
    commit.leaves[where[s]] = kLeaveReplace;
    commit.results.insert(commit.results.end(), pieces.begin(), pieces.end());
  }
  if (hole_refused) platform::LogText(platform::kLogWarning, "WARNING>  A Hole is not allowed.\r\n");
  const bool any = std::find(commit.leaves.begin(), commit.leaves.end(), kLeaveReplace) != commit.leaves.end();
  if (any) {
    CommitReplace(*this, step, commit);
    step.Finish();
  }
  ReportSelectionCount();
  latest_command = "RemoveOverlap";
  return 1;
}
