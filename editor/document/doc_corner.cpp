// Corner marks and octagonal bias: the selected rectangles, polygons and paths through the polygon
// sizer's corner and octagonal modes. Corner adds the marks beside the shapes (which stay, deselected);
// Octbias replaces each shape by its biased copy.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "editor/document/moved_shape_memo.h"
#include "geometry/polygon_sizer.h"
#include "platform/base/log.h"

namespace {

bool IsCornerKind(const CObj* o) {
  const int k = o->GetKind();
  return k == kKindBox || k == kKindBoundary || k == kKindPath;
}

// Objects of one form give the same shapes moved: the sizer runs on the first object of each form and
// the later ones take its shapes moved (on their own layer). A rectangle's form is its width and height,
// any other outline's its vertices relative to the lower left corner of its box.
void SharedShapes(CMovedShapeMemo& memo, const CObj& object, const std::function<void(std::vector<CObj*>*)>& build,
                  std::vector<CObj*>* out) {
  const BoolOutline outline = ObjectOutline(&object);
  const Rect& b = outline.box;
  std::vector<int64_t> form;
  if (outline.kind == kOutlineRectangle) {
    form = {outline.kind, int64_t(b.right) - b.left, int64_t(b.top) - b.bottom};
  } else {
    form.reserve(2 * size_t(outline.count) + 4);
    form.push_back(outline.kind);
    for (int32_t i = 0; i < outline.count; ++i) {
      form.push_back(int64_t(outline.points[i].x) - b.left);
      form.push_back(int64_t(outline.points[i].y) - b.bottom);
    }
  }
  const size_t first = out->size();
  memo.Results(std::move(form), {b.left, b.bottom}, b, build, out);
  for (size_t i = first; i < out->size(); ++i) (*out)[i]->SetLayer(object.GetLayer());
}

// The reach of the sizer's corner and octagonal shapes beyond their rectangle: the size or radius in
// units, with room for the rounding.
int64_t ShapeReach(double microns) { return int64_t(std::fabs(microns) * 1000.0) + 2; }

// Whether the boxes are pairwise apart by at least one unit (touching counts as meeting): a sweep by
// left edge over the boxes still open, which all cross the sweep line and so lie apart in y.
bool BoxesApart(std::vector<Rect> boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
  std::map<int32_t, int32_t> open;  // bottom -> top of the boxes the sweep line crosses
  using Closing = std::pair<int32_t, int32_t>;  // right, bottom
  std::priority_queue<Closing, std::vector<Closing>, std::greater<Closing>> closing;
  for (const Rect& b : boxes) {
    while (!closing.empty() && closing.top().first < b.left) {
      open.erase(closing.top().second);
      closing.pop();
    }
    auto above = open.lower_bound(b.bottom);
    if (above != open.end() && above->first <= b.top) return false;
    if (above != open.begin() && std::prev(above)->second >= b.bottom) return false;
    open.emplace(b.bottom, b.top);
    closing.emplace(b.right, b.bottom);
  }
  return true;
}

Rect Grown(const Rect& r, int64_t by) {
  const auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {c(int64_t(r.left) - by), c(int64_t(r.bottom) - by), c(int64_t(r.right) + by), c(int64_t(r.top) + by)};
}

using CornerRun = std::function<void(const std::vector<const CObj*>&, int, std::vector<CObj*>*)>;

// The corner shapes of the shapes of one layer one shape at a time, when that is what the joint run
// gives: no two shapes, corner shapes included, come within a unit of each other, so the union before
// the corners and the merge after them join nothing across shapes. False (nothing added) when they come
// closer. The shapes are listed in the order the joint run's sweep closes them.
bool CornerMarksApart(const std::vector<const CObj*>& objects, double size, const CornerRun& run, int layer,
                      std::vector<CObj*>* out) {
  std::vector<Rect> reach;
  reach.reserve(objects.size());
  for (const CObj* o : objects) reach.push_back(Grown(o->GetBox(), 1));
  // Shapes that already meet need not have their corners built to know.
  if (!BoxesApart(reach)) return false;
  CMovedShapeMemo memo(ShapeReach(size));
  std::vector<CObj*> shapes;
  for (size_t k = 0; k < objects.size(); ++k) {
    const CObj* o = objects[k];
    const size_t first = shapes.size();
    SharedShapes(memo, *o, [&](std::vector<CObj*>* made) { run({o}, layer, made); }, &shapes);
    Rect box = o->GetBox();
    for (size_t i = first; i < shapes.size(); ++i) {
      const Rect& s = shapes[i]->GetBox();
      box = {std::min(box.left, s.left), std::min(box.bottom, s.bottom), std::max(box.right, s.right),
             std::max(box.top, s.top)};
    }
    reach[k] = Grown(box, 1);
  }
  if (!BoxesApart(std::move(reach))) {
    for (CObj* o : shapes) delete o;
    return false;
  }
  std::stable_sort(shapes.begin(), shapes.end(), [](const CObj* a, const CObj* b) {
    const Rect &x = a->GetBox(), &y = b->GetBox();
    return std::make_pair(x.right, x.bottom) < std::make_pair(y.right, y.bottom);
  });
  out->insert(out->end(), shapes.begin(), shapes.end());
  return true;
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
  const auto run = [&](const std::vector<const CObj*>& objects, int layer, std::vector<CObj*>* made) {
    CBoolOutlines outlines(objects);
    BoolEdgeList edges, merged;
    sizer.SizeCorner(outlines.List(), edges, mode, relation, size);
    if (edges.GetSize() == 0) return;
    PostModeScope scope(engine, 0);
    engine.MergeEdges(edges, merged);
    BuildPieces(merged, layer, 0, 1, made);
  };
  for (int layer = 0; layer < 256; ++layer) {
    const std::vector<const CObj*>& objects = layers[size_t(layer)];
    if (objects.empty()) continue;
    if (objects.size() > 1 && CornerMarksApart(objects, size, run, layer, out)) continue;
    run(objects, layer, out);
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
  const auto run = [&](const CObj& o, std::vector<CObj*>* made) {
    const BoolOutline outline = ObjectOutline(&o);
    BoolEdgeList edges, merged;
    sizer.SizeOctagonal(&outline, edges, radius);
    if (edges.GetSize() == 0) return;
    PostModeScope scope(engine, 0);
    engine.MergeEdges(edges, merged);
    BuildPieces(merged, o.GetLayer(), o.GetGroup(), 1, made);
  };
  CMovedShapeMemo forms(ShapeReach(radius));
  for (const CObj* o : std::as_const(*edit_).Selection()) {
    if (!o || !IsCornerKind(o)) continue;
    const size_t first = out->size();
    SharedShapes(forms, *o, [&](std::vector<CObj*>* made) { run(*o, made); }, out);
    for (size_t i = first; i < out->size(); ++i) (*out)[i]->SetGroup(o->GetGroup());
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
