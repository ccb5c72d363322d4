// Merge, Subtract, Intersect and Punch of the selected rectangles, polygons, circles and ellipses: per
// layer (each layer's results stay on it) or all operands together onto the current layer. Paths,
// labels and instances take no part and stay selected.
//
// The engine runs for every layer before anything changes; a hole refused under "SAllowHole" off
// cancels the whole command.

#include <array>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// The selector values the two commands below pass on to RunSelector; with any other value it
// returns 0, which they treat as a run without a result.
enum BooleanSelector : int { kSelMerge = 1544, kSelSubtract = 1545, kSelIntersect = 1546, kSelPunch = 1556 };

// One run of the selector's entry point; 0 on failure (and for an unknown selector).
int RunSelector(BooleanOperator& engine, int selector, const BoolOutlineList& operands, BoolEdgeList& out) {
  switch (selector) {
    // The result goes to the builder's separated build, which takes its edges in any order.
    case kSelMerge: return engine.MergeObjects(operands, out, true);
    case kSelSubtract: return engine.SubtractLast(operands, out);
    case kSelIntersect: return engine.AndAll(operands, out);
    case kSelPunch: return engine.SubtractRest(operands, out);
    default: return 0;
  }
}

const char kHoleCancel[] = "WARNING>  Hole has detected. Cancel command operation.\r\n";

}  // namespace

// Gathers the operands by layer, runs the engine once per occupied layer and collects the pieces
// of all layers in one list, which a single CommitReplace then swaps in. Every early return lies
// before that commit.
int CCellDoc::BooleanSelectedByLayer(int selector) {
  if (!edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  std::vector<CObj*> selection = SelectionObjects(*cell);
  // Counts everything selected, also what takes no part. Two selected labels get past this test
  // and end further down, where no layer has produced anything.
  if (selection.size() < 2) return 0;
  if (!CheckSelectedPolygons(*this, selection, kAskInvalid, false)) return 0;
  const CDocSettings& settings = GeometrySettings();

  // The layer number is used as the index as it stands, so it has to lie in 0 to 255.
  std::array<std::vector<const CObj*>, 256> operands;
  int eligible = 0;
  for (const CObj* o : selection)
    if (IsAreaShape(o)) {
      operands[o->GetLayer()].push_back(o);
      ++eligible;
    }
  BooleanOperator& engine = ReusedOperator();
  // With holes allowed the scope is handed the engine's present mode, which changes nothing;
  // without them mode 3 is in force for the runs below.
  PostModeScope scope(engine, settings.allow_hole ? engine.PostMode() : 3);
  std::array<bool, 256> produced{};
  bool any = false;
  std::vector<CObj*> results;
  for (int layer = 0; layer < 256; ++layer) {
    if (operands[size_t(layer)].empty()) continue;
    CBoolOutlines outlines(operands[size_t(layer)]);
    std::vector<ApartObject> apart;
    BoolEdgeList edges;
    edges.ReserveHint(3 * int(operands[size_t(layer)].size()));
    {
      // The inner block ends this scope before BuildPieces is handed the list it filled.
      ApartScope building(engine, &apart);
      // A failed run skips only its own layer: produced stays false there, so the layer's objects
      // are not replaced, and the other layers go on.
      if (!RunSelector(engine, selector, outlines.List(), edges)) continue;
    }
    produced[size_t(layer)] = true;
    any = true;
    // Has to be asked before the next layer runs, because all layers share the one engine. The
    // pieces of earlier layers belong to nobody else yet, so they are deleted here.
    if (!settings.allow_hole && engine.HoleFound()) {
      platform::LogText(platform::kLogWarning, kHoleCancel);
      DeleteObjects(&results);
      return 0;
    }
    BuildPieces(edges, layer, 0, 1, &results, true, &apart);
  }
  if (!any) return 0;

  CReplaceCommit commit;
  commit.leaves.resize(selection.size());
  for (size_t i = 0; i < selection.size(); ++i) {
    const CObj* o = selection[i];
    // The flags run parallel to the selection and are set before it is moved into the record. A
    // lone operand of its layer, a shape on a layer whose run failed and an object that is no area
    // shape do not leave.
    commit.leaves[i] = IsAreaShape(o) && operands[o->GetLayer()].size() > 1 && produced[o->GetLayer()];
  }
  commit.selection = std::move(selection);
  commit.results = std::move(results);
  commit.keep = settings.keep_source != 0;
  // The box need not grow during the commit, since RecomputeBox works it out anew right after it.
  commit.grow_box = false;
  const int generated = int(commit.results.size());
  CommitReplace(*this, step, commit);
  cell->RecomputeBox();
  platform::LogMessage(platform::kLogNormal, ">>  %d Objects selected, %d Objects generated\r\n", eligible, generated);
  return step.Finish();
}

// Makes one run over the area shapes of all layers together, so here a failed run ends the command
// instead of skipping a layer.
int CCellDoc::BooleanSelectedToCurrentLayer(int selector) {
  const CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  if (!pane || !edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.size() < 2) return 0;
  const int layer = pane->GetCurrentLayer();
  // The pane answers -1 when no layer is current; the upper bound matches the 256 layers of a
  // cell.
  if (layer < 0 || layer > 255) {
    platform::LogText(platform::kLogError, "ERROR>  There is no current layer.\r\n");
    return 0;
  }
  if (!CheckSelectedPolygons(*this, selection, kAskInvalid, false)) return 0;
  const CDocSettings& settings = GeometrySettings();

  std::vector<const CObj*> operands;
  operands.reserve(selection.size());
  for (const CObj* o : selection)
    if (IsAreaShape(o)) operands.push_back(o);
  BooleanOperator& engine = ReusedOperator();
  PostModeScope scope(engine, settings.allow_hole ? engine.PostMode() : 3);
  std::vector<ApartObject> apart;
  BoolEdgeList edges;
  edges.ReserveHint(int(operands.size()));
  {
    ApartScope building(engine, &apart);
    CBoolOutlines outlines(operands);
    if (!RunSelector(engine, selector, outlines.List(), edges)) return 0;
  }
  if (!settings.allow_hole && engine.HoleFound()) {
    platform::LogText(platform::kLogWarning, kHoleCancel);
    return 0;
  }
  std::vector<CObj*> results;
  BuildPieces(edges, layer, 0, 1, &results, true, &apart);

  CReplaceCommit commit;
  commit.leaves.resize(selection.size());
  // Each area shape leaves, whatever its layer, because the single run took them all as operands.
  for (size_t i = 0; i < selection.size(); ++i) commit.leaves[i] = IsAreaShape(selection[i]);
  commit.selection = std::move(selection);
  commit.results = std::move(results);
  commit.keep = settings.keep_source != 0;
  commit.grow_box = false;
  // Counted before CommitReplace gets the record, so the logged number does not depend on what the
  // commit leaves in it.
  const int generated = int(commit.results.size());
  CommitReplace(*this, step, commit);
  cell->RecomputeBox();
  platform::LogMessage(platform::kLogNormal, ">>  %d Objects selected, %d Objects generated\r\n",
                       int(operands.size()), generated);
  return step.Finish();
}
