// Corner marks and octagonal bias: the selected rectangles, polygons and paths through the polygon
// sizer's corner and octagonal modes. Corner adds the marks beside the shapes (which stay, deselected);
// Octbias replaces each shape by its biased copy.

#include <array>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "geometry/polygon_sizer.h"
#include "platform/base/log.h"

namespace {

bool IsCornerKind(const CObj* o) {
  const int k = o->GetKind();
  return k == kKindBox || k == kKindBoundary || k == kKindPath;
}

}  // namespace

int CCellDoc::CornerMarks(int angle, int outside, int outer, double size, std::vector<CObj*>* out) const {
  if (!edit_) return 0;
  std::array<std::vector<const CObj*>, 256> layers;
  for (const CObj* o : std::as_const(*edit_).Selection())
    if (o && IsCornerKind(o)) layers[o->GetLayer()].push_back(o);
  const int mode = angle == 90 ? 1 : angle == 45 ? 2 : 3;
  const int relation = (outside ? 2 : 1) | (outer ? 8 : 4);
  PolygonSizer sizer;
  BooleanOperator& engine = ReusedOperator();
  for (int layer = 0; layer < 256; ++layer) {
    if (layers[size_t(layer)].empty()) continue;
    CBoolOutlines outlines(layers[size_t(layer)]);
    BoolEdgeList edges, merged;
    sizer.SizeCorner(outlines.List(), edges, mode, relation, size);
    if (edges.GetSize() == 0) continue;
    PostModeScope scope(engine, 0);
    engine.MergeEdges(edges, merged);
    BuildPieces(merged, layer, 0, 1, out);
  }
  return out->empty() ? 0 : 1;
}

int CCellDoc::Corner(int angle, int outside, int outer, double size) {
  if (!edit_) return 0;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  std::vector<CObj*> marks;
  if (!CornerMarks(angle, outside, outer, size, &marks)) return 0;
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.resize(selection.size());
  for (size_t i = 0; i < selection.size(); ++i) commit.leaves[i] = IsCornerKind(selection[i]) ? kLeaveDeselect : kLeaveStay;
  commit.results = std::move(marks);
  CommitReplace(*this, step, commit);
  return step.Finish();
}

int CCellDoc::OctbiasShapes(double radius, std::vector<CObj*>* out) const {
  if (!edit_) return 0;
  PolygonSizer sizer;
  BooleanOperator& engine = ReusedOperator();
  for (const CObj* o : std::as_const(*edit_).Selection()) {
    if (!o || !IsCornerKind(o)) continue;
    const BoolOutline outline = ObjectOutline(o);
    BoolEdgeList edges, merged;
    sizer.SizeOctagonal(&outline, edges, radius);
    if (edges.GetSize() == 0) continue;
    PostModeScope scope(engine, 0);
    engine.MergeEdges(edges, merged);
    BuildPieces(merged, o->GetLayer(), o->GetGroup(), 1, out);
  }
  return out->empty() ? 0 : 1;
}

int CCellDoc::Octbias(double radius) {
  if (!edit_) return 0;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  std::vector<CObj*> results;
  if (!OctbiasShapes(radius, &results)) return 0;
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.resize(selection.size());
  for (size_t i = 0; i < selection.size(); ++i) commit.leaves[i] = IsCornerKind(selection[i]);
  commit.results = std::move(results);
  commit.keep = GeometrySettings().keep_source != 0;
  commit.renew_groups = true;
  CommitReplace(*this, step, commit);
  return step.Finish();
}
